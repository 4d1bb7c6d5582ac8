// NEXTVAL('schema.sequence'): the next number of a sequence of the table SEQUENCIA; CURRVAL: the
// number NEXTVAL last drew in this session (ORA-08002 before any). A number is
// drawn on a second handle to the same file, in a short transaction of its own, so it is spent
// even when the caller's transaction rolls back, and distinct across connections and processes.
// Where that cannot work (a database without a file or outside WAL mode, or a caller already
// holding the write lock) it is drawn on the caller's own connection.
#include "server/RoutineStatements.h"
#include "server/RoutineSupport.h"
#include "server/Routines.h"

namespace zavra::server {

using namespace routine;

namespace {

[[noreturn]] void noSequence() { throw db::DatabaseError(2289, "a seqüência não existe"); }

double drawOnSideHandle(sqlite3* side, const std::string& name) {
    auto fail = [&](int rc) {
        std::string message = oracleMessageFor(side, rc);
        sqlite3_exec(side, "ROLLBACK", nullptr, nullptr, nullptr);
        throw db::DatabaseError(message);
    };
    int rc = sqlite3_exec(side, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(side, sql::kNextValue, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        fail(rc);
    }
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    const bool found = rc == SQLITE_ROW;
    const double value = found ? sqlite3_column_double(stmt, 0) : 0;
    if (found)
        rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail(rc);
    if (!found) {
        sqlite3_exec(side, "ROLLBACK", nullptr, nullptr, nullptr);
        noSequence();
    }
    rc = sqlite3_exec(side, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
    return value;
}

std::string sequenceName(sqlite3_value* argument) {
    auto full = text(argument);
    if (!full)
        noSequence();
    std::string name = upperAscii(*full);
    if (size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(0, dot + 1); // the schema is folded into the one database file
    return name;
}

double draw(ConnectionState& s, const std::string& name) {
    sqlite3* side = s.sequenceHandle();
    if (side && sqlite3_txn_state(s.db(), "main") != SQLITE_TXN_WRITE)
        return drawOnSideHandle(side, name);
    StatementUse q(s, sql::kNextValue);
    q.bind(1, name);
    if (!q.step())
        noSequence();
    const double value = q.real(0);
    while (q.step()) {
    }
    return value;
}

void nextVal(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    const std::string name = sequenceName(a[0]);
    const double value = draw(s, name);
    s.sequenceValues()[name] = value;
    resultNumber(ctx, value);
}

void currVal(ConnectionState& s, sqlite3_context* ctx, int, Args a) {
    const std::string name = sequenceName(a[0]);
    const auto it = s.sequenceValues().find(name);
    if (it == s.sequenceValues().end()) {
        StatementUse q(s, sql::kSequenceExists);
        q.bind(1, name);
        if (!q.step())
            noSequence();
        while (q.step()) {
        }
        throw db::DatabaseError(8002, "a seqüência " + name + ".CURRVAL ainda não foi definida nesta sessão");
    }
    resultNumber(ctx, it->second);
}

} // namespace

void registerSequenceRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state) {
    define(db, state, "NEXTVAL", 1, nextVal);
    define(db, state, "CURRVAL", 1, currVal);
}

} // namespace zavra::server

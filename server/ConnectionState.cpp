/*
 * Manages the resources of one session: prepared statements cached by the address of their SQL
 * text, the lazily opened side handle for sequences, and the Oracle-style text for SQLite
 * failures. StatementUse borrows a cached statement and gives it back reset. It binds doubles as
 * integers when they are whole, and turns each step failure into a DatabaseError carrying that
 * text.
 */
#include "server/ConnectionState.h"

#include "platform/db/DatabaseError.h"

#include <cmath>
#include <cstring>

namespace zavra::server {

ConnectionState::ConnectionState(sqlite3* db, std::string userName, std::string path)
    : m_db(db), m_userName(std::move(userName)), m_path(std::move(path)), m_tables(db) {}

ConnectionState::~ConnectionState() {
    // Statements are finalized before the side handle is closed. The main handle m_db is not
    // closed here.
    finalizeStatements();
    if (m_sequenceDb)
        sqlite3_close(m_sequenceDb);
}

sqlite3_stmt* ConnectionState::statement(const char* sql) {
    // The key is the pointer itself, so the same SQL stored at two addresses is prepared twice.
    auto it = m_statements.find(sql);
    if (it != m_statements.end())
        return it->second;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The message is read before finalizing, while the handle still holds the prepare error.
        std::string message = oracleMessageFor(m_db, rc);
        sqlite3_finalize(stmt);
        throw db::DatabaseError(message);
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

void ConnectionState::finalizeStatements() {
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
}

sqlite3* ConnectionState::sequenceHandle() {
    // Only one attempt is ever made. A failed attempt is remembered, so later calls return null
    // without reopening the file.
    if (m_sequenceTried)
        return m_sequenceDb;
    m_sequenceTried = true;
    const char* file = sqlite3_db_filename(m_db, "main");
    if (!file || !*file)
        return nullptr; // in-memory or temporary database: no other connection can see it
    sqlite3* side = nullptr;
    if (sqlite3_open_v2(file, &side, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(side);
        return nullptr;
    }
    // A commit on the side handle waits up to 10 seconds for locks before failing.
    sqlite3_busy_timeout(side, 10000);
    // Outside WAL mode a reader on the main handle would block the side handle's commit.
    bool wal = false;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(side, "PRAGMA journal_mode", -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        const char* mode = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        wal = mode && std::strcmp(mode, "wal") == 0;
    }
    sqlite3_finalize(stmt);
    if (!wal) {
        sqlite3_close(side);
        return nullptr;
    }
    m_sequenceDb = side;
    return m_sequenceDb;
}

void StatementUse::bind(int i, double v) {
    double whole;
    // Whole values below 9e15 are bound as integers, so 42.0 binds as 42 and 42.5 as a double.
    if (std::modf(v, &whole) == 0.0 && std::fabs(v) < 9.0e15)
        sqlite3_bind_int64(m_stmt, i, static_cast<sqlite3_int64>(v));
    else
        sqlite3_bind_double(m_stmt, i, v);
}

bool StatementUse::step() {
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // Any result other than a row or the end of the statement is thrown with the handle's message.
    throw db::DatabaseError(oracleMessageFor(m_db, rc));
}

std::string StatementUse::text(int col) const {
    const unsigned char* t = sqlite3_column_text(m_stmt, col);
    // The column's byte count is used, so the text is not cut at an embedded zero byte. A NULL
    // column gives an empty string.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(m_stmt, col))) : std::string();
}

std::string oracleMessageFor(sqlite3* db, int rc) {
    const char* raw = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    std::string msg = raw ? raw : "";
    if (msg.rfind("ORA-", 0) == 0)
        return msg; // a routine or trigger of the server already said it in Oracle terms
    // Extended result codes are masked down to their primary code, so every busy or locked variant
    // maps to ORA-00054.
    const int primary = rc & 0xff;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        return db::DatabaseError::format(54, "o recurso está ocupado (" + msg + ")");
    if (msg.rfind("no such table", 0) == 0)
        return db::DatabaseError::format(942, "a tabela ou visão não existe (" + msg + ")");
    return db::DatabaseError::format(600, "erro interno: " + msg);
}

} // namespace zavra::server

/*
 * Copies the rows of the system's tables from one database to another, each side being either an
 * SQLite file or a PostgreSQL server, and then compares the two sides. DatabaseCopy::copy opens
 * both sides through open() and builds one Table per schema spec in load order, keeping only the
 * columns both sides hold. It drives the target through beginLoad, then beginTable, put and
 * endTable for each table, with the source's read streaming rows into put, and finally setSequence
 * and endLoad. Rows travel as vectors of optional text, so each endpoint converts to and from its
 * own form: SQLite binds typed values, while PostgreSQL reads and writes COPY text. After the
 * commit, totals() and sequence() are read from both sides to check the copy.
 */
#include "server/DatabaseCopy.h"

#include "platform/db/Connections.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/sql/Quoting.h"
#include "platform/db/sql/Translator.h"
#include "server/DemoData.h"
#include "server/Schema.h"
#include "server/SchemaCatalog.h"
#include "server/Server.h"
#include "server/postgres/PostgresServer.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>

namespace zavra::server {

using db::sql::quotedName;

namespace {

// Kind decides how a value is bound on SQLite, which columns are summed, and which are hex-encoded
// for PostgreSQL.
enum class Kind { Integer, Real, Date, Text, Blob };

struct Column {
    std::string name;
    Kind kind = Kind::Text;
    // Only Integer and Real columns get a sum in totals() and are parsed as numbers in
    // SqliteEndpoint::put; Date counts as text here.
    bool numeric() const { return kind == Kind::Integer || kind == Kind::Real; }
};

// schema is used only by PostgreSQL to qualify names; the SQLite queries use name alone.
struct Table {
    std::string schema;
    std::string name;
    std::vector<Column> columns; // those both sides hold, generated columns left out
};

// A value as text (a blob as its bytes); nullopt is NULL.
using Row = std::vector<std::optional<std::string>>;

struct Totals {
    long long rows = 0;
    // Both endpoints emit these sums in the same column order, which lets copy compare a.sums[i]
    // with b.sums[i].
    std::vector<double> sums; // one per numeric column, in the table's column order
};

// Derived from other rows on the file, rebuilt there rather than copied; the sequence is carried
// over on its own.
const std::set<std::string> kNotCopied = {"ULTIMO_SALDO_ESTOQUE", "VERSAO_DADOS", "SEQUENCIA"};
// The one sequence whose last drawn value is read from the source and written to the target: on
// SQLite it is a row of SEQUENCIA, and on PostgreSQL a sequence in ZAVRA_MAT.
const char* const kSequence = "SQ_SOLICITACAO_COMPRA";

// Matches the declared type by exact string equality; any other spelling lands on Text, which is
// bound as text, never summed and never hex-encoded.
Kind kindOf(const ColumnSpec& c) {
    if (c.type == "INTEGER")
        return Kind::Integer;
    if (c.type == "REAL")
        return Kind::Real;
    if (c.type == "DATE")
        return Kind::Date;
    if (c.type == "BLOB")
        return Kind::Blob;
    return Kind::Text;
}

// The tables in an order where a referenced table comes before the ones referring to it.
// PARAMETRO_SERVIDOR goes last: on the file, its CTB_ONLINE row switches on the posting check of
// every request inserted after it.
std::vector<const TableSpec*> tablesInLoadOrder() {
    const auto& specs = schemaTables();
    std::map<std::string, const TableSpec*> byName;
    for (const auto& t : specs)
        byName[t.name] = &t;
    std::vector<const TableSpec*> order;
    std::set<std::string> placed, visiting;
    // Depth-first placement appends a table only after the parents it references. A table already
    // on the current path is skipped, which stops recursion on cycles and self-references. In a
    // cycle A→B→A the table reached second, B, is appended before A.
    std::function<void(const TableSpec&)> place = [&](const TableSpec& t) {
        if (placed.count(t.name) || visiting.count(t.name))
            return;
        visiting.insert(t.name);
        for (const auto& c : t.constraints) {
            // The constraint text is searched for a REFERENCES clause; constraints without one add
            // no ordering.
            const auto at = c.find("REFERENCES ");
            if (at == std::string::npos)
                continue;
            // 11 is the length of "REFERENCES ". The name ends at the first space or parenthesis,
            // so "... REFERENCES PRODUTO (ID)" yields PRODUTO. A name missing from byName is not
            // waited for.
            std::string parent = c.substr(at + 11);
            parent = parent.substr(0, parent.find_first_of(" ("));
            if (auto p = byName.find(parent); p != byName.end())
                place(*p->second);
        }
        visiting.erase(t.name);
        placed.insert(t.name);
        order.push_back(&t);
    };
    // PARAMETRO_SERVIDOR is left out of this loop and appended after it.
    for (const auto& t : specs)
        if (t.name != "PARAMETRO_SERVIDOR")
            place(t);
    if (auto p = byName.find("PARAMETRO_SERVIDOR"); p != byName.end())
        order.push_back(p->second);
    return order;
}

// A column counts as generated when its extra text contains GENERATED anywhere; copy never lists
// such columns.
bool generated(const ColumnSpec& c) { return c.extra.find("GENERATED") != std::string::npos; }

std::string numberText(double v) {
    // 32 bytes holds the longest shortest-form double, such as -1.2345678901234567e-308 at 24
    // characters.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v); // shortest text that reads back the same
    return std::string(buf, r.ptr);
}

// One side of a copy.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    virtual std::string describe() const = 0;
    virtual std::set<std::string> columnsOf(const Table& t) = 0; // empty: no such table
    // A target is driven as beginLoad, then for each table beginTable, one put per row and
    // endTable, then setSequence and endLoad, with rollback after any exception. A source only
    // answers columnsOf, read, totals and sequence.
    virtual void beginLoad(const std::vector<Table>& tables) = 0;
    virtual void endLoad() = 0;
    virtual void rollback() = 0;
    // Both implementations reuse one Row object for every call to each, so the callback must not
    // keep it between calls.
    virtual void read(const Table& t, const std::function<void(const Row&)>& each) = 0;
    virtual void beginTable(const Table& t) = 0;
    virtual void put(const Row& row) = 0;
    virtual void endTable() = 0;
    virtual Totals totals(const Table& t) = 0;
    virtual long long sequence() = 0;
    virtual void setSequence(long long value) = 0;
};

// ---- the file

class SqliteEndpoint : public Endpoint {
public:
    SqliteEndpoint(const std::string& path, bool writable) : m_path(path) {
        // A source is opened read-only and the target read-write. NOMUTEX drops SQLite's
        // per-connection locking, so the handle must stay on one thread.
        const int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
        const int rc = sqlite3_open_v2(path.c_str(), &m_db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            // sqlite3_open_v2 may return a handle even on failure; that handle carries the
            // detailed message and must still be closed.
            const std::string message = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
            sqlite3_close(m_db);
            m_db = nullptr;
            throw db::DatabaseError(path + ": " + message);
        }
        // Waits up to 10 seconds on a locked database before a statement fails with SQLITE_BUSY.
        sqlite3_busy_timeout(m_db, 10000);
        try {
            db::sql::registerOracleFunctions(m_db);
            db::SqliteConnectionInfo info;
            info.path = path;
            info.userName = DemoData::kMainUser;
            installOn(m_db, info); // the triggers call the server's routines
        } catch (...) {
            sqlite3_close(m_db);
            m_db = nullptr;
            throw;
        }
        // SOLICITACAO_COMPRA stands in for the schema as a whole: a file without it is refused
        // before anything is read or emptied.
        if (!hasTable("SOLICITACAO_COMPRA"))
            throw db::DatabaseError(path + ": o arquivo não tem o esquema do sistema (use zavra-db init)");
    }
    ~SqliteEndpoint() override {
        sqlite3_finalize(m_insert);
        sqlite3_close(m_db);
    }

    std::string describe() const override { return m_path; }

    std::set<std::string> columnsOf(const Table& t) override {
        std::set<std::string> out;
        Statement s(m_db, "SELECT name, hidden FROM pragma_table_xinfo(?1)");
        sqlite3_bind_text(s.get(), 1, t.name.c_str(), -1, SQLITE_TRANSIENT);
        while (s.step())
            if (sqlite3_column_int(s.get(), 1) == 0) // 2 and 3: generated
                out.insert(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
        return out;
    }

    void beginLoad(const std::vector<Table>& tables) override {
        // IMMEDIATE takes the write lock at once, so a concurrent writer makes the load fail now
        // rather than halfway through.
        exec("BEGIN IMMEDIATE");
        // Foreign keys are checked at COMMIT instead of per row, so a row may arrive before the
        // row it refers to, as in a reference cycle.
        exec("PRAGMA defer_foreign_keys = ON");
        // Undone by resumeLedgerUpkeep in endLoad, just before the commit.
        Schema::suspendLedgerUpkeep(m_db);
        // Emptied children first; PARAMETRO_SERVIDOR, loaded last, goes first so the posting check
        // stays off while the requests arrive.
        for (auto t = tables.rbegin(); t != tables.rend(); ++t)
            exec("DELETE FROM " + quotedName(t->name));
    }
    void endLoad() override {
        Schema::resumeLedgerUpkeep(m_db);
        exec("COMMIT");
    }
    // Rolls back only while a transaction is open, so nothing is sent after a failure before BEGIN
    // or after COMMIT.
    void rollback() override {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Values are turned into text as SQLite stored them, not as their declared Kind. Integers go
    // through to_string and reals through numberText, so 0.1 becomes "0.1" and 1e20 becomes
    // "1e+20". Text and blobs keep their raw bytes.
    void read(const Table& t, const std::function<void(const Row&)>& each) override {
        Statement s(m_db, "SELECT " + columnList(t) + " FROM " + quotedName(t.name));
        Row row(t.columns.size());
        while (s.step()) {
            for (size_t i = 0; i < t.columns.size(); ++i) {
                const int c = static_cast<int>(i);
                switch (sqlite3_column_type(s.get(), c)) {
                case SQLITE_NULL:
                    row[i].reset();
                    break;
                case SQLITE_INTEGER:
                    row[i] = std::to_string(sqlite3_column_int64(s.get(), c));
                    break;
                case SQLITE_FLOAT:
                    row[i] = numberText(sqlite3_column_double(s.get(), c));
                    break;
                default: {
                    // sqlite3_column_blob returns null for a zero-length value, hence the
                    // empty-string fallback. The byte count keeps embedded NUL bytes in the value.
                    const void* p = sqlite3_column_blob(s.get(), c);
                    row[i] = std::string(static_cast<const char*>(p ? p : ""), static_cast<size_t>(sqlite3_column_bytes(s.get(), c)));
                }
                }
            }
            each(row);
        }
    }

    void beginTable(const Table& t) override {
        // Kept so put knows each column's Kind. It points at the caller's Table, which must
        // outlive endTable.
        m_table = &t;
        std::string sql = "INSERT INTO " + quotedName(t.name) + " (" + columnList(t) + ") VALUES (";
        for (size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", ?" : "?") + std::to_string(i + 1);
        sql += ")";
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &m_insert, nullptr) != SQLITE_OK)
            fail(sql);
    }
    void put(const Row& row) override {
        for (size_t i = 0; i < row.size(); ++i) {
            const int p = static_cast<int>(i + 1);
            const Column& c = m_table->columns[i];
            if (!row[i]) {
                sqlite3_bind_null(m_insert, p);
                continue;
            }
            const std::string& v = *row[i];
            // The text of a numeric column is tried first as a whole integer, then as a whole
            // double. "42" binds as 42, "42.0" on an INTEGER column also binds as 42, and "2.5"
            // binds as a real. Text that is neither, such as "", falls through and is bound as
            // text.
            if (c.numeric()) {
                long long n = 0;
                const auto ri = std::from_chars(v.data(), v.data() + v.size(), n);
                if (ri.ec == std::errc() && ri.ptr == v.data() + v.size()) {
                    sqlite3_bind_int64(m_insert, p, n);
                    continue;
                }
                double d = 0;
                const auto rd = std::from_chars(v.data(), v.data() + v.size(), d);
                if (rd.ec == std::errc() && rd.ptr == v.data() + v.size()) {
                    // Below 9e15, which is under 2^53, every whole double is exact and fits in a
                    // long long.
                    if (c.kind == Kind::Integer && std::trunc(d) == d && std::fabs(d) < 9e15)
                        sqlite3_bind_int64(m_insert, p, static_cast<long long>(d));
                    else
                        sqlite3_bind_double(m_insert, p, d);
                    continue;
                }
            }
            // Blob columns keep their bytes as a blob, and everything else, dates included, is
            // bound as text. SQLITE_TRANSIENT makes SQLite copy the bytes at bind time.
            if (c.kind == Kind::Blob)
                sqlite3_bind_blob(m_insert, p, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_text(m_insert, p, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        }
        if (sqlite3_step(m_insert) != SQLITE_DONE)
            fail("INSERT INTO " + m_table->name);
        // Reset keeps the prepared insert for the next row. Every parameter is bound again on each
        // call, so no old binding carries over.
        sqlite3_reset(m_insert);
    }
    void endTable() override {
        sqlite3_finalize(m_insert);
        m_insert = nullptr;
        m_table = nullptr;
    }

    // TOTAL gives 0.0 for an empty table or an all-NULL column, which matches PostgreSQL's
    // coalesce(sum, 0), so empty tables compare equal.
    Totals totals(const Table& t) override {
        std::string sql = "SELECT COUNT(*)";
        for (const auto& c : t.columns)
            if (c.numeric())
                sql += ", TOTAL(" + quotedName(c.name) + ")";
        Statement s(m_db, sql + " FROM " + quotedName(t.name));
        Totals out;
        if (s.step()) {
            out.rows = sqlite3_column_int64(s.get(), 0);
            for (int i = 1; i < sqlite3_column_count(s.get()); ++i)
                out.sums.push_back(sqlite3_column_double(s.get(), i));
        }
        return out;
    }

    // Returns 0 when the SEQUENCIA row is missing; PostgreSQL's setSequence turns 0 into "nothing
    // drawn yet".
    long long sequence() override {
        Statement s(m_db, std::string("SELECT ULTIMO_VALOR FROM SEQUENCIA WHERE NOME = '") + kSequence + "'");
        return s.step() ? sqlite3_column_int64(s.get(), 0) : 0;
    }
    void setSequence(long long value) override {
        // value is formatted by to_string, so only the constant name is spliced in as text.
        exec("UPDATE SEQUENCIA SET ULTIMO_VALOR = " + std::to_string(value) + " WHERE NOME = '" + kSequence + "'");
    }

private:
    // Owns a prepared statement and finalizes it on scope exit, including when step throws.
    class Statement {
    public:
        Statement(sqlite3* db, const std::string& sql) : m_db(db) {
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
                throw db::DatabaseError(std::string(sqlite3_errmsg(db)) + " (" + sql + ")");
        }
        ~Statement() { sqlite3_finalize(m_stmt); }
        sqlite3_stmt* get() const { return m_stmt; }
        // Returns true while rows remain and false at the end; any other result code throws with
        // the connection's message.
        bool step() {
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW)
                return true;
            if (rc != SQLITE_DONE)
                throw db::DatabaseError(sqlite3_errmsg(m_db));
            return false;
        }

    private:
        sqlite3* m_db;
        sqlite3_stmt* m_stmt = nullptr;
    };

    bool hasTable(const std::string& name) {
        Statement s(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1");
        sqlite3_bind_text(s.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT);
        return s.step();
    }
    static std::string columnList(const Table& t) {
        std::string out;
        for (const auto& c : t.columns)
            out += (out.empty() ? "" : ", ") + quotedName(c.name);
        return out;
    }
    // sqlite3_exec allocates the error text, which is copied into the exception message before
    // being freed.
    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "erro";
            sqlite3_free(error);
            throw db::DatabaseError(message);
        }
    }
    [[noreturn]] void fail(const std::string& what) { throw db::DatabaseError(std::string(sqlite3_errmsg(m_db)) + " (" + what + ")"); }

    std::string m_path;
    sqlite3* m_db = nullptr;
    // Prepared between beginTable and endTable and null otherwise; the destructor finalizes it if
    // a load stops mid-table.
    sqlite3_stmt* m_insert = nullptr;
    const Table* m_table = nullptr;
};

// ---- the PostgreSQL server

// Text of COPY's text format: backslash, tab, newline and carriage return escaped; \N is NULL.
void appendCopyText(std::string& out, const std::string& v) {
    // Tab and newline delimit fields and rows, and backslash starts an escape, so these are
    // escaped; for example a tab inside a value is sent as backslash-t.
    for (char c : v) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
}

// The value of one hex digit, or -1 for any other character, which fromHex treats as malformed.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One line of COPY's text output into fields.
void parseCopyLine(const char* p, const char* end, Row& row) {
    // finish stores the field that just ended. Fields beyond the row's width are counted but
    // dropped.
    size_t field = 0;
    std::string cur;
    bool isNull = false;
    auto finish = [&] {
        if (field < row.size()) {
            if (isNull)
                row[field].reset();
            else
                row[field] = cur;
        }
        ++field;
        cur.clear();
        isNull = false;
    };
    // Stops at the newline that ends the line, since PQgetCopyData hands over one row per call.
    // "1<TAB>\N<TAB>x\ty" gives "1", NULL and "x<TAB>y".
    while (p < end && *p != '\n') {
        const char c = *p++;
        if (c == '\t') {
            finish();
        } else if (c == '\\' && p < end) {
            const char e = *p++;
            switch (e) {
            case 'N': isNull = true; break;
            case 't': cur += '\t'; break;
            case 'n': cur += '\n'; break;
            case 'r': cur += '\r'; break;
            case 'b': cur += '\b'; break;
            case 'f': cur += '\f'; break;
            case 'v': cur += '\v'; break;
            default: cur += e;
            }
        } else {
            cur += c;
        }
    }
    finish();
}

class PostgresEndpoint : public Endpoint {
public:
    explicit PostgresEndpoint(const std::string& spec) {
        // spec is handed to libpq unchanged, and libpq accepts both URLs and key=value strings.
        m_conn = PQconnectdb(spec.c_str());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            // libpq's message names the server, never the password.
            const std::string message = PQerrorMessage(m_conn);
            PQfinish(m_conn);
            m_conn = nullptr;
            throw db::DatabaseError("PostgreSQL: " + trimmed(message));
        }
        m_name = std::string("PostgreSQL ") + PQdb(m_conn) + (PQhost(m_conn) ? std::string(" em ") + PQhost(m_conn) : std::string());
        // UTF8 delivers text as UTF-8 bytes whatever the server's encoding, and ISO makes dates
        // come out as YYYY-MM-DD.
        exec("SET client_encoding = 'UTF8'");
        exec("SET DateStyle = 'ISO'");
        // columnsOf uses only schema and name, so a Table without columns is enough to ask whether
        // ZAVRA_MAT.SOLICITACAO_COMPRA exists.
        if (columnsOf(Table{"ZAVRA_MAT", "SOLICITACAO_COMPRA", {}}).empty())
            throw db::DatabaseError(m_name + ": o banco não tem o esquema do sistema (use zavra-db init)");
    }
    ~PostgresEndpoint() override { PQfinish(m_conn); }

    std::string describe() const override { return m_name; }

    std::set<std::string> columnsOf(const Table& t) override {
        // The names are passed as parameters and compared exactly as stored, in the case the
        // server keeps them.
        const char* values[] = {t.schema.c_str(), t.name.c_str()};
        Result r(PQexecParams(m_conn,
                              "SELECT column_name FROM information_schema.columns WHERE table_schema = $1 AND table_name = $2 "
                              "AND is_generated <> 'ALWAYS'",
                              2, nullptr, values, nullptr, nullptr, 0));
        check(r, PGRES_TUPLES_OK, "colunas de " + t.name);
        std::set<std::string> out;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            out.insert(PQgetvalue(r.get(), i, 0));
        return out;
    }

    void beginLoad(const std::vector<Table>& tables) override {
        exec("BEGIN");
        // The destination's triggers and foreign keys stay quiet while the rows arrive: as a
        // superuser for the whole session, otherwise table by table (which needs ownership).
        // An owner cannot switch off the foreign keys' own triggers: they are deferred to the
        // commit instead (the server declares them DEFERRABLE) and checked then.
        exec("SAVEPOINT replica");
        Result r(PQexec(m_conn, "SET LOCAL session_replication_role = replica"));
        if (PQresultStatus(r.get()) == PGRES_COMMAND_OK) {
            exec("RELEASE SAVEPOINT replica");
        } else {
            exec("ROLLBACK TO SAVEPOINT replica");
            exec("SET CONSTRAINTS ALL DEFERRED");
            for (const auto& t : tables)
                exec("ALTER TABLE " + qualified(t) + " DISABLE TRIGGER USER");
            // Recorded so endLoad re-enables the triggers. In replica mode the SET LOCAL lapses by
            // itself at commit.
            m_triggersOff = true;
        }
        std::string list;
        for (const auto& t : tables)
            list += (list.empty() ? "" : ", ") + qualified(t);
        // One TRUNCATE over all the tables at once, so foreign keys among them do not block it.
        exec("TRUNCATE " + list);
        // Kept for endLoad's trigger re-enabling and ANALYZE.
        m_loaded = tables;
    }
    void endLoad() override {
        if (m_triggersOff) {
            exec("SET CONSTRAINTS ALL IMMEDIATE"); // every loaded row's foreign keys, now
            for (const auto& t : m_loaded)
                exec("ALTER TABLE " + qualified(t) + " ENABLE TRIGGER USER");
            // ENABLE TRIGGER turns the change counter's trigger on for ordinary sessions only: it
            // must fire in replica mode too (a later load as superuser, replication).
            exec(postgres::kInstallChangeCounterTriggers);
            // The tables' change counter did not see the load (its triggers were off): a change
            // of every table, for whoever keeps what they read of them (where this login may write
            // the counter; the tables were emptied by TRUNCATE, which gives them new storage, and
            // the server's files of what the routines read name the storage they came from).
            exec("DO $$ BEGIN IF to_regclass('\"ZAVRA\".\"ALTERACAO_DADOS\"') IS NOT NULL THEN"
                 " INSERT INTO \"ZAVRA\".\"ALTERACAO_DADOS\" DEFAULT VALUES; END IF;"
                 " EXCEPTION WHEN insufficient_privilege THEN NULL; END $$");
        }
        // Runs inside the transaction in both modes, so the rebuilt rows commit or roll back
        // together with the copied ones.
        exec(postgres::kRefillNewestBalances);
        exec("COMMIT");
        // The planner's statistics of the new rows, before anyone queries them.
        for (const auto& t : m_loaded)
            exec("ANALYZE " + qualified(t));
    }
    void rollback() override {
        // Skips the ROLLBACK when no transaction is open; the result is freed unread.
        if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
            PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    void read(const Table& t, const std::function<void(const Row&)>& each) override {
        std::string select = "SELECT ";
        for (size_t i = 0; i < t.columns.size(); ++i)
            select += (i ? ", " : "") + quotedName(t.columns[i].name);
        select += " FROM " + qualified(t);
        // COPY TO STDOUT in text format sends each row as one tab-separated line, which
        // parseCopyLine splits.
        Result r(PQexec(m_conn, ("COPY (" + select + ") TO STDOUT").c_str()));
        check(r, PGRES_COPY_OUT, "COPY " + t.name);
        Row row(t.columns.size());
        char* buffer = nullptr;
        int n = 0;
        // With 0 as the third argument the call blocks. It returns the line length, -1 when the
        // copy has ended, or -2 on error.
        while ((n = PQgetCopyData(m_conn, &buffer, 0)) > 0) {
            parseCopyLine(buffer, buffer + n, row);
            PQfreemem(buffer);
            for (size_t i = 0; i < t.columns.size(); ++i)
                if (row[i] && t.columns[i].kind == Kind::Blob)
                    row[i] = fromHex(*row[i]);
            each(row);
        }
        if (n == -2)
            throw db::DatabaseError(m_name + ": " + trimmed(PQerrorMessage(m_conn)));
        // After the data, the command's own result must be fetched and the rest drained until
        // null, or the connection stays busy.
        Result end(PQgetResult(m_conn));
        check(end, PGRES_COMMAND_OK, "COPY " + t.name);
        while (PGresult* extra = PQgetResult(m_conn))
            PQclear(extra);
    }

    void beginTable(const Table& t) override {
        m_table = &t;
        // The COPY stays open until endTable; put only appends to m_buffer, and flush sends it.
        std::string sql = "COPY " + qualified(t) + " (";
        for (size_t i = 0; i < t.columns.size(); ++i)
            sql += (i ? ", " : "") + quotedName(t.columns[i].name);
        sql += ") FROM STDIN";
        Result r(PQexec(m_conn, sql.c_str()));
        check(r, PGRES_COPY_IN, "COPY " + t.name);
        m_buffer.clear();
    }
    void put(const Row& row) override {
        for (size_t i = 0; i < row.size(); ++i) {
            if (i)
                m_buffer += '\t';
            if (!row[i])
                m_buffer += "\\N";
            else if (m_table->columns[i].kind == Kind::Blob)
                m_buffer += "\\\\x" + toHex(*row[i]);
            else
                appendCopyText(m_buffer, *row[i]);
        }
        m_buffer += '\n';
        // Sends once 64 KiB have gathered, so memory stays bounded however many rows a table has.
        if (m_buffer.size() >= 1 << 16)
            flush();
    }
    void endTable() override {
        flush();
        // A null error message ends the copy normally; the server's verdict on the rows comes in
        // the result fetched next.
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            throw db::DatabaseError(m_name + ": " + trimmed(PQerrorMessage(m_conn)));
        Result r(PQgetResult(m_conn));
        check(r, PGRES_COMMAND_OK, "COPY " + m_table->name);
        while (PGresult* extra = PQgetResult(m_conn))
            PQclear(extra);
        m_table = nullptr;
    }

    Totals totals(const Table& t) override {
        std::string sql = "SELECT count(*)";
        for (const auto& c : t.columns)
            if (c.numeric())
                sql += ", coalesce(sum(" + quotedName(c.name) + "), 0)::float8";
        Result r(PQexec(m_conn, (sql + " FROM " + qualified(t)).c_str()));
        check(r, PGRES_TUPLES_OK, "totais de " + t.name);
        Totals out;
        // An aggregate without GROUP BY returns exactly one row, so row 0 is read without checking
        // the row count.
        out.rows = std::stoll(PQgetvalue(r.get(), 0, 0));
        for (int i = 1; i < PQnfields(r.get()); ++i)
            out.sums.push_back(std::stod(PQgetvalue(r.get(), 0, i)));
        return out;
    }

    long long sequence() override {
        Result r(PQexec(m_conn, (std::string("SELECT last_value, is_called FROM \"ZAVRA_MAT\".\"") + kSequence + "\"").c_str()));
        check(r, PGRES_TUPLES_OK, kSequence);
        const long long last = std::stoll(PQgetvalue(r.get(), 0, 0));
        // is_called "f" means last_value has not been handed out yet, so the last number drawn is
        // one less. After setval(..., 1, false) this returns 0, matching SQLite's missing row.
        return std::string(PQgetvalue(r.get(), 0, 1)) == "t" ? last : last - 1;
    }
    void setSequence(long long value) override {
        const std::string name = std::string("'\"ZAVRA_MAT\".\"") + kSequence + "\"'";
        // A sequence never hands out 0: "nothing drawn yet" is 1, not yet called.
        exec(value > 0 ? "SELECT setval(" + name + ", " + std::to_string(value) + ", true)"
                       : "SELECT setval(" + name + ", 1, false)");
    }

private:
    // Owns a PGresult and clears it on scope exit; copying is deleted so the result is cleared
    // once.
    struct Result {
        explicit Result(PGresult* r) : m_r(r) {}
        ~Result() { PQclear(m_r); }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        PGresult* get() const { return m_r; }
        PGresult* m_r;
    };

    // libpq's messages end in a newline, which would break the one-line error output.
    static std::string trimmed(std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        return s;
    }
    static std::string qualified(const Table& t) { return quotedName(t.schema) + "." + quotedName(t.name); }
    // Two lowercase digits per byte, high half first: byte 0xA5 becomes "a5".
    static std::string toHex(const std::string& bytes) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        out.reserve(bytes.size() * 2);
        for (unsigned char c : bytes) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    }
    std::string fromHex(const std::string& text) const {
        // Requires the \x prefix and an even total length, which means an even number of digits;
        // "\x0aff" gives bytes 0x0a and 0xff.
        if (text.size() < 2 || text[0] != '\\' || text[1] != 'x' || text.size() % 2)
            throw db::DatabaseError(m_name + ": bytea fora do formato hexadecimal");
        std::string out;
        for (size_t i = 2; i + 1 < text.size(); i += 2) {
            const int hi = hexValue(text[i]), lo = hexValue(text[i + 1]);
            if (hi < 0 || lo < 0)
                throw db::DatabaseError(m_name + ": bytea fora do formato hexadecimal");
            out += static_cast<char>(hi * 16 + lo);
        }
        return out;
    }
    void check(const Result& r, ExecStatusType expected, const std::string& what) const {
        if (PQresultStatus(r.get()) != expected)
            throw db::DatabaseError(m_name + " (" + what + "): " + trimmed(PQresultErrorMessage(r.get())));
    }
    // Accepts both COMMAND_OK and TUPLES_OK, so plain commands, SELECT setval and DO blocks all
    // pass.
    void exec(const std::string& sql) {
        Result r(PQexec(m_conn, sql.c_str()));
        const auto status = PQresultStatus(r.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw db::DatabaseError(m_name + ": " + trimmed(PQresultErrorMessage(r.get())));
    }
    void flush() {
        if (m_buffer.empty())
            return;
        if (PQputCopyData(m_conn, m_buffer.data(), static_cast<int>(m_buffer.size())) != 1)
            throw db::DatabaseError(m_name + ": " + trimmed(PQerrorMessage(m_conn)));
        m_buffer.clear();
    }

    PGconn* m_conn = nullptr;
    std::string m_name;
    std::string m_buffer;
    const Table* m_table = nullptr;
    std::vector<Table> m_loaded;
    // Set only when triggers were disabled table by table; endLoad then re-enables them and bumps
    // the change counter.
    bool m_triggersOff = false;
};

// A spec that db::isPostgresSpec accepts opens a server connection, and anything else is taken as
// a file path; writable matters only for files.
std::unique_ptr<Endpoint> open(const std::string& spec, bool writable) {
    if (db::isPostgresSpec(spec))
        return std::make_unique<PostgresEndpoint>(spec);
    return std::make_unique<SqliteEndpoint>(spec, writable);
}

// Relative tolerance of 1e-9 with a floor of 1, since the two sides may add doubles in a different
// order. 1000000 and 1000000.0005 differ by less than 1e-3 and pass, while 1 and 1.1 fail.
bool sameSum(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

} // namespace

int DatabaseCopy::copy(const std::string& from, const std::string& to, std::ostream& out, std::ostream& err) {
    // Compares the text as given; copying a file onto itself would empty it before it was read.
    if (from == to) {
        err << "zavra-db copy: origem e destino são o mesmo banco\n";
        return 1;
    }
    std::unique_ptr<Endpoint> source, target;
    try {
        source = open(from, false);
        target = open(to, true);
    } catch (const std::exception& e) {
        err << "zavra-db copy: " << e.what() << "\n";
        return 1;
    }

    std::vector<Table> tables;
    try {
        // Each table keeps the schema's columns minus generated ones and those the source lacks. A
        // column that only the source holds fails the copy before anything is written.
        for (const TableSpec* spec : tablesInLoadOrder()) {
            if (kNotCopied.count(spec->name))
                continue;
            Table t{spec->schema, spec->name, {}};
            const auto there = source->columnsOf(t);
            const auto here = target->columnsOf(t);
            if (there.empty() || here.empty()) {
                err << "zavra-db copy: a tabela " << t.name << " falta em " << (there.empty() ? source : target)->describe()
                    << "\n";
                return 1;
            }
            for (const auto& c : spec->columns) {
                // A column missing from the source is left out of the insert, so the target fills
                // it as if it were omitted from an INSERT.
                if (generated(c) || !there.count(c.name))
                    continue;
                if (!here.count(c.name)) {
                    err << "zavra-db copy: a coluna " << t.name << "." << c.name << " falta em " << target->describe() << "\n";
                    return 1;
                }
                t.columns.push_back({c.name, kindOf(c)});
            }
            tables.push_back(std::move(t));
        }
    } catch (const std::exception& e) {
        err << "zavra-db copy: " << e.what() << "\n";
        return 1;
    }

    try {
        // Any exception from here through endLoad's commit rolls the target back.
        target->beginLoad(tables);
        for (const auto& t : tables) {
            target->beginTable(t);
            // Source rows go straight into the target one at a time; no table is gathered in
            // memory.
            source->read(t, [&](const Row& row) { target->put(row); });
            target->endTable();
        }
        // Set inside the same transaction as the rows, before endLoad commits.
        target->setSequence(source->sequence());
        target->endLoad();
    } catch (const std::exception& e) {
        target->rollback();
        err << "zavra-db copy: " << e.what() << "\nnada foi gravado em " << target->describe() << "\n";
        return 1;
    }

    // Verified after the commit, on what each side now holds.
    int differences = 0;
    try {
        for (const auto& t : tables) {
            const Totals a = source->totals(t), b = target->totals(t);
            bool same = a.rows == b.rows && a.sums.size() == b.sums.size();
            for (size_t i = 0; same && i < a.sums.size(); ++i)
                same = sameSum(a.sums[i], b.sums[i]);
            out << t.name << ": " << b.rows << (b.rows == 1 ? " linha" : " linhas") << (same ? "" : " (DIFERENTE)") << "\n";
            if (!same) {
                ++differences;
                err << "zavra-db copy: " << t.name << " difere: " << a.rows << " linhas na origem, " << b.rows << " no destino";
                // k walks the sums while i walks the columns, advancing only on numeric ones, so
                // the k-th sum belongs to the i-th column.
                for (size_t i = 0, k = 0; i < t.columns.size() && k < a.sums.size() && k < b.sums.size(); ++i)
                    if (t.columns[i].numeric()) {
                        if (!sameSum(a.sums[k], b.sums[k]))
                            err << "; soma de " << t.columns[i].name << " " << numberText(a.sums[k]) << " e " << numberText(b.sums[k]);
                        ++k;
                    }
                err << "\n";
            }
        }
        // Each side's value is read back through its own sequence(), so PostgreSQL's is_called
        // adjustment applies before the comparison.
        const long long sa = source->sequence(), sb = target->sequence();
        out << kSequence << ": " << sb << "\n";
        if (sa != sb) {
            ++differences;
            err << "zavra-db copy: a seqüência difere: " << sa << " na origem, " << sb << " no destino\n";
        }
    } catch (const std::exception& e) {
        err << "zavra-db copy: a verificação falhou: " << e.what() << "\n";
        return 1;
    }
    if (differences) {
        err << "zavra-db copy: " << differences << " diferença(s) entre " << source->describe() << " e " << target->describe() << "\n";
        return 1;
    }
    out << "Copiado e conferido: " << source->describe() << " -> " << target->describe() << "\n";
    return 0;
}

} // namespace zavra::server

#include "platform/db/SqliteConnection.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/UnitOfWork.h"
#include "platform/db/SqliteExtension.h"
#include "platform/db/SqliteFile.h"
#include "platform/db/sql/Translator.h"

#include <sqlite3.h>

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace zavra::db {

struct SqliteConnection::Entry : TranslationEntry {
    std::vector<sqlite3_stmt*> prepared; // one per step, prepared on first use
    bool busy = false;                   // running now: a nested call prepares its own statements
    bool pure = false;                   // one read-only statement calling pure functions only
    int reprepares = 0;                  // SQLite's re-preparations of it when pure was found

    explicit Entry(sql::Translation t) : TranslationEntry(std::move(t)), prepared(translation.statements.size(), nullptr) {}
    ~Entry() {
        for (sqlite3_stmt* s : prepared)
            sqlite3_finalize(s);
    }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Marks the entry busy while one of its statements runs.
    struct Running {
        Entry& entry;
        explicit Running(Entry& e) : entry(e) { entry.busy = true; }
        ~Running() { entry.busy = false; }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
};

namespace {

// The column's declared type: "VARCHAR2(250)", "NUMBER(10)", "DATE", "TEXT", ...
struct Declared {
    Variant::Type type = Variant::Type::Null;
    int size = 0;
    bool date = false;
};

Declared declared(const char* decl) {
    Declared d;
    if (!decl)
        return d;
    std::string t(decl);
    for (char& c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto has = [&](const char* s) { return t.find(s) != std::string::npos; };
    if (t.rfind("DATE", 0) == 0 || t.rfind("TIMESTAMP", 0) == 0) {
        d.type = Variant::Type::DateTime;
        d.date = true;
    } else if (has("CHAR") || has("TEXT") || has("CLOB")) {
        d.type = Variant::Type::Text;
        const size_t open = t.find('(');
        if (open != std::string::npos)
            d.size = std::max(0, std::atoi(t.c_str() + open + 1));
    } else if (has("BLOB") || has("RAW")) {
        d.type = Variant::Type::Blob;
    } else if (has("INT") || has("NUM") || has("REAL") || has("FLOA") || has("DOUB") || has("DEC")) {
        d.type = Variant::Type::Float;
    }
    return d;
}

// Only blanks and comments after the statement SQLite prepared.
bool onlyTrailingNoise(const char* tail) {
    std::string_view s(tail ? tail : "");
    size_t i = 0;
    while (i < s.size()) {
        if (std::isspace(static_cast<unsigned char>(s[i])) || s[i] == ';') {
            ++i;
        } else if (s.substr(i, 2) == "--") {
            const size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (s.substr(i, 2) == "/*") {
            const size_t end = s.find("*/", i + 2);
            i = end == std::string_view::npos ? s.size() : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

void bindValue(sqlite3_stmt* st, int index, const Variant& v) {
    switch (v.type()) {
    case Variant::Type::Null:
        sqlite3_bind_null(st, index);
        break;
    case Variant::Type::Float:
        sqlite3_bind_double(st, index, v.toFloat());
        break;
    case Variant::Type::Integer:
        sqlite3_bind_int64(st, index, v.toInteger());
        break;
    case Variant::Type::Text: {
        const QByteArray utf8 = v.toText().toUtf8();
        if (utf8.isEmpty())
            sqlite3_bind_null(st, index); // Oracle: an empty text is NULL
        else
            sqlite3_bind_text(st, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::DateTime: {
        const std::string text = v.toServerDateText();
        sqlite3_bind_text(st, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case Variant::Type::Blob: {
        const QByteArray blob = v.toBlob();
        if (blob.isEmpty())
            sqlite3_bind_null(st, index);
        else
            sqlite3_bind_blob(st, index, blob.constData(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}


// SQLite keeps statistics of its memory (sqlite3_memory_used) under a global lock taken on every
// allocation; nothing here reads them, and an analysis makes millions of small allocations. Set
// once, before the library starts: after that SQLite refuses the setting and keeps its default.
void configureSqliteOnce() {
    static const bool configured = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    (void)configured;
}

} // namespace

SqliteConnection::SqliteConnection(const Options& options) : m_options(options) {
    configureSqliteOnce();
    m_options.userName = QString::fromStdString(m_options.userName).toUpper().toStdString();
    // One thread at a time uses a connection: SQLite's own locking of the handle is not needed.
    int flags = (m_options.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    if (m_options.create && !m_options.readOnly)
        flags |= SQLITE_OPEN_CREATE;
    auto fail = [&](const std::string& why) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DatabaseError(12154, "não foi possível abrir o banco de dados \"" + m_options.path + "\": " + why);
    };
    const bool memory = m_options.path.empty() || m_options.path == ":memory:" || m_options.path.rfind("file:", 0) == 0;
    std::string name = m_options.path;
    if (!memory && !(m_options.create && !std::filesystem::exists(m_options.path))) {
        // An existing file must already be a database: SQLite would make a new one of an empty file.
        if (const std::string problem = databaseFileProblem(m_options.path); !problem.empty())
            fail(problem);
        if (m_options.readOnly) {
            name = readOnlyName(m_options.path);
            flags |= SQLITE_OPEN_URI;
        }
    }
    const int rc = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
        fail(m_db ? sqlite3_errmsg(m_db) : "sem memória");
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, std::max(0, m_options.busyTimeoutMs));
    try {
        exec("PRAGMA foreign_keys = ON");
        // A page cache of up to 64 MB: what one analysis of a large catalogue reads (materials,
        // stock rows, the ledger's recent days, about 40 MB at 100,000 materials) then stays in
        // it, where an 8 MB cache read the same pages again from the file on every execute. The
        // memory is taken as pages are read, not up front.
        exec("PRAGMA cache_size = -65536");
        // Sorts (DISTINCT, GROUP BY, ORDER BY) and temporary tables stay in memory instead of
        // spilling to temporary files.
        exec("PRAGMA temp_store = MEMORY");
        if (!m_options.readOnly)
            exec("PRAGMA journal_mode = WAL"); // readers and one writer at a time, across programs
    } catch (const DatabaseError& e) {
        fail(e.what()); // most often: the file is not a database
    }
    try {
        sql::registerOracleFunctions(m_db);
        const SqliteConnectionInfo info{m_options.path, m_options.userName};
        for (const SqliteExtension& extension : sqliteExtensions())
            if (extension.install)
                extension.install(m_db, info);
    } catch (...) {
        m_cache.clear();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    m_cache.clear(); // finalizes the prepared statements before the handle goes
    sqlite3_finalize(m_dataVersion);
    sqlite3_close_v2(m_db); // an open unit is rolled back
}

QString SqliteConnection::userName() const { return QString::fromStdString(m_options.userName); }

void SqliteConnection::exec(const char* sql, SqliteStatementKind kind) {
    char* error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        throw sqliteError(sqlite3_extended_errcode(m_db), message, kind);
    }
}

std::shared_ptr<SqliteConnection::Entry> SqliteConnection::entryFor(const QString& oracleText) {
    const std::string text = oracleText.toStdString();
    return m_cache.find(
        text, [&] { return sql::translate(text); }, [](const Entry& e) { return e.busy; });
}

bool SqliteConnection::returnsRows(const QString& oracleText) { return entryFor(oracleText)->rowsStep() >= 0; }

QStringList SqliteConnection::parameterNames(const QString& oracleText) { return entryFor(oracleText)->parameterNames(); }

std::shared_ptr<SqliteConnection::Entry> SqliteConnection::idleEntryFor(const QString& oracleText) {
    std::shared_ptr<Entry> entry = entryFor(oracleText);
    if (entry->busy) // a statement run from inside another one's step: use statements of its own
        entry = std::make_shared<Entry>(entry->translation);
    return entry;
}

StatementResult SqliteConnection::execute(const QString& oracleText, const Params& params) {
    std::shared_ptr<Entry> entry = idleEntryFor(oracleText);
    const auto& steps = entry->translation.statements;
    entry->requireValues(params);

    StatementResult result;
    const int rowsStep = entry->rowsStep();
    result.returnsRows = rowsStep >= 0;

    // A query that may be kept: answered from the cache when the database is as it was.
    const std::optional<ResultCache::Version> before = keepsResults(*entry) ? version() : std::nullopt;
    const std::string key = before ? resultKey(oracleText, steps[0], params) : std::string();
    if (const StatementResult* kept = before ? m_results.find(key, *before) : nullptr)
        return *kept;

    Entry::Running running(*entry);
    if (steps.size() == 1) {
        runStep(*entry, 0, params, result, rowsStep == 0);
    } else { // a block: all of it or nothing, as the server runs a block
        UnitOfWork unit(*this);
        for (size_t i = 0; i < steps.size(); ++i)
            runStep(*entry, i, params, result, static_cast<int>(i) == rowsStep);
        unit.commit();
    }
    // Kept only when nothing changed while it ran: the result then is the database at `before`.
    if (before && version() == before) {
        bool keep = false;
        try {
            keep = keepsResults(*entry); // SQLite may have prepared it again while it ran
        } catch (const DatabaseError&) { // its schema went meanwhile: the result stands, unkept
        }
        if (keep)
            m_results.store(key, *before, result);
    }
    return result;
}

bool SqliteConnection::keepsResults(Entry& entry) {
    if (!m_options.resultCache || !mayKeepResults(entry.translation) ||
        !sqlite3_get_autocommit(m_db)) // inside a transaction its own uncommitted changes are seen
        return false;
    sqlite3_stmt* st = prepared(entry, 0);
    if (sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0) != entry.reprepares) {
        // SQLite prepared it again after a schema change: a view it reads may call other functions.
        sqlite3_finalize(st);
        entry.prepared[0] = nullptr;
        prepared(entry, 0);
    }
    return entry.pure;
}

std::optional<ResultCache::Version> SqliteConnection::version() {
    if (!m_dataVersion &&
        sqlite3_prepare_v3(m_db, "PRAGMA data_version", -1, SQLITE_PREPARE_PERSISTENT, &m_dataVersion, nullptr) !=
            SQLITE_OK) {
        sqlite3_finalize(m_dataVersion);
        m_dataVersion = nullptr;
        return std::nullopt;
    }
    // Run outside a transaction it opens a read of the file, so it sees every commit made so far.
    std::optional<ResultCache::Version> v;
    if (sqlite3_step(m_dataVersion) == SQLITE_ROW)
        v = ResultCache::Version{sqlite3_column_int64(m_dataVersion, 0), sqlite3_total_changes64(m_db)};
    sqlite3_reset(m_dataVersion);
    return v;
}

sqlite3_stmt* SqliteConnection::prepared(Entry& entry, size_t index) {
    sqlite3_stmt*& st = entry.prepared[index];
    if (st)
        return st;
    const sql::TranslatedStatement& ts = entry.translation.statements[index];
    const SqliteStatementKind kind = entry.kinds[index];
    const char* tail = nullptr;
    bool pure = true; // SQLite reports every function the statement calls, those of its views too
    sqlite3_set_authorizer(m_db, pureFunctionAuthorizer, &pure);
    const int rc = sqlite3_prepare_v3(m_db, ts.sql.c_str(), static_cast<int>(ts.sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, &tail);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(m_db);
        const int code = sqlite3_extended_errcode(m_db);
        sqlite3_finalize(st);
        st = nullptr;
        throw sqliteError(code, message, kind, entry.secrets);
    }
    if (!st) // nothing but comments
        throw DatabaseError(900, "instrução SQL inválida");
    if (!onlyTrailingNoise(tail)) {
        sqlite3_finalize(st);
        st = nullptr;
        throw DatabaseError(911, "caractere inválido");
    }
    if (entry.prepared.size() == 1) {
        entry.pure = pure && sqlite3_stmt_readonly(st);
        entry.reprepares = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
    }
    return st;
}

void SqliteConnection::stream(const QString& oracleText, const Params& params, int batchRows, RowBatchSink& sink) {
    std::shared_ptr<Entry> entry = idleEntryFor(oracleText);
    if (entry->translation.statements.size() != 1 || entry->rowsStep() != 0) {
        Connection::stream(oracleText, params, batchRows, sink);
        return;
    }
    entry->requireValues(params);
    Entry::Running running(*entry);
    StatementResult result;
    result.returnsRows = true;
    runStep(*entry, 0, params, result, true, &sink, std::max(1, batchRows));
}

void SqliteConnection::runStep(Entry& entry, size_t index, const Params& params, StatementResult& result,
                               bool collect, RowBatchSink* sink, int batchRows) {
    const sql::TranslatedStatement& ts = entry.translation.statements[index];
    const SqliteStatementKind kind = entry.kinds[index];
    sqlite3_stmt* st = prepared(entry, index);
    if (!sqlite3_stmt_readonly(st)) // a change, or a schema change the versions do not count
        m_results.clear();

    struct Reset { // leave the statement ready for the next run and drop bound values (secrets)
        sqlite3_stmt* s;
        ~Reset() {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{st};

    for (size_t i = 0; i < ts.params.size(); ++i) {
        const sql::ParamRef& ref = ts.params[i];
        if (ref.literal)
            sqlite3_bind_text(st, static_cast<int>(i + 1), ref.literal->c_str(), static_cast<int>(ref.literal->size()),
                              SQLITE_TRANSIENT);
        else
            bindValue(st, static_cast<int>(i + 1), params.find(QString::fromStdString(ref.name))->value());
    }

    const int columns = sqlite3_column_count(st);
    std::vector<Declared> decls;
    if (collect) {
        result.columns.clear();
        const auto& names = entry.translation.columnNames;
        for (int c = 0; c < columns; ++c) {
            ResultColumn col;
            col.name = static_cast<int>(names.size()) == columns ? QString::fromStdString(names[c])
                                                                  : QString::fromUtf8(sqlite3_column_name(st, c));
            decls.push_back(declared(sqlite3_column_decltype(st, c)));
            col.type = decls.back().type;
            col.size = decls.back().size;
            result.columns.push_back(col);
        }
        result.rows = RowStore(columns);
        if (sink)
            sink->columns(result.columns);
    }

    int retries = 0;
    bool handedOver = false; // a batch is out: the rows can no longer be read again
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            if (!collect)
                continue;
            const int r = result.rows.appendRow();
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: // every number reaches the windows as a float
                case SQLITE_FLOAT:
                    result.rows.setLoadedFloat(r, c, sqlite3_column_double(st, c));
                    break;
                case SQLITE_TEXT: {
                    const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                    const int n = sqlite3_column_bytes(st, c);
                    if (n == 0) // Oracle has no empty text: it is NULL
                        break;
                    if (decls[c].date || n == 19) {
                        if (auto d = Variant::fromServerDateText(std::string_view(p, n), decls[c].date)) {
                            result.rows.setValue(r, c, *d);
                            break;
                        }
                    }
                    result.rows.setLoadedText(r, c, p, n);
                    break;
                }
                case SQLITE_BLOB: {
                    const int n = sqlite3_column_bytes(st, c);
                    if (n > 0)
                        result.rows.setValue(
                            r, c, QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), n));
                    break;
                }
                default:
                    break;
                }
            }
            if (sink && result.rows.rowCount() >= batchRows) {
                result.rows.finishLoading();
                sink->rows(std::move(result.rows));
                result.rows = RowStore(columns);
                handedOver = true;
            }
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        const int code = sqlite3_extended_errcode(m_db);
        const std::string message = sqlite3_errmsg(m_db);
        sqlite3_reset(st);
        // Another program committed after this statement's snapshot began; outside a unit the
        // statement had no effect yet and simply runs again on a fresh snapshot.
        if (code == SQLITE_BUSY_SNAPSHOT && sqlite3_get_autocommit(m_db) && !handedOver && ++retries <= 3) {
            if (collect)
                result.rows = RowStore(columns);
            continue;
        }
        throw sqliteError(code, message, kind, entry.secrets);
    }

    if (kind == SqliteStatementKind::Insert || kind == SqliteStatementKind::Update ||
        kind == SqliteStatementKind::Delete)
        result.rowsAffected += sqlite3_changes64(m_db);

    if (collect && sink) {
        result.rows.finishLoading();
        if (result.rows.rowCount() > 0)
            sink->rows(std::move(result.rows));
        result.rows = RowStore(columns);
    } else if (collect) {
        result.rows.finishLoading();
        // Columns the declaration does not type take the type of their first value; text widths
        // without a declared one are the longest value (a placeholder of 44 blanks is 44 wide).
        const int rowCount = result.rows.rowCount();
        for (int c = 0; c < columns; ++c) {
            ResultColumn& col = result.columns[c];
            for (int r = 0; r < rowCount && col.type == Variant::Type::Null; ++r)
                col.type = result.rows.typeAt(r, c);
            int longest = 0;
            if (col.type == Variant::Type::Text && col.size == 0)
                for (int r = 0; r < rowCount; ++r)
                    longest = std::max(longest, result.rows.textLengthAt(r, c));
            if (col.type == Variant::Type::Text && col.size == 0)
                col.size = longest;
        }
    }
}

void SqliteConnection::beginUnit() {
    if (sqlite3_get_autocommit(m_db)) {
        // The outermost unit takes the write lock at once (waiting up to the busy timeout), so a
        // unit that reads before it writes cannot fail half-way on another program's commit.
        exec("BEGIN IMMEDIATE");
        m_units.push_back(true);
    } else {
        exec(("SAVEPOINT zavra_unit_" + std::to_string(m_units.size())).c_str());
        m_units.push_back(false);
    }
}

void SqliteConnection::commitUnit() {
    if (m_units.empty())
        throw std::logic_error("SqliteConnection::commitUnit without a unit");
    const bool transaction = m_units.back();
    const std::string name = "zavra_unit_" + std::to_string(m_units.size() - 1);
    m_units.pop_back();
    if (sqlite3_get_autocommit(m_db))
        throw DatabaseError(600, "código de erro interno, argumentos: [a unidade de trabalho já foi desfeita]");
    if (!transaction) {
        exec(("RELEASE " + name).c_str());
        return;
    }
    try {
        exec("COMMIT");
    } catch (...) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqliteConnection::rollbackUnit() {
    if (m_units.empty())
        throw std::logic_error("SqliteConnection::rollbackUnit without a unit");
    const bool transaction = m_units.back();
    const std::string name = "zavra_unit_" + std::to_string(m_units.size() - 1);
    m_units.pop_back();
    if (sqlite3_get_autocommit(m_db)) // an error already ended the transaction
        return;
    if (transaction)
        exec("ROLLBACK");
    else
        exec(("ROLLBACK TO " + name + "; RELEASE " + name).c_str());
}

} // namespace zavra::db

#pragma once
// A connection to the embedded server: one SQLite file, opened in WAL mode with a busy timeout so
// several programs can work on it at once, foreign keys enforced. On opening it registers the
// Oracle functions of the dialect and runs every installer registered with
// registerSqliteExtension (the server's routines and its per-connection session state).
//
// Statements arrive in the Oracle dialect and are translated once per distinct text; translations
// and prepared statements are kept per connection (least recently used ones are dropped past a
// few hundred). A translation that carries a secret (a role's password) is never kept.
//
// Results: a query (one read-only SELECT) calling only pure functions (ResultCache.h) is kept with
// its bound values and the database version it was read at; running it again with the same values
// on an unchanged database hands back a copy without running it. A commit by any other connection
// and any change by this one (temporary tables included) make the kept results invalid; while a
// transaction is open (a unit of work) nothing is served from or kept in the cache. Schema changes
// made through the raw handle() are not seen: clear the cache after them (clearResultCache()).
//
// Sorts and temporary tables of statements stay in memory (PRAGMA temp_store = MEMORY).
//
// Owned by whoever opens it; one thread at a time.
#include "platform/db/Connection.h"
#include "platform/db/ResultCache.h"
#include "platform/db/SqliteErrors.h"
#include "platform/db/TranslationCache.h"

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace zavra::db {

class SqliteConnection : public Connection {
public:
    struct Options {
        std::string path;         // the database file (":memory:" for a private one)
        std::string userName;     // the connected user; kept upper case
        bool create = false;      // create the file when missing
        bool readOnly = false;
        int busyTimeoutMs = 10000; // how long a statement waits for another program's lock
        bool resultCache = true;   // keep results of repeated queries (off to time the statements)
    };

    // Opens the file; throws DatabaseError (ORA-12154 when the file cannot be opened, or the
    // error of an installer) and leaves nothing open on failure.
    explicit SqliteConnection(const Options& options);
    ~SqliteConnection() override;

    QString backendName() const override { return QStringLiteral("sqlite"); }
    QString userName() const override;
    const std::string& path() const { return m_options.path; }

    StatementResult execute(const QString& oracleText, const Params& params) override;
    // A query of one statement is stepped while the sink takes each batch; a block runs as execute().
    void stream(const QString& oracleText, const Params& params, int batchRows, RowBatchSink& sink) override;
    bool returnsRows(const QString& oracleText) override;
    QStringList parameterNames(const QString& oracleText) override;

    void beginUnit() override;
    void commitUnit() override;
    void rollbackUnit() override;
    int unitDepth() const override { return static_cast<int>(m_units.size()); }

    // The raw handle, for the server's own tools and tests; statements of the system go through
    // execute().
    sqlite3* handle() const { return m_db; }

    // How many statement texts were translated so far (a cached text is not translated again).
    int translationCount() const { return m_cache.translations(); }
    int cachedTranslations() const { return m_cache.size(); }

    // Past this many distinct statement texts the least recently used are dropped.
    static constexpr size_t cacheLimit = TranslationCache<TranslationEntry>::kLimit;

    // The result cache: how many results it keeps at most and in how many bytes of rows.
    static constexpr size_t resultLimit = 4;
    static constexpr size_t resultBudgetBytes = size_t(64) << 20;
    // How many executes were answered from it, what it holds now, and emptying it.
    int resultCacheHits() const { return m_results.hits(); }
    int cachedResults() const { return m_results.size(); }
    size_t cachedResultBytes() const { return m_results.bytes(); }
    void clearResultCache() { m_results.clear(); }

private:
    struct Entry;
    std::shared_ptr<Entry> entryFor(const QString& oracleText);
    // The text's cached entry, or one of its own when the cached one is running (a statement run
    // from inside another one's step).
    std::shared_ptr<Entry> idleEntryFor(const QString& oracleText);
    sqlite3_stmt* prepared(Entry& entry, size_t index);
    bool keepsResults(Entry& entry);
    std::optional<ResultCache::Version> version();
    // Runs one statement of the entry; with `collect`, its rows go to result (or, with a sink, to
    // the sink in batches of batchRows).
    void runStep(Entry& entry, size_t index, const Params& params, StatementResult& result, bool collect,
                 RowBatchSink* sink = nullptr, int batchRows = 0);
    void exec(const char* sql, SqliteStatementKind kind = SqliteStatementKind::Other);

    Options m_options;
    sqlite3* m_db = nullptr;
    TranslationCache<Entry> m_cache;
    std::vector<bool> m_units; // per open unit: true when it began the transaction
    ResultCache m_results{resultLimit, resultBudgetBytes};
    sqlite3_stmt* m_dataVersion = nullptr; // PRAGMA data_version, prepared on first use
};

} // namespace zavra::db

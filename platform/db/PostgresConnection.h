#pragma once
// A connection to a company's PostgreSQL server (with the orafce extension) through libpq: the
// same contract as SqliteConnection, so the module runs unchanged on either server.
//
// Connecting: the conninfo is what libpq takes, "host=... dbname=... user=..." or a
// "postgresql://" URL; the password comes from it, from PGPASSWORD or from ~/.pgpass and is never
// shown (a failure names the host and database only). Each session then speaks UTF-8 with ISO
// dates, sets the search path of the system's schemas (orafce's "oracle" schema before pg_catalog,
// so Oracle's functions win), runs every registered PostgresExtension hook (the server's
// per-session preparation), and reads which dotted Oracle names are stored routines from pg_proc
// in the six schemas ("ZAVRA_MAT"."PKG_X__Y" is ZAVRA_MAT.PKG_X.Y) for the translator.
//
// Statements arrive in the Oracle dialect and are translated once per distinct text for
// PostgreSQL; each translated statement is prepared once per distinct shape of its values
// (numbers are sent as numeric, the rest untyped, so the server types them from their use, and a
// parameter no use types, such as ":V IS NULL", as text; one parameter in places of different
// types, each place as a parameter of its own). Values go as text (an empty text is
// NULL, numbers in the C locale's shortest exact form, dates 'YYYY-MM-DD HH:MM:SS'), blobs as
// bytes. Rows are read one at a time as they arrive (libpq's single-row mode), straight into
// the result, so libpq never holds a copy of a whole large result. Numbers come back as floats,
// oracle.date, timestamp and date as date-times, bytea as blobs, the rest as texts (a text of the
// server's date shape as a date-time, as on the embedded server). A text column's width is its varchar(n) or, as the schema declares
// VARCHAR2(n), its LEN$<COLUMN>$<n> check; else the longest value.
//
// Units of work: BEGIN/COMMIT for the outermost, savepoints inside. PostgreSQL abandons a whole
// transaction after any error; inside a unit each statement therefore runs under a savepoint of
// its own, so a failed statement undoes only itself and the caller may go on in the same unit, as
// on the embedded server.
//
// Results: outside a unit, a query that calls only pure functions (ResultCache.h,
// postgresCallEffect) is kept with the database's change counter as it read before the query
// (PostgresExtension::changeCounter), and a later run with the same text and values is answered
// from it while the counter has not moved; a database without the counter keeps nothing. A query
// that may change the session (an unknown function) and any other statement drop what is kept.
// Changes made through the raw handle() inside a transaction, or to the session's temporary
// tables, are not counted: clear the cache after them (clearResultCache()).
//
// A connection lost mid-statement fails it with ORA-03113 and every later statement with
// ORA-03114; the object stays safe to close.
//
// Owned by whoever opens it; one thread at a time.
#include "platform/db/Connection.h"
#include "platform/db/ResultCache.h"
#include "platform/db/TranslationCache.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

struct pg_conn;
struct pg_result;

namespace zavra::db {

class PostgresConnection : public Connection {
public:
    struct Options {
        std::string conninfo;      // "host=/tmp/pg port=5432 dbname=zavra user=maria" or a postgresql:// URL;
                                   // not kept after connecting (it may hold the password)
        bool readOnly = false;     // every transaction read-only
        int lockTimeoutMs = 10000; // how long a statement waits for another session's lock (0: for ever)
        bool resultCache = true;   // keep results of repeated queries (off to time the statements)
    };

    // Connects and prepares the session; throws DatabaseError (ORA-12154 when the server cannot
    // be reached, ORA-01017 when it refuses the login, or the error of a session hook) and leaves
    // nothing open on failure.
    explicit PostgresConnection(const Options& options);
    ~PostgresConnection() override;

    QString backendName() const override { return QStringLiteral("postgresql"); }
    QString userName() const override { return m_userName; }
    // "host /tmp/pg, banco zavra": where the connection goes, without its login or password.
    const std::string& target() const { return m_target; }

    StatementResult execute(const QString& oracleText, const Params& params) override;
    // A single query outside a unit streams: its rows are handed over as they arrive; anything else
    // runs as execute() does.
    void stream(const QString& oracleText, const Params& params, int batchRows, RowBatchSink& sink) override;
    bool returnsRows(const QString& oracleText) override;
    QStringList parameterNames(const QString& oracleText) override;

    void beginUnit() override;
    void commitUnit() override;
    void rollbackUnit() override;
    int unitDepth() const override { return static_cast<int>(m_units.size()); }

    // The raw handle, for the server's own tools and tests; statements of the system go through
    // execute().
    pg_conn* handle() const { return m_conn; }
    bool isConnectionLost() const;

    // Reads the stored routines again and forgets every translation (after the schema was created
    // or changed through the raw handle; a CREATE or DROP run through execute() does it itself).
    void refreshCatalog();
    bool isRoutine(const std::string& upperDottedName) const { return m_routines.count(upperDottedName) != 0; }

    // How many statement texts were translated so far (a cached text is not translated again).
    int translationCount() const { return m_cache.translations(); }
    int cachedTranslations() const { return m_cache.size(); }
    // Past this many distinct statement texts the least recently used are dropped.
    static constexpr size_t cacheLimit = TranslationCache<TranslationEntry>::kLimit;

    // Results kept: at most this many, within this many bytes (as the embedded server's).
    static constexpr size_t resultLimit = 4;
    static constexpr size_t resultBudgetBytes = size_t(64) << 20;
    // How many executes were answered from the kept results.
    int resultCacheHits() const { return m_results.hits(); }
    void clearResultCache() { m_results.clear(); }

private:
    struct Entry;
    struct Bound;
    std::shared_ptr<Entry> entryFor(const QString& oracleText);
    void loadCatalog();
    void runStep(Entry& entry, size_t index, const Params& params, StatementResult& result, bool collect);
    // Runs a prepared statement reading its rows one at a time as they arrive (libpq's single-row
    // mode), each handed to `row` (an exception from it drains the rest, then goes on up). Returns the
    // result after the last row (its columns) or the error; null when the statement could not be sent.
    struct pg_result* runRowByRow(const std::string& name, const Bound& bound,
                                  const std::function<void(const struct pg_result*)>& row);
    // Runs a prepared statement; with `rows`, its rows go into them one at a time. Returns as
    // runRowByRow().
    struct pg_result* runPrepared(const std::string& name, const Bound& bound, RowStore* rows);
    // The prepared statement's name; nothing when the step was numbered again and must be bound again.
    std::optional<std::string> prepare(Entry& entry, size_t index, const std::string& shape,
                                       const std::vector<unsigned>& types);
    // The step's prepared statement for the values, which `bound` then holds.
    std::string preparedStep(Entry& entry, size_t index, const Params& params, std::unique_ptr<Bound>& bound);
    // The step prepared again after its plan changed its result type (a table changed under it).
    std::optional<std::string> preparedAgain(Entry& entry, size_t index, const Bound& bound, const std::string& name);
    void command(const char* sql);
    void dropPrepared(const std::vector<std::string>& names);
    [[noreturn]] void fail(const void* result, int kind, const std::vector<std::string>& secrets);
    void checkConnected() const;
    int declaredLength(unsigned table, int column);
    void forgetSessionState();
    // What the statement does to the kept results (every step; a step that is not a query: Changes).
    CallEffect effectOf(Entry& entry);
    // True when the statement's result may be kept now: a pure query outside a unit, on a database
    // with a change counter.
    bool keepsResults(Entry& entry);
    // The change counter now; nothing when it cannot be read.
    std::optional<ResultCache::Version> version();
    // The database's change counter and what it does not count, read on first need.
    void loadPurity();

    Options m_options;
    pg_conn* m_conn = nullptr;
    QString m_userName;
    std::string m_target;
    unsigned m_oracleDateOid = 0;
    std::unordered_set<std::string> m_routines;
    std::unordered_map<unsigned, std::unordered_map<int, int>> m_lengths; // table -> column -> VARCHAR2 length
    bool m_catalogStale = false;
    TranslationCache<Entry> m_cache;
    quint64 m_statementNames = 0;
    std::vector<bool> m_units; // per open unit: true when it began the transaction
    PostgresPurity m_purity;   // the extensions' pure routines; the database's part once loaded
    bool m_purityLoaded = false;
    std::string m_counterQuery; // empty: the database has no change counter
    ResultCache m_results{resultLimit, resultBudgetBytes};
};

} // namespace zavra::db

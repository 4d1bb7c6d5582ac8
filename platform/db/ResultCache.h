#pragma once
// The results of read-only queries one SqliteConnection keeps, so a query run again on an
// unchanged database is answered without running it. Each result is kept with the database
// version it was read at (Version) and is only handed out at that same version; a few results are
// kept, within a byte budget, least recently used dropped first.
//
// Which queries may be kept is decided where they are prepared: SqliteConnection installs
// pureFunctionAuthorizer while SQLite prepares a statement, and the statement qualifies when every
// function it calls (those of the views it reads included) is pure: its result depends on its
// arguments and the database's tables only (isPureFunction).
//
// Owned by one connection; one thread at a time.
#include "platform/db/Connection.h"
#include "platform/db/Params.h"

#include <QString>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_set>

namespace zavra::db {

class ResultCache {
public:
    // What the connection has seen of the database: PRAGMA data_version (commits of other
    // connections) and sqlite3_total_changes64 (this connection's own changes, temporary tables
    // included). Both only grow, so a result read at an older version is never valid again.
    struct Version {
        long long dataVersion = 0;
        long long ownChanges = 0;
        bool operator==(const Version&) const = default;
    };

    ResultCache(std::size_t maxEntries, std::size_t byteBudget)
        : m_maxEntries(maxEntries), m_byteBudget(byteBudget) {}

    // The result kept for key at this version (a hit), or nullptr; a result of another version is
    // dropped.
    const StatementResult* find(const std::string& key, const Version& version);
    // Keeps a copy of result; one larger than the whole budget is not kept.
    void store(const std::string& key, const Version& version, const StatementResult& result);
    void clear();

    int size() const { return static_cast<int>(m_entries.size()); }
    int hits() const { return m_hits; } // since the cache was made, clearing included
    std::size_t bytes() const { return m_bytes; }

private:
    struct Kept {
        std::string key;
        Version version;
        StatementResult result;
        std::size_t bytes = 0;
    };
    void drop(std::list<Kept>::iterator it);

    std::size_t m_maxEntries;
    std::size_t m_byteBudget;
    std::size_t m_bytes = 0;
    int m_hits = 0;
    std::list<Kept> m_entries; // most recently used first
};

namespace sql {
struct Translation;
struct TranslatedStatement;
}

// True when the translation may have its results kept, whatever it calls: one statement returning
// rows, with no secret (a literal moved out of the text never stays in memory).
bool mayKeepResults(const sql::Translation& translation);

// A kept result's key: the statement's text and every value bound to its parameters (type and
// value, unambiguously; values the translator moved out of the text are never part of it).
std::string resultKey(const QString& oracleText, const sql::TranslatedStatement& statement, const Params& params);

// True when the SQLite function (any case) depends on nothing but its arguments and the tables:
// SQLite's deterministic built-ins listed here, the dialect's Oracle functions but SYSDATE, and the
// routines an extension declares pure (SqliteExtension::pureRoutines).
bool isPureFunction(const char* name);

// An sqlite3_set_authorizer callback; its first argument is a bool that turns false when the
// statement being prepared calls a function that is not pure or runs a PRAGMA. Never denies.
int pureFunctionAuthorizer(void* pure, int action, const char* arg1, const char* arg2, const char* database,
                           const char* trigger);

// On PostgreSQL, what a statement does as far as a connection's kept results are concerned, read
// from the functions it calls and the names it reads. Pure: nothing but the database's counted
// tables and functions of its arguments (it may be kept). Reads: also the clock, the session, or a
// relation the change counter does not count (not kept; the kept results stay). Changes: a call
// of anything else, which may change the session (the kept results are dropped).
enum class CallEffect { Pure = 0, Reads = 1, Changes = 2 };

struct PostgresPurity {
    // Routines whose result depends on their arguments and the tables alone, "SCHEMA.NAME" as
    // pg_proc spells them ("ZAVRA_MAT.ESTOQUE_ATUAL", "ZAVRA.last_day").
    std::unordered_set<std::string> pureRoutines;
    // Routines that read but cannot change anything (stable or immutable, every overload), as
    // pureRoutines: a query calling them is not kept and leaves the kept results.
    std::unordered_set<std::string> readingRoutines;
    // What the change counter does not see: relations as "SCHEMA.NAME" and "NAME" (tables without
    // the counter, views reading the clock or the session, materialized views), and schemas
    // outside the server's (their first name).
    std::unordered_set<std::string> uncounted;
};

// The effect of one statement in PostgreSQL's dialect (a query; the caller treats any other
// statement as Changes). Unknown functions count as Changes: never kept, never wrong.
CallEffect postgresCallEffect(std::string_view text, const PostgresPurity& purity);

} // namespace zavra::db

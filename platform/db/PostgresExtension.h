#pragma once
// How the database server's per-session preparation reaches every PostgreSQL connection the
// platform opens. The server library registers one extension at program start (as it registers
// its SqliteExtension); each PostgresConnection, once connected and its search path set, runs
// every registered hook on the session: the hook prepares what the server keeps per session
// (company, session rows, roles enabled).
//
// Registration happens on the user-interface thread before any connection opens.
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct pg_conn;

namespace zavra::db {

struct PostgresSessionInfo {
    std::string userName; // the connected user (what USER returns), upper case
};

// The database's change counter as one session reads it.
struct PostgresChangeCounter {
    // A query returning one number that grows with every change of the counted tables the session
    // can see (another session's once committed, its own at once) and is the same while none.
    std::string query;
    // The tables of the server it does not count, "SCHEMA.NAME".
    std::vector<std::string> uncountedTables;
};

struct PostgresExtension {
    std::string name; // for diagnostics ("zavra-server")
    // Prepares a freshly connected session. Throws DatabaseError when it cannot.
    std::function<void(pg_conn*, const PostgresSessionInfo&)> prepareSession;
    // Routines whose result depends on their arguments and the database's tables alone,
    // "SCHEMA.NAME" as pg_proc spells them: a query calling nothing else may be kept in the
    // connection's result cache. A routine reading or changing the session is never listed.
    std::vector<std::string> pureRoutines;
    // The database's change counter, read on a session outside any transaction; nothing when the
    // database has none (results are then never kept). Throws DatabaseError when it cannot tell.
    std::function<std::optional<PostgresChangeCounter>(pg_conn*)> changeCounter;
};

// Registering an extension of the same name again replaces it.
void registerPostgresExtension(PostgresExtension extension);
const std::vector<PostgresExtension>& postgresExtensions();

} // namespace zavra::db

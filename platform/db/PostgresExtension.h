#pragma once
// How the database server's per-session preparation reaches every PostgreSQL connection the
// platform opens. The server library registers one extension at program start (as it registers
// its SqliteExtension); each PostgresConnection, once connected and its search path set, runs
// every registered hook on the session: the hook prepares what the server keeps per session
// (company, session rows, roles enabled).
//
// Registration happens on the user-interface thread before any connection opens.
#include <functional>
#include <string>
#include <vector>

struct pg_conn;

namespace zavra::db {

struct PostgresSessionInfo {
    std::string userName; // the connected user (what USER returns), upper case
};

struct PostgresExtension {
    std::string name; // for diagnostics ("zavra-server")
    // Prepares a freshly connected session. Throws DatabaseError when it cannot.
    std::function<void(pg_conn*, const PostgresSessionInfo&)> prepareSession;
};

// Registering an extension of the same name again replaces it.
void registerPostgresExtension(PostgresExtension extension);
const std::vector<PostgresExtension>& postgresExtensions();

} // namespace zavra::db

#pragma once
// Opening a connection from what a user or a setting names: a PostgreSQL server for a
// "postgresql://" or "postgres://" URL or a libpq conninfo ("host=... dbname=..."), the embedded
// server's file for anything else. The host, zavra-db and a Database opening its own connection
// all go through here, so every program accepts both.
//
// Pure dispatch; user-interface thread (the connection it returns is owned by the caller).
#include "platform/db/Connection.h"

#include <memory>
#include <string>

namespace zavra::db {

struct ConnectionOptions {
    std::string userName;      // the embedded server's user; on PostgreSQL the login is the user
    bool create = false;       // the embedded server: create the file when missing
    bool readOnly = false;
    int busyTimeoutMs = 10000; // how long a statement waits for another program's lock
    bool resultCache = true;   // the embedded server's result cache
};

// True when spec names a PostgreSQL server rather than a database file.
bool isPostgresSpec(const std::string& spec);

// Throws DatabaseError as the backend's constructor does.
std::unique_ptr<Connection> openConnection(const std::string& spec, const ConnectionOptions& options = {});

} // namespace zavra::db

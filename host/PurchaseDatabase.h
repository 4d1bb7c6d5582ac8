#pragma once
// Opening the purchase module's database for the host and its headless commands (`zavra analyse`,
// `zavra request`, `zavra report`): a database file, or a PostgreSQL server named by a
// postgresql:// URL or a connection string. One connection, read-only where the command only
// reads, refused with a one-line reason when the database is not the module's. On a file the
// user is the one given; on a server the login is the user (the server authenticates it), so a
// user named besides a different login is refused. The caller owns the connection;
// user-interface thread only (the data layer's rule).
#include "platform/db/Connection.h"

#include <QString>

#include <memory>

namespace zavra::host {

struct PurchaseDatabaseOptions {
    bool readOnly = true;
    int busyTimeoutMs = -1; // -1: the connection's default
    bool userGiven = false; // the user came from the command line, not from the operating system
    bool resultCache = true; // keep results of repeated queries (a command running one query once: off)
};

// True when `spec` names a PostgreSQL server rather than a file.
bool isServerDatabase(const QString& spec);

// The open connection, or null with `error` set (a missing file, a database that is not the
// module's, a named user who is not the server's login). Failures of the database itself (a file
// SQLite refuses, a server that cannot be reached) are thrown as db::DatabaseError, as every
// statement's are.
std::unique_ptr<db::Connection> openPurchaseDatabase(const QString& path, const QString& user,
                                                     const PurchaseDatabaseOptions& options, QString& error);

// The database's name as it may be shown or kept in the session rows: a server's connection
// string without its password (the module's own connection then takes it from libpq's usual
// places: PGPASSWORD, ~/.pgpass); a file's path as given.
QString databaseNameWithoutPassword(const QString& spec);

// Why the open database is not the purchase module's (its first problem); empty when it is.
QString schemaProblem(db::Connection& connection);

} // namespace zavra::host

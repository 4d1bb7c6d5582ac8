#pragma once
// Opening a database file of the purchase module for the host's headless commands (`zavra
// analyse`, `zavra request`, `zavra report`): one connection as `user`, read-only where the command
// only reads, refused with a one-line reason when the file is not the module's. The caller owns the
// connection; user-interface thread only (the data layer's rule).
#include "platform/db/Connection.h"

#include <QString>

#include <memory>

namespace zavra::host {

struct PurchaseDatabaseOptions {
    bool readOnly = true;
    int busyTimeoutMs = -1; // -1: the connection's default
};

// The open connection, or null with `error` set (a missing file, a file that is not the module's). Failures of the database itself (a file SQLite
// refuses) are thrown as db::DatabaseError, as every statement's are.
std::unique_ptr<db::Connection> openPurchaseDatabase(const QString& path, const QString& user,
                                                           const PurchaseDatabaseOptions& options, QString& error);

} // namespace zavra::host

#pragma once
// The groups of stored routines the installer puts on each connection. Internal to the server
// library; see Server.h for the public entry points and docs/server.md for what each computes.
#include "server/ConnectionState.h"

#include <memory>

struct sqlite3;

namespace zavra::server {

void registerStockRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);
void registerPurchaseRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);
void registerSessionRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);
void registerAccountingRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);
void registerMessageRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);
void registerSequenceRoutines(sqlite3* db, const std::shared_ptr<ConnectionState>& state);

} // namespace zavra::server

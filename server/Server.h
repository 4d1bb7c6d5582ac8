#pragma once
// The embedded database server's entry points: registering its stored routines with the platform
// and preparing a SQLite handle for a session.
//
// Call install() once at program start, on the user-interface thread, before any connection
// opens; from then on every SqliteConnection the platform opens runs installOn() on its handle.
// Tests that open raw handles call installOn() themselves.
#include "platform/db/SqliteExtension.h"

#include <string>
#include <vector>

struct sqlite3;

namespace zavra::server {

// Registers the server's SqliteExtension and its PostgreSQL session hook (idempotent).
void install();

// Prepares one handle: foreign keys on, the session's TEMP tables ZAVRA_SESSION and
// INCONSISTENCIA_CONTABILIZACAO, the per-session state (current company 0, no roles, the user
// from info.userName in upper case) and every routine as a SQL function. The state is freed with
// the handle. Throws zavra::db::DatabaseError when the handle cannot be prepared.
// The installer also claims the handle's SQLITE_TRACE_CLOSE callback to finalize its cached
// statements before the handle closes; a caller that sets its own trace callback must call
// releaseStatements() before closing.
void installOn(sqlite3* db, const db::SqliteConnectionInfo& info);

// Finalizes the routines' cached statements on this handle (they are prepared again on demand).
void releaseStatements(sqlite3* db);

// How the stock and purchasing routines of one handle compute their figures. Every mode gives the
// same figures, to the last bit; they differ in speed only.
enum class RoutineEvaluation {
    // One call at a time until the routines have been called many times under one database version,
    // then from tables built in one pass over the ledger, the open orders and the open requests and
    // kept until the database changes. The default.
    Adaptive,
    // Every call reads the database itself.
    OneCallAtATime,
    // From the one-pass tables from the first call (tests).
    SetAtATime,
};
void setRoutineEvaluation(sqlite3* db, RoutineEvaluation mode);

// How many times the routines of one handle read each of their tables since it opened (tests):
// the newest balances, the ledger window, the open orders, the open requests; and how many
// materials' ledger rows they read again to catch up with changes.
struct RoutineTableReads {
    int newest = 0, window = 0, orders = 0, requests = 0;
    int caughtUp = 0;
    int windowAhead = 0, windowAheadRefused = 0; // window reads made ahead on other connections: taken, refused
};
RoutineTableReads routineTableReads(sqlite3* db);

// The Oracle names of every routine the server provides ("ZAVRA_MAT.CONSUMO_MEDIO", ...).
const std::vector<std::string>& routineNames();

} // namespace zavra::server

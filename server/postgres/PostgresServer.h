#pragma once
// The database server on PostgreSQL: the same schemas, tables, views, sequence, routines,
// triggers, rows of a new database, role and session state as the embedded file, created in a
// PostgreSQL database so any client of the server sees the same database. docs/server.md,
// section "On PostgreSQL", says what differs from the file.
//
// Every function takes a connection nobody else uses meanwhile; any thread.
#include "platform/db/PostgresExtension.h"

#include <string>
#include <vector>

struct pg_conn;
struct sqlite3;

namespace zavra::server::postgres {

struct InstallOptions {
    // The password of the role ZAVRA_USER. Only a salted hash of it reaches the database.
    std::string rolePassword;
    int passwordIterations = 20000;
    // The compiled stock and purchasing routines (zavra_pg.so), as a path on the server's machine
    // that the server may read: installed in place of the PL/pgSQL ones, which stay as NAME$PLPGSQL
    // and answer the calls the compiled ones leave to them. Needs a superuser. Empty: the PL/pgSQL
    // routines alone.
    std::string compiledRoutines;
};

// Creates everything on a database without the server (the orafce and pgcrypto extensions are
// created when missing), in one transaction: nothing is left on failure. The connection must be
// allowed to create schemas, extensions and roles (the group role ZAVRA_USUARIOS is created when
// the cluster has none). Throws zavra::db::DatabaseError.
void install(pg_conn* connection, const InstallOptions& options);

// What is missing or wrong on a database ("tabela ZAVRA_MAT.MATERIAL: coluna NOME ausente", ...);
// empty when the server is complete. Throws zavra::db::DatabaseError when the database cannot be read.
std::vector<std::string> check(pg_conn* connection);

// Adds to a server installed by an earlier version what this one has (the newest balances and
// their trigger, filled from the ledger; LAST_DAY of an Oracle date), in one transaction; what was
// done, empty when nothing was missing. Throws zavra::db::DatabaseError.
std::vector<std::string> upgrade(pg_conn* connection);

// What is wrong in the data of a complete server (the newest balances against the ledger); reads
// the whole ledger, so `zavra-db check` runs it, not every connection. Throws
// zavra::db::DatabaseError.
std::vector<std::string> checkData(pg_conn* connection);

// Prepares a freshly connected session (company 0, no roles, no rows left by an earlier backend
// of the same process id). A database without the server is left alone, so an empty database can
// be connected to and installed on. Throws zavra::db::DatabaseError.
void prepareSession(pg_conn* connection, const db::PostgresSessionInfo& info);

// Registers prepareSession as the data layer's PostgreSQL session hook (idempotent).
void registerSessionHook();

// The name of a routine on PostgreSQL: "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE" is
// "ZAVRA_MAT"."PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE" (quoted, upper case).
std::string routineName(const std::string& oracleName);

// The statement that fills the newest balances (ULTIMO_SALDO_ESTOQUE) anew from the ledger, run
// after a load with the triggers off; does nothing on a server without the table.
extern const char* const kRefillNewestBalances;

// The statement that puts the change counter's trigger on every counted table, and the log of
// changed materials' triggers on the ledger and the newest balances, firing always (in replica mode
// too), where they are missing or were enabled otherwise (ENABLE TRIGGER after a load with the
// triggers off); does nothing on a server without them.
extern const char* const kInstallChangeCounterTriggers;

// Replaces every row of the server's tables on PostgreSQL with the rows of an embedded database
// file (the same tables), in one transaction: nothing changes on failure. A superuser loads with
// triggers and foreign keys off (the file's rows are already checked); the tables' owner with the
// server's triggers off during the load and the foreign keys checked at the commit. The sequence
// continues after the file's last number. Throws zavra::db::DatabaseError.
void copyRows(sqlite3* from, pg_conn* to);

} // namespace zavra::server::postgres

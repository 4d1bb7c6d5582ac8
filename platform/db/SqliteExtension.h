#pragma once
// How the database server's stored routines reach every SQLite connection the platform opens.
// The server library registers one extension at program start (zavra::server::install()); each
// SqliteConnection, when it opens, runs every registered installer on its handle, and the SQL
// translator asks the registry which dotted names are routines.
//
// Naming: the routine ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE is the SQLite function
// ZAVRA_MAT__PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE (dots become double underscores). A procedure is
// a function too; a block "BEGIN p(x); END;" runs "SELECT p(x)". A sequence's NEXTVAL is the
// function NEXTVAL('ZAVRA_MAT.SQ_SOLICITACAO_COMPRA'); USER is USER(); SYSDATE is SYSDATE().
// "SET ROLE r IDENTIFIED BY p" runs SET_ROLE('r', p) with p bound, never written into SQL text.
//
// Registration happens on the user-interface thread before any connection opens.
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace zavra::db {

struct SqliteConnectionInfo {
    std::string path;     // the database file
    std::string userName; // the connected user (what USER returns), upper case
};

struct SqliteExtension {
    std::string name;                  // for diagnostics ("zavra-server")
    std::vector<std::string> routines; // Oracle names, upper case: "ZAVRA_MAT.CONSUMO_MEDIO"
    // SQLite names of the functions whose result depends only on their arguments and the
    // database's tables ("ZAVRA_MAT__CONSUMO_MEDIO"): a query calling nothing else may be served
    // from a connection's result cache. A routine reading per-connection state is never listed.
    std::vector<std::string> pureRoutines;
    // Installs functions, temporary tables and per-connection state on a freshly opened handle.
    // Throws DatabaseError when the handle cannot be prepared.
    std::function<void(sqlite3*, const SqliteConnectionInfo&)> install;
};

void registerSqliteExtension(SqliteExtension extension);
const std::vector<SqliteExtension>& sqliteExtensions();

// True when the upper-case dotted name is a routine some extension provides.
bool isRegisteredRoutine(const std::string& upperDottedName);

// True when the upper-case SQLite function name is a pure routine of some extension.
bool isPureRoutine(const std::string& upperSqliteName);

// "ZAVRA_MAT.PKG_X.Y" -> "ZAVRA_MAT__PKG_X__Y".
std::string sqliteRoutineName(const std::string& upperDottedName);

} // namespace zavra::db

#pragma once
// The host's whole sequence: open the database (creating the demo one when asked), set the
// session's user and company, leave the connection parameters in the session table, load the
// module, DBSync, ex_solicitacao_compra_direta, LibExit, unload. Returns the exit code; errors are
// one line on standard error. Runs on the user-interface thread after the QApplication exists.
#include "host/HostOptions.h"

namespace zavra::host {

int runHost(const HostOptions& options);

// The default database file: zavra.db in the user's data folder.
QString defaultDatabasePath();

} // namespace zavra::host

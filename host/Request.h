#pragma once
// "zavra request": purchase requests without a window, for scripts and integration.
//
//   zavra request add --db FILE --material M --quantity Q [...]   creates a request as "&Adiciona"
//       and "&Grava" of the windows would (the same rules: rules/DetalheRegras.h and
//       rules/GravaSolicitacao.h), prints ANO/NUMERO and exits 0; a refusal prints the window's
//       message on one line and exits 1, storing nothing.
//   zavra request list --db FILE [--company N] [--material M] [--csv]   lists stored requests.
//
// Called by main() with the arguments after "request"; returns the exit code (0 done, 1 refused or
// failed, 2 wrong command line). One thread; no window system needed.
#include <QStringList>

namespace zavra::host {

int runRequest(const QStringList& arguments);

} // namespace zavra::host

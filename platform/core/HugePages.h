#pragma once
// Large heaps in huge pages. An analysis of a large catalogue touches a few hundred megabytes of
// fresh heap (the page cache, sorts, the result's rows, the routines' tables); one page fault per
// 4 KB page is a visible share of its time, most of all on virtual machines. glibc backs its heap
// with transparent huge pages when the GLIBC_TUNABLES variable asks for it, and it reads that
// variable only when a program starts: so a program that wants it restarts itself once, at the top
// of main(), with the variable set. ZAVRA_HUGEPAGES=0 in the environment keeps the program as it
// was started (for tools such as debuggers that would not follow the restart).
// Process-wide; call before any thread starts.
#include <optional>
#include <string>

namespace zavra {

// The GLIBC_TUNABLES value to restart with, given the current value and ZAVRA_HUGEPAGES (either
// may be null); nothing when no restart is wanted: already asked for (by this program's restart or
// by the user, whichever value), or turned off.
std::optional<std::string> hugePageTunables(const char* currentTunables, const char* optOut);

// False when the program's arguments name, after --db, an existing database file too small for
// its analysis to fill a large heap (under kHugePagesFileBytes): the restart (a second start of
// the program, about 40 ms) would cost more than the huge pages save. True otherwise (no --db, a
// server, a file not there yet, a large file).
constexpr long long kHugePagesFileBytes = 128ll * 1024 * 1024;
bool hugePagesWorthwhile(int argc, char** argv);

// Restarts the running program (/proc/self/exe, the same arguments and environment) with huge
// pages asked for, when hugePageTunables() says so. Returns only when no restart is wanted or it
// could not be done; the program then goes on as it is.
void restartWithHugePages(char** argv);

} // namespace zavra

#pragma once
// The Oracle errors the dialect raises, with the Portuguese texts of the Oracle client, so a
// malformed statement reads the same here as it did on the original server.
// Pure; any thread.
#include <string>

namespace zavra::db::sql {

// The standard text of an Oracle error number ("comando SQL não encerrado adequadamente" for 933).
std::string oracleErrorText(int code);

// Throws DatabaseError(code, standard text).
[[noreturn]] void raiseOracleError(int code);
// Throws DatabaseError(code, text).
[[noreturn]] void raiseOracleError(int code, const std::string& text);

} // namespace zavra::db::sql

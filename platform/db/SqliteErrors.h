#pragma once
// How SQLite's failures read as the Oracle server's: a message a routine or trigger raised that
// already starts with "ORA-" passes unchanged; SQLite's own errors get the Oracle code and text
// the windows and the error dialog know (ORA-00942 for a missing table, ORA-00001 for a duplicate
// key, ...), anything else ORA-00600 with SQLite's text. Secret values (a role's password bound
// by the translator) are blanked out of every message.
// Used by SqliteConnection; pure functions, any thread.
#include "platform/db/DatabaseError.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavra::db {

// What the failing statement was doing, for errors whose Oracle code depends on it (a foreign key
// fails as "parent key not found" on insert and update, "child record found" on delete).
enum class SqliteStatementKind { Query, Insert, Update, Delete, Other };

SqliteStatementKind sqliteStatementKind(std::string_view sql);

// extendedCode: sqlite3_extended_errcode(); message: sqlite3_errmsg().
DatabaseError sqliteError(int extendedCode, std::string_view message, SqliteStatementKind kind,
                          const std::vector<std::string>& secrets = {});

// The message with every occurrence of each non-empty secret replaced by "***".
std::string hideSecrets(std::string message, const std::vector<std::string>& secrets);

} // namespace zavra::db

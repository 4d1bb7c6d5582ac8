#pragma once
// Shared plumbing of the server's SQL functions: reading arguments the way Oracle converts them,
// registering a C++ routine as a SQLite function bound to its connection's state, and turning a
// thrown DatabaseError into the function's error text. Internal to the server library.
#include "platform/db/DatabaseError.h"
#include "platform/db/sql/OracleText.h"
#include "server/CalendarDay.h"
#include "server/ConnectionState.h"

#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

namespace zavra::server::routine {

using Args = sqlite3_value**;

// A number argument; NULL gives nothing; a text that is not a number is ORA-01722.
std::optional<double> number(sqlite3_value* v);
// A date argument ('YYYY-MM-DD[ HH:MM:SS]'); NULL gives nothing; anything else is ORA-01861.
std::optional<CalendarDay> day(sqlite3_value* v);
// A text argument; NULL gives nothing (an empty text is NULL, as in Oracle).
std::optional<std::string> text(sqlite3_value* v);

using db::sql::upperAscii; // user, role and sequence names: ASCII letters only

void resultNumber(sqlite3_context* ctx, double v); // integral values as INTEGER

using Body = void (*)(ConnectionState&, sqlite3_context*, int, Args);

// Registers `body` as the SQLite function `name` with `argc` arguments (-1: any); the function keeps
// a share of `state`. Throws DatabaseError when SQLite refuses.
void define(sqlite3* db, const std::shared_ptr<ConnectionState>& state, const char* name, int argc, Body body);

// Registers ROUTINE_TOTAL(x), the sum the routines' statements use: each row's number added to a
// double in row order, without compensation; 0.0 for no rows, NULLs left out. SQLite's own TOTAL
// adds with a compensated sum from version 3.43 on; the routines' tables add the same plain way,
// so both give the same figure to the last bit, on any engine version. Throws when SQLite refuses.
void defineRoutineTotal(sqlite3* db);

} // namespace zavra::server::routine

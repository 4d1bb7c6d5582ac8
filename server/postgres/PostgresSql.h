#pragma once
// The SQL of server/postgres/routines.sql, compiled into the library (a generated source).
namespace zavra::server::postgres {
extern const char* const kRoutinesSql;
}

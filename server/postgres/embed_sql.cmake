# Writes the SQL file IN as the C++ string zavra::server::postgres::kRoutinesSql into OUT.
file(READ ${IN} _sql)
string(FIND "${_sql}" ")ZSQL\"" _clash)
if(NOT _clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's delimiter")
endif()
file(WRITE ${OUT} "// Generated from server/postgres/routines.sql: do not edit.\n#include \"server/postgres/PostgresSql.h\"\nnamespace zavra::server::postgres {\nconst char* const kRoutinesSql = R\"ZSQL(${_sql})ZSQL\";\n}\n")

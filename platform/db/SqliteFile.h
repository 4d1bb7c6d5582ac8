#pragma once
// What a path holds before SQLite is let near it, and how to open a file only to read it.
//
// SQLite turns a zero-byte file into a new empty database on the first write and reports a folder
// as a "disk I/O error"; callers that open an existing database ask databaseFileProblem() first,
// so such a file is refused with a clear message and never rewritten. readOnlyName() gives the
// name that reads a database without writing anything beside it, also on read-only media.
// Pure functions over the file system; any thread.
#include <string>

namespace zavra::db {

// Empty when `path` is a regular file that starts with the SQLite header; otherwise why not, as
// one line naming the path ("... não existe", "... é uma pasta", "... está vazio",
// "... não é um banco de dados").
std::string databaseFileProblem(const std::string& path);

// The name to give sqlite3_open_v2 with SQLITE_OPEN_READONLY | SQLITE_OPEN_URI: a file: URI in
// read-only mode, marked immutable when the folder cannot be written and no write-ahead log is
// waiting to be read (SQLite would otherwise try to create the -shm file there and fail).
std::string readOnlyName(const std::string& path);

} // namespace zavra::db

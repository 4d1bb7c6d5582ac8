#pragma once
// The server's tables as data: from this one description Schema creates the tables, their
// length-limit triggers and their indexes, and checks an existing file. Internal to the server.
#include <string>
#include <vector>

namespace zavra::server {

struct ColumnSpec {
    std::string name;
    std::string type;    // INTEGER, REAL, DATE, VARCHAR2, BLOB
    int length = 0;      // VARCHAR2 only: the most characters the column takes
    std::string extra;   // NOT NULL, DEFAULT, COLLATE, GENERATED ... as SQL
};

struct TableSpec {
    std::string name;   // as stored (the Oracle schema is folded away)
    std::string schema; // the Oracle schema it belongs to, for documentation and `zavra-db stats`
    std::vector<ColumnSpec> columns;
    std::vector<std::string> constraints; // PRIMARY KEY, FOREIGN KEY, CHECK clauses
    std::vector<std::string> indexes;     // "NAME ON TABLE (COLS)"
    bool withoutRowid = false;
};

struct ViewSpec {
    std::string name;
    std::string schema;
    std::string select;
    std::vector<std::string> columns; // the columns the view must deliver
};

// The user's message for a server error (rows of ZAVRA.ERRO_MENSAGEM on a new database).
struct ErrorMessageRow {
    const char* code;
    const char* text;
    const char* detail; // with %1 for the name the server gave, or null
};

const std::vector<TableSpec>& schemaTables();
const std::vector<ViewSpec>& schemaViews();
const std::vector<ErrorMessageRow>& errorMessages();

} // namespace zavra::server

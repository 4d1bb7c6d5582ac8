#pragma once
// First step of the Oracle dialect: cuts a statement into tokens. Knows Oracle's comments (/* */
// and --, dropped), strings with doubled quotes (also q'[...]' and N'...'), quoted identifiers with
// any letters, binds (:name, :1) and the outer-join mark (+), with or without blanks inside.
// Characters Oracle rejects (and SQLite would read as something else: ?, @, $, [, `, ...) raise
// ORA-00911, so nothing outside the statement's own meaning reaches SQLite.
// Pure; any thread.
#include "platform/db/sql/Token.h"

#include <string_view>
#include <vector>

namespace zavra::db::sql {

class Lexer {
public:
    // Throws DatabaseError: ORA-01756 (string not closed), ORA-01742 (comment not closed),
    // ORA-01740 (quoted identifier not closed), ORA-01741 (empty quoted identifier), ORA-00911.
    static std::vector<Token> tokenize(std::string_view text);
};

} // namespace zavra::db::sql

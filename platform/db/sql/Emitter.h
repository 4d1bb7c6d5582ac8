#pragma once
// Last step of the Oracle dialect: writes Nodes back as SQLite or PostgreSQL text.
// SQLite: unquoted words come out in upper case (Oracle's reading of them), quoted identifiers and
// strings re-quoted, and every bind becomes ?N with one number per name (so one value serves
// every occurrence, as in Oracle), numbered in the order the names first appear in the text.
// PostgreSQL: binds become $N, numbered the same way; an unquoted word is a keyword (written upper
// case, as it is), a function name (a word followed by brackets: lower case, unquoted, so it
// resolves through the search path to orafce or pg_catalog) or a name (quoted upper case, as the
// server's objects are created).
// A (+) still present here stands where Oracle does not allow it: ORA-30563.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class Emitter {
public:
    static TranslatedStatement emit(const Nodes& nodes, Dialect dialect = Dialect::Sqlite);
    // A name as SQLite reads it: bare when it can be, otherwise in double quotes.
    static std::string identifier(const std::string& name);
    // True for the words PostgreSQL reads as keywords in the statements the dialect writes.
    static bool isPostgresKeyword(const std::string& upperWord);
};

} // namespace zavra::db::sql

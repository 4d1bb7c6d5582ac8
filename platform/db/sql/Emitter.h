#pragma once
// Last step of the Oracle dialect: writes Nodes back as SQLite text. Unquoted words come out in
// upper case (Oracle's reading of them), quoted identifiers and strings re-quoted, and every bind
// becomes ?N with one number per name (so one value serves every occurrence, as in Oracle),
// numbered in the order the names first appear in the SQLite text. A (+) still present here
// stands where Oracle does not allow it: ORA-30563.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class Emitter {
public:
    static TranslatedStatement emit(const Nodes& nodes);
    // A name as SQLite reads it: bare when it can be, otherwise in double quotes.
    static std::string identifier(const std::string& name);
};

} // namespace zavra::db::sql

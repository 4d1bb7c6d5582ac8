#pragma once
// Rewrite step: "SET ROLE r [IDENTIFIED BY p]". The server enables roles through the function
// SET_ROLE('R', password) (on PostgreSQL "ZAVRA"."SET_ROLE"); the password leaves the SQL text and travels as a hidden bound value
// (ParamRef::literal), and the statement is marked secret so no message or log shows it. Errors
// raised here never quote the statement.
// Pure; any thread.
#include "platform/db/sql/Token.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class SetRoleRewrite {
public:
    static TranslatedStatement apply(const std::vector<Token>& tokens, Dialect dialect);
};

} // namespace zavra::db::sql

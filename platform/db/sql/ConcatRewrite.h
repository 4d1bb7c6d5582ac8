#pragma once
// Rewrite step: the || operator. Oracle treats NULL as empty text when concatenating (and an
// empty result as NULL); SQLite's || gives NULL. Each chain a || b || c becomes
// ORA_CONCAT(a, b, c), a function registered by registerOracleFunctions(). Oracle gives ||, + and -
// one precedence, left to right (SQLite binds || tighter than * and /), so the chain's operands are
// cut by Oracle's rules: "a + b || c" is ORA_CONCAT(a + b, c) and "a || b + c" is
// ORA_CONCAT(a, b) + c. On PostgreSQL (whose || also gives NULL) the chain is
// NULLIF(CONCAT(a, b, c), ''): CONCAT skips NULLs. Works on one level of Nodes. Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class ConcatRewrite {
public:
    static constexpr const char* function = "ORA_CONCAT";
    static void apply(Nodes& seq, Dialect dialect = Dialect::Sqlite);
};

} // namespace zavra::db::sql

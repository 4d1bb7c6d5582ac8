#pragma once
// Rewrite step: literals and operators whose Oracle meaning SQLite spells differently. The empty
// string '' is NULL in Oracle; DATE 'YYYY-MM-DD' and TIMESTAMP '...' become the stored date text
// 'YYYY-MM-DD HH:MM:SS'; ^= and ~= become <>. Works on one level of Nodes (the caller walks the
// brackets). Pure; any thread.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class LiteralRewrite {
public:
    static void apply(Nodes& seq);
};

} // namespace zavra::db::sql

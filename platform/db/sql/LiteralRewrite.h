#pragma once
// Rewrite step: literals and operators whose Oracle meaning SQLite spells differently. The empty
// string '' is NULL in Oracle; DATE 'YYYY-MM-DD' and TIMESTAMP '...' become the stored date text
// 'YYYY-MM-DD HH:MM:SS' (on PostgreSQL that text as an oracle.date); ^= and ~= become <>. Works on
// one level of Nodes (the caller walks the brackets). Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class LiteralRewrite {
public:
    static void apply(Nodes& seq, Dialect dialect);
};

} // namespace zavra::db::sql

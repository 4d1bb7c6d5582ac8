#pragma once
// Rewrite step: Oracle functions whose arguments are written with keywords, which SQLite cannot
// read: EXTRACT(YEAR | MONTH | DAY FROM d) becomes ORA_EXTRACT('YEAR', d), and
// TRIM([LEADING | TRAILING | BOTH] [c] FROM s) becomes ORA_TRIM(s, c, 'LEADING') (c defaults to a
// blank). TRIM(s) stays as it is. SUM(x) becomes ORA_SUM(x), whose results are decimal. Works on one level of Nodes, after the brackets' own contents
// were rewritten; pure; any thread.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class FunctionFormRewrite {
public:
    static void apply(Nodes& seq);
};

} // namespace zavra::db::sql

#pragma once
// Rewrite steps about rows: ROWNUM, NULL ordering and NEXTVAL.
// - A WHERE condition ROWNUM <= n, ROWNUM < n or ROWNUM = 1 (also written n >= ROWNUM, ...) among
//   the top-level AND conditions becomes the query's LIMIT (over an ordered inline view that is
//   the first n rows in its order, as in Oracle); ROWNUM in the select list is the row's number.
// - ORDER BY puts NULLs where Oracle does: last ascending, first descending (SQLite does the
//   opposite), unless the statement says NULLS FIRST or NULLS LAST itself.
// - A sequence's NEXTVAL gives one value per row however often the statement names it: the first
//   mention draws the number, the others read CURRVAL.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

#include <optional>

namespace zavra::db::sql {

class RownumRewrite {
public:
    // Takes the ROWNUM condition out of a WHERE body and returns the LIMIT's expression.
    static std::optional<Nodes> takeLimit(Nodes& where, Dialect dialect = Dialect::Sqlite);
    // ROWNUM in a select-list expression.
    static void rowNumbers(Nodes& expr);
    static void nullsAsOracle(Nodes& orderBy);
    static void nextValOncePerRow(Nodes& statement);
};

} // namespace zavra::db::sql

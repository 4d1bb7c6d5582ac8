#pragma once
// Rewrite step: Oracle's (+) outer joins to LEFT JOIN. The WHERE clause is cut into its AND-ed
// conditions, parenthesised AND groups flattened first (so a filter on the kept table does not
// slip into ON and change the result). A table whose columns carry (+) becomes the right side of
// a LEFT JOIN whose ON holds exactly its marked conditions; every other condition, also an
// unmarked one on that table (which in Oracle makes the join inner), stays in WHERE. The tables
// without (+) come first, then the LEFT JOINs in an order where every ON names only tables already
// joined (SQLite and PostgreSQL both reject an ON that names a later table).
// Errors as Oracle's: (+) under OR or IN ORA-01719, two outer tables in one condition ORA-01468,
// two tables outer-joined to each other ORA-01416, an unqualified (+) column ORA-00918.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

namespace zavra::db::sql {

class OuterJoinRewrite {
public:
    struct Table {
        Nodes nodes;      // the FROM item as it will be written (table or subquery, and alias)
        std::string name; // its alias, or its table name; upper case; empty for a subquery without alias
    };

    // True when the WHERE clause held (+): `from` then holds the new FROM body and `where` what
    // stays in WHERE (possibly nothing). False leaves both untouched.
    // On PostgreSQL the tables without (+) are joined by CROSS JOIN rather than commas, so that an
    // ON may name any of them.
    static bool apply(std::vector<Table>&& tables, Nodes& where, Nodes& from, Dialect dialect = Dialect::Sqlite);

    // True when the nodes hold a (+) outside any subquery.
    static bool hasMark(const Nodes& seq);
};

} // namespace zavra::db::sql

#pragma once
// Rewrite step: the select list. SQLite leaves the name of a result column without alias
// unspecified, while the windows read columns by the names Oracle reports. Every item therefore
// gets an explicit alias with Oracle's name: an alias as written (unquoted ones in upper case), a
// column's own name for a (dotted) column, and for any other expression its text in upper case
// without blanks, as Oracle names it. Pure; any thread.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class SelectListRewrite {
public:
    struct Item {
        Nodes expr;        // without the alias
        std::string name;  // Oracle's name of the column; empty for * and t.*
        bool star = false; // * or t.*
        std::string starQualifier; // t of t.* (upper case), empty for a bare *
    };

    // ORA-00936 for an empty item.
    static std::vector<Item> split(Nodes&& list);
    // The items again, each followed by AS "name".
    static Nodes join(std::vector<Item>&& items);
    // Oracle's column name for an expression without alias.
    static std::string expressionName(const Nodes& expr);
};

} // namespace zavra::db::sql

#pragma once
// Rewrite step: the clauses of one SELECT. Oracle accepts HAVING written before GROUP BY (the
// consumption analysis does so); SQLite does not. The step cuts a simple SELECT into its clauses
// and puts them back in SQLite's order: SELECT, FROM, WHERE, GROUP BY, HAVING, ORDER BY. FOR
// UPDATE is dropped (SQLite locks the whole file when writing). A clause given twice raises
// ORA-00933. Pure; any thread.
#include "platform/db/sql/Node.h"

#include <optional>

namespace zavra::db::sql {

class ClauseOrderRewrite {
public:
    struct Clause {
        Nodes keyword; // FROM, WHERE, GROUP BY, ... as written (keeps its line break)
        Nodes body;
    };
    struct Select {
        Nodes head; // SELECT and DISTINCT/UNIQUE/ALL
        Nodes list; // the select list
        std::optional<Clause> from, where, startWith, connectBy, groupBy, having, orderBy;
        bool forUpdate = false; // FOR UPDATE [OF ...] was written (assemble() leaves it out)
        bool noWait = false;    // ... NOWAIT
    };

    // member: one SELECT of a query (no UNION at its top level). ORA-00928 when it is no SELECT.
    static Select split(Nodes&& member);
    static Nodes assemble(Select&& select);
};

} // namespace zavra::db::sql

#pragma once
// Rewrite step: anonymous PL/SQL blocks "BEGIN s1; s2; END;". SQLite has no blocks, so the block
// becomes its statements, run in order: a DML statement stays a statement, a procedure call
// "p(args)" or "p" becomes "SELECT P(args)" (a procedure is a function returning NULL), and NULL;
// does nothing. Declarations, control flow and exception handlers are not supported: ORA-06550, as
// Oracle reports a block it cannot compile. A procedure the catalog does not know: ORA-06550 with
// PLS-00201 naming it.
// Pure; any thread.
#include "platform/db/sql/Node.h"
#include "platform/db/sql/Translator.h"

#include <optional>

namespace zavra::db::sql {

class BlockRewrite {
public:
    // The statements of a block (tokens from BEGIN to the final END;), each without its ";".
    static std::vector<std::vector<Token>> split(const std::vector<Token>& block);

    // A procedure call as "SELECT name(args)"; nullopt when the statement is not a call. The
    // arguments are left for the caller to rewrite (kids of the last node).
    static std::optional<Nodes> procedureCall(const Nodes& statement, const Catalog& catalog, Dialect dialect);
};

} // namespace zavra::db::sql

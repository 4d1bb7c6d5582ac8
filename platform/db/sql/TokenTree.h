#pragma once
// Second step of the Oracle dialect: folds a token list into Nodes, pairing brackets and
// CASE ... END. An unclosed bracket raises ORA-00907, a stray ")" ORA-00933, an unclosed CASE
// ORA-00905; nesting deeper than maxDepth raises ORA-00933 (no statement of the system comes
// near it, and SQLite's own parser would give up first).
// Pure; any thread.
#include "platform/db/sql/Node.h"

namespace zavra::db::sql {

class TokenTree {
public:
    static constexpr int maxDepth = 200;
    static Nodes build(std::vector<Token> tokens);
};

} // namespace zavra::db::sql

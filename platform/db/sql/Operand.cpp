/*
 * Finds where one operand ends on a single level of Nodes, so the steps that regroup operators
 * agree on operand boundaries. isOperandStopWord keeps keywords such as AND, THEN or FROM from
 * being read as names. primaryEnd uses that check and then leaves the length of a dotted name to
 * NameRewrite::chainEnd.
 */
#include "platform/db/sql/Operand.h"

#include "platform/db/sql/NameRewrite.h"

#include <algorithm>
#include <iterator>

namespace zavra::db::sql {

bool isOperandStopWord(const Node& n) {
    static const char* const stops[] = {"AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "ESCAPE", "WHEN",
                                        "THEN", "ELSE", "END", "AS", "FROM", "SELECT", "WHERE", "GROUP",
                                        "ORDER", "BY", "HAVING", "UNION", "ALL", "DISTINCT", "ASC", "DESC",
                                        "ON", "JOIN", "SET", "VALUES", "INTO", "NULLS", "EXISTS", "PRIOR",
                                        "INTERSECT", "MINUS", "EXCEPT", "USING", "LEFT", "INNER", "CROSS",
                                        "ANY", "SOME"};
    return std::any_of(std::begin(stops), std::end(stops), [&](const char* w) { return n.isWord(w); });
}

size_t primaryEnd(const Nodes& seq, size_t at) {
    if (at >= seq.size())
        return at;
    const Node& n = seq[at];
    // A bracket or a CASE is already folded into a single node, so any non-leaf is one whole
    // operand.
    if (n.kind != Node::Kind::Leaf)
        return at + 1;
    switch (n.tok.kind) {
    case Token::Kind::String:
    case Token::Kind::Number:
    case Token::Kind::Bind:
        return at + 1;
    case Token::Kind::Word:
        if (isOperandStopWord(n))
            return at;
        [[fallthrough]];
    // After the name, at most one bracket (the call arguments) and then at most one (+) marker are
    // taken, in that order. A second bracket is left for the caller.
    case Token::Kind::Quoted: {
        size_t e = NameRewrite::chainEnd(seq, at);
        if (e < seq.size() && seq[e].isParen())
            ++e;
        if (e < seq.size() && seq[e].isLeaf(Token::Kind::OuterJoin))
            ++e;
        return e;
    }
    default:
        return at;
    }
}

} // namespace zavra::db::sql

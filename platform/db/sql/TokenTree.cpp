/*
 * Folds a flat token list into a tree of Nodes. Each "(" or CASE opens a group on a stack, every
 * other token goes into the kids of the innermost open group (or into the top level), and a ")" or
 * a matching END closes that group and appends it to the level around it. Bad nesting raises an
 * Oracle error.
 */
#include "platform/db/sql/TokenTree.h"

#include "platform/db/sql/OracleErrors.h"

namespace zavra::db::sql {

Nodes TokenTree::build(std::vector<Token> tokens) {
    // Open brackets and CASEs, innermost last; each owns the nodes gathered since it opened.
    std::vector<Node> open;
    Nodes top;
    auto current = [&]() -> Nodes& { return open.empty() ? top : open.back().kids; };

    for (Token& t : tokens) {
        Node leaf;
        leaf.tok = std::move(t);
        if (leaf.tok.kind == Token::Kind::LParen || leaf.isWord("CASE")) {
            // The check runs before the push, so with maxDepth 200 the 201st group open at once
            // raises ORA-00933.
            if (static_cast<int>(open.size()) >= maxDepth)
                raiseOracleError(933);
            Node group;
            group.kind = leaf.tok.kind == Token::Kind::LParen ? Node::Kind::Paren : Node::Kind::Case;
            group.tok = std::move(leaf.tok);
            open.push_back(std::move(group));
        } else if (leaf.tok.kind == Token::Kind::RParen) {
            if (open.empty())
                raiseOracleError(933);
            // A ")" while a CASE is still innermost means that CASE had no END before the bracket
            // closed.
            if (open.back().kind != Node::Kind::Paren)
                raiseOracleError(905); // a CASE without END inside the brackets
            Node group = std::move(open.back());
            open.pop_back();
            group.close = std::move(leaf.tok);
            current().push_back(std::move(group));
        } else if (leaf.isWord("END") && !open.empty() && open.back().kind == Node::Kind::Case) {
            Node group = std::move(open.back());
            open.pop_back();
            group.close = std::move(leaf.tok);
            current().push_back(std::move(group));
        } else {
            current().push_back(std::move(leaf));
        }
    }
    // The innermost unclosed group picks the error: for "(CASE" the CASE is innermost, so
    // ORA-00905 is raised.
    if (!open.empty())
        raiseOracleError(open.back().kind == Node::Kind::Paren ? 907 : 905);
    return top;
}

} // namespace zavra::db::sql


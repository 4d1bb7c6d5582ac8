/*
 * Builds and inspects the Node tree that the rewrite steps share. A leaf wraps one Token; a Paren
 * node holds its opening token, closing token and kids. Predicates compare words
 * case-insensitively against upper-case keywords, and the make helpers build leaves, brackets and
 * calls with leads chosen so the emitted text keeps its spacing.
 */
#include "platform/db/sql/Node.h"

#include "platform/db/sql/OracleText.h"

namespace zavra::db::sql {

bool Node::isWord(std::string_view upperKeyword) const {
    // The length check comes first. Only ASCII a-z are folded, so upperKeyword must already be
    // upper case, and other bytes must match exactly.
    if (!isLeaf(Token::Kind::Word) || tok.text.size() != upperKeyword.size())
        return false;
    for (size_t i = 0; i < upperKeyword.size(); ++i) {
        char c = tok.text[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upperKeyword[i])
            return false;
    }
    return true;
}

bool Node::isQueryParen() const {
    if (kind != Kind::Paren || kids.empty())
        return false;
    const Node& first = kids.front();
    if (first.isWord("SELECT") || first.isWord("WITH"))
        return true;
    // "((SELECT ...))" or "((SELECT ...) UNION (SELECT ...))", not "((SELECT ...), 1)".
    if (!first.isQueryParen())
        return false;
    if (kids.size() == 1)
        return true;
    const Node& next = kids[1];
    // A set operator or ORDER after a nested query bracket still makes the whole bracket a query.
    return next.isWord("UNION") || next.isWord("INTERSECT") || next.isWord("MINUS") || next.isWord("EXCEPT") ||
           next.isWord("ORDER");
}

std::string upperWord(std::string_view text) { return upperText(text); }

Node makeLeaf(Token::Kind kind, std::string text, std::string lead) {
    Node n;
    n.tok.kind = kind;
    n.tok.text = std::move(text);
    n.tok.lead = std::move(lead);
    return n;
}

Node makeWord(std::string text, std::string lead) { return makeLeaf(Token::Kind::Word, std::move(text), std::move(lead)); }

Node makeParen(Nodes kids, std::string lead) {
    Node n;
    n.kind = Node::Kind::Paren;
    // Both tokens are filled so that a built bracket looks like one the lexer produced; the
    // closing token has no lead.
    n.tok.kind = Token::Kind::LParen;
    n.tok.text = "(";
    n.tok.lead = std::move(lead);
    n.close.kind = Token::Kind::RParen;
    n.close.text = ")";
    n.kids = std::move(kids);
    return n;
}

// Arguments are separated by commas. The first node of each argument has its lead overwritten, ""
// for the first and " " for the rest, so makeCall("F", {{a}, {b}}, lead) reads F(a, b).
Nodes makeCall(const std::string& name, std::vector<Nodes> args, std::string lead) {
    Nodes kids;
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0)
            kids.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
        for (size_t k = 0; k < args[i].size(); ++k) {
            kids.push_back(std::move(args[i][k]));
            if (k == 0)
                leadOf(kids.back()) = i == 0 ? "" : " ";
        }
    }
    return {makeWord(name, std::move(lead)), makeParen(std::move(kids), "")};
}

std::string& leadOf(Node& n) { return n.tok.lead; }

void appendNodes(Nodes& a, Nodes&& b) {
    size_t at = a.size();
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    // b's elements were moved out, so it is cleared.
    b.clear();
    // When a already had nodes, a first appended node with no lead gets one blank, so the two
    // parts do not run together.
    if (at < a.size() && !a.empty() && at > 0 && leadOf(a[at]).empty())
        leadOf(a[at]) = " ";
}

} // namespace zavra::db::sql

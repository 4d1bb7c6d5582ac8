#pragma once
// A statement as the rewrite steps see it: tokens with every parenthesised part and every
// CASE ... END folded into one node, so "top level" is simply one vector and a step never crosses
// a bracket by accident. Plain data and small helpers; any thread.
#include "platform/db/sql/Token.h"

#include <string>
#include <string_view>
#include <vector>

namespace zavra::db::sql {

struct Node {
    enum class Kind { Leaf, Paren, Case };

    Kind kind = Kind::Leaf;
    Token tok;               // Leaf: the token; Paren: the "("; Case: the CASE word
    Token close;             // Paren: the ")"; Case: the END word
    std::vector<Node> kids;  // Paren and Case: what stands between the brackets

    bool isLeaf(Token::Kind k) const { return kind == Kind::Leaf && tok.kind == k; }
    // An unquoted word, compared without regard to case with an upper-case keyword.
    bool isWord(std::string_view upperKeyword) const;
    bool isOp(std::string_view op) const { return isLeaf(Token::Kind::Op) && tok.text == op; }
    bool isParen() const { return kind == Kind::Paren; }
    // A bracket holding a query: "(SELECT ...)" or "(WITH ...)", also "((SELECT ...))".
    bool isQueryParen() const;
};

using Nodes = std::vector<Node>;

// Upper case of an ASCII keyword or identifier (accented letters too).
std::string upperWord(std::string_view text);

Node makeLeaf(Token::Kind kind, std::string text, std::string lead = " ");
Node makeWord(std::string text, std::string lead = " ");
Node makeParen(Nodes kids, std::string lead = "");
// name(args...) with the arguments separated by commas.
Nodes makeCall(const std::string& name, std::vector<Nodes> args, std::string lead = " ");

// Splits at top-level nodes for which isSeparator is true (the separators are dropped); the
// nodes move into the parts.
template <typename Pred>
std::vector<Nodes> splitNodes(Nodes&& seq, Pred isSeparator) {
    std::vector<Nodes> parts(1);
    for (Node& n : seq) {
        if (isSeparator(n))
            parts.emplace_back();
        else
            parts.back().push_back(std::move(n));
    }
    seq.clear();
    return parts;
}

// The leading blank of the first token under a node ("(" for brackets).
std::string& leadOf(Node& n);
// Appends b to a, giving b's first node a blank when it has none.
void appendNodes(Nodes& a, Nodes&& b);
inline void appendNodes(Nodes& a, const Nodes& b) { appendNodes(a, Nodes(b)); }

} // namespace zavra::db::sql

/*
 * split cuts a select list at top-level commas into Items. It recognises * and t.* and an alias
 * with or without AS, and otherwise derives the name through expressionName. join writes the items
 * back with each name as a quoted alias. The caller rewrites each item's expr between the two
 * calls; join moves only the expressions out, so name, star and starQualifier stay readable
 * afterwards.
 */
#include "platform/db/sql/SelectListRewrite.h"

#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/OracleErrors.h"

#include <algorithm>

namespace zavra::db::sql {

namespace {

// Words that cannot be an alias written after an expression.
bool isReserved(const Node& n) {
    static const char* const words[] = {"END", "NULL", "AND", "OR", "NOT", "IS", "IN", "LIKE", "BETWEEN", "THEN",
                                        "ELSE", "WHEN", "CASE", "FROM", "SELECT", "DISTINCT", "AS", "ASC",
                                        "DESC", "PRIOR", "ALL", "ANY", "SOME", "ESCAPE"};
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return n.isWord(w); });
}

// Concatenates tokens without their leads: words and string literals through upperWord, names in
// double quotes, binds with a colon. A bracket gives its opening token, its kids and its closing
// token, so "nvl(a, 0)" yields NVL(A,0). A Case node also gets blanks after its opening token,
// after each word kid and before its closing token.
void appendText(std::string& out, const Node& n) {
    if (n.kind != Node::Kind::Leaf) {
        appendText(out, makeLeaf(n.tok.kind, n.tok.text));
        if (n.kind == Node::Kind::Case)
            out += ' ';
        for (const Node& k : n.kids) {
            appendText(out, k);
            if (n.kind == Node::Kind::Case && k.isLeaf(Token::Kind::Word))
                out += ' ';
        }
        if (n.kind == Node::Kind::Case && !out.empty() && out.back() != ' ')
            out += ' ';
        appendText(out, makeLeaf(n.close.kind, n.close.text));
        return;
    }
    switch (n.tok.kind) {
    case Token::Kind::Word: out += upperWord(n.tok.text); break;
    case Token::Kind::Quoted: out += '"' + n.tok.text + '"'; break;
    case Token::Kind::String: out += '\'' + upperWord(n.tok.text) + '\''; break;
    case Token::Kind::Bind: out += ':' + n.tok.text; break;
    default: out += n.tok.text; break;
    }
}

} // namespace

std::string SelectListRewrite::expressionName(const Nodes& expr) {
    size_t e = NameRewrite::chainEnd(expr, 0);
    // A bare column chain such as t.col is named by its last part alone.
    if (e > 0 && e == expr.size())
        return NameRewrite::chainParts(expr, 0, e).back();
    std::string out;
    for (const Node& n : expr)
        appendText(out, n);
    return out;
}

std::vector<SelectListRewrite::Item> SelectListRewrite::split(Nodes&& list) {
    std::vector<Item> items;
    for (Nodes& part : splitNodes(std::move(list), [](const Node& n) { return n.isLeaf(Token::Kind::Comma); })) {
        if (part.empty())
            raiseOracleError(936);
        Item item;
        const size_t n = part.size();
        // A star item is * alone or a * right after a dot; its qualifier is the name just before
        // that dot.
        if (part.back().isOp("*") && (n == 1 || part[n - 2].isLeaf(Token::Kind::Dot))) {
            item.star = true;
            if (n >= 3)
                item.starQualifier = NameRewrite::chainParts(part, n - 3, n - 2).front();
            item.expr = std::move(part);
            items.push_back(std::move(item));
            continue;
        }
        const Node& last = part.back();
        bool alias = false;
        // A trailing word or quoted name is an alias after AS, or after anything but a dot, an
        // operator, a comma or a reserved word other than NULL. A reserved last word is never an
        // alias. So "a b" takes b as its alias, while "t.b", "a + b" and "x IS NULL" have none.
        if (n >= 2 && (last.isLeaf(Token::Kind::Word) || last.isLeaf(Token::Kind::Quoted))) {
            const Node& prev = part[n - 2];
            if (prev.isWord("AS"))
                alias = true;
            else if (last.isLeaf(Token::Kind::Word) && isReserved(last))
                alias = false;
            else
                alias = !prev.isLeaf(Token::Kind::Dot) && !prev.isLeaf(Token::Kind::Op) &&
                        !prev.isLeaf(Token::Kind::Comma) && !(prev.isLeaf(Token::Kind::Word) && isReserved(prev) && !prev.isWord("NULL"));
        }
        if (alias) {
            item.name = last.isLeaf(Token::Kind::Word) ? upperWord(last.tok.text) : last.tok.text;
            part.pop_back();
            if (part.back().isWord("AS"))
                part.pop_back();
            // An item that was only an alias, such as "AS x", is empty at this point.
            if (part.empty())
                raiseOracleError(936);
        } else {
            item.name = expressionName(part);
        }
        item.expr = std::move(part);
        items.push_back(std::move(item));
    }
    return items;
}

Nodes SelectListRewrite::join(std::vector<Item>&& items) {
    Nodes out;
    for (size_t i = 0; i < items.size(); ++i) {
        // Star items get no alias, and the comma carries no lead of its own.
        if (i > 0)
            out.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
        out.insert(out.end(), std::make_move_iterator(items[i].expr.begin()), std::make_move_iterator(items[i].expr.end()));
        if (!items[i].star) {
            out.push_back(makeWord("AS"));
            out.push_back(makeLeaf(Token::Kind::Quoted, items[i].name));
        }
    }
    return out;
}

} // namespace zavra::db::sql

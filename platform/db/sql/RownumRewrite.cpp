/*
 * takeLimit splits a WHERE body into its top-level AND conditions, turns the first ROWNUM bound it
 * recognises into LIMIT nodes through limitOf and mirrored, and erases that condition. The caller
 * appends those nodes after the assembled query. rowNumbers and the NEXTVAL pass descend into
 * brackets themselves, while nullsAsOracle rebuilds one ORDER BY body item by item.
 */
#include "platform/db/sql/RownumRewrite.h"

#include <algorithm>
#include <set>
#include <utility>

namespace zavra::db::sql {

namespace {

bool isRownum(const Node& n) { return n.isWord("ROWNUM"); }

bool isLimitValue(const Node& n) { return n.isLeaf(Token::Kind::Number) || n.isLeaf(Token::Kind::Bind); }

// The LIMIT of one condition "ROWNUM op v" (op as seen from ROWNUM), or nothing.
std::optional<Nodes> limitOf(const Node& value, const std::string& op, Dialect dialect) {
    // ROWNUM < 10 means nine rows, so "<" subtracts one: the bracket (10 - 1) on PostgreSQL,
    // ORA_SUB(10, 1) elsewhere. An equality counts only for the literal 1. Anything else gives
    // nothing, and the condition stays in WHERE.
    if (op == "<=")
        return Nodes{value};
    if (op == "<" && dialect == Dialect::PostgreSQL) {
        Node first = value;
        // The value goes inside the bracket, so its lead is cleared; takeLimit gives the bracket
        // its own lead later.
        first.tok.lead = "";
        return Nodes{makeParen({first, makeLeaf(Token::Kind::Op, "-"), makeLeaf(Token::Kind::Number, "1")}, "")};
    }
    if (op == "<")
        return makeCall("ORA_SUB", {{value}, {makeLeaf(Token::Kind::Number, "1", "")}}, "");
    if (op == "=" && value.isLeaf(Token::Kind::Number) && value.tok.text == "1")
        return Nodes{value};
    return std::nullopt;
}

// Flips the operator so "5 >= ROWNUM" reads as "ROWNUM <= 5".
std::string mirrored(const std::string& op) {
    if (op == ">=")
        return "<=";
    if (op == ">")
        return "<";
    if (op == "<=")
        return ">=";
    if (op == "<")
        return ">";
    return op;
}

} // namespace

std::optional<Nodes> RownumRewrite::takeLimit(Nodes& where, Dialect dialect) {
    // Any top-level OR means no single condition bounds the whole result.
    if (std::none_of(where.begin(), where.end(), isRownum) ||
        std::any_of(where.begin(), where.end(), [](const Node& n) { return n.isWord("OR"); }))
        return std::nullopt;
    // The top-level AND conditions; a BETWEEN's own AND is not one.
    std::vector<std::pair<size_t, size_t>> conditions;
    size_t start = 0;
    bool between = false;
    // Running one step past the end closes the last condition. std::exchange lets a BETWEEN keep
    // the first AND after it: "a BETWEEN 1 AND 2 AND ROWNUM <= 5" gives the conditions [0,5) and
    // [6,9).
    for (size_t i = 0; i <= where.size(); ++i) {
        if (i < where.size() && where[i].isWord("BETWEEN"))
            between = true;
        if (i == where.size() || (where[i].isWord("AND") && !std::exchange(between, false))) {
            conditions.emplace_back(start, i);
            start = i + 1;
        }
    }
    for (const auto& [b, e] : conditions) {
        // Only three nodes with an operator between them qualify. The first condition that yields
        // a limit is taken, and any later ROWNUM condition stays in WHERE.
        if (e - b != 3 || !where[b + 1].isLeaf(Token::Kind::Op))
            continue;
        std::optional<Nodes> limit;
        if (isRownum(where[b]) && isLimitValue(where[b + 2]))
            limit = limitOf(where[b + 2], where[b + 1].tok.text, dialect);
        else if (isRownum(where[b + 2]) && isLimitValue(where[b]))
            limit = limitOf(where[b], mirrored(where[b + 1].tok.text), dialect);
        if (!limit)
            continue;
        // Drop the condition and the AND joining it to the others.
        size_t from = b, to = e;
        // A condition takes the AND after it, or the one before it when it is last: in "x = 1 AND
        // ROWNUM <= 5" nodes 3 to 6 are erased.
        if (to < where.size())
            ++to;
        else if (from > 0)
            --from;
        // The erased first node's lead passes to the node that moves into its place, keeping the
        // spacing.
        const std::string lead = leadOf(where[from]);
        where.erase(where.begin() + static_cast<long>(from), where.begin() + static_cast<long>(to));
        if (from < where.size())
            leadOf(where[from]) = lead;
        leadOf(limit->front()) = " ";
        return limit;
    }
    return std::nullopt;
}

// Subqueries are skipped because they are rewritten as queries of their own. A ROWNUM after a dot
// is a qualified column and stays.
void RownumRewrite::rowNumbers(Nodes& expr) {
    for (size_t i = 0; i < expr.size(); ++i) {
        Node& n = expr[i];
        if (n.kind != Node::Kind::Leaf) {
            if (!n.isQueryParen())
                rowNumbers(n.kids);
            continue;
        }
        if (!isRownum(n) || (i > 0 && expr[i - 1].isLeaf(Token::Kind::Dot)))
            continue;
        Nodes number = makeCall("ROW_NUMBER", {}, n.tok.lead);
        number.push_back(makeWord("OVER"));
        number.push_back(makeParen({}, " "));
        expr.erase(expr.begin() + static_cast<long>(i));
        expr.insert(expr.begin() + static_cast<long>(i), number.begin(), number.end());
        // The index skips the inserted nodes so they are not scanned again.
        i += number.size() - 1;
    }
}

void RownumRewrite::nullsAsOracle(Nodes& orderBy) {
    Nodes out;
    // An empty item, or one already naming NULLS, is kept as it is. Otherwise a trailing DESC gets
    // NULLS FIRST and anything else gets NULLS LAST, so "a DESC, b" gains both.
    auto finish = [&](size_t begin) {
        if (begin >= out.size())
            return;
        const bool named = std::any_of(out.begin() + static_cast<long>(begin), out.end(),
                                       [](const Node& n) { return n.isWord("NULLS"); });
        if (named)
            return;
        const bool descending = out.back().isWord("DESC");
        out.push_back(makeWord("NULLS"));
        out.push_back(makeWord(descending ? "FIRST" : "LAST"));
    };
    size_t itemStart = 0;
    for (Node& n : orderBy) {
        if (n.isLeaf(Token::Kind::Comma)) {
            finish(itemStart);
            out.push_back(std::move(n));
            itemStart = out.size();
            continue;
        }
        out.push_back(std::move(n));
    }
    finish(itemStart);
    orderBy = std::move(out);
}

namespace {
// Only NEXTVAL('name') with a single string literal counts. The key drops everything up to the
// name's last dot, so a schema prefix makes no second key, and every later mention becomes
// CURRVAL.
void renameRepeatedNextVal(Nodes& seq, std::set<std::string>& drawn) {
    for (size_t i = 0; i < seq.size(); ++i) {
        Node& n = seq[i];
        if (n.kind != Node::Kind::Leaf) {
            renameRepeatedNextVal(n.kids, drawn);
            continue;
        }
        if (!n.isWord("NEXTVAL") || i + 1 >= seq.size() || !seq[i + 1].isParen() || seq[i + 1].kids.size() != 1 ||
            !seq[i + 1].kids[0].isLeaf(Token::Kind::String))
            continue;
        std::string name = upperWord(seq[i + 1].kids[0].tok.text);
        if (size_t dot = name.rfind('.'); dot != std::string::npos)
            name.erase(0, dot + 1);
        if (!drawn.insert(name).second)
            n.tok.text = "CURRVAL";
    }
}
} // namespace

void RownumRewrite::nextValOncePerRow(Nodes& statement) {
    std::set<std::string> drawn;
    renameRepeatedNextVal(statement, drawn);
}

} // namespace zavra::db::sql

/*
 * Rewrites Oracle (+) outer joins in a WHERE clause into LEFT JOINs in the FROM body. apply cuts
 * WHERE into AND-ed parts with flatten. Unmarked parts go to the new WHERE. For each marked part,
 * scan finds the one outer table and the other tables it names, stripMarks drops the (+), and the
 * part is filed under that table. Tables are then ordered so each LEFT JOIN follows every table
 * its ON names, and `from` is rebuilt in that order. Oracle's errors are raised through
 * raiseOracleError.
 */
#include "platform/db/sql/OuterJoinRewrite.h"

#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/OracleErrors.h"

#include <algorithm>
#include <set>

namespace zavra::db::sql {

namespace {

bool hasTopOr(const Nodes& seq) {
    return std::any_of(seq.begin(), seq.end(), [](const Node& n) { return n.isWord("OR"); });
}

// IN counts as well, and brackets are searched except subqueries, so a (+) in a condition with IN
// anywhere raises ORA-01719.
bool hasOrAnywhere(const Nodes& seq) {
    for (const Node& n : seq) {
        if (n.isWord("OR") || n.isWord("IN"))
            return true;
        if (n.kind != Node::Kind::Leaf && !n.isQueryParen() && hasOrAnywhere(n.kids))
            return true;
    }
    return false;
}

// Cuts a condition into its AND-ed parts; a bracket holding only AND-ed parts is opened up.
void flatten(const Nodes& seq, std::vector<Nodes>& out) {
    if (hasTopOr(seq)) {
        out.push_back(seq);
        return;
    }
    Nodes part;
    // The AND after BETWEEN belongs to the range: "a.x BETWEEN 1 AND 5 AND b.y = a.y(+)" gives the
    // parts "a.x BETWEEN 1 AND 5" and "b.y = a.y(+)".
    bool between = false;
    auto flush = [&]() {
        // A part made only of a plain bracket with no top-level OR is opened up recursively, so
        // "(p AND q)" yields p and q as two parts.
        if (part.size() == 1 && part[0].isParen() && !part[0].isQueryParen() && !hasTopOr(part[0].kids))
            flatten(part[0].kids, out);
        else if (!part.empty())
            out.push_back(part);
        else
            raiseOracleError(936);
        part.clear();
    };
    for (const Node& n : seq) {
        if (n.isWord("BETWEEN"))
            between = true;
        if (n.isWord("AND")) {
            if (between) {
                between = false;
            } else {
                flush();
                continue;
            }
        }
        part.push_back(n);
    }
    flush();
}

// Qualifiers of the columns marked with (+), and of all dotted columns, anywhere outside subqueries.
void scan(const Nodes& seq, std::vector<std::string>& marked, std::set<std::string>& all) {
    for (size_t i = 0; i < seq.size(); ++i) {
        const Node& n = seq[i];
        if (n.kind != Node::Kind::Leaf) {
            if (!n.isQueryParen())
                scan(n.kids, marked, all);
            continue;
        }
        if (n.isLeaf(Token::Kind::OuterJoin)) {
            // Walks back over name-dot pairs to the start of the chain: for "a . x (+)", i = 3 and
            // b ends at 1, so the chain starts at index 0.
            size_t b = i;
            while (b >= 2 && seq[b - 2].isLeaf(Token::Kind::Dot))
                b -= 2;
            // The chain before the mark must end exactly at the (+); a (+) at the very start, or
            // not directly after a name, is ORA-30563.
            if (b == 0 || NameRewrite::chainEnd(seq, b - 1) != i)
                raiseOracleError(30563);
            std::vector<std::string> parts = NameRewrite::chainParts(seq, b - 1, i);
            if (parts.size() < 2)
                raiseOracleError(918);
            // The qualifier is the second-to-last part: "s.t.c(+)" marks "t"; a bare "c(+)" has
            // one part and gives ORA-00918.
            marked.push_back(parts[parts.size() - 2]);
            continue;
        }
        // Only a name not preceded by a dot starts a chain, so each dotted column is counted once,
        // by its qualifier.
        if ((n.isLeaf(Token::Kind::Word) || n.isLeaf(Token::Kind::Quoted)) &&
            (i == 0 || !seq[i - 1].isLeaf(Token::Kind::Dot))) {
            size_t e = NameRewrite::chainEnd(seq, i);
            std::vector<std::string> parts = NameRewrite::chainParts(seq, i, e);
            if (parts.size() >= 2)
                all.insert(parts[parts.size() - 2]);
        }
    }
}

void stripMarks(Nodes& seq) {
    seq.erase(std::remove_if(seq.begin(), seq.end(), [](const Node& n) { return n.isLeaf(Token::Kind::OuterJoin); }),
              seq.end());
    for (Node& n : seq)
        if (n.kind != Node::Kind::Leaf && !n.isQueryParen())
            stripMarks(n.kids);
}

void appendAnd(Nodes& out, Nodes cond) {
    if (!out.empty())
        out.push_back(makeWord("AND"));
    // Gives the first node a blank lead so it does not run into the preceding AND or ON.
    if (!cond.empty() && leadOf(cond.front()).empty())
        leadOf(cond.front()) = " ";
    out.insert(out.end(), cond.begin(), cond.end());
}

} // namespace

bool OuterJoinRewrite::hasMark(const Nodes& seq) {
    for (const Node& n : seq) {
        if (n.isLeaf(Token::Kind::OuterJoin))
            return true;
        if (n.kind != Node::Kind::Leaf && !n.isQueryParen() && hasMark(n.kids))
            return true;
    }
    return false;
}

bool OuterJoinRewrite::apply(std::vector<Table>&& tables, Nodes& where, Nodes& from, Dialect dialect) {
    if (!hasMark(where))
        return false;
    std::vector<Nodes> conds;
    flatten(where, conds); // copies: `where` stays intact when an error is raised

    const size_t count = tables.size();
    // Returns count when there is no match; an empty name never matches, so a subquery without an
    // alias cannot be found here.
    auto indexOf = [&](const std::string& name) -> size_t {
        for (size_t t = 0; t < count; ++t)
            if (!name.empty() && tables[t].name == name)
                return t;
        return count;
    };

    std::vector<std::vector<Nodes>> on(count); // marked conditions per outer table
    std::vector<std::set<size_t>> deps(count); // tables each outer table's ON names
    Nodes rest;
    for (Nodes& cond : conds) {
        if (!hasMark(cond)) {
            appendAnd(rest, std::move(cond));
            continue;
        }
        if (hasOrAnywhere(cond))
            raiseOracleError(1719);
        std::vector<std::string> marked;
        std::set<std::string> all;
        scan(cond, marked, all);
        // Every mark in one condition must name the same table: "a.x(+) = b.y(+)" is ORA-01468.
        for (const std::string& m : marked)
            if (m != marked.front())
                raiseOracleError(1468);
        const size_t outer = indexOf(marked.front());
        if (outer == count)
            raiseOracleError(904, "\"" + marked.front() + "\": identificador inválido");
        for (const std::string& q : all) {
            size_t t = indexOf(q);
            // Other known tables this condition names; they must be joined before this outer
            // table.
            if (t != count && t != outer)
                deps[outer].insert(t);
        }
        stripMarks(cond);
        on[outer].push_back(std::move(cond));
    }

    std::vector<bool> placed(count, false);
    std::vector<size_t> order;
    // Tables with no marked conditions are the inner tables and keep their original order.
    for (size_t t = 0; t < count; ++t)
        if (on[t].empty()) {
            placed[t] = true;
            order.push_back(t);
        }
    if (order.empty()) {
        // Every table carries (+): Oracle keeps the first one that needs no other as an inner table.
        for (size_t t = 0; t < count && order.empty(); ++t)
            if (deps[t].empty()) {
                placed[t] = true;
                order.push_back(t);
                // The chosen table's marked conditions return to WHERE, where they act as
                // inner-join filters.
                for (Nodes& c : on[t])
                    appendAnd(rest, std::move(c));
                on[t].clear();
            }
        if (order.empty())
            raiseOracleError(1416);
    }
    const size_t inner = order.size();
    // Each round places the first unplaced table whose dependencies are all placed. With inner a,
    // b(+) naming c and c(+) naming b, no round makes progress, and the result is ORA-01416.
    while (order.size() < count) {
        bool progress = false;
        for (size_t t = 0; t < count; ++t) {
            if (placed[t])
                continue;
            if (std::all_of(deps[t].begin(), deps[t].end(), [&](size_t d) { return placed[d]; })) {
                placed[t] = true;
                order.push_back(t);
                progress = true;
                break;
            }
        }
        if (!progress)
            raiseOracleError(1416);
    }

    from.clear();
    for (size_t k = 0; k < order.size(); ++k) {
        // Moves each table's nodes into the new FROM; `tables` is spent after this.
        Nodes item = std::move(tables[order[k]].nodes);
        if (k < inner) {
            if (k > 0 && dialect == Dialect::PostgreSQL) {
                // A LEFT JOIN joins what stands just before it: PostgreSQL reads "a, b LEFT JOIN
                // c ON a.x = c.x" as "a, (b LEFT JOIN c ...)", where a is out of reach.
                from.push_back(makeWord("CROSS"));
                from.push_back(makeWord("JOIN"));
            } else if (k > 0) {
                from.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
            }
            if (!item.empty())
                leadOf(item.front()) = k == 0 ? "" : " ";
            from.insert(from.end(), item.begin(), item.end());
            continue;
        }
        // Each outer table joins on a new line, with all its marked conditions AND-ed into one ON.
        from.push_back(makeWord("LEFT", "\n"));
        from.push_back(makeWord("JOIN"));
        if (!item.empty())
            leadOf(item.front()) = " ";
        from.insert(from.end(), item.begin(), item.end());
        from.push_back(makeWord("ON"));
        Nodes cond;
        for (Nodes& c : on[order[k]])
            appendAnd(cond, std::move(c));
        from.insert(from.end(), cond.begin(), cond.end());
    }
    where = std::move(rest);
    return true;
}

} // namespace zavra::db::sql

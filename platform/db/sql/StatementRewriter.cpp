/*
 * Walks a parsed statement top down and hands each piece to the step that rewrites it. rewrite
 * dispatches on the first word. query handles WITH and the members of set operators. select splits
 * one member into clauses through ClauseOrderRewrite and rewrites the list, FROM, WHERE and the
 * rest. expression rewrites one level of nodes after recursing into its brackets, calling query
 * for subqueries. Result column names flow back from select through query, so a * over a subquery
 * can be named. m_dialect picks the steps, m_catalog feeds NameRewrite, and m_subqueries numbers
 * generated subquery aliases.
 */
#include "platform/db/sql/StatementRewriter.h"

#include "platform/db/sql/ArithmeticRewrite.h"
#include "platform/db/sql/ClauseOrderRewrite.h"
#include "platform/db/sql/ConcatRewrite.h"
#include "platform/db/sql/FunctionFormRewrite.h"
#include "platform/db/sql/LiteralRewrite.h"
#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/OracleArithmetic.h"
#include "platform/db/sql/OuterJoinRewrite.h"
#include "platform/db/sql/PostgresRewrite.h"
#include "platform/db/sql/RownumRewrite.h"
#include "platform/db/sql/SelectListRewrite.h"

#include <algorithm>

namespace zavra::db::sql {

namespace {

bool isSetOperator(const Node& n) {
    return n.isWord("UNION") || n.isWord("INTERSECT") || n.isWord("MINUS") || n.isWord("EXCEPT");
}

bool isJoinWord(const Node& n) {
    return n.isWord("JOIN") || n.isWord("LEFT") || n.isWord("RIGHT") || n.isWord("FULL") || n.isWord("INNER") ||
           n.isWord("CROSS") || n.isWord("NATURAL");
}

Nodes slice(const Nodes& seq, size_t b, size_t e) {
    return Nodes(seq.begin() + static_cast<long>(b), seq.begin() + static_cast<long>(std::min(e, seq.size())));
}

// A query that gives exactly one row: SELECT of one aggregate, with no GROUP BY nor set operator.
bool oneAggregateRow(const Nodes& q) {
    // Relies on the select list already carrying its AS alias. SELECT MAX(x) AS ... FROM t passes,
    // SELECT MAX(x) + 1 does not, and a top-level GROUP BY or set operator fails it.
    if (q.size() < 4 || !q[0].isWord("SELECT") || !q[2].isParen() || !(q[3].isWord("AS") || q[3].isWord("FROM")))
        return false;
    const bool aggregate = q[1].isWord("MAX") || q[1].isWord("MIN") || q[1].isWord("COUNT") || q[1].isWord("SUM") ||
                           q[1].isWord("AVG");
    return aggregate && std::none_of(q.begin(), q.end(), [](const Node& n) {
               return n.isWord("GROUP") || isSetOperator(n);
           });
}

bool isName(const Node& n) { return n.isLeaf(Token::Kind::Word) || n.isLeaf(Token::Kind::Quoted); }

std::string nameOf(const Node& n) { return n.isLeaf(Token::Kind::Word) ? upperWord(n.tok.text) : n.tok.text; }

} // namespace

// An empty statement or a first word not listed raises ORA-00900. columnNames stays unset when the
// query's names cannot be known.
StatementRewriter::Result StatementRewriter::rewrite(Nodes& st) {
    Result r;
    if (st.empty())
        raiseOracleError(900);
    const Node& first = st.front();
    if (first.isWord("SELECT") || first.isWord("WITH") || first.isQueryParen()) {
        Names names = query(st);
        r.returnsRows = true;
        if (names)
            r.columnNames = std::move(*names);
    } else if (first.isWord("INSERT")) {
        insert(st);
    } else if (first.isWord("UPDATE")) {
        update(st);
    } else if (first.isWord("DELETE")) {
        remove(st);
    } else if (first.isWord("COMMIT") || first.isWord("ROLLBACK") || first.isWord("SAVEPOINT") ||
               first.isWord("CREATE") || first.isWord("DROP") || first.isWord("ALTER")) {
        // Passed through: the module sends none of these; tools and tests may.
    } else {
        raiseOracleError(900);
    }
    // Runs last, over the whole rewritten statement, so every NEXTVAL in every clause and subquery
    // shares one set of drawn sequences.
    RownumRewrite::nextValOncePerRow(st);
    return r;
}

// decodeArguments says seq is the bracket of a DECODE call. argument and arguments count top-level
// commas, so DECODE(x, 1, 'a', 2, 'b', 'z') has six arguments, with results at 2 and 4 and the
// default at 5.
void StatementRewriter::expression(Nodes& seq, bool decodeArguments) {
    int argument = 0; // the argument's position, counted by the commas before it
    int arguments = 1;
    if (decodeArguments)
        for (const Node& k : seq)
            arguments += k.isLeaf(Token::Kind::Comma) ? 1 : 0;
    // DECODE(expr, search, result, ..., [default]): results at 2, 4, ...; a default last when the
    // count is even.
    const int defaultAt = arguments % 2 == 0 ? arguments - 1 : -1;
    for (size_t i = 0; i < seq.size(); ++i) {
        Node& n = seq[i];
        if (n.isLeaf(Token::Kind::Comma))
            ++argument;
        if (n.kind == Node::Kind::Leaf)
            continue;
        // A bracket that is not a subquery is rewritten first, so every step below sees rewritten
        // contents.
        if (!n.isQueryParen()) {
            // DECODE's arguments: see below.
            expression(n.kids, i > 0 && seq[i - 1].isWord("DECODE"));
            continue;
        }
        Names names = query(n.kids);
        // A subquery after IN, EXISTS, ANY, SOME or ALL may give many rows. One at the start of
        // seq, or after anything else, is read as a single value.
        const bool scalar = i == 0 || !(seq[i - 1].isWord("IN") || seq[i - 1].isWord("EXISTS") ||
                                        seq[i - 1].isWord("ANY") || seq[i - 1].isWord("SOME") ||
                                        seq[i - 1].isWord("ALL"));
        // Oracle evaluates only the DECODE result it picks, so a result subquery that would give
        // several rows raises nothing when another result is picked; here every argument is
        // evaluated, so such a subquery is left unchecked (its first row stands for it).
        const bool decodeResult =
            decodeArguments && ((argument >= 2 && argument % 2 == 0) || argument == defaultAt);
        // Wraps only a single-column subquery whose column name is known and that is not one
        // aggregate row. (SELECT a FROM t) becomes (SELECT f("N") FROM (SELECT a AS "N" FROM t)),
        // with f being kSingleRowFunction and N the column's name.
        if (!postgres() && scalar && !decodeResult && names && names->size() == 1 && !oneAggregateRow(n.kids)) {
            // A scalar subquery gives one row at most (ORA-01427), which SQLite does not check
            // (PostgreSQL does: SQLSTATE 21000).
            Nodes value{makeLeaf(Token::Kind::Quoted, names->front(), "")};
            Nodes single{makeWord("SELECT", "")};
            appendNodes(single, makeCall(kSingleRowFunction, {std::move(value)}, " "));
            single.push_back(makeWord("FROM"));
            single.push_back(makeParen(std::move(n.kids), " "));
            n.kids = std::move(single);
        }
    }
    // The rewrite steps then run on this level in a fixed order per dialect. PostgreSQL takes its
    // own function and operator steps, and neither FunctionFormRewrite nor ArithmeticRewrite.
    if (postgres()) {
        PostgresRewrite::functions(seq);
        NameRewrite::applyExpression(seq, m_catalog, m_dialect);
        LiteralRewrite::apply(seq, m_dialect);
        PostgresRewrite::operators(seq);
        ConcatRewrite::apply(seq, m_dialect);
        return;
    }
    FunctionFormRewrite::apply(seq);
    NameRewrite::applyExpression(seq, m_catalog, m_dialect);
    LiteralRewrite::apply(seq, m_dialect);
    ConcatRewrite::apply(seq);
    ArithmeticRewrite::apply(seq);
}

// Rewrites seq in place and returns the first member's column names, or nothing when a * cannot be
// resolved.
StatementRewriter::Names StatementRewriter::query(Nodes& seq) {
    if (seq.empty())
        raiseOracleError(928);
    if (seq.size() == 1 && seq.front().isQueryParen()) {
        // "(SELECT ...)" as a whole: SQLite wants it without the brackets.
        std::string lead = seq.front().tok.lead;
        Nodes inner = std::move(seq.front().kids);
        seq = std::move(inner);
        if (!seq.empty())
            leadOf(seq.front()) = lead;
        return query(seq);
    }
    size_t start = 0;
    // Each WITH entry must be a name, an optional column list, AS and a bracketed query; otherwise
    // ORA-00928 or ORA-00905 is raised. The body is rewritten as a query of its own, and its names
    // are not kept. On PostgreSQL an unquoted entry name becomes its quoted nameOf form.
    if (seq.front().isWord("WITH")) {
        size_t i = 1;
        if (i < seq.size() && seq[i].isWord("RECURSIVE"))
            ++i;
        while (true) {
            if (i >= seq.size() || !isName(seq[i]))
                raiseOracleError(928);
            if (postgres() && seq[i].isLeaf(Token::Kind::Word)) // a name, even before its column list
                seq[i].tok = makeLeaf(Token::Kind::Quoted, nameOf(seq[i]), seq[i].tok.lead).tok;
            ++i;
            if (i < seq.size() && seq[i].isParen() && !seq[i].isQueryParen())
                ++i; // column list
            if (i + 1 >= seq.size() || !seq[i].isWord("AS") || !seq[i + 1].isQueryParen())
                raiseOracleError(905);
            query(seq[i + 1].kids);
            i += 2;
            if (i < seq.size() && seq[i].isLeaf(Token::Kind::Comma)) {
                ++i;
                continue;
            }
            break;
        }
        start = i;
    }

    // Members of UNION / INTERSECT / MINUS, each rewritten as one SELECT.
    Nodes out(std::make_move_iterator(seq.begin()), std::make_move_iterator(seq.begin() + static_cast<long>(start)));
    Names names;
    bool firstMember = true;
    size_t i = start;
    while (true) {
        size_t e = i;
        while (e < seq.size() && !isSetOperator(seq[e]))
            ++e;
        Nodes member(std::make_move_iterator(seq.begin() + static_cast<long>(i)),
                     std::make_move_iterator(seq.begin() + static_cast<long>(e)));
        // On SQLite a bracketed member becomes SELECT * FROM (member), with the bracket's lead
        // moving to the new SELECT. select then rewrites it like any other member.
        if (!postgres() && !member.empty() && member.front().isQueryParen()) {
            // SQLite takes no bracketed member: read it from a subquery instead.
            Nodes wrapped{makeWord("SELECT", member.front().tok.lead), makeLeaf(Token::Kind::Op, "*"), makeWord("FROM")};
            member.front().tok.lead = " ";
            wrapped.insert(wrapped.end(), member.begin(), member.end());
            member = std::move(wrapped);
        }
        Names memberNames;
        // On PostgreSQL the bracket's own query is rewritten in place. Whatever follows it in the
        // member goes through expression.
        if (postgres() && !member.empty() && member.front().isQueryParen()) {
            // PostgreSQL reads a bracketed member as it is (and an ORDER BY after it as the whole's).
            memberNames = query(member.front().kids);
            Nodes rest(member.begin() + 1, member.end());
            expression(rest);
            member.resize(1);
            appendNodes(member, std::move(rest));
        } else {
            memberNames = select(member);
        }
        // Only the first member's names are returned.
        if (firstMember)
            names = std::move(memberNames);
        firstMember = false;
        appendNodes(out, std::move(member));
        if (e >= seq.size())
            break;
        // MINUS is written as EXCEPT, and an ALL after the operator is kept. An operator with
        // nothing after it raises ORA-00928.
        Node op = std::move(seq[e]);
        if (op.isWord("MINUS"))
            op.tok.text = "EXCEPT";
        out.push_back(std::move(op));
        i = e + 1;
        if (i < seq.size() && seq[i].isWord("ALL"))
            out.push_back(std::move(seq[i++]));
        if (i >= seq.size())
            raiseOracleError(928);
    }
    seq = std::move(out);
    return names;
}

// Rewrites one SELECT member in place and returns its result names, or nothing when a * cannot be
// resolved.
StatementRewriter::Names StatementRewriter::select(Nodes& member) {
    ClauseOrderRewrite::Select s = ClauseOrderRewrite::split(std::move(member));

    std::vector<SelectListRewrite::Item> items = SelectListRewrite::split(std::move(s.list));
    // DUAL is left out of FROM unless the select list reads its column (a * or DUMMY).
    const bool readsDual = std::any_of(items.begin(), items.end(), [](const SelectListRewrite::Item& item) {
        return item.star || std::any_of(item.expr.begin(), item.expr.end(), [](const Node& n) { return n.isWord("DUMMY"); });
    });
    // ROWNUM becomes ROW_NUMBER() OVER () before the other expression steps run on the item.
    for (SelectListRewrite::Item& item : items)
        if (!item.star) {
            RownumRewrite::rowNumbers(item.expr);
            expression(item.expr);
        }
        else
            NameRewrite::applyExpression(item.expr, m_catalog, m_dialect);
    // join moves only the expressions out, so items still holds the star flags and qualifiers used
    // for the result names below.
    s.list = SelectListRewrite::join(std::move(items)); // keeps each item's name

    std::vector<FromItem> from;
    bool ansi = false;
    if (s.from) {
        Nodes& body = s.from->body;
        // A top-level JOIN makes the whole FROM ANSI. It is rewritten in place and from stays
        // empty, so a * in such a query gives no names.
        ansi = std::any_of(body.begin(), body.end(), [](const Node& n) { return n.isWord("JOIN"); });
        if (ansi) {
            ansiFrom(body);
        } else {
            from = fromItems(body, readsDual);
            if (from.empty())
                s.from.reset(); // FROM DUAL: SQLite selects without FROM
        }
    }
    bool joined = false;
    std::optional<Nodes> limit;
    if (s.where) {
        // The ROWNUM bound is taken before expression rewrites WHERE, while the condition is still
        // in its written form. A WHERE holding nothing else is dropped.
        limit = RownumRewrite::takeLimit(s.where->body, m_dialect);
        if (s.where->body.empty())
            s.where.reset();
    }
    if (s.where) {
        expression(s.where->body);
        // (+) marks need comma-separated FROM items: with ANSI joins they raise ORA-25156, and
        // with no FROM ORA-30563. OuterJoinRewrite receives the moved table nodes and the FROM
        // body, and may empty WHERE.
        if (OuterJoinRewrite::hasMark(s.where->body)) {
            if (ansi)
                raiseOracleError(25156);
            if (!s.from)
                raiseOracleError(30563);
            std::vector<OuterJoinRewrite::Table> tables;
            for (FromItem& f : from)
                tables.push_back({std::move(f.nodes), f.name});
            OuterJoinRewrite::apply(std::move(tables), s.where->body, s.from->body, m_dialect);
            joined = true;
            if (s.where->body.empty())
                s.where.reset();
        }
    }
    // Without outer joins the rewritten items are joined again with commas. Their names and
    // columns stay in from for the result names.
    if (s.from && !ansi && !joined) {
        Nodes& body = s.from->body;
        body.clear();
        for (size_t k = 0; k < from.size(); ++k) {
            if (k > 0)
                body.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
            appendNodes(body, std::move(from[k].nodes));
        }
    }
    // The remaining clauses get the same expression rewrite.
    for (std::optional<ClauseOrderRewrite::Clause>* c : {&s.groupBy, &s.having, &s.orderBy, &s.startWith, &s.connectBy})
        if (c->has_value())
            expression((*c)->body);
    if (s.orderBy && !postgres()) // PostgreSQL orders NULLs as Oracle does
        RownumRewrite::nullsAsOracle(s.orderBy->body);
    member = ClauseOrderRewrite::assemble(std::move(s));
    // LIMIT goes after the assembled member, so it counts rows after any ORDER BY.
    if (limit) {
        member.push_back(makeWord("LIMIT"));
        appendNodes(member, std::move(*limit));
    }

    // Result names; a * is known only over subqueries whose own names are known.
    std::vector<std::string> names;
    // A bare * takes the columns of every FROM item, and t.* only those of the item named t. A
    // matched item with unknown columns, or a star matching none, gives no names. SELECT * FROM
    // DUAL gives DUMMY.
    for (const SelectListRewrite::Item& item : items) {
        if (!item.star) {
            names.push_back(item.name);
            continue;
        }
        bool matched = false;
        for (const FromItem& f : from) {
            if (!item.starQualifier.empty() && f.name != item.starQualifier)
                continue;
            if (!f.columns)
                return std::nullopt;
            names.insert(names.end(), f.columns->begin(), f.columns->end());
            matched = true;
        }
        if (!matched)
            return std::nullopt;
    }
    return names;
}

// Splits FROM at top-level commas into FromItems. Each holds the rewritten nodes, the name a *
// qualifier is matched against, and the columns when known. An empty or unreadable item raises
// ORA-00903, and trailing nodes raise ORA-00933.
std::vector<StatementRewriter::FromItem> StatementRewriter::fromItems(Nodes& body, bool keepDual) {
    std::vector<FromItem> items;
    for (Nodes& part : splitNodes(std::move(body), [](const Node& n) { return n.isLeaf(Token::Kind::Comma); })) {
        if (part.empty())
            raiseOracleError(903);
        FromItem item;
        size_t i = 0;
        if (part[0].isQueryParen()) {
            item.columns = query(part[0].kids);
            item.nodes.push_back(std::move(part[0]));
            i = 1;
            // The generated alias is appended to part, so the alias step below takes it as the
            // item's name, such as SUBCONSULTA$1.
            if (postgres() && !(i < part.size() && isName(part[i])))
                part.push_back(subqueryAlias()); // PostgreSQL wants every subquery named
        } else if (isName(part[0])) {
            size_t e = NameRewrite::chainEnd(part, 0);
            Nodes chain = slice(part, 0, e);
            // Such an item is kept whole, with no name or columns set here.
            if (e < part.size() && part[e].isParen()) {
                // A table function or similar: left for SQLite to judge.
                expression(part);
                item.nodes = std::move(part);
                items.push_back(std::move(item));
                continue;
            }
            // DUAL counts only alone or followed by one bare alias. Unless the list reads it, it
            // is dropped. Otherwise it becomes (SELECT 'X' AS DUMMY) DUAL with the one column
            // DUMMY, named by its alias when there is one.
            if (NameRewrite::isDual(chain) && (e == part.size() || (e + 1 == part.size() && isName(part[e])))) {
                if (!keepDual)
                    continue; // DUAL: SQLite selects without a table
                // Its one row and column, for SELECT * FROM DUAL.
                Nodes row{makeWord("SELECT", ""), makeLeaf(Token::Kind::String, "X"), makeWord("AS"), makeWord("DUMMY")};
                item.nodes.push_back(makeParen(std::move(row), leadOf(part[0])));
                item.nodes.push_back(makeWord("DUAL"));
                item.name = "DUAL";
                item.columns = std::vector<std::string>{"DUMMY"};
                i = e;
                if (i < part.size()) {
                    item.name = nameOf(part[i]);
                    item.nodes.back() = part[i];
                    leadOf(item.nodes.back()) = " ";
                    ++i;
                }
                items.push_back(std::move(item));
                continue;
            }
            // Other tables are folded by NameRewrite. The item's name is nameOf the folded table's
            // last node, unless an alias follows.
            item.nodes = table(chain);
            item.name = nameOf(item.nodes.back());
            i = e;
        } else {
            raiseOracleError(903);
        }
        if (i < part.size() && part[i].isWord("AS"))
            ++i;
        if (i < part.size() && isName(part[i])) {
            item.name = nameOf(part[i]);
            item.nodes.push_back(std::move(part[i]));
            leadOf(item.nodes.back()) = " ";
            ++i;
        }
        if (i != part.size())
            raiseOracleError(933);
        items.push_back(std::move(item));
    }
    return items;
}

// Copies the FROM body, folding a name chain or rewriting a subquery wherever a table is expected:
// at the start and after JOIN or a comma. An ON condition runs up to the next join word or comma
// and goes through expression. Everything else, aliases included, is copied as it is.
void StatementRewriter::ansiFrom(Nodes& body) {
    // ANSI joins are SQLite's own syntax: fold the tables, rewrite subqueries and ON conditions.
    bool expectTable = true;
    Nodes out;
    size_t i = 0;
    while (i < body.size()) {
        Node& n = body[i];
        if (expectTable && isName(n)) {
            size_t e = NameRewrite::chainEnd(body, i);
            Nodes t = table(slice(body, i, e));
            out.insert(out.end(), t.begin(), t.end());
            i = e;
            expectTable = false;
            continue;
        }
        if (expectTable && n.isQueryParen()) {
            query(n.kids);
            out.push_back(n);
            ++i;
            expectTable = false;
            // PostgreSQL gets a generated alias unless a name follows the subquery that is neither
            // a join word nor ON.
            if (postgres() && !(i < body.size() && isName(body[i]) && !isJoinWord(body[i]) && !body[i].isWord("ON")))
                out.push_back(subqueryAlias());
            continue;
        }
        if (n.isWord("ON")) {
            out.push_back(n);
            size_t e = i + 1;
            while (e < body.size() && !isJoinWord(body[e]) && !body[e].isLeaf(Token::Kind::Comma))
                ++e;
            Nodes cond = slice(body, i + 1, e);
            expression(cond);
            out.insert(out.end(), cond.begin(), cond.end());
            i = e;
            continue;
        }
        if (n.isWord("JOIN") || n.isLeaf(Token::Kind::Comma))
            expectTable = true;
        out.push_back(n);
        ++i;
    }
    body = std::move(out);
}

// Numbers aliases per rewriter: the first is SUBCONSULTA$1, the next SUBCONSULTA$2.
Node StatementRewriter::subqueryAlias() {
    return makeLeaf(Token::Kind::Quoted, "SUBCONSULTA$" + std::to_string(++m_subqueries));
}

Nodes StatementRewriter::table(const Nodes& chain) { return NameRewrite::foldTable(chain, m_dialect); }

// The statement is read as INSERT INTO table [alias] [(columns)], followed by VALUES (...) or a
// query. An alias gets an AS in front, and the column list is copied as it is. Anything after the
// VALUES bracket raises ORA-00933.
void StatementRewriter::insert(Nodes& seq) {
    if (seq.size() < 3 || !seq[1].isWord("INTO"))
        raiseOracleError(925, "palavra-chave INTO não encontrada");
    size_t e = NameRewrite::chainEnd(seq, 2);
    if (e == 2)
        raiseOracleError(903);
    Nodes out = slice(seq, 0, 2);
    appendNodes(out, table(slice(seq, 2, e)));
    size_t i = e;
    if (i < seq.size() && isName(seq[i]) && !seq[i].isWord("VALUES") && !seq[i].isWord("SELECT") &&
        !seq[i].isWord("WITH")) {
        out.push_back(makeWord("AS"));
        out.push_back(seq[i++]);
    }
    if (i < seq.size() && seq[i].isParen() && !seq[i].isQueryParen())
        out.push_back(seq[i++]); // column list
    if (i < seq.size() && seq[i].isWord("VALUES")) {
        out.push_back(seq[i++]);
        if (i >= seq.size() || !seq[i].isParen())
            raiseOracleError(907);
        expression(seq[i].kids);
        out.push_back(seq[i++]);
        if (i != seq.size())
            raiseOracleError(933);
    } else {
        Nodes rest = slice(seq, i, seq.size());
        if (rest.empty())
            raiseOracleError(926, "palavra-chave VALUES não encontrada");
        // The rest, which may start with WITH or a bracket, is rewritten through query.
        query(rest);
        appendNodes(out, rest);
    }
    seq = std::move(out);
}

// The statement is read as UPDATE table [alias] SET assignments [WHERE condition]. An alias gets
// an AS, and the assignments end at the first top-level WHERE.
void StatementRewriter::update(Nodes& seq) {
    size_t e = NameRewrite::chainEnd(seq, 1);
    if (e == 1)
        raiseOracleError(903);
    Nodes out{seq[0]};
    appendNodes(out, table(slice(seq, 1, e)));
    size_t i = e;
    if (i < seq.size() && isName(seq[i]) && !seq[i].isWord("SET")) {
        out.push_back(makeWord("AS"));
        out.push_back(seq[i++]);
    }
    if (i >= seq.size() || !seq[i].isWord("SET"))
        raiseOracleError(971, "palavra-chave SET não encontrada");
    out.push_back(seq[i++]);
    size_t w = i;
    while (w < seq.size() && !seq[w].isWord("WHERE"))
        ++w;
    Nodes assignments = slice(seq, i, w);
    if (assignments.empty())
        raiseOracleError(936);
    // SQLite names the assigned column without qualifier: "SET S.X = 1" -> "SET X = 1".
    for (size_t k = 0; k < assignments.size(); ++k) {
        bool starts = k == 0 || assignments[k - 1].isLeaf(Token::Kind::Comma);
        size_t e = NameRewrite::chainEnd(assignments, k);
        // At an assignment's start, a chain of two or more nodes directly before = loses every
        // node but the last, keeping the first one's lead. For "S.X = 1" the chain ends at 3, so S
        // and the dot are erased.
        if (starts && e > k + 1 && e < assignments.size() && assignments[e].isOp("=")) {
            std::string lead = assignments[k].tok.lead;
            assignments.erase(assignments.begin() + static_cast<long>(k),
                              assignments.begin() + static_cast<long>(e - 1));
            assignments[k].tok.lead = lead;
        }
    }
    expression(assignments);
    appendNodes(out, assignments);
    if (w < seq.size()) {
        out.push_back(seq[w]);
        Nodes cond = slice(seq, w + 1, seq.size());
        if (cond.empty())
            raiseOracleError(936);
        expression(cond);
        appendNodes(out, cond);
    }
    seq = std::move(out);
}

// The statement is read as DELETE [FROM] table [alias] [WHERE condition]. The output always has
// FROM, taking the written one's lead when there is one. Anything but WHERE after the table raises
// ORA-00933, and an empty condition raises ORA-00936.
void StatementRewriter::remove(Nodes& seq) {
    Nodes out{seq[0], makeWord("FROM")};
    size_t i = 1;
    if (i < seq.size() && seq[i].isWord("FROM"))
        out.back().tok.lead = seq[i++].tok.lead;
    size_t e = NameRewrite::chainEnd(seq, i);
    if (e == i)
        raiseOracleError(903);
    appendNodes(out, table(slice(seq, i, e)));
    i = e;
    if (i < seq.size() && isName(seq[i]) && !seq[i].isWord("WHERE")) {
        out.push_back(makeWord("AS"));
        out.push_back(seq[i++]);
    }
    if (i < seq.size()) {
        if (!seq[i].isWord("WHERE"))
            raiseOracleError(933);
        out.push_back(seq[i]);
        Nodes cond = slice(seq, i + 1, seq.size());
        if (cond.empty())
            raiseOracleError(936);
        expression(cond);
        appendNodes(out, cond);
    }
    seq = std::move(out);
}

} // namespace zavra::db::sql

#include "platform/db/sql/PostgresRewrite.h"

#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/Operand.h"

#include <algorithm>
#include <iterator>

namespace zavra::db::sql {

namespace {

bool isCallAt(const Nodes& seq, size_t i) {
    return i + 1 < seq.size() && seq[i].isLeaf(Token::Kind::Word) && seq[i + 1].isParen() &&
           !(i > 0 && seq[i - 1].isLeaf(Token::Kind::Dot));
}

bool givesEmptyText(const Node& n) {
    static const char* const names[] = {"SUBSTR", "TRIM", "LTRIM", "RTRIM", "REPLACE", "LPAD", "RPAD", "TRANSLATE"};
    return std::any_of(std::begin(names), std::end(names), [&](const char* w) { return n.isWord(w); });
}

// A keyword inside a function's brackets, written as PostgreSQL reads it (not as a name).
void keepKeyword(Node& n) {
    n.tok.text = upperWord(n.tok.text);
    n.tok.kind = Token::Kind::Raw;
}

bool isArithmetic(const Node& n) { return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/"); }

bool isComparison(const Node& n) {
    return n.isOp("=") || n.isOp("<>") || n.isOp("!=") || n.isOp("<") || n.isOp(">") || n.isOp("<=") ||
           n.isOp(">=");
}

Node numericCast() { return makeLeaf(Token::Kind::Raw, "::numeric", ""); }

// A text literal standing alone (not one the dialect already typed, as a date literal).
bool isBareText(const Nodes& seq, size_t i) {
    return i < seq.size() && seq[i].isLeaf(Token::Kind::String) &&
           !(i + 1 < seq.size() && seq[i + 1].isLeaf(Token::Kind::Raw));
}

const char* const kDateCast = "::oracle.date";

bool isCast(const Node& n) { return n.isLeaf(Token::Kind::Raw) && n.tok.text.rfind("::", 0) == 0; }

std::vector<Nodes> arguments(Nodes kids) {
    return splitNodes(std::move(kids), [](const Node& n) { return n.isLeaf(Token::Kind::Comma); });
}

Nodes joinArguments(std::vector<Nodes> args) {
    Nodes out;
    for (size_t k = 0; k < args.size(); ++k) {
        if (k > 0)
            out.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
        if (!args[k].empty())
            leadOf(args[k].front()) = k > 0 ? " " : "";
        out.insert(out.end(), args[k].begin(), args[k].end());
    }
    return out;
}

// An operand known to be a date: SYSDATE, a date literal, or a value the dialect cast to one.
bool isDate(const Nodes& operand) {
    return !operand.empty() && ((operand.size() == 1 && operand[0].isLeaf(Token::Kind::Raw) &&
                                 operand[0].tok.text == kPostgresSysdate) ||
                                (operand.back().isLeaf(Token::Kind::Raw) && operand.back().tok.text == kDateCast));
}

bool holdsDate(const Nodes& seq) {
    return std::any_of(seq.begin(), seq.end(), [](const Node& n) {
        return n.isLeaf(Token::Kind::Raw) && (n.tok.text == kPostgresSysdate || n.tok.text == kDateCast);
    });
}

// orafce's date functions give PostgreSQL's timestamp or date, whose difference is an interval:
// the dialect reads their results as oracle.date again, so that d1 - d2 is a number of days.
bool givesDate(const Node& name, const Nodes& kids) {
    if (name.isWord("TO_DATE") || name.isWord("ADD_MONTHS") || name.isWord("LAST_DAY") || name.isWord("NEXT_DAY"))
        return true;
    if (!name.isWord("TRUNC") && !name.isWord("ROUND"))
        return false;
    std::vector<Nodes> args = arguments(kids);
    return holdsDate(args.front()) ||
           (args.size() == 2 && args[1].size() == 1 && args[1][0].isLeaf(Token::Kind::String));
}

// DECODE(x, s1, r1, ..., [d]) as CASE WHEN x IS NOT DISTINCT FROM s1 THEN r1 ... ELSE d END.
Node decodeAsCase(std::vector<Nodes> args, const std::string& lead) {
    Node c;
    c.kind = Node::Kind::Case;
    c.tok = makeWord("CASE", lead).tok;
    c.close = makeWord("END").tok;
    for (size_t k = 1; k + 1 < args.size(); k += 2) {
        c.kids.push_back(makeWord("WHEN"));
        appendNodes(c.kids, args[0]);
        c.kids.push_back(makeLeaf(Token::Kind::Raw, "IS NOT DISTINCT FROM"));
        appendNodes(c.kids, std::move(args[k]));
        c.kids.push_back(makeWord("THEN"));
        appendNodes(c.kids, std::move(args[k + 1]));
    }
    if (args.size() % 2 == 0) {
        c.kids.push_back(makeWord("ELSE"));
        appendNodes(c.kids, std::move(args.back()));
    }
    return c;
}

// Where a primary starting at `at` ends, with the casts the dialect put after it.
size_t primaryAt(const Nodes& seq, size_t at) {
    size_t e = at;
    if (at < seq.size() && seq[at].isLeaf(Token::Kind::Raw) && !isCast(seq[at]))
        e = at + 1;
    else
        e = primaryEnd(seq, at);
    if (e == at)
        return at;
    while (e < seq.size() && isCast(seq[e]))
        ++e;
    return e;
}

// A term: unary signs, then primaries joined by * and /. Returns `at` when none starts there.
size_t termEnd(const Nodes& seq, size_t at) {
    auto factor = [&](size_t i) {
        size_t k = i;
        while (k < seq.size() && (seq[k].isOp("-") || seq[k].isOp("+")))
            ++k;
        size_t e = primaryAt(seq, k);
        return e == k ? i : e;
    };
    size_t e = factor(at);
    if (e == at)
        return at;
    while (e < seq.size() && (seq[e].isOp("*") || seq[e].isOp("/"))) {
        size_t f = factor(e + 1);
        if (f == e + 1)
            break;
        e = f;
    }
    return e;
}

Nodes bracketed(Nodes inner, const std::string& lead, const char* cast) {
    if (!inner.empty())
        leadOf(inner.front()) = "";
    Nodes out{makeParen(std::move(inner), lead)};
    out.push_back(makeLeaf(Token::Kind::Raw, cast, ""));
    return out;
}

// Date arithmetic of one chain of terms joined by + and -, left to right: date +/- number is a
// date, number + date too (PostgreSQL has no integer + timestamp), date - date a number of days.
Nodes dateChain(const Nodes& seq, const std::vector<size_t>& bounds) {
    auto term = [&](size_t k) {
        return Nodes(seq.begin() + static_cast<long>(bounds[k] + (k > 0 ? 1 : 0)),
                     seq.begin() + static_cast<long>(bounds[k + 1]));
    };
    const std::string lead = leadOf(const_cast<Node&>(seq[bounds[0]]));
    Nodes acc = term(0);
    bool accDate = isDate(acc);
    for (size_t k = 1; k + 1 < bounds.size(); ++k) {
        const Node& op = seq[bounds[k]];
        Nodes next = term(k);
        const bool nextDate = isDate(next);
        if (op.isOp("-") && accDate && nextDate) {
            appendNodes(acc, {op});
            appendNodes(acc, std::move(next));
            acc = bracketed(std::move(acc), lead, "::numeric");
            accDate = false;
        } else if (accDate && !nextDate) {
            appendNodes(acc, {op});
            appendNodes(acc, std::move(next));
            acc = bracketed(std::move(acc), lead, kDateCast);
        } else if (!accDate && nextDate && op.isOp("+")) {
            appendNodes(next, {op});
            appendNodes(next, std::move(acc));
            acc = bracketed(std::move(next), lead, kDateCast);
            accDate = true;
        } else {
            acc.push_back(op);
            appendNodes(acc, std::move(next));
            accDate = false;
        }
    }
    return acc;
}

void dateArithmetic(Nodes& seq) {
    if (!holdsDate(seq))
        return;
    size_t i = 0;
    while (i < seq.size()) {
        size_t e = termEnd(seq, i);
        if (e == i) {
            ++i;
            continue;
        }
        std::vector<size_t> bounds{i, e};
        bool date = isDate(Nodes(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(e)));
        while (e < seq.size() && (seq[e].isOp("+") || seq[e].isOp("-"))) {
            size_t f = termEnd(seq, e + 1);
            if (f == e + 1)
                break;
            date = date || isDate(Nodes(seq.begin() + static_cast<long>(e + 1), seq.begin() + static_cast<long>(f)));
            bounds.push_back(f);
            e = f;
        }
        if (bounds.size() > 2 && date) {
            Nodes chain = dateChain(seq, bounds);
            seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(e));
            seq.insert(seq.begin() + static_cast<long>(i), chain.begin(), chain.end());
            e = i + chain.size();
        }
        i = e;
    }
}

} // namespace

void PostgresRewrite::functions(Nodes& seq) {
    for (size_t i = 0; i < seq.size(); ++i) {
        if (!isCallAt(seq, i))
            continue;
        Node& name = seq[i];
        Nodes& kids = seq[i + 1].kids;
        if (name.isWord("NVL")) {
            name.tok.text = "COALESCE";
            continue;
        }
        if (name.isWord("DECODE")) {
            // orafce's DECODE matches NULL with NULL, as Oracle's, but wants its results of one
            // type (a literal 'x' has none yet, a bind compared with 0 becomes integer while the
            // column beside it is numeric), and as a function evaluates every argument, while
            // Oracle evaluates only the result it picks (a several-row subquery not picked raises
            // nothing). CASE does all of that as Oracle.
            std::vector<Nodes> args = arguments(kids);
            if (args.size() >= 3) {
                Node c = decodeAsCase(std::move(args), name.tok.lead);
                seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(i + 2));
                seq.insert(seq.begin() + static_cast<long>(i), std::move(c));
            }
            continue;
        }
        if (givesDate(name, kids)) {
            seq.insert(seq.begin() + static_cast<long>(i + 2), makeLeaf(Token::Kind::Raw, kDateCast, ""));
            i += 2;
            continue;
        }
        if (name.isWord("REPLACE")) {
            // Oracle's REPLACE reads a NULL search or replacement as '' and may omit the latter.
            std::vector<Nodes> args = arguments(std::move(kids));
            if (args.size() == 2)
                args.push_back({makeLeaf(Token::Kind::Raw, "''", "")});
            for (size_t k = 1; k < args.size(); ++k)
                args[k] = makeCall("COALESCE", {std::move(args[k]), {makeLeaf(Token::Kind::Raw, "''", "")}}, "");
            seq[i + 1].kids = joinArguments(std::move(args));
        }
        if (name.isWord("EXTRACT") && !kids.empty() && kids[0].isLeaf(Token::Kind::Word))
            keepKeyword(kids[0]);
        if (name.isWord("TRIM") && !kids.empty() &&
            (kids[0].isWord("LEADING") || kids[0].isWord("TRAILING") || kids[0].isWord("BOTH")))
            keepKeyword(kids[0]);
        if (!givesEmptyText(name))
            continue;
        Nodes call{seq[i], seq[i + 1]};
        const std::string lead = call.front().tok.lead;
        call.front().tok.lead = "";
        Nodes wrapped = makeCall("NULLIF", {std::move(call), {makeLeaf(Token::Kind::Raw, "''", "")}}, lead);
        seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(i + 2));
        seq.insert(seq.begin() + static_cast<long>(i), wrapped.begin(), wrapped.end());
        ++i; // past NULLIF; its bracket holds the call
    }
}

void PostgresRewrite::operators(Nodes& seq) {
    for (size_t i = 0; i < seq.size(); ++i) {
        const bool arithmetic = isArithmetic(seq[i]);
        if (!arithmetic && !isComparison(seq[i]))
            continue;
        const size_t left = i - 1, right = i + 1;
        if (i == 0 || right >= seq.size())
            continue;
        bool castLeft = false, castRight = false;
        if (arithmetic) {
            castLeft = isBareText(seq, left) || seq[i].isOp("/");
            castRight = isBareText(seq, right);
        } else {
            // 10 > '9': the text is read as a number.
            castLeft = isBareText(seq, left) && seq[right].isLeaf(Token::Kind::Number);
            castRight = isBareText(seq, right) && seq[left].isLeaf(Token::Kind::Number);
        }
        if (castRight)
            seq.insert(seq.begin() + static_cast<long>(right + 1), numericCast());
        if (castLeft) {
            seq.insert(seq.begin() + static_cast<long>(i), numericCast());
            ++i;
        }
    }
    dateArithmetic(seq);
}

Nodes PostgresRewrite::dateLiteral(const std::string& storedText, const std::string& lead) {
    return {makeLeaf(Token::Kind::String, storedText, lead), makeLeaf(Token::Kind::Raw, "::oracle.date", "")};
}

} // namespace zavra::db::sql

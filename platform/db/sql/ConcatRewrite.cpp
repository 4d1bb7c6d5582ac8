/*
 * Finds chains of terms joined by ||, + and - on one level and folds them left to right. Each run
 * of || operands becomes one concatenation call, while + and - stay as operators between the
 * results. The Parser only measures where terms end; apply copies slices of the source into a new
 * sequence and swaps it in. A level without || is returned untouched.
 */
#include "platform/db/sql/ConcatRewrite.h"

#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/Operand.h"

#include <algorithm>

namespace zavra::db::sql {

namespace {

class Parser {
public:
    explicit Parser(const Nodes& seq) : m_seq(seq) {}

    // One primary (see primaryEnd).
    size_t primary(size_t at) const { return primaryEnd(m_seq, at); }

    // A term: unary signs, then primaries joined by * and /.
    size_t term(size_t at) const {
        // Returns at when no primary follows the signs, meaning no term starts here. An operator
        // with no primary after it ends the term just before that operator.
        size_t i = at;
        while (i < m_seq.size() && (m_seq[i].isOp("-") || m_seq[i].isOp("+")))
            ++i;
        size_t e = primary(i);
        if (e == i)
            return at;
        while (e < m_seq.size() && (m_seq[e].isOp("*") || m_seq[e].isOp("/"))) {
            size_t k = e + 1;
            while (k < m_seq.size() && (m_seq[k].isOp("-") || m_seq[k].isOp("+")))
                ++k;
            size_t f = primary(k);
            if (f == k)
                break;
            e = f;
        }
        return e;
    }

private:
    const Nodes& m_seq;
};

Nodes slice(const Nodes& seq, size_t b, size_t e) {
    return Nodes(seq.begin() + static_cast<long>(b), seq.begin() + static_cast<long>(e));
}

Nodes concatenation(std::vector<Nodes> args, const std::string& lead, Dialect dialect) {
    if (dialect == Dialect::Sqlite)
        return makeCall(ConcatRewrite::function, std::move(args), lead);
    // Every dialect other than SQLite gets the NULLIF(CONCAT(...), '') form; the '' is a raw leaf,
    // so it is written as is.
    return makeCall("NULLIF", {makeCall("CONCAT", std::move(args), ""), {makeLeaf(Token::Kind::Raw, "''", "")}}, lead);
}

} // namespace

void ConcatRewrite::apply(Nodes& seq, Dialect dialect) {
    if (std::none_of(seq.begin(), seq.end(), [](const Node& n) { return n.isOp("||"); }))
        return;
    Parser p(seq);
    Nodes out;
    size_t i = 0;
    while (i < seq.size()) {
        size_t e = p.term(i);
        if (e == i) {
            out.push_back(seq[i++]);
            continue;
        }
        // The chain of terms joined by ||, + and -, folded left to right.
        Nodes acc = slice(seq, i, e);
        std::vector<Nodes> args;
        bool concat = false;
        const std::string lead = seq[i].tok.lead;
        size_t j = e;
        while (j < seq.size() && (seq[j].isOp("||") || seq[j].isOp("+") || seq[j].isOp("-"))) {
            size_t f = p.term(j + 1);
            // A missing term after an operator ends the chain at that operator.
            if (f == j + 1)
                break;
            Nodes next = slice(seq, j + 1, f);
            if (seq[j].isOp("||")) {
                if (!concat) {
                    args = {acc};
                    concat = true;
                }
                args.push_back(next);
            } else {
                if (concat) {
                    acc = concatenation(args, lead, dialect);
                    concat = false;
                }
                acc.push_back(seq[j]);
                acc.insert(acc.end(), next.begin(), next.end());
            }
            j = f;
        }
        if (concat)
            acc = concatenation(args, lead, dialect);
        out.insert(out.end(), acc.begin(), acc.end());
        i = j;
    }
    seq = std::move(out);
}

} // namespace zavra::db::sql

/*
 * Rewrites one level of parsed SQL so arithmetic and number comparisons follow Oracle. First,
 * operands that ConcatRewrite already cut into ORA_CONCAT calls are rewritten. Then each + - * /
 * chain is parsed by a small recursive-descent Parser (sum over term over factor over primary)
 * into nested ORA_ADD, ORA_SUB, ORA_MUL and ORA_DIV calls. Last, a text literal on either side of
 * a comparison with a numeric operand is wrapped in TO_NUMBER. The Parser only reads the source
 * sequence; apply builds a new one and swaps it in.
 */
#include "platform/db/sql/ArithmeticRewrite.h"

#include "platform/db/sql/ConcatRewrite.h"
#include "platform/db/sql/NameRewrite.h"
#include "platform/db/sql/Operand.h"

#include <algorithm>
#include <optional>

namespace zavra::db::sql {

namespace {

bool isArithmetic(const Node& n) { return n.isOp("+") || n.isOp("-") || n.isOp("*") || n.isOp("/"); }

bool isComparison(const Node& n) {
    return n.isOp("=") || n.isOp("<>") || n.isOp("!=") || n.isOp("<") || n.isOp(">") || n.isOp("<=") ||
           n.isOp(">=");
}

// A date literal the translator already wrote in the stored shape ('YYYY-MM-DD HH:MM:SS').
bool isStoredDateText(const std::string& s) {
    // A string literal of exactly this 19-character shape counts as a date, not as text, so it is
    // never wrapped in TO_NUMBER.
    return s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' && s[16] == ':';
}

bool isTextLiteral(const Nodes& operand) {
    return operand.size() == 1 && operand[0].isLeaf(Token::Kind::String) && !isStoredDateText(operand[0].tok.text);
}

Nodes asNumber(Nodes operand) {
    if (!isTextLiteral(operand))
        return operand;
    // The literal's leading whitespace moves onto the call, so "a - 'x'" keeps its spacing as "a -
    // TO_NUMBER('x')".
    std::string lead = operand[0].tok.lead;
    operand[0].tok.lead = "";
    return makeCall("TO_NUMBER", {std::move(operand)}, lead);
}

// Functions and calls whose value is always a number.
bool isNumeric(const Nodes& operand) {
    // Only a single numeric literal, or a call (word then parenthesis) of a listed function,
    // counts. ORA_MUL and ORA_DIV are listed because comparisons are checked after the arithmetic
    // rewrite, so "a * 2 = '4'" is seen as ORA_MUL(a, 2) = '4'.
    if (operand.size() == 1)
        return operand[0].isLeaf(Token::Kind::Number);
    if (operand.size() != 2 || !operand[0].isLeaf(Token::Kind::Word) || !operand[1].isParen())
        return false;
    static const char* const numeric[] = {"ORA_MUL", "ORA_DIV", "TO_NUMBER", "COUNT", "SUM", "ORA_SUM", "AVG", "LENGTH",
                                          "INSTR", "ABS", "MOD", "SIGN", "FLOOR", "CEIL", "POWER", "SQRT",
                                          "ORA_EXTRACT"};
    return std::any_of(std::begin(numeric), std::end(numeric), [&](const char* w) { return operand[0].isWord(w); });
}

class Parser {
public:
    explicit Parser(const Nodes& seq) : m_seq(seq) {}

    // One primary (see primaryEnd).
    size_t primary(size_t at) const { return primaryEnd(m_seq, at); }

    struct Parsed {
        size_t end;
        Nodes nodes;
        bool rewritten = false; // holds a binary operator
    };

    // factor := {+|-} primary
    std::optional<Parsed> factor(size_t at) const {
        // Leading signs stay inside the factor's slice, so "-x" is one operand; signs with no
        // primary after them give no factor.
        size_t i = at;
        while (i < m_seq.size() && (m_seq[i].isOp("-") || m_seq[i].isOp("+")))
            ++i;
        const size_t e = primary(i);
        if (e == i)
            return std::nullopt;
        return Parsed{e, slice(at, e)};
    }

    // term := factor {(* | /) factor}
    std::optional<Parsed> term(size_t at) const {
        std::optional<Parsed> left = factor(at);
        if (!left)
            return std::nullopt;
        // When no factor follows the operator, the loop stops and leaves the operator at
        // left->end, unconsumed.
        while (left->end < m_seq.size() && (m_seq[left->end].isOp("*") || m_seq[left->end].isOp("/"))) {
            std::optional<Parsed> right = factor(left->end + 1);
            if (!right)
                break;
            // Folding left to right turns "a / b * c" into ORA_MUL(ORA_DIV(a, b), c).
            left = combine(std::move(*left), m_seq[left->end].isOp("*") ? "ORA_MUL" : "ORA_DIV", std::move(*right));
        }
        return left;
    }

    // sum := term {(+ | -) term}
    std::optional<Parsed> sum(size_t at) const {
        // Terms bind first, so "a + b * 2" becomes ORA_ADD(a, ORA_MUL(b, 2)).
        std::optional<Parsed> left = term(at);
        if (!left)
            return std::nullopt;
        while (left->end < m_seq.size() && (m_seq[left->end].isOp("+") || m_seq[left->end].isOp("-"))) {
            std::optional<Parsed> right = term(left->end + 1);
            if (!right)
                break;
            left = combine(std::move(*left), m_seq[left->end].isOp("+") ? "ORA_ADD" : "ORA_SUB", std::move(*right));
        }
        return left;
    }

private:
    Nodes slice(size_t b, size_t e) const {
        return Nodes(m_seq.begin() + static_cast<long>(b), m_seq.begin() + static_cast<long>(e));
    }

    static Parsed combine(Parsed left, const char* function, Parsed right) {
        // The call takes the left operand's leading whitespace, so the rewritten chain keeps the
        // spacing of where the chain began.
        const std::string lead = left.nodes.front().tok.lead;
        Nodes call = makeCall(function, {asNumber(std::move(left.nodes)), asNumber(std::move(right.nodes))}, lead);
        return Parsed{right.end, std::move(call), true};
    }

    const Nodes& m_seq;
};

// The operand standing just before index `op` (a primary, possibly a call), as [begin, op).
size_t operandBefore(const Nodes& seq, size_t op) {
    // Returns the start index: the single node before op, or the word before a parenthesis when
    // that word is not a stop word, so "COUNT(*)" is one operand. At op 0 the range is empty.
    if (op == 0)
        return op;
    size_t b = op - 1;
    if (seq[b].isParen() && b > 0 && seq[b - 1].isLeaf(Token::Kind::Word) && !isOperandStopWord(seq[b - 1]))
        --b;
    return b;
}

} // namespace

void ArithmeticRewrite::apply(Nodes& seq) {
    // The operands ConcatRewrite cut out of this level ("a + b || c") are arithmetic of this level.
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
        if (!seq[i].isWord(ConcatRewrite::function) || !seq[i + 1].isParen())
            continue;
        Nodes& kids = seq[i + 1].kids;
        if (std::none_of(kids.begin(), kids.end(), isArithmetic))
            continue;
        std::vector<Nodes> args = splitNodes(std::move(kids), [](const Node& n) { return n.isLeaf(Token::Kind::Comma); });
        for (size_t k = 0; k < args.size(); ++k) {
            apply(args[k]);
            if (k > 0)
                kids.push_back(makeLeaf(Token::Kind::Comma, ",", ""));
            kids.insert(kids.end(), args[k].begin(), args[k].end());
        }
    }
    if (std::any_of(seq.begin(), seq.end(), isArithmetic)) {
        Parser p(seq);
        Nodes out;
        size_t i = 0;
        while (i < seq.size()) {
            // From each position the longest sum is taken, and a node where no sum starts is
            // copied as it is. A sum with no operator (rewritten false) is copied from the source
            // unchanged.
            std::optional<Parser::Parsed> s = p.sum(i);
            if (!s) {
                out.push_back(seq[i++]);
                continue;
            }
            if (s->rewritten)
                out.insert(out.end(), s->nodes.begin(), s->nodes.end());
            else
                out.insert(out.end(), seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(s->end));
            i = s->end;
        }
        seq = std::move(out);
    }

    // A text literal compared with a number is read as a number.
    for (size_t i = 1; i + 1 < seq.size(); ++i) {
        if (!isComparison(seq[i]))
            continue;
        const size_t b = operandBefore(seq, i);
        const Nodes left(seq.begin() + static_cast<long>(b), seq.begin() + static_cast<long>(i));
        size_t e = i + 1;
        if (e + 1 < seq.size() && seq[e].isLeaf(Token::Kind::Word) && seq[e + 1].isParen())
            ++e;
        const Nodes right(seq.begin() + static_cast<long>(i + 1), seq.begin() + static_cast<long>(e + 1));
        // Example: "COUNT(*) > '3'" becomes "COUNT(*) > TO_NUMBER('3')". Two literals, or a text
        // compared with a plain column, are left alone.
        if (isTextLiteral(right) && isNumeric(left)) {
            Nodes converted = asNumber(right);
            seq.erase(seq.begin() + static_cast<long>(i + 1));
            seq.insert(seq.begin() + static_cast<long>(i + 1), converted.begin(), converted.end());
        } else if (isTextLiteral(left) && isNumeric(right)) {
            Nodes converted = asNumber(left);
            seq.erase(seq.begin() + static_cast<long>(b));
            seq.insert(seq.begin() + static_cast<long>(b), converted.begin(), converted.end());
            // The left operand was replaced by the call's nodes, so i moves past the extra nodes
            // and stays on the comparison operator.
            i += converted.size() - 1;
        }
    }
}

} // namespace zavra::db::sql

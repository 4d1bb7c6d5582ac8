/*
 * Writes the rewritten node tree back as SQL text for SQLite or PostgreSQL and collects the bind
 * parameters. Writer walks the nodes depth first, writing each parenthesis's open token, then its
 * kids, then its close token, and turns every token into its dialect's text. Spacing comes from
 * each token's own leading whitespace, or a single space only where two pieces would otherwise
 * merge. Binds become numbered placeholders, and the statement is marked secret when any bind is a
 * literal.
 */
#include "platform/db/sql/Emitter.h"

#include "platform/db/sql/OracleErrors.h"

#include <algorithm>
#include <iterator>

namespace zavra::db::sql {

namespace {

bool wordish(char c) {
    // Characters that can belong to one word, including the bytes of multi-byte UTF-8.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '?' || static_cast<unsigned char>(c) >= 0x80;
}
bool opChar(char c) {
    return c == '<' || c == '>' || c == '=' || c == '!' || c == '|' || c == '-' || c == '/' || c == '*' ||
           c == '+' || c == '^' || c == '~';
}
bool needsSpace(char a, char b) {
    // A space is added where the two pieces would read as one: two words, two operator characters
    // ("-" then "-" would start a comment), two quotes (read as an escaped quote), or a dot beside
    // a digit (read as a decimal number).
    return (wordish(a) && wordish(b)) || (opChar(a) && opChar(b)) || (a == b && (a == '"' || a == '\'')) ||
           (a == '.' && b >= '0' && b <= '9') || (b == '.' && a >= '0' && a <= '9');
}

std::string quote(const std::string& text, char q) {
    // Each quote inside the text is doubled: it's becomes 'it''s'.
    std::string out(1, q);
    for (char c : text) {
        out += c;
        if (c == q)
            out += q;
    }
    out += q;
    return out;
}

// Lowers ASCII letters only; all other bytes are kept.
std::string lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

class Writer {
public:
    explicit Writer(Dialect dialect) : m_pg(dialect == Dialect::PostgreSQL) {}

    TranslatedStatement st;

    void sequence(const Nodes& seq) {
        for (size_t i = 0; i < seq.size(); ++i) {
            const Node& n = seq[i];
            if (n.kind == Node::Kind::Leaf) {
                token(n.tok, wordText(seq, i));
                continue;
            }
            token(n.tok);
            sequence(n.kids);
            token(n.close);
        }
    }

private:
    // How PostgreSQL reads the word seq[i] (see Emitter.h); empty when not a word or not PostgreSQL.
    std::string wordText(const Nodes& seq, size_t i) const {
        const Node& n = seq[i];
        if (!m_pg || !n.isLeaf(Token::Kind::Word))
            return {};
        const std::string upper = upperWord(n.tok.text);
        // A word beside a dot is part of a qualified name and is always quoted, so t.col is
        // written "T"."COL".
        const bool dotted = (i > 0 && seq[i - 1].isLeaf(Token::Kind::Dot)) ||
                            (i + 1 < seq.size() && seq[i + 1].isLeaf(Token::Kind::Dot));
        if (!dotted) {
            const bool afterNulls = i > 0 && seq[i - 1].isWord("NULLS");
            // FIRST and LAST are keywords only after NULLS. Listed keywords stay bare so
            // PostgreSQL parses them as keywords. A word before a parenthesis is a function name
            // written in lower case, which PostgreSQL matches the same as an unquoted name.
            if ((upper == "FIRST" || upper == "LAST") ? afterNulls : Emitter::isPostgresKeyword(upper))
                return upper;
            if (i + 1 < seq.size() && seq[i + 1].isParen())
                return lower(upper);
        }
        // Every other name is quoted in upper case, so PostgreSQL keeps the upper-case name
        // instead of folding it to lower case.
        return quote(upper, '"');
    }

    void token(const Token& t, std::string pgWord = {}) {
        std::string text;
        switch (t.kind) {
        case Token::Kind::Word: text = !pgWord.empty() ? pgWord : Emitter::identifier(upperWord(t.text)); break;
        case Token::Kind::Quoted: text = quote(t.text, '"'); break;
        case Token::Kind::String: text = quote(t.text, '\''); break;
        // Placeholders are 1-based: ?n for SQLite, $n for PostgreSQL.
        case Token::Kind::Bind: text = (m_pg ? "$" : "?") + std::to_string(bindNumber(t)); break;
        case Token::Kind::OuterJoin: raiseOracleError(30563);
        default: text = t.text; break;
        }
        // A token with no text is skipped together with its lead. The first token written also
        // drops its lead.
        if (text.empty())
            return;
        std::string& out = st.sql;
        if (!out.empty()) {
            if (!t.lead.empty())
                out += t.lead;
            else if (needsSpace(out.back(), text.front()))
                out += ' ';
        }
        out += text;
    }

    size_t bindNumber(const Token& t) {
        // A named bind reuses the number of its first use, so ":a, :b, :a" writes ?1, ?2, ?1 with
        // two parameters. Each literal bind takes a new number and marks the statement secret.
        if (!t.literal) {
            for (size_t i = 0; i < st.params.size(); ++i)
                if (!st.params[i].literal && st.params[i].name == t.text)
                    return i + 1;
        } else {
            st.secret = true;
        }
        st.params.push_back(ParamRef{t.text, t.literal});
        return st.params.size();
    }

    const bool m_pg;
};

} // namespace

std::string Emitter::identifier(const std::string& name) {
    // A name stays bare only when it is non-empty, does not start with a digit, and has only ASCII
    // letters, digits, "_" or bytes from 0x80. Any other name is double-quoted, so A$B is written
    // "A$B".
    bool bare = !name.empty() && !(name[0] >= '0' && name[0] <= '9');
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  static_cast<unsigned char>(c) >= 0x80;
        bare = bare && ok;
    }
    return bare ? name : quote(name, '"');
}

bool Emitter::isPostgresKeyword(const std::string& upperWord) {
    // Sorted: the SQL words of the statements Oracle programs send, which PostgreSQL also reads as
    // keywords (and which Oracle does not allow as unquoted names).
    static const char* const words[] = {
        "ALL",       "ALTER",     "AND",       "ANY",       "AS",        "ASC",       "BETWEEN",
        "BY",        "CASE",      "COMMIT",    "CREATE",    "CROSS",     "CURRENT",   "DEFAULT",
        "DELETE",    "DESC",      "DISTINCT",  "DROP",      "ELSE",      "END",       "ESCAPE",
        "EXCEPT",    "EXISTS",    "FALSE",     "FOLLOWING", "FOR",       "FROM",      "FULL",
        "GROUP",     "HAVING",    "IN",        "INNER",     "INSERT",    "INTERSECT", "INTO",
        "IS",        "JOIN",      "LEFT",      "LIKE",      "LIMIT",     "NATURAL",   "NOT",
        "NOWAIT",    "NULL",      "NULLS",     "OF",        "OFFSET",    "ON",        "OR",
        "ORDER",     "OUTER",     "OVER",      "PARTITION", "PRECEDING", "RANGE",     "RECURSIVE",
        "RELEASE",   "RIGHT",     "ROLLBACK",  "ROW",       "ROWS",      "SAVEPOINT", "SELECT",
        "SET",       "SOME",      "TABLE",     "THEN",      "TO",        "TRUE",      "UNBOUNDED",
        "UNION",     "UNIQUE",    "UPDATE",    "USING",     "VALUES",    "WHEN",      "WHERE",
        "WITH",      "WORK"};
    // binary_search needs the list in ascending order; a word added out of order would not be
    // found.
    return std::binary_search(std::begin(words), std::end(words), upperWord,
                              [](const std::string& a, const std::string& b) { return a < b; });
}

TranslatedStatement Emitter::emit(const Nodes& nodes, Dialect dialect) {
    Writer w(dialect);
    w.sequence(nodes);
    return std::move(w.st);
}

} // namespace zavra::db::sql

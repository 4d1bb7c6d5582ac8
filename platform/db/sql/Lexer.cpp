/*
 * Turns statement text into a flat list of Tokens. tokenize rejects NUL characters and runs a
 * Scanner, which moves one position, m_pos, through a string_view it does not own. The Scanner
 * alternates skipBlanks, which folds blanks and comments into a lead string for the following
 * token, with next, which dispatches on the first character to a reader that consumes one token
 * and advances m_pos past it. Any malformed or unclosed construct stops the scan with an Oracle
 * error, so a partial token list is never returned.
 */
#include "platform/db/sql/Lexer.h"

#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/OracleText.h"

namespace zavra::db::sql {

namespace {

// A fixed ASCII set, independent of the locale.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
    // Any byte of 0x80 or above counts as a letter, so UTF-8 characters in names scan as part of a
    // word without being decoded.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
}
// Oracle identifiers continue with letters, digits, _, $ and #.
bool isWordChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '#'; }

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_text(text) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (true) {
            // The lead is taken before the end check, so blanks and comments after the last token
            // are dropped.
            std::string lead = skipBlanks();
            if (m_pos >= m_text.size())
                break;
            Token t = next();
            // The first token gets no lead even when blanks or comments come before it.
            t.lead = out.empty() ? std::string() : lead;
            out.push_back(std::move(t));
        }
        return out;
    }

private:
    // Returns '\0' past the end, so lookaheads need no bounds checks. Because tokenize rejects
    // embedded NULs, '\0' can only mean the end.
    char at(size_t i) const { return i < m_text.size() ? m_text[i] : '\0'; }

    // Skips blanks and comments; returns "\n" when a line break was crossed, " " when anything
    // was skipped, "" when the next token follows directly.
    std::string skipBlanks() {
        bool any = false;
        bool line = false;
        while (m_pos < m_text.size()) {
            char c = m_text[m_pos];
            if (isSpace(c)) {
                line = line || c == '\n';
                any = true;
                ++m_pos;
            } else if (c == '-' && at(m_pos + 1) == '-') {
                // A line comment stops before its newline, so the next pass sees that newline and
                // records the line break.
                size_t end = m_text.find('\n', m_pos);
                m_pos = end == std::string_view::npos ? m_text.size() : end;
                any = true;
            } else if (c == '/' && at(m_pos + 1) == '*') {
                size_t end = m_text.find("*/", m_pos + 2);
                if (end == std::string_view::npos)
                    raiseOracleError(1742);
                // A newline inside a block comment counts as a line break for the lead.
                for (size_t k = m_pos; k < end; ++k)
                    line = line || m_text[k] == '\n';
                m_pos = end + 2;
                any = true;
            } else {
                break;
            }
        }
        return line ? "\n" : any ? " " : "";
    }

    Token make(Token::Kind kind, std::string text) {
        Token t;
        t.kind = kind;
        t.text = std::move(text);
        return t;
    }

    Token next() {
        char c = m_text[m_pos];
        // The N and Q prefixes are tested before word(), so n'x' or q'[x]' is not read as a word
        // followed by a string.
        if (c == '\'')
            return stringLiteral(m_pos + 1);
        if ((c == 'n' || c == 'N') && at(m_pos + 1) == '\'')
            return stringLiteral(m_pos + 2);
        if ((c == 'q' || c == 'Q') && at(m_pos + 1) == '\'')
            return qString(m_pos + 2);
        if ((c == 'n' || c == 'N') && (at(m_pos + 1) == 'q' || at(m_pos + 1) == 'Q') && at(m_pos + 2) == '\'')
            return qString(m_pos + 3);
        if (c == '"')
            return quotedIdentifier();
        // ".5" starts a number, while a dot with no digit after it becomes a Dot token.
        if (isDigit(c) || (c == '.' && isDigit(at(m_pos + 1))))
            return number();
        if (isLetter(c))
            return word();
        if (c == ':')
            return bind();
        if (c == '(') {
            size_t k = m_pos + 1;
            while (isSpace(at(k)))
                ++k;
            // "( + )" with any blanks becomes a single OuterJoin token. Otherwise k is discarded
            // and only "(" is taken, so "(+1)" gives LParen, then Op +.
            if (at(k) == '+') {
                ++k;
                while (isSpace(at(k)))
                    ++k;
                if (at(k) == ')') {
                    m_pos = k + 1;
                    return make(Token::Kind::OuterJoin, "(+)");
                }
            }
            ++m_pos;
            return make(Token::Kind::LParen, "(");
        }
        // The position moves first, so the two-character operators below read their second
        // character at m_pos.
        ++m_pos;
        switch (c) {
        case ')': return make(Token::Kind::RParen, ")");
        case ',': return make(Token::Kind::Comma, ",");
        case ';': return make(Token::Kind::Semicolon, ";");
        case '.': return make(Token::Kind::Dot, ".");
        case '+': case '-': case '*': case '/': case '=':
            return make(Token::Kind::Op, std::string(1, c));
        case '|':
            if (at(m_pos) == '|') {
                ++m_pos;
                return make(Token::Kind::Op, "||");
            }
            // A single | is no Oracle operator and falls through to ORA-00911.
            break;
        case '<':
            if (at(m_pos) == '=' || at(m_pos) == '>') {
                std::string op{c, at(m_pos)};
                ++m_pos;
                return make(Token::Kind::Op, op);
            }
            return make(Token::Kind::Op, "<");
        case '>':
            if (at(m_pos) == '=') {
                ++m_pos;
                return make(Token::Kind::Op, ">=");
            }
            return make(Token::Kind::Op, ">");
        case '!': case '^': case '~':
            if (at(m_pos) == '=') {
                ++m_pos;
                // !=, ^= and ~= are kept as written; LiteralRewrite turns ^= and ~= into <> later.
                return make(Token::Kind::Op, std::string{c, '='});
            }
            break;
        default:
            break;
        }
        // Every other character, including ?, @, [ and a lone !, is rejected here.
        raiseOracleError(911);
    }

    // from is just after the opening quote. A doubled quote yields one quote, e.g. 'it''s' ->
    // it's. Reaching the end of the text raises ORA-01756.
    Token stringLiteral(size_t from) {
        std::string text;
        size_t k = from;
        while (true) {
            if (k >= m_text.size())
                raiseOracleError(1756);
            char c = m_text[k];
            if (c == '\'') {
                if (at(k + 1) == '\'') {
                    text += '\'';
                    k += 2;
                    continue;
                }
                break;
            }
            text += c;
            ++k;
        }
        m_pos = k + 1;
        return make(Token::Kind::String, std::move(text));
    }

    // q'[text]' with the closing bracket matching the opening one, or any other delimiter repeated.
    Token qString(size_t from) {
        // at yields '\0' when from is past the end, so reading open before the check does not
        // index out of range.
        char open = at(from);
        if (from >= m_text.size() || isSpace(open))
            raiseOracleError(1756);
        // Four bracket kinds close with their partner, and any other character closes itself:
        // q'!a'b!' holds a'b.
        char close = open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open == '(' ? ')' : open;
        size_t k = from + 1;
        while (true) {
            // Needs room for both the closing delimiter and the quote after it.
            if (k + 1 >= m_text.size())
                raiseOracleError(1756);
            if (m_text[k] == close && m_text[k + 1] == '\'')
                break;
            ++k;
        }
        // The text between the delimiters is taken raw, and doubled quotes are not collapsed.
        std::string text(m_text.substr(from + 1, k - from - 1));
        m_pos = k + 2;
        return make(Token::Kind::String, std::move(text));
    }

    Token quotedIdentifier() {
        std::string text;
        size_t k = m_pos + 1;
        while (true) {
            if (k >= m_text.size())
                raiseOracleError(1740);
            char c = m_text[k];
            // A quoted identifier may not span lines.
            if (c == '\n' || c == '\r')
                raiseOracleError(1740);
            if (c == '"') {
                if (at(k + 1) == '"') { // the grid's title click doubles quotes inside a name
                    text += '"';
                    k += 2;
                    continue;
                }
                break;
            }
            text += c;
            ++k;
        }
        // "" is rejected with ORA-01741.
        if (text.empty())
            raiseOracleError(1741);
        m_pos = k + 1;
        return make(Token::Kind::Quoted, std::move(text));
    }

    Token number() {
        size_t k = m_pos;
        while (isDigit(at(k)))
            ++k;
        // A dot followed by another dot is left for the next token, so 1..2 scans as 1, then a
        // Dot, then .2.
        if (at(k) == '.' && at(k + 1) != '.') {
            ++k;
            while (isDigit(at(k)))
                ++k;
        }
        // The exponent is taken only when a digit follows the e or its sign, as in 1e5 or 2E-3. In
        // 1e the e is left to scan as a word. k += 2 skips the e and the sign or first digit.
        if ((at(k) == 'e' || at(k) == 'E') &&
            (isDigit(at(k + 1)) || ((at(k + 1) == '+' || at(k + 1) == '-') && isDigit(at(k + 2))))) {
            k += 2;
            while (isDigit(at(k)))
                ++k;
        }
        Token t = make(Token::Kind::Number, std::string(m_text.substr(m_pos, k - m_pos)));
        m_pos = k;
        return t;
    }

    Token word() {
        size_t k = m_pos;
        while (k < m_text.size() && isWordChar(m_text[k]))
            ++k;
        // The word keeps its case; later steps compare it through isWord or upperWord.
        Token t = make(Token::Kind::Word, std::string(m_text.substr(m_pos, k - m_pos)));
        m_pos = k;
        return t;
    }

    Token bind() {
        // Binds take word characters after the colon, so :1 and :name both work. Upper-casing
        // makes :id and :ID the same bind.
        size_t k = m_pos + 1;
        while (k < m_text.size() && isWordChar(m_text[k]))
            ++k;
        // A colon with no name after it raises ORA-00911.
        if (k == m_pos + 1)
            raiseOracleError(911);
        Token t = make(Token::Kind::Bind, upperText(m_text.substr(m_pos + 1, k - m_pos - 1)));
        m_pos = k;
        return t;
    }

    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace

std::vector<Token> Lexer::tokenize(std::string_view text) {
    // A NUL would end the text early for SQLite: Oracle rejects it as an invalid character.
    if (text.find('\0') != std::string_view::npos)
        raiseOracleError(911);
    return Scanner(text).run();
}

} // namespace zavra::db::sql

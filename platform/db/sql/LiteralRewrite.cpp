/*
 * Rewrites literals and two operators on one level of Nodes in a single pass. Empty strings become
 * the word NULL. A DATE or TIMESTAMP keyword and the string after it merge into one string in the
 * stored form through dateLiteral; on PostgreSQL that string is replaced by the two nodes from
 * PostgresRewrite::dateLiteral. ^= and ~= become <>. dateLiteral checks only where digits and
 * separators sit, not their ranges.
 */
#include "platform/db/sql/LiteralRewrite.h"

#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/PostgresRewrite.h"

namespace zavra::db::sql {

namespace {
// True only when all count characters from index from are inside s and are digits.
bool digitsAt(const std::string& s, size_t from, size_t count) {
    if (s.size() < from + count)
        return false;
    for (size_t i = from; i < from + count; ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// 'YYYY-MM-DD' (DATE) or 'YYYY-MM-DD HH:MI:SS[.fraction]' (TIMESTAMP) to the stored text.
std::string dateLiteral(const std::string& text, bool timestamp) {
    bool ok = digitsAt(text, 0, 4) && text.size() >= 10 && text[4] == '-' && digitsAt(text, 5, 2) &&
              text[7] == '-' && digitsAt(text, 8, 2);
    if (!ok)
        raiseOracleError(1861);
    // A DATE literal must be exactly the 10 characters of the date; anything more raises
    // ORA-01861.
    if (!timestamp) {
        if (text.size() != 10)
            raiseOracleError(1861);
        return text + " 00:00:00";
    }
    // A TIMESTAMP with only a date gets midnight appended.
    if (text.size() == 10)
        return text + " 00:00:00";
    ok = text.size() >= 19 && text[10] == ' ' && digitsAt(text, 11, 2) && text[13] == ':' &&
         digitsAt(text, 14, 2) && text[16] == ':' && digitsAt(text, 17, 2);
    if (!ok)
        raiseOracleError(1861);
    // Everything past the seconds, such as a fraction, is dropped; a time without seconds raises
    // ORA-01861 above.
    return text.substr(0, 19);
}
} // namespace

void LiteralRewrite::apply(Nodes& seq, Dialect dialect) {
    for (size_t i = 0; i < seq.size(); ++i) {
        Node& n = seq[i];
        // Oracle reads '' as NULL, so the leaf becomes the word NULL and keeps its lead.
        if (n.isLeaf(Token::Kind::String) && n.tok.text.empty()) {
            n.tok.kind = Token::Kind::Word;
            n.tok.text = "NULL";
        } else if ((n.isWord("DATE") || n.isWord("TIMESTAMP")) && i + 1 < seq.size() &&
                   seq[i + 1].isLeaf(Token::Kind::String)) {
            bool timestamp = n.isWord("TIMESTAMP");
            // The keyword is erased, so its lead moves to the string that takes its place.
            std::string lead = n.tok.lead;
            seq[i + 1].tok.text = dateLiteral(seq[i + 1].tok.text, timestamp);
            seq[i + 1].tok.lead = lead;
            // After the erase, seq[i] is the date string and n no longer refers to the keyword;
            // only seq[i] is used from here.
            seq.erase(seq.begin() + static_cast<long>(i));
            if (dialect == Dialect::PostgreSQL) {
                // The code uses the first two returned nodes: the first replaces the string, the
                // second goes after it, and ++i steps over the second.
                Nodes date = PostgresRewrite::dateLiteral(seq[i].tok.text, lead);
                seq[i] = date[0];
                seq.insert(seq.begin() + static_cast<long>(i + 1), date[1]);
                ++i;
            }
        } else if (n.isOp("^=") || n.isOp("~=")) {
            n.tok.text = "<>";
        }
    }
}

} // namespace zavra::db::sql

/*
 * Rewrites, on one level of Nodes, the Oracle calls whose arguments use keywords. apply looks for
 * SUM, EXTRACT or TRIM followed by a bracket and not preceded by a dot. It renames SUM in place,
 * and replaces EXTRACT(... FROM ...) or TRIM(... FROM ...) with the word-and-bracket pair that
 * extract or trim builds through makeCall. Both helpers find the first FROM among the bracket's
 * own kids with fromIndex, and raise an Oracle error when the form around it is malformed.
 */
#include "platform/db/sql/FunctionFormRewrite.h"

#include "platform/db/sql/OracleArithmetic.h"
#include "platform/db/sql/OracleErrors.h"

#include <algorithm>

namespace zavra::db::sql {

namespace {

// Index of the top-level FROM among a bracket's contents, or kids.size().
size_t fromIndex(const Nodes& kids) {
    // find_if returns end when no FROM is found, so the subtraction gives kids.size(), the "not
    // found" value the callers test.
    return static_cast<size_t>(std::find_if(kids.begin(), kids.end(), [](const Node& n) { return n.isWord("FROM"); }) -
                               kids.begin());
}

// Copies seq[b, e); needs b <= e <= seq.size().
Nodes slice(const Nodes& seq, size_t b, size_t e) {
    return Nodes(seq.begin() + static_cast<long>(b), seq.begin() + static_cast<long>(e));
}

Nodes extract(const Nodes& kids, const std::string& lead) {
    const size_t from = fromIndex(kids);
    // Needs exactly one word before FROM and at least one node after it. EXTRACT(FROM d),
    // EXTRACT(YEAR MONTH FROM d) and EXTRACT(YEAR FROM) all raise ORA-00907.
    if (from != 1 || from + 1 >= kids.size() || !kids[0].isLeaf(Token::Kind::Word))
        raiseOracleError(907);
    const std::string field = upperWord(kids[0].tok.text);
    static const char* const fields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND", "TIMEZONE_HOUR",
                                         "TIMEZONE_MINUTE", "TIMEZONE_REGION", "TIMEZONE_ABBR"};
    // The field is compared after upper-casing, so year and Year pass as well.
    if (std::none_of(std::begin(fields), std::end(fields), [&](const char* f) { return field == f; }))
        raiseOracleError(907);
    // The field becomes a string argument placed before everything after FROM, e.g. EXTRACT(month
    // FROM hired) -> ORA_EXTRACT('MONTH', hired).
    return makeCall("ORA_EXTRACT", {{makeLeaf(Token::Kind::String, field, "")}, slice(kids, from + 1, kids.size())},
                    lead);
}

Nodes trim(const Nodes& kids, const std::string& lead) {
    const size_t from = fromIndex(kids);
    size_t i = 0;
    std::string side = "BOTH";
    // A side keyword counts only when it comes before FROM, and it is stored upper case.
    if (i < from && (kids[i].isWord("LEADING") || kids[i].isWord("TRAILING") || kids[i].isWord("BOTH")))
        side = upperWord(kids[i++].tok.text);
    // Whatever lies between the side and FROM is the trim set. TRIM(LEADING FROM s) and TRIM(FROM
    // s) get a single blank string instead.
    Nodes set = i < from ? slice(kids, i, from) : Nodes{makeLeaf(Token::Kind::String, " ", "")};
    if (from + 1 >= kids.size())
        raiseOracleError(936);
    // The arguments go in the order source, set, side: TRIM(TRAILING 'x' FROM name) ->
    // ORA_TRIM(name, 'x', 'TRAILING').
    return makeCall("ORA_TRIM", {slice(kids, from + 1, kids.size()), std::move(set), {makeLeaf(Token::Kind::String, side, "")}},
                    lead);
}

} // namespace

void FunctionFormRewrite::apply(Nodes& seq) {
    // Stops one node early because every case needs a following bracket.
    for (size_t i = 0; i + 1 < seq.size(); ++i) {
        // SUM with decimal results; as a window function (SUM ... OVER) it stays SQLite's.
        if (seq[i].isWord("SUM") && seq[i + 1].isParen() && !(i > 0 && seq[i - 1].isLeaf(Token::Kind::Dot)) &&
            !(i + 2 < seq.size() && seq[i + 2].isWord("OVER"))) {
            // Only the word changes; its lead and bracket stay, and the loop's ++i then lands on
            // the bracket.
            seq[i].tok.text = kSumFunction;
            continue;
        }
        const bool extractCall = seq[i].isWord("EXTRACT");
        const bool trimCall = seq[i].isWord("TRIM");
        if ((!extractCall && !trimCall) || !seq[i + 1].isParen() || (i > 0 && seq[i - 1].isLeaf(Token::Kind::Dot)))
            continue;
        const Nodes& kids = seq[i + 1].kids;
        if (fromIndex(kids) == kids.size())
            continue; // TRIM(s), or EXTRACT without FROM (SQLite reports it)
        Nodes call = extractCall ? extract(kids, seq[i].tok.lead) : trim(kids, seq[i].tok.lead);
        // Removes the word and its bracket, then splices in the replacement, whose word carries
        // the original lead.
        seq.erase(seq.begin() + static_cast<long>(i), seq.begin() + static_cast<long>(i + 2));
        seq.insert(seq.begin() + static_cast<long>(i), call.begin(), call.end());
        // makeCall returns a word and a bracket, so i moves to the new bracket and the loop's ++i
        // steps past it.
        i += call.size() - 1;
    }
}

} // namespace zavra::db::sql

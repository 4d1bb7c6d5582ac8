// The Oracle functions the translated statements call, registered on each SQLite connection.
// Oracle treats the empty text as NULL, so every function here does too; dates are the text
// 'YYYY-MM-DD HH:MM:SS'; errors come back as Oracle's "ORA-NNNNN: ..." texts, which the data layer
// passes on unchanged.
#include "platform/db/sql/Translator.h"

#include "platform/db/DatabaseError.h"
#include "platform/db/sql/ConcatRewrite.h"
#include "platform/db/sql/OracleArithmetic.h"
#include "platform/db/sql/OracleDate.h"
#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/OracleNumber.h"
#include "platform/db/sql/OracleText.h"
#include "platform/db/sql/SqliteValue.h"

#include <QChar>

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace zavra::db::sql {

namespace {

using namespace value;

// ---- general ----

void nvl(sqlite3_context* ctx, int, Args a) { sqlite3_result_value(ctx, isNull(a[0]) ? a[1] : a[0]); }

// NVL2 picks a[1] when the first argument is not NULL and a[2] when it is. The chosen value is
// passed through with its own SQLite type, with no conversion.
void nvl2(sqlite3_context* ctx, int, Args a) { sqlite3_result_value(ctx, isNull(a[0]) ? a[2] : a[1]); }

// DECODE(expr, search1, result1, ..., [default]): NULL matches NULL; values are compared as the
// first search's type (numbers as numbers, else text), and the result takes the first result's.
void decode(sqlite3_context* ctx, int argc, Args a) {
    needArgs(argc, 3);
    // The comparison mode is fixed once for all pairs. It is numeric if the first search value is
    // numeric, or, when that search is NULL, if the expression is.
    const bool numeric = isNumeric(a[1]) || (isNull(a[1]) && isNumeric(a[0]));
    int chosen = -1;
    // Pairs start at index 1 and step by two, and i + 1 < argc stops before a trailing default.
    // The loop ends at the first match, so an earlier pair wins over a later duplicate.
    for (int i = 1; i + 1 < argc && chosen < 0; i += 2) {
        // A NULL on either side is never compared by value: it only matches another NULL.
        if (isNull(a[0]) || isNull(a[i])) {
            if (isNull(a[0]) && isNull(a[i]))
                chosen = i + 1;
            continue;
        }
        bool same = numeric ? numberOf(a[0]) == numberOf(a[i]) : textOf(a[0]) == textOf(a[i]);
        if (same)
            chosen = i + 1;
    }
    // An even argc means a default follows the pairs. For DECODE(x, 1, 'a', 'b') argc is 4 and the
    // default is a[3]; an odd argc with no match gives NULL.
    if (chosen < 0 && argc % 2 == 0)
        chosen = argc - 1;
    if (chosen < 0 || isNull(a[chosen])) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_value* r = a[chosen];
    // The result is converted toward the type of the first result, a[2]. A non-numeric result
    // after a numeric first result becomes a number, and a numeric one after a text first result
    // becomes text; any other result passes through unchanged.
    if (isNumeric(a[2]) && !isNumeric(r))
        resultNumber(ctx, numberOf(r));
    else if (sqlite3_value_type(a[2]) == SQLITE_TEXT && isNumeric(r))
        resultText(ctx, textOf(r));
    else
        sqlite3_result_value(ctx, r);
}

// CONCAT and the || rewrite skip NULL arguments, so 'a' || NULL gives 'a'. When every argument is
// NULL, resultText receives an empty string.
void concat(sqlite3_context* ctx, int argc, Args a) {
    std::string out;
    for (int i = 0; i < argc; ++i)
        if (!isNull(a[i]))
            out += textOf(a[i]);
    resultText(ctx, out);
}

// A single NULL argument makes GREATEST or LEAST NULL. The first argument's type decides whether
// all arguments are compared as numbers or as text.
void extreme(sqlite3_context* ctx, int argc, Args a, bool greatest) {
    needArgs(argc, 1);
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    // Every later argument goes through numberOf, even when it is text.
    if (isNumeric(a[0])) {
        double bestValue = numberOf(a[0]);
        for (int i = 1; i < argc; ++i) {
            double v = numberOf(a[i]);
            if (greatest ? v > bestValue : v < bestValue)
                bestValue = v;
        }
        resultNumber(ctx, bestValue);
        return;
    }
    // Text is compared by bytes, so '10' sorts before '9' and 'Z' before 'a'.
    std::string bestText = textOf(a[0]);
    for (int i = 1; i < argc; ++i) {
        std::string v = textOf(a[i]);
        if (greatest ? v > bestText : v < bestText)
            bestText = v;
    }
    resultText(ctx, bestText);
}
void greatest(sqlite3_context* ctx, int argc, Args a) { extreme(ctx, argc, a, true); }
void least(sqlite3_context* ctx, int argc, Args a) { extreme(ctx, argc, a, false); }

// ---- numbers and dates ----

bool looksLikeDate(sqlite3_value* v) {
    // Only TEXT values that read as a full date count as dates. A number or an unreadable string
    // takes the numeric path in TRUNC, ROUND and TO_CHAR.
    return sqlite3_value_type(v) == SQLITE_TEXT && OracleDate::fromText(textOf(v)).has_value();
}

void trunc(sqlite3_context* ctx, int argc, Args a) {
    // A NULL value or a NULL format yields NULL before any conversion, so a NULL format never
    // raises an error.
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (looksLikeDate(a[0])) {
        // Without a format a date is cut to the day (DD), dropping the time. The format is passed
        // to truncated as given, and truncated raises ORA-01821 for one it does not know.
        std::string fmt = argc > 1 ? textOf(a[1]) : "DD";
        sqlite3_result_text(ctx, dateOf(a[0])->truncated(fmt).text().c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    // For numbers the second argument is the count of decimal places and may be negative:
    // TRUNC(1234.5, -2) gives 1200.
    int digits = argc > 1 ? static_cast<int>(integerOf(a[1])) : 0;
    resultNumber(ctx, OracleNumber::truncate(numberOf(a[0]), digits));
}

void round(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    if (looksLikeDate(a[0])) {
        OracleDate d = *dateOf(a[0]);
        std::string fmt = upperText(argc > 1 ? textOf(a[1]) : "DD");
        OracleDate r;
        // Rounding goes up from the midpoint of the unit. The day rounds up from 12:00 (2024-03-10
        // 12:00:00 gives 2024-03-11), the month from day 16 to the first of the next month, and
        // the year from July to January 1 of the next year. Any other upper-cased format raises
        // ORA-01821.
        if (fmt == "DD" || fmt == "DDD" || fmt == "J")
            r = OracleDate::fromDayNumber(d.dayNumber() + (d.hour >= 12 ? 1 : 0));
        else if (fmt == "MONTH" || fmt == "MON" || fmt == "MM")
            r = d.truncated("MM").addMonths(d.day >= 16 ? 1 : 0);
        else if (fmt == "YEAR" || fmt == "YYYY" || fmt == "YY")
            r = d.truncated("YYYY").addMonths(d.month >= 7 ? 12 : 0);
        else
            raiseOracleError(1821);
        sqlite3_result_text(ctx, r.text().c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    // Numbers round half away from zero at the given place, so ROUND(2.5) is 3 and ROUND(-2.5) is
    // -3.
    int digits = argc > 1 ? static_cast<int>(integerOf(a[1])) : 0;
    resultNumber(ctx, OracleNumber::round(numberOf(a[0]), digits));
}

void lastDay(sqlite3_context* ctx, int, Args a) {
    // When dateOf gives no date, LAST_DAY returns NULL rather than raising an error.
    std::optional<OracleDate> d = dateOf(a[0]);
    if (!d)
        sqlite3_result_null(ctx);
    else
        sqlite3_result_text(ctx, d->lastDay().text().c_str(), -1, SQLITE_TRANSIENT);
}

void addMonths(sqlite3_context* ctx, int, Args a) {
    std::optional<OracleDate> d = dateOf(a[0]);
    if (!d || isNull(a[1])) {
        sqlite3_result_null(ctx);
        return;
    }
    // The month count is bounded to ±120000 (ten thousand years) before it is narrowed to int, and
    // ORA-01841 is raised beyond that.
    long n = integerOf(a[1]);
    if (n > 120000 || n < -120000)
        raiseOracleError(1841);
    sqlite3_result_text(ctx, d->addMonths(static_cast<int>(n)).text().c_str(), -1, SQLITE_TRANSIENT);
}

void monthsBetween(sqlite3_context* ctx, int, Args a) {
    std::optional<OracleDate> x = dateOf(a[0]);
    // The result is NULL if either side is not a date. Otherwise its sign follows
    // OracleDate::monthsBetween's argument order.
    std::optional<OracleDate> y = dateOf(a[1]);
    if (!x || !y)
        sqlite3_result_null(ctx);
    else
        resultNumber(ctx, OracleDate::monthsBetween(*x, *y));
}

void toChar(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    // An absent format is kept as empty text so each branch below can choose its own default.
    const std::string fmt = argc > 1 ? textOf(a[1]) : std::string();
    if (looksLikeDate(a[0])) {
        // Dates default to the model DD/MM/YYYY, which drops the time part.
        resultText(ctx, dateOf(a[0])->format(fmt.empty() ? "DD/MM/YYYY" : fmt));
        return;
    }
    // Non-numeric text with no format is returned as it is, without trying to read it as a number.
    if (!isNumeric(a[0]) && fmt.empty()) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    double v = numberOf(a[0]);
    // Without a format a number gets Oracle's canonical text, so 0.5 becomes .5. With a format,
    // OracleNumber::format applies the model.
    resultText(ctx, fmt.empty() ? OracleNumber::text(v) : OracleNumber::format(v, fmt));
}

void toDate(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string text = textOf(a[0]);
    const std::string fmt = argc > 1 ? textOf(a[1]) : std::string();
    // Text already in the stored date form is detected first. A date value passed in this way,
    // such as a bound parameter, is accepted whatever the model says.
    std::optional<OracleDate> already = OracleDate::fromText(text);
    if (already && sqlite3_value_type(a[0]) == SQLITE_TEXT) {
        // A date bound as a parameter reaches TO_DATE already as a date, as it would in Oracle.
        try {
            // The model is still tried on that text. If parsing with the model throws
            // DatabaseError, the date already read is kept instead of raising the error.
            already = OracleDate::parse(text, fmt);
        } catch (const DatabaseError&) {
        }
        sqlite3_result_text(ctx, already->text().c_str(), -1, SQLITE_TRANSIENT);
        return;
    }
    // Any other input must match the model, and the Oracle date error from parse leaves this
    // function.
    sqlite3_result_text(ctx, OracleDate::parse(text, fmt).text().c_str(), -1, SQLITE_TRANSIENT);
}

void toNumber(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // A value that is already numeric passes through with its type, and any format is ignored.
    if (isNumeric(a[0])) {
        sqlite3_result_value(ctx, a[0]);
        return;
    }
    std::string text = textOf(a[0]);
    if (argc > 1 && !isNull(a[1])) {
        // A format with group separators or a currency sign accepts them in the text.
        std::string fmt = upperText(textOf(a[1]));
        std::string cleaned;
        // Only commas (when the model has ',' or 'G') and '$' (when it has '$') are removed,
        // wherever they appear. With model '9G999', the text '1,234' reads as 1234; any other
        // stray character stays and makes parse fail.
        for (char c : text)
            if (!((c == ',' && (fmt.find(',') != std::string::npos || fmt.find('G') != std::string::npos)) ||
                  (c == '$' && fmt.find('$') != std::string::npos)))
                cleaned += c;
        text = cleaned;
    }
    std::optional<double> d = OracleNumber::parse(text);
    // Text that is not a plain decimal literal, such as '12abc' or an empty string after cleaning,
    // raises ORA-01722.
    if (!d)
        raiseOracleError(1722);
    resultNumber(ctx, *d);
}

void sysdate(sqlite3_context* ctx, int, Args) {
    // SYSDATE is registered with false in the table, so SQLite does not treat its calls as
    // returning one fixed result.
    sqlite3_result_text(ctx, OracleDate::now().text().c_str(), -1, SQLITE_TRANSIENT);
}

// ---- text ----

void upper(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, upperText(textOf(a[0])));
}

void lower(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        resultText(ctx, lowerText(textOf(a[0])));
}

void initcap(sqlite3_context* ctx, int, Args a) {
    if (isNull(a[0])) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is lowered first, and then only the first letter or digit of each run is raised.
    // Any other character, including an apostrophe, starts a new word: 'joão da SILVA' becomes
    // 'João Da Silva'.
    std::u32string lowered = decodeUtf8(lowerText(textOf(a[0])));
    bool start = true;
    for (char32_t& c : lowered) {
        bool alnum = QChar::isLetterOrNumber(c);
        if (start && alnum)
            c = QChar::toUpper(c);
        start = !alnum;
    }
    resultText(ctx, encodeUtf8(lowered));
}

// value LIKE pattern [ESCAPE e], case-sensitive, by characters; SQLite calls like(pattern, value[, e]).
void like(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || isNull(a[1]) || (argc > 2 && isNull(a[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string p = decodeUtf8(textOf(a[0]));
    std::u32string s = decodeUtf8(textOf(a[1]));
    char32_t esc = 0;
    bool hasEsc = false;
    if (argc > 2) {
        std::u32string e = decodeUtf8(textOf(a[2]));
        // The escape must be exactly one character, or the call raises ORA-01425.
        if (e.size() != 1)
            raiseOracleError(1425);
        esc = e[0];
        hasEsc = true;
    }
    // Pattern as (char, kind): kind 0 literal, 1 '_', 2 '%'.
    std::vector<std::pair<char32_t, int>> pat;
    for (size_t i = 0; i < p.size(); ++i) {
        if (hasEsc && p[i] == esc) {
            // After the escape only '%', '_' or the escape itself may follow, else ORA-01424. The
            // escaped character is stored as a literal, so 'a\%' with ESCAPE '\' matches only
            // 'a%'.
            if (i + 1 >= p.size() || !(p[i + 1] == '%' || p[i + 1] == '_' || p[i + 1] == esc))
                raiseOracleError(1424);
            pat.push_back({p[++i], 0});
        } else {
            pat.push_back({p[i], p[i] == '_' ? 1 : p[i] == '%' ? 2 : 0});
        }
    }
    // Greedy match with one backtrack point per '%': linear for ordinary patterns.
    size_t si = 0, pi = 0, starP = std::string::npos, starS = 0;
    while (si < s.size()) {
        // A literal that matches, or a '_', consumes one character of the value and one pattern
        // item.
        if (pi < pat.size() && pat[pi].second != 2 && (pat[pi].second == 1 || pat[pi].first == s[si])) {
            ++si;
            ++pi;
        } else if (pi < pat.size() && pat[pi].second == 2) {
            // At a '%', the code records where it is in the pattern and in the value, then first
            // tries matching it against nothing.
            starP = pi++;
            starS = si;
        } else if (starP != std::string::npos) {
            // On a mismatch after a '%', that '%' absorbs one more character and the rest of the
            // pattern is retried from there. With no '%' seen so far, the match fails.
            pi = starP + 1;
            si = ++starS;
        } else {
            sqlite3_result_int(ctx, 0);
            return;
        }
    }
    // Once the value is used up, trailing '%' items match the empty rest, and anything else left
    // means no match. So 'ab' LIKE 'a%' gives 1 and 'a' LIKE 'a_' gives 0.
    while (pi < pat.size() && pat[pi].second == 2)
        ++pi;
    sqlite3_result_int(ctx, pi == pat.size() ? 1 : 0);
}

void substr(sqlite3_context* ctx, int argc, Args a) {
    if (isNull(a[0]) || isNull(a[1]) || (argc > 2 && isNull(a[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(textOf(a[0]));
    // Positions and lengths count code points, not bytes.
    long n = static_cast<long>(s.size());
    long pos = integerOf(a[1]);
    // Position 0 acts as 1, and a negative position counts from the end. SUBSTR('abcdef', -2)
    // starts at 6 - 2 + 1 = 5 and gives 'ef'.
    if (pos == 0)
        pos = 1;
    if (pos < 0)
        pos = n + pos + 1;
    // A start past either end gives NULL, not an empty string.
    if (pos < 1 || pos > n) {
        sqlite3_result_null(ctx);
        return;
    }
    // Without a length the rest of the text is taken. A length below 1 gives NULL, and a length
    // past the end is clamped.
    long len = argc > 2 ? integerOf(a[2]) : n;
    if (len < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    resultText(ctx, encodeUtf8(s.substr(static_cast<size_t>(pos - 1), static_cast<size_t>(std::min(len, n)))));
}

void instr(sqlite3_context* ctx, int argc, Args a) {
    for (int i = 0; i < argc; ++i)
        if (isNull(a[i])) {
            sqlite3_result_null(ctx);
            return;
        }
    std::u32string s = decodeUtf8(textOf(a[0]));
    std::u32string sub = decodeUtf8(textOf(a[1]));
    // Start and occurrence default to 1. An occurrence below 1 raises ORA-01428, and a start of 0
    // returns 0.
    long pos = argc > 2 ? integerOf(a[2]) : 1;
    long occ = argc > 3 ? integerOf(a[3]) : 1;
    if (pos == 0 || occ < 1) {
        if (occ < 1)
            raiseOracleError(1428, "argumento fora da faixa");
        sqlite3_result_int(ctx, 0);
        return;
    }
    const long n = static_cast<long>(s.size()), m = static_cast<long>(sub.size());
    long found = 0;
    if (pos > 0) {
        // A positive start scans forward one character at a time, so matches may overlap:
        // INSTR('aaa', 'aa', 1, 2) is 2.
        for (long i = pos - 1; i + m <= n; ++i)
            if (s.compare(static_cast<size_t>(i), static_cast<size_t>(m), sub) == 0 && ++found == occ) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    } else {
        // A negative start scans backward from character n + pos + 1, and each match must fit
        // before the end. INSTR('abcabc', 'b', -1) starts at character 6 and returns 5.
        for (long i = n + pos + 1 - 1; i >= 0; --i)
            if (i + m <= n && s.compare(static_cast<size_t>(i), static_cast<size_t>(m), sub) == 0 && ++found == occ) {
                sqlite3_result_int64(ctx, i + 1);
                return;
            }
    }
    sqlite3_result_int(ctx, 0);
}

void pad(sqlite3_context* ctx, int argc, Args a, bool left) {
    if (isNull(a[0]) || isNull(a[1]) || (argc > 2 && isNull(a[2]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(textOf(a[0]));
    long n = integerOf(a[1]);
    // The target length counts characters and must be 1 to 32767. Below 1 it gives NULL, and above
    // it raises ORA-01428.
    if (n < 1 || n > 32767) {
        if (n < 1)
            sqlite3_result_null(ctx);
        else
            raiseOracleError(1428, "argumento fora da faixa");
        return;
    }
    // The fill defaults to a single space.
    std::u32string fill = argc > 2 ? decodeUtf8(textOf(a[2])) : std::u32string(1, U' ');
    // Text that already has at least n characters is cut to its first n, for LPAD and RPAD alike:
    // LPAD('abcdef', 3) is 'abc'.
    if (static_cast<long>(s.size()) >= n) {
        resultText(ctx, encodeUtf8(s.substr(0, static_cast<size_t>(n))));
        return;
    }
    std::u32string padding;
    // The fill repeats from its first character and stops where the target length is reached, so
    // LPAD('7', 4, 'ab') is 'aba7'.
    while (static_cast<long>(padding.size() + s.size()) < n)
        padding += fill[padding.size() % fill.size()];
    resultText(ctx, encodeUtf8(left ? padding + s : s + padding));
}
void lpad(sqlite3_context* ctx, int argc, Args a) { pad(ctx, argc, a, true); }
void rpad(sqlite3_context* ctx, int argc, Args a) { pad(ctx, argc, a, false); }

void trimSide(sqlite3_context* ctx, int argc, Args a, bool leftSide, bool rightSide) {
    if (isNull(a[0]) || (argc > 1 && isNull(a[1]))) {
        sqlite3_result_null(ctx);
        return;
    }
    std::u32string s = decodeUtf8(textOf(a[0]));
    // The second argument is a set of characters, not a substring. LTRIM('xyxzab', 'xyz') gives
    // 'ab', and the default set is a single space.
    std::u32string set = argc > 1 ? decodeUtf8(textOf(a[1])) : std::u32string(1, U' ');
    size_t b = 0, e = s.size();
    while (leftSide && b < e && set.find(s[b]) != std::u32string::npos)
        ++b;
    // The right loop stops at b, so text made only of set characters trims to an empty result.
    while (rightSide && e > b && set.find(s[e - 1]) != std::u32string::npos)
        --e;
    resultText(ctx, encodeUtf8(s.substr(b, e - b)));
}
void trim(sqlite3_context* ctx, int argc, Args a) { trimSide(ctx, argc, a, true, true); }

// ORA_TRIM(s, c, side): TRIM(LEADING | TRAILING | BOTH c FROM s); c must be one character.
void trimChar(sqlite3_context* ctx, int, Args a) {
    // The trim character must be a single character, else ORA-30001. A NULL one is left to
    // trimSide, which returns NULL.
    if (!isNull(a[1]) && decodeUtf8(textOf(a[1])).size() != 1)
        raiseOracleError(30001, "o conjunto de corte deve ter apenas um caractere");
    const std::string side = textOf(a[2]);
    // LEADING trims only the left end, TRAILING only the right, and any other side text trims
    // both. Passing argc 2 makes trimSide use a[1] as its set.
    trimSide(ctx, 2, a, side != "TRAILING", side != "LEADING");
}
void ltrim(sqlite3_context* ctx, int argc, Args a) { trimSide(ctx, argc, a, true, false); }
void rtrim(sqlite3_context* ctx, int argc, Args a) { trimSide(ctx, argc, a, false, true); }

void length(sqlite3_context* ctx, int, Args a) {
    // LENGTH counts code points after UTF-8 decoding, so 'ação' has length 4.
    if (isNull(a[0]))
        sqlite3_result_null(ctx);
    else
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(decodeUtf8(textOf(a[0])).size()));
}

// Each entry holds a name, an argument count (-1 for any count) and its guarded wrapper. A
// fixed-count name is listed once per count because SQLite registers a function per name and
// count. A fourth field of false, as on SYSDATE, marks the function as not deterministic.
const Function functions[] = {
    {"NVL", 2, guarded<nvl>},
    {"NVL2", 3, guarded<nvl2>},
    {"DECODE", -1, guarded<decode>},
    {ConcatRewrite::function, -1, guarded<concat>},
    {"CONCAT", 2, guarded<concat>},
    {"GREATEST", -1, guarded<greatest>},
    {"LEAST", -1, guarded<least>},
    {"TRUNC", 1, guarded<trunc>},
    {"TRUNC", 2, guarded<trunc>},
    {"ROUND", 1, guarded<round>},
    {"ROUND", 2, guarded<round>},
    {"LAST_DAY", 1, guarded<lastDay>},
    {"ADD_MONTHS", 2, guarded<addMonths>},
    {"MONTHS_BETWEEN", 2, guarded<monthsBetween>},
    {"TO_CHAR", 1, guarded<toChar>},
    {"TO_CHAR", 2, guarded<toChar>},
    {"TO_DATE", 1, guarded<toDate>},
    {"TO_DATE", 2, guarded<toDate>},
    {"TO_NUMBER", 1, guarded<toNumber>},
    {"TO_NUMBER", 2, guarded<toNumber>},
    {"SYSDATE", 0, guarded<sysdate>, false},
    {"UPPER", 1, guarded<upper>},
    {"LOWER", 1, guarded<lower>},
    {"INITCAP", 1, guarded<initcap>},
    {"LIKE", 2, guarded<like>},
    {"LIKE", 3, guarded<like>},
    {"SUBSTR", 2, guarded<substr>},
    {"SUBSTR", 3, guarded<substr>},
    {"INSTR", 2, guarded<instr>},
    {"INSTR", 3, guarded<instr>},
    {"INSTR", 4, guarded<instr>},
    {"LPAD", 2, guarded<lpad>},
    {"LPAD", 3, guarded<lpad>},
    {"RPAD", 2, guarded<rpad>},
    {"RPAD", 3, guarded<rpad>},
    {"TRIM", 1, guarded<trim>},
    {"ORA_TRIM", 3, guarded<trimChar>},
    {"LTRIM", 1, guarded<ltrim>},
    {"LTRIM", 2, guarded<ltrim>},
    {"RTRIM", 1, guarded<rtrim>},
    {"RTRIM", 2, guarded<rtrim>},
    {"LENGTH", 1, guarded<length>},
};

} // namespace

// A name counts as deterministic if the arithmetic functions claim it or a table entry with that
// name has the flag. Table names are compared exactly, so the caller must pass the name
// upper-cased.
bool isDeterministicOracleFunction(const char* upperName) {
    const std::string_view name(upperName);
    return isArithmeticFunction(upperName) ||
           std::any_of(std::begin(functions), std::end(functions),
                       [&](const Function& f) { return f.deterministic && name == f.name; });
}

void registerOracleFunctions(sqlite3* db) {
    // The arithmetic functions are registered first, then each table entry. The first failing
    // registration throws DatabaseError 600 with SQLite's error text, and earlier registrations
    // stay in place.
    registerOracleArithmetic(db);
    for (const Function& f : functions) {
        // SQLITE_INNOCUOUS lets views and triggers call these functions under SQLite's schema
        // restrictions. SQLITE_DETERMINISTIC lets SQLite use a function in index expressions and
        // CHECK constraints.
        int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
        int rc = sqlite3_create_function_v2(db, f.name, f.args, flags, nullptr, f.call, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw DatabaseError(600, std::string("não foi possível registrar a função ") + f.name + ": " +
                                         sqlite3_errstr(rc));
    }
}

} // namespace zavra::db::sql

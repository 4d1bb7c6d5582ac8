/*
 * Implements the dialect's date value: a calendar date with a time of day, converted to and from a
 * day count, stored text and Oracle format models. parseModel splits a model into codes and
 * literals. format walks those elements to write text and parse walks the same elements to read
 * it, so both accept one set of codes. Weekdays, ISO weeks, truncation and adding months all go
 * through dayNumber and fromDayNumber, where day 0 is 1970-01-01. Names are Portuguese, and parse
 * also accepts English month names.
 */
#include "platform/db/sql/OracleDate.h"

#include "platform/core/Clock.h"

#include "platform/db/sql/OracleErrors.h"
#include "platform/db/sql/OracleText.h"

#include <cmath>
#include <ctime>
#include <vector>

namespace zavra::db::sql {

namespace {

// Stored upper-case; spelled() lowers or capitalises them as the model asks. The month tables are
// indexed by month - 1, the day tables by weekday with 0 = Sunday.
const char* const monthNames[12] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                                    "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const monthShort[12] = {"JAN", "FEV", "MAR", "ABR", "MAI", "JUN", "JUL", "AGO", "SET", "OUT", "NOV", "DEZ"};
const char* const englishMonths[12] = {"JANUARY", "FEBRUARY", "MARCH", "APRIL", "MAY", "JUNE",
                                       "JULY", "AUGUST", "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const char* const dayNames[7] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                                 "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char* const dayShort[7] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};
const char* const roman[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

// One element of a date format model.
struct Element {
    std::string code;    // upper case: "YYYY", "MONTH", ...; empty for a literal
    std::string literal; // the literal text
    int letterCase = 0;  // spelled elements: 0 upper, 1 capitalised, 2 lower
};

// Folds only ASCII a-z, so upper must be plain upper-case ASCII. Returns false when s ends before
// the whole code.
bool startsWithNoCase(std::string_view s, size_t at, std::string_view upper) {
    if (s.size() < at + upper.size())
        return false;
    for (size_t i = 0; i < upper.size(); ++i) {
        char c = s[at + i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

std::vector<Element> parseModel(std::string_view model) {
    // The first match wins, so each longer code comes before its own prefixes: SYYYY before YYYY,
    // YYYY before YYY, DDD before DD before D, HH24 before HH, SSSSS before SS. Otherwise 'DDD'
    // would be read as DD followed by D.
    static const char* const codes[] = {"SYYYY", "YYYY", "YYY", "YY", "RRRR", "RR", "MONTH", "MON", "MM", "RM",
                                        "DDD", "DAY", "DD", "DY", "D", "HH24", "HH12", "HH", "MI", "SSSSS", "SS",
                                        "A.M.", "P.M.", "AM", "PM", "Q", "WW", "IW", "W", "J", "FM", "FX", "Y"};
    std::vector<Element> out;
    size_t i = 0;
    while (i < model.size()) {
        char c = model[i];
        // Double-quoted text is kept as a literal without its quotes. An unterminated quote raises
        // 1821.
        if (c == '"') {
            size_t end = model.find('"', i + 1);
            if (end == std::string_view::npos)
                raiseOracleError(1821);
            out.push_back({"", std::string(model.substr(i + 1, end - i - 1)), 0});
            i = end + 1;
            continue;
        }
        // These separators become one-character literals. Any other character must start a code,
        // or 1821 is raised.
        if (c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ') {
            out.push_back({"", std::string(1, c), 0});
            ++i;
            continue;
        }
        bool found = false;
        for (const char* code : codes) {
            if (startsWithNoCase(model, i, code)) {
                Element e;
                e.code = code;
                // Case comes from the first two letters: 'MONTH' gives upper, 'Month' capitalised,
                // 'month' lower. When a code ends the model, the missing second letter counts as
                // upper.
                char first = model[i];
                char second = i + 1 < model.size() ? model[i + 1] : 'A';
                e.letterCase = (first >= 'a' && first <= 'z') ? 2 : (second >= 'a' && second <= 'z') ? 1 : 0;
                out.push_back(e);
                i += e.code.size();
                found = true;
                break;
            }
        }
        if (!found)
            raiseOracleError(1821);
    }
    return out;
}

// Zero-fills the magnitude and then puts the sign in front of the zeros. padNumber(7, 2, true) is
// "07", padNumber(-5, 4, true) is "-0005", and without fill it gives "7".
std::string padNumber(long value, int width, bool fill) {
    std::string s = std::to_string(value < 0 ? -value : value);
    if (fill && static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<size_t>(width) - s.size(), '0');
    if (value < 0)
        s.insert(0, 1, '-');
    return s;
}

// Capitalises the first code point rather than the first byte, so an accented initial is handled.
// Padding also counts code points: "MARÇO" is 5 wide and gets 4 blanks to reach 9.
std::string spelled(const std::string& upper, int letterCase, size_t padTo, bool fill) {
    std::string s = letterCase == 0 ? upper : lowerText(upper);
    if (letterCase == 1 && !s.empty()) {
        std::u32string cps = decodeUtf8(s);
        cps[0] = decodeUtf8(upperText(encodeUtf8(cps.substr(0, 1))))[0];
        s = encodeUtf8(cps);
    }
    size_t len = decodeUtf8(s).size();
    if (fill && len < padTo)
        s.append(padTo - len, ' ');
    return s;
}

int weekday(const OracleDate& d) { // 0 = Sunday
    std::int64_t n = d.dayNumber();  // 1970-01-01 was a Thursday
    // Example: n = 0 gives 4, Thursday. For n = -1, C++ -1 % 7 is -1, and -1 + 11 is 10, giving 3,
    // Wednesday. The added 7 keeps negative remainders non-negative.
    return static_cast<int>(((n % 7) + 7 + 4) % 7);
}

int dayOfYear(const OracleDate& d) {
    OracleDate first{d.year, 1, 1, 0, 0, 0};
    return static_cast<int>(d.dayNumber() - first.dayNumber()) + 1;
}

int isoWeek(const OracleDate& d) {
    // An ISO week belongs to the year of its Thursday. The code moves to the Thursday of the
    // Monday-based week and counts whole weeks from 1 January of that Thursday's year. Example:
    // Friday 2021-01-01 has Thursday 2020-12-31, day 366, so week 53.
    int wd = (weekday(d) + 6) % 7; // 0 = Monday
    std::int64_t thursday = d.dayNumber() - wd + 3;
    OracleDate t = OracleDate::fromDayNumber(thursday);
    return (dayOfYear(t) - 1) / 7 + 1;
}

void checkYear(int year) {
    // Years outside 1..9999 raise 1841.
    if (year < 1 || year > 9999)
        raiseOracleError(1841, "ano (completo) deve estar entre -4713 e +9999, e diferente de 0");
}

} // namespace

std::optional<OracleDate> OracleDate::fromText(std::string_view t) {
    // Reads exactly n digits at a fixed position; any non-digit rejects the text.
    auto num = [&](size_t at, size_t n, int& out) {
        out = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (t[i] < '0' || t[i] > '9')
                return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    OracleDate d;
    // Accepts only 'YYYY-MM-DD' (10 characters) or 'YYYY-MM-DD HH:MM:SS' (19) and returns nullopt
    // rather than raising, so callers can try other readings. '2024-02-30' fails the daysInMonth
    // check.
    if (t.size() != 10 && t.size() != 19)
        return std::nullopt;
    if (!num(0, 4, d.year) || t[4] != '-' || !num(5, 2, d.month) || t[7] != '-' || !num(8, 2, d.day))
        return std::nullopt;
    if (t.size() == 19 && (t[10] != ' ' || !num(11, 2, d.hour) || t[13] != ':' || !num(14, 2, d.minute) ||
                           t[16] != ':' || !num(17, 2, d.second)))
        return std::nullopt;
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month) ||
        d.hour > 23 || d.minute > 59 || d.second > 59)
        return std::nullopt;
    return d;
}

OracleDate OracleDate::now() {
    // The server's clock is a seam: tests move it against the local clock.
    const QDateTime t = zavra::ServerClock::now();
    const QDate d = t.date();
    const QTime c = t.time();
    // Seconds are capped at 59, the range the rest of this code keeps.
    return OracleDate{d.year(), d.month(), d.day(), c.hour(), c.minute(), std::min(c.second(), 59)};
}

std::string OracleDate::text() const {
    char buf[32];
    // Writes the 19-character form that fromText reads back.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return buf;
}

bool OracleDate::isLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int OracleDate::daysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1..12. February gets 29 days in leap years.
    return m == 2 && isLeapYear(y) ? 29 : days[(m - 1) % 12];
}

std::int64_t OracleDate::dayNumber() const {
    // Days from civil (proleptic Gregorian), after H. Hinnant.
    std::int64_t y = year - (month <= 2 ? 1 : 0);
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    std::int64_t yoe = y - era * 400;
    std::int64_t mp = (month + 9) % 12;
    std::int64_t doy = (153 * mp + 2) / 5 + day - 1;
    std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

OracleDate OracleDate::fromDayNumber(std::int64_t z) {
    // Inverse of dayNumber. Only year, month and day are set; the time fields are left as a
    // default-constructed OracleDate has them.
    z += 719468;
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    std::int64_t doe = z - era * 146097;
    std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t y = yoe + era * 400;
    std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    std::int64_t mp = (5 * doy + 2) / 153;
    OracleDate d;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(y + (d.month <= 2 ? 1 : 0));
    return d;
}

OracleDate OracleDate::truncated(std::string_view format) const {
    std::string f = upperText(format);
    // The time is cleared first, and each branch restores only the fields its unit keeps. An empty
    // format truncates to the day.
    OracleDate d{year, month, day, 0, 0, 0};
    if (f.empty() || f == "DD" || f == "DDD" || f == "J")
        return d;
    if (f == "MONTH" || f == "MON" || f == "MM" || f == "RM") {
        d.day = 1;
        return d;
    }
    if (f == "YEAR" || f == "SYEAR" || f == "YYYY" || f == "SYYYY" || f == "YYY" || f == "YY" || f == "Y") {
        d.day = 1;
        d.month = 1;
        return d;
    }
    if (f == "Q") {
        d.day = 1;
        // Gives the first month of the quarter: month 5 gives 4 / 3 * 3 + 1 = 4.
        d.month = (month - 1) / 3 * 3 + 1;
        return d;
    }
    // DAY, DY and D go back to the Sunday on or before the date, and IW to the Monday. For
    // Wednesday 2024-01-03 these give 2023-12-31 and 2024-01-01.
    if (f == "DAY" || f == "DY" || f == "D")
        return fromDayNumber(dayNumber() - weekday(*this));
    if (f == "IW")
        return fromDayNumber(dayNumber() - (weekday(*this) + 6) % 7);
    if (f == "HH" || f == "HH12" || f == "HH24") {
        d.hour = hour;
        return d;
    }
    if (f == "MI") {
        d.hour = hour;
        d.minute = minute;
        return d;
    }
    // Any other unit raises 1821.
    raiseOracleError(1821);
}

OracleDate OracleDate::lastDay() const {
    OracleDate d = *this;
    d.day = daysInMonth(year, month);
    return d;
}

OracleDate OracleDate::addMonths(int months) const {
    // Months are counted from year 0, so the carry is a single division, and the negative branch
    // rounds down. Example: 2024-11 plus 3 gives total 24301, which is year 2025, month 2.
    long total = static_cast<long>(year) * 12 + (month - 1) + months;
    OracleDate d = *this;
    d.year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    d.month = static_cast<int>(total - static_cast<long>(d.year) * 12) + 1;
    checkYear(d.year);
    int last = daysInMonth(d.year, d.month);
    // Last-day rule: a date on the last day of its month stays on the last day, and a day past the
    // target month's length is clamped. 2024-01-31 plus 1 gives 2024-02-29, and 2024-02-29 plus 1
    // gives 2024-03-31.
    if (day == daysInMonth(year, month) || day > last)
        d.day = last;
    return d;
}

double OracleDate::monthsBetween(const OracleDate& a, const OracleDate& b) {
    double months = (a.year - b.year) * 12.0 + (a.month - b.month);
    bool aLast = a.day == daysInMonth(a.year, a.month);
    bool bLast = b.day == daysInMonth(b.year, b.month);
    // Whole months when both dates share a day of the month or both are last days. Otherwise the
    // day and time difference adds a fraction on a 31-day basis: 2024-03-15 against 2024-01-01
    // gives 2 + 14/31, about 2.4516.
    if (a.day == b.day || (aLast && bLast))
        return months;
    double secondsA = a.hour * 3600.0 + a.minute * 60.0 + a.second;
    double secondsB = b.hour * 3600.0 + b.minute * 60.0 + b.second;
    return months + (a.day - b.day) / 31.0 + (secondsA - secondsB) / (31.0 * 86400.0);
}

std::string OracleDate::format(std::string_view model) const {
    std::string out;
    // fill starts on and each FM flips it, so a second FM restores padding for the elements after
    // it.
    bool fill = true;
    // D gives 1..7 from Sunday. HH maps 0 and 12 to 12 and 13 to 1. AM/PM codes are never padded.
    // WW counts 7-day blocks from 1 January, W from the 1st of the month. J adds a fixed offset to
    // dayNumber. FX is ignored.
    for (const Element& e : parseModel(model)) {
        const std::string& c = e.code;
        if (c.empty())
            out += e.literal;
        else if (c == "FM")
            fill = !fill;
        else if (c == "FX")
            continue;
        else if (c == "YYYY" || c == "SYYYY" || c == "RRRR")
            out += padNumber(year, 4, fill);
        else if (c == "YYY")
            out += padNumber(year % 1000, 3, fill);
        else if (c == "YY" || c == "RR")
            out += padNumber(year % 100, 2, fill);
        else if (c == "Y")
            out += padNumber(year % 10, 1, fill);
        else if (c == "MM")
            out += padNumber(month, 2, fill);
        else if (c == "MONTH")
            out += spelled(monthNames[month - 1], e.letterCase, 9, fill);
        else if (c == "MON")
            out += spelled(monthShort[month - 1], e.letterCase, 3, fill);
        else if (c == "RM")
            out += spelled(roman[month - 1], e.letterCase, 4, fill);
        else if (c == "DD")
            out += padNumber(day, 2, fill);
        else if (c == "DDD")
            out += padNumber(dayOfYear(*this), 3, fill);
        else if (c == "D")
            out += std::to_string(weekday(*this) + 1);
        else if (c == "DAY")
            out += spelled(dayNames[weekday(*this)], e.letterCase, 13, fill);
        else if (c == "DY")
            out += spelled(dayShort[weekday(*this)], e.letterCase, 3, fill);
        else if (c == "HH24")
            out += padNumber(hour, 2, fill);
        else if (c == "HH" || c == "HH12")
            out += padNumber(hour % 12 == 0 ? 12 : hour % 12, 2, fill);
        else if (c == "MI")
            out += padNumber(minute, 2, fill);
        else if (c == "SS")
            out += padNumber(second, 2, fill);
        else if (c == "SSSSS")
            out += padNumber(hour * 3600 + minute * 60 + second, 5, fill);
        else if (c == "AM" || c == "PM")
            out += spelled(hour < 12 ? "AM" : "PM", e.letterCase, 2, false);
        else if (c == "A.M." || c == "P.M.")
            out += spelled(hour < 12 ? "A.M." : "P.M.", e.letterCase, 4, false);
        else if (c == "Q")
            out += std::to_string((month - 1) / 3 + 1);
        else if (c == "WW")
            out += padNumber((dayOfYear(*this) - 1) / 7 + 1, 2, fill);
        else if (c == "W")
            out += std::to_string((day - 1) / 7 + 1);
        else if (c == "IW")
            out += padNumber(isoWeek(*this), 2, fill);
        else if (c == "J")
            out += padNumber(static_cast<long>(dayNumber() + 2440588), 7, fill);
    }
    return out;
}

OracleDate OracleDate::parse(std::string_view text, std::string_view model) {
    std::string defaultModel;
    // The default model is chosen by the fifth character after leading blanks: '2024-05-06 10:00'
    // has '-' there and reads as YYYY-MM-DD, while '06/05/2024' reads as DD/MM/YYYY.
    if (model.empty()) {
        size_t k = 0;
        while (k < text.size() && text[k] == ' ')
            ++k;
        defaultModel = text.size() > k + 4 && text[k + 4] == '-' ? "YYYY-MM-DD HH24:MI:SS" : "DD/MM/YYYY HH24:MI:SS";
        model = defaultModel;
    }
    OracleDate now = OracleDate::now();
    // Fields missing from the text default to the current year and month, day 1 and midnight. A
    // text holding only HH24:MI therefore lands on the first of the current month.
    OracleDate d{now.year, now.month, 1, 0, 0, 0};
    int pm = -1;
    bool hour12 = false;
    size_t i = 0;
    auto skipBlanks = [&]() {
        while (i < text.size() && text[i] == ' ')
            ++i;
    };
    // Reads at most maxDigits digits after blanks, and a sign only for fields of 4 or more digits.
    // No digits raises 1858. Because the digit count is capped, '20240506' under 'YYYYMMDD' splits
    // into 2024, 05, 06.
    auto number = [&](int maxDigits) {
        skipBlanks();
        int v = 0, n = 0;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+') && maxDigits >= 4) {
            negative = text[i] == '-';
            ++i;
        }
        while (i < text.size() && n < maxDigits && text[i] >= '0' && text[i] <= '9') {
            v = v * 10 + (text[i] - '0');
            ++i;
            ++n;
        }
        if (n == 0)
            raiseOracleError(1858);
        return negative ? -v : v;
    };
    // Tries full names first and then, when prefix3 is set, their first three letters, against the
    // upper-cased remaining text, so 'mar' and 'MARÇO' both match. Returns the index, or -1.
    auto name = [&](const char* const* names, size_t count, bool prefix3) {
        skipBlanks();
        std::string rest = upperText(text.substr(i));
        for (size_t k = 0; k < count; ++k) {
            std::string full = names[k];
            if (rest.compare(0, full.size(), full) == 0) {
                i += full.size();
                return static_cast<int>(k);
            }
        }
        if (prefix3)
            for (size_t k = 0; k < count; ++k) {
                std::string shortName = std::string(names[k]).substr(0, 3);
                if (rest.compare(0, 3, shortName) == 0) {
                    i += 3;
                    return static_cast<int>(k);
                }
            }
        return -1;
    };
    for (const Element& e : parseModel(model)) {
        // Blanks are skipped before every element, so spacing in the text need not match the
        // model.
        skipBlanks();
        if (i >= text.size())
            break; // Oracle accepts a text shorter than its model
        const std::string& c = e.code;
        if (c.empty()) {
            char ch = text[i];
            bool alnum = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
            // A blank literal consumes nothing because blanks were just skipped. Any other literal
            // accepts any one non-alphanumeric character, so '06-05-2024' reads under
            // 'DD/MM/YYYY'.
            if (e.literal == " ")
                continue;
            if (alnum)
                raiseOracleError(1861);
            ++i;
        } else if (c == "FM" || c == "FX") {
            continue;
        } else if (c == "YYYY" || c == "SYYYY" || c == "RRRR") {
            d.year = number(4);
        } else if (c == "YYY") {
            // YYY, YY and Y take their missing leading digits from the current year. RR instead
            // maps 00-49 to the 2000s and 50-99 to the 1900s, so '75' gives 1975.
            d.year = now.year / 1000 * 1000 + number(3);
        } else if (c == "YY") {
            d.year = now.year / 100 * 100 + number(2);
        } else if (c == "RR") {
            int yy = number(2);
            d.year = yy < 50 ? 2000 + yy : 1900 + yy;
        } else if (c == "Y") {
            d.year = now.year / 10 * 10 + number(1);
        } else if (c == "MM") {
            d.month = number(2);
            if (d.month < 1 || d.month > 12)
                raiseOracleError(1843);
        } else if (c == "MONTH" || c == "MON") {
            int m = name(monthNames, 12, true);
            if (m < 0)
                m = name(englishMonths, 12, true);
            if (m < 0)
                raiseOracleError(1843);
            d.month = m + 1;
        } else if (c == "RM") {
            int m = -1;
            for (int k = 11; k >= 0 && m < 0; --k)
                if (startsWithNoCase(text, i, roman[k]))
                    m = k;
            if (m < 0)
                raiseOracleError(1843);
            i += std::string(roman[m]).size();
            d.month = m + 1;
        } else if (c == "DD") {
            d.day = number(2);
        } else if (c == "DDD") {
            int doy = number(3);
            // Uses the year read so far, so YYYY must come before DDD in the model; otherwise the
            // current year applies.
            OracleDate first{d.year, 1, 1, 0, 0, 0};
            OracleDate t = fromDayNumber(first.dayNumber() + doy - 1);
            d.month = t.month;
            d.day = t.day;
        } else if (c == "DAY" || c == "DY") {
            // The weekday name is checked but does not change the date.
            if (name(dayNames, 7, true) < 0)
                raiseOracleError(1846, "dia da semana inválido");
        } else if (c == "D" || c == "Q" || c == "W" || c == "WW" || c == "IW") {
            // These fields are read and discarded; they do not set the date.
            number(2);
        } else if (c == "HH24") {
            d.hour = number(2);
            if (d.hour > 23)
                raiseOracleError(1850);
        } else if (c == "HH" || c == "HH12") {
            d.hour = number(2);
            // The hour stays 1..12 until the end, because an AM/PM marker may come after it in the
            // model.
            hour12 = true;
            if (d.hour < 1 || d.hour > 12)
                raiseOracleError(1849, "hora deve estar entre 1 e 12");
        } else if (c == "MI") {
            d.minute = number(2);
            if (d.minute > 59)
                raiseOracleError(1851);
        } else if (c == "SS") {
            d.second = number(2);
            if (d.second > 59)
                raiseOracleError(1852);
        } else if (c == "SSSSS") {
            int s = number(5);
            if (s > 86399)
                raiseOracleError(1853, "segundos do dia devem estar entre 0 e 86399");
            d.hour = s / 3600;
            d.minute = s / 60 % 60;
            d.second = s % 60;
        } else if (c == "AM" || c == "PM" || c == "A.M." || c == "P.M.") {
            if (startsWithNoCase(text, i, "AM") || startsWithNoCase(text, i, "PM")) {
                pm = startsWithNoCase(text, i, "PM") ? 1 : 0;
                i += 2;
            } else if (startsWithNoCase(text, i, "A.M.") || startsWithNoCase(text, i, "P.M.")) {
                pm = startsWithNoCase(text, i, "P.M.") ? 1 : 0;
                i += 4;
            } else {
                raiseOracleError(1855, "AM/A.M. ou PM/P.M. obrigatório");
            }
        } else if (c == "J") {
            // Subtracts the same offset that format adds for J.
            OracleDate t = fromDayNumber(static_cast<std::int64_t>(number(7)) - 2440588);
            d.year = t.year;
            d.month = t.month;
            d.day = t.day;
        }
    }
    skipBlanks();
    // Text left over after the model raises 1830.
    if (i < text.size())
        raiseOracleError(1830);
    if (hour12 && pm >= 0)
        d.hour = d.hour % 12 + (pm == 1 ? 12 : 0);
    checkYear(d.year);
    // The 1..31 range is checked before the month length, so an impossible day raises 1847 and a
    // day the month lacks raises 1839.
    if (d.day < 1 || d.day > 31)
        raiseOracleError(1847);
    if (d.day > daysInMonth(d.year, d.month))
        raiseOracleError(1839); // a day the month does not have (31/04, 29/02 of 2023)
    return d;
}

} // namespace zavra::db::sql

/*
 * Handles days in the 'YYYY-MM-DD' form, checks them, and moves between a day and its count of
 * days from 1970-01-01, so that adding days is plain integer arithmetic. addMonths works on a
 * year-month index instead and cuts the day to the month's length. The three text forms share one
 * digit-by-digit writer.
 */
#include "server/CalendarDay.h"

#include <cstdio>

namespace zavra::server {

namespace {
// Reads exactly `count` decimal digits starting at `from`. It fails when the text ends early or
// meets a non-digit, and in that case `out` holds the partial value.
bool digits(std::string_view s, size_t from, size_t count, int& out) {
    out = 0;
    for (size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9')
            return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}
} // namespace

// A year is leap when divisible by 4 but not by 100, or when divisible by 400, so 1900 is not leap
// and 2000 is.
bool CalendarDay::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int CalendarDay::daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return days[(month - 1) % 12];
}

std::optional<CalendarDay> CalendarDay::parse(std::string_view text) {
    int y, m, d;
    // The text needs at least ten characters, with dashes at positions 4 and 7 and digits
    // everywhere else.
    if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, y) || !digits(text, 5, 2, m)
        || !digits(text, 8, 2, d))
        return std::nullopt;
    if (text.size() > 10) {
        // Only a time part may follow: ' HH:MM[:SS[.fff]]' or 'THH:MM...'.
        if (text[10] != ' ' && text[10] != 'T')
            return std::nullopt;
        int h, mi;
        // At least the hour and minutes must follow. Nothing after the minute digits is examined.
        if (!digits(text, 11, 2, h) || text.size() < 16 || text[13] != ':' || !digits(text, 14, 2, mi) || h > 23 || mi > 59)
            return std::nullopt;
    }
    // The day is checked against its month's real length, so February 29 passes only in a leap
    // year.
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return std::nullopt;
    return CalendarDay(y, m, d);
}

// Howard Hinnant's days-from-civil algorithm.
std::int64_t CalendarDay::serial() const {
    // The year is counted from March, so February, with any leap day, closes the shifted year. The
    // constant 719468 moves the count so that 1970-01-01 gives 0.
    const int y = m_year - (m_month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned mp = static_cast<unsigned>(m_month + (m_month > 2 ? -3 : 9));
    const unsigned doy = (153 * mp + 2) / 5 + static_cast<unsigned>(m_day) - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// This reverses serial(). A shifted month below 10 is March to December of the same year, and 10
// or 11 is January or February of the next year.
CalendarDay CalendarDay::fromSerial(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CalendarDay(static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d));
}

CalendarDay CalendarDay::addDays(int days) const { return fromSerial(serial() + days); }

CalendarDay CalendarDay::addMonths(int months) const {
    // Months are counted as a single index, year × 12 + month − 1. For example, January 31 plus
    // one month gives index + 1, which is February, and the day is then cut to 28 or 29.
    int index = m_year * 12 + (m_month - 1) + months;
    int y = index / 12;
    int m = index % 12 + 1;
    int d = m_day;
    if (d > daysInMonth(y, m))
        d = daysInMonth(y, m);
    return CalendarDay(y, m, d);
}

namespace {
// 'YYYY-MM-DD' followed by `tail`, written digit by digit: the routines build these texts for
// every row of an analysis, where a formatted print costs more than the index search it feeds.
std::string dayText(int year, int month, int day, const char* tail) {
    // Each part is reduced modulo its width, so every character written is a digit.
    std::string out(10, '0');
    const int y = ((year % 10000) + 10000) % 10000;
    const int m = ((month % 100) + 100) % 100;
    const int d = ((day % 100) + 100) % 100;
    out[0] = char('0' + y / 1000);
    out[1] = char('0' + y / 100 % 10);
    out[2] = char('0' + y / 10 % 10);
    out[3] = char('0' + y % 10);
    out[4] = '-';
    out[5] = char('0' + m / 10);
    out[6] = char('0' + m % 10);
    out[7] = '-';
    out[8] = char('0' + d / 10);
    out[9] = char('0' + d % 10);
    out += tail;
    return out;
}
} // namespace

std::string CalendarDay::dateText() const { return dayText(m_year, m_month, m_day, ""); }
std::string CalendarDay::startText() const { return dayText(m_year, m_month, m_day, " 00:00:00"); }
std::string CalendarDay::endText() const { return dayText(m_year, m_month, m_day, " 23:59:59"); }

} // namespace zavra::server

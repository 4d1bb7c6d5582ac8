#pragma once
// An Oracle DATE as the embedded server stores it: the text 'YYYY-MM-DD HH:MM:SS'. Parses that
// text, computes what Oracle's date functions compute (TRUNC, LAST_DAY, ADD_MONTHS,
// MONTHS_BETWEEN) and formats and reads dates with Oracle format models (TO_CHAR, TO_DATE), with
// the Brazilian Portuguese month and day names. Errors are Oracle's (ORA-01843, ORA-01847, ...).
// Value type; any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavra::db::sql {

struct OracleDate {
    int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;

    // 'YYYY-MM-DD HH:MM:SS' or 'YYYY-MM-DD' (a valid date); nullopt for any other text.
    static std::optional<OracleDate> fromText(std::string_view text);
    static OracleDate now(); // local time of this machine
    std::string text() const; // 'YYYY-MM-DD HH:MM:SS'

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);
    // Days since 1970-01-01 of the date part, and back.
    std::int64_t dayNumber() const;
    static OracleDate fromDayNumber(std::int64_t days);

    // TRUNC(date, fmt): DD (default), MONTH/MM/MON, YEAR/YYYY/YY, Q, DAY/DY/D (week from Sunday),
    // IW (ISO week from Monday), HH/HH24, MI. ORA-01821 for another format.
    OracleDate truncated(std::string_view format) const;
    OracleDate lastDay() const;
    // Month ends as Oracle: the last day of a month maps to the last day of the target month.
    OracleDate addMonths(int months) const;
    static double monthsBetween(const OracleDate& a, const OracleDate& b);

    // TO_CHAR(date, fmt).
    std::string format(std::string_view model) const;
    // TO_DATE(text, fmt); an empty model reads 'DD/MM/YYYY [HH24:MI:SS]' or 'YYYY-MM-DD [HH:MI:SS]'.
    static OracleDate parse(std::string_view text, std::string_view model);
};

} // namespace zavra::db::sql

#pragma once
// A calendar day as the server's routines see dates: the text 'YYYY-MM-DD HH:MM:SS' (or just
// 'YYYY-MM-DD') names a day, and periods are whole days from 00:00:00 to 23:59:59. Value type,
// any thread.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavra::server {

class CalendarDay {
public:
    CalendarDay() = default;
    CalendarDay(int year, int month, int day) : m_year(year), m_month(month), m_day(day) {}

    // Reads the day part of 'YYYY-MM-DD[ HH:MM:SS]'; nothing for any other text or an impossible date.
    static std::optional<CalendarDay> parse(std::string_view text);
    static CalendarDay fromSerial(std::int64_t serial); // days since 1970-01-01

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    std::int64_t serial() const;

    CalendarDay addDays(int days) const;
    // Same day of the month `months` later (or earlier), cut to the last day of a shorter month.
    CalendarDay addMonths(int months) const;
    CalendarDay firstOfMonth() const { return {m_year, m_month, 1}; }
    CalendarDay lastOfMonth() const { return {m_year, m_month, daysInMonth(m_year, m_month)}; }

    std::string dateText() const;  // 'YYYY-MM-DD'
    std::string startText() const; // 'YYYY-MM-DD 00:00:00', the first instant of the day
    std::string endText() const;   // 'YYYY-MM-DD 23:59:59', the last instant of the day

    static bool isLeapYear(int year);
    static int daysInMonth(int year, int month);

    friend bool operator==(const CalendarDay&, const CalendarDay&) = default;
    friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;

private:
    int m_year = 1970;
    int m_month = 1;
    int m_day = 1;
};

} // namespace zavra::server

// Day arithmetic behind the routines' periods.
#include "server/CalendarDay.h"

#include <gtest/gtest.h>

using zavra::server::CalendarDay;

// parse accepts a day with or without a time of day. It refuses impossible days (29 February 2023,
// month 13 or 0, 31 April), other layouts, trailing text, empty text and unpadded fields.
TEST(CalendarDay, ReadsDaysAndRefusesOtherText) {
    EXPECT_EQ(CalendarDay::parse("2024-02-29 13:45:00"), CalendarDay(2024, 2, 29));
    EXPECT_EQ(CalendarDay::parse("2024-02-29"), CalendarDay(2024, 2, 29));
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-04-31", "29/02/2024", "2024-02-29X", "", "2024-1-1"})
        EXPECT_FALSE(CalendarDay::parse(bad)) << bad;
}

// addMonths cuts the day to the target month's length: 31 March minus one month gives 29 February
// in 2024 but 28 February in 2023. It also crosses year boundaries in both directions.
TEST(CalendarDay, MonthsAndDays) {
    struct Case {
        CalendarDay from;
        int months;
        CalendarDay expected;
    } months[] = {
        {{2024, 3, 31}, -1, {2024, 2, 29}}, // cut to a leap February
        {{2023, 3, 31}, -1, {2023, 2, 28}},
        {{2024, 1, 15}, -1, {2023, 12, 15}}, // January's previous month
        {{2024, 1, 1}, -2, {2023, 11, 1}},
        {{2023, 12, 31}, 2, {2024, 2, 29}},
    };
    for (const auto& c : months)
        EXPECT_EQ(c.from.addMonths(c.months), c.expected) << c.from.dateText();
    // Trace of 90 days back: 5 days to 29 February, 29 more to 31 January, 31 more to 31 December,
    // and 25 more land on 6 December.
    EXPECT_EQ(CalendarDay(2024, 3, 5).addDays(-90), CalendarDay(2023, 12, 6));
    EXPECT_EQ(CalendarDay(2024, 2, 28).addDays(1), CalendarDay(2024, 2, 29));
    EXPECT_EQ(CalendarDay(2100, 2, 28).addDays(1), CalendarDay(2100, 3, 1)); // not a leap year
    EXPECT_EQ(CalendarDay(2000, 2, 1).lastOfMonth(), CalendarDay(2000, 2, 29));
    // Consecutive days have consecutive serials, across a year boundary.
    EXPECT_EQ(CalendarDay::fromSerial(CalendarDay(1999, 12, 31).serial() + 1), CalendarDay(2000, 1, 1));
    EXPECT_EQ(CalendarDay(2024, 3, 5).startText(), "2024-03-05 00:00:00");
    EXPECT_EQ(CalendarDay(2024, 3, 5).endText(), "2024-03-05 23:59:59");
}

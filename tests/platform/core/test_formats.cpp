/*
 * Checks the number and date conversions that depend on the process-wide format settings. Each
 * case switches locale through LocaleGuard, which restores the earlier settings when it leaves
 * scope, so no case leaks into the next. The cases cover display masks (rounding, sections for
 * negative and zero, literal text, optional digits), general float text, a UTF-8 writer that must
 * match the text form for any separator width, parsing that accepts only the current separator,
 * and the date text and day-number forms.
 */
#include "platform/core/ConversionError.h"
#include "platform/core/FormatSettings.h"
#include "platform/core/Formats.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zavra;

namespace {

struct LocaleGuard {
    // The member initializer runs before the constructor body, so the snapshot is taken before the
    // locale is changed.
    FormatSettings saved = formatSettings();
    explicit LocaleGuard(const char* name) { setFormatLocale(QString::fromLatin1(name)); }
    ~LocaleGuard() { setFormatSettings(saved); }
};

struct FormatCase {
    const char* locale;
    double value;
    const char* format;
    const char* expected;
};

} // namespace

TEST(Formats, DisplayFormatsInBothLocales) {
    // Rounding works on the decimal digits: 0.015 and 999.995 are stored just below their decimal
    // value yet become 0,02 and 1.000,00. A negative value that rounds to zero, such as -0.004,
    // prints with no sign.
    const FormatCase cases[] = {
        {"pt_BR", 1234.5, "###,##0.00", "1.234,50"},
        {"en_US", 1234.5, "###,##0.00", "1,234.50"},
        {"pt_BR", -1234.5, "###,##0.00", "-1.234,50"},
        {"pt_BR", 0, "###,##0.00", "0,00"},
        {"pt_BR", 0.004, "###,##0.00", "0,00"},
        {"pt_BR", 0.005, "###,##0.00", "0,01"},
        {"pt_BR", 0.015, "###,##0.00", "0,02"},
        {"pt_BR", -0.004, "###,##0.00", "0,00"},
        {"pt_BR", -0.005, "###,##0.00", "-0,01"},
        {"pt_BR", 999.995, "###,##0.00", "1.000,00"},
        {"pt_BR", 1234567.891, "#########0.00", "1234567,89"},
        {"pt_BR", 1234567.891, "#,###,###,##0.00", "1.234.567,89"},
        {"pt_BR", 0, "#,###,###,##0.00;;0", "0"},
        {"pt_BR", -12.5, "#,###,###,##0.00;;0", "-12,50"},
        {"pt_BR", 1234.5, " ,0.00;- ,0.00", " 1.234,50"},
        {"pt_BR", -1234.5, " ,0.00;- ,0.00", "- 1.234,50"},
        {"en_US", -1234.5, " ,0.00;- ,0.00", "- 1,234.50"},
        {"pt_BR", 1234, "Total:,0", "Total:1.234"},
        {"pt_BR", 0, "Total:,0", "Total:0"},
        {"en_US", 7, "Total:,0", "Total:7"},
        {"pt_BR", 12.3456, "0.##", "12,35"},
        {"pt_BR", 12.3, "0.##", "12,3"},
        {"pt_BR", 12, "0.##", "12"},
        {"pt_BR", 1e12, "###,##0.00", "1.000.000.000.000,00"},
    };
    // The guard lives for one iteration, so the earlier settings are back before the next case
    // picks its locale.
    for (const auto& c : cases) {
        LocaleGuard guard(c.locale);
        EXPECT_EQ(formatFloat(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.expected))
            << c.locale << " " << c.value << " with " << c.format;
    }
}

TEST(Formats, GeneralFloatText) {
    // The empty format means general text with 15 significant digits: 7/3 gives 2,33333333333333,
    // and 0.1 + 0.2 (0.30000000000000004) shows as 0,3. Beyond 15 integer digits the exponent form
    // is used, as with 1E20.
    const FormatCase cases[] = {
        {"pt_BR", 7.0 / 3.0, "", "2,33333333333333"},
        {"en_US", 7.0 / 3.0, "", "2.33333333333333"},
        {"pt_BR", 2, "", "2"},
        {"pt_BR", -0.5, "", "-0,5"},
        {"pt_BR", 0, "", "0"},
        {"pt_BR", 123456789012345.0, "", "123456789012345"},
        {"pt_BR", 1e20, "", "1E20"},
        {"pt_BR", 0.0001, "", "0,0001"},
        {"pt_BR", 0.1 + 0.2, "", "0,3"},
    };
    for (const auto& c : cases) {
        LocaleGuard guard(c.locale);
        EXPECT_EQ(floatToText(c.value), QString::fromUtf8(c.expected)) << c.value;
    }
}

// The UTF-8 form writers of many numbers use is the same text, whatever the separator's width.
TEST(Formats, GeneralFloatTextAsUtf8) {
    // NaN and negative infinity are included, and the check asks only that both writers agree, not
    // for any particular text.
    const double values[] = {7.0 / 3.0, 2, -0.5, 0, 123456789012345.0, 1e20, 0.0001, -1.5e-7, 2.5e17, 1234.5,
                             std::nan(""), -INFINITY};
    // The separators take one, one, two and three bytes in UTF-8, so every byte after the
    // separator shifts with its width.
    const char16_t separators[] = {u',', u'.', u'\u066B' /* two bytes */, u'\u2396' /* three bytes */};
    LocaleGuard guard("pt_BR");
    for (const char16_t sep : separators) {
        FormatSettings s = formatSettings();
        s.decimalSeparator = QChar(sep);
        setFormatSettings(s);
        for (const double v : values) {
            // floatToUtf8 returns the number of bytes it wrote, and the QByteArray takes exactly
            // that many, so no terminator is assumed.
            char buf[kFloatTextMax];
            const int n = floatToUtf8(v, buf);
            EXPECT_EQ(QByteArray(buf, n), floatToText(v).toUtf8()) << v << " separator " << int(sep);
        }
    }
}

namespace {
// Leaves digits on the stack below the caller, where the next call's buffers will lie.
[[gnu::noinline]] void scribbleDigitsOnTheStack() {
    // The volatile block keeps the compiler from dropping writes that nothing reads, and 8192
    // bytes of '7' cover the region the next call's buffers will use.
    volatile char block[8192];
    for (std::size_t i = 0; i < sizeof block; ++i)
        block[i] = '7';
}
} // namespace

TEST(Formats, GeneralFloatTextDoesNotDependOnWhatTheStackHeld) {
    LocaleGuard guard("pt_BR");
    // 7 / 45.9 gives the 15 significant digits 0,152505446623094, so a stray '7' left in an
    // unwritten digit would show. 1,5E-7 and 2,5E17 check the exponent form with the separator.
    const std::pair<double, const char*> cases[] = {
        {7 / 45.9, "0,152505446623094"}, {7 / 47.0, "0,148936170212766"}, {12345.5, "12345,5"},
        {-0.000123, "-0,000123"},        {1.5e-7, "1,5E-7"},                {2.5e17, "2,5E17"},
    };
    for (const auto& [value, expected] : cases) {
        // The stack is filled again before every call, so each case starts over the same leftover
        // digits.
        scribbleDigitsOnTheStack();
        EXPECT_EQ(floatToText(value), QString::fromUtf8(expected)) << value;
    }
}

// Leading and trailing spaces are accepted. A grouping separator, as in "1.234,5", or the other
// locale's decimal sign makes tryTextToFloat return nothing.
TEST(Formats, TextToFloatUsesTheProcessSeparator) {
    {
        LocaleGuard guard("pt_BR");
        EXPECT_DOUBLE_EQ(textToFloat(QStringLiteral(" 12,5 ")), 12.5);
        EXPECT_DOUBLE_EQ(textToFloat(QStringLiteral("-3")), -3);
        EXPECT_FALSE(tryTextToFloat(QStringLiteral("12.5")));
        EXPECT_FALSE(tryTextToFloat(QStringLiteral("")));
        EXPECT_FALSE(tryTextToFloat(QStringLiteral("1.234,5")));
    }
    {
        LocaleGuard guard("en_US");
        EXPECT_DOUBLE_EQ(textToFloat(QStringLiteral("12.5")), 12.5);
        EXPECT_FALSE(tryTextToFloat(QStringLiteral("12,5")));
    }
    // The error message must quote the rejected text in single quotes, so the user can see what
    // failed to convert.
    try {
        textToFloat(QStringLiteral("12a"));
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("'12a'"), std::string::npos);
    }
    EXPECT_EQ(textToInt(QStringLiteral(" 42")), 42);
    // Integer parsing refuses a decimal separator instead of truncating the value.
    EXPECT_THROW(textToInt(QStringLiteral("4,2")), ConversionError);
}

// Dates are written as day/month/year, and a midnight time is left out. The empty mask "  /  /
// " and a null string give no value, while a half-filled mask or an impossible date throws. The
// two-digit year 24 is read as 2024.
TEST(Formats, DatesAndTheBlankMask) {
    EXPECT_EQ(dateToText(QDate(2024, 3, 5)), QStringLiteral("05/03/2024"));
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), QStringLiteral("05/03/2024"));
    EXPECT_EQ(dateTimeToText(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9))), QStringLiteral("05/03/2024 14:07:09"));
    EXPECT_FALSE(textToDateTime(QStringLiteral("  /  /    ")));
    EXPECT_FALSE(textToDateTime(QString()));
    EXPECT_EQ(textToDateTime(QStringLiteral("5/3/2024"))->date(), QDate(2024, 3, 5));
    EXPECT_EQ(textToDateTime(QStringLiteral("29/02/24"))->date(), QDate(2024, 2, 29));
    EXPECT_EQ(textToDateTime(QStringLiteral("01/01/2024 10:30"))->time(), QTime(10, 30));
    EXPECT_THROW(textToDateTime(QStringLiteral("31/02/2024")), ConversionError);
    EXPECT_THROW(textToDateTime(QStringLiteral("12/  /2024")), ConversionError);
    EXPECT_THROW(textToDateTime(QStringLiteral("abc")), ConversionError);
}

TEST(Formats, DaysCountLikeTheClients) {
    const QDateTime t(QDate(2024, 3, 5), QTime(3, 0));
    // Time is a fraction of a day, so 3 hours is 3/24 = 0.125.
    EXPECT_DOUBLE_EQ(toDays(t) - toDays(QDateTime(QDate(2024, 3, 5), QTime(0, 0))), 0.125);
    // Day numbers count 31 December 1899 as 1, so day 0 is the day before it.
    EXPECT_DOUBLE_EQ(toDays(QDateTime(QDate(1899, 12, 31), QTime(0, 0))), 1.0);
    // fromDays must give back the same date and time that toDays was given.
    EXPECT_EQ(fromDays(toDays(t)), t);
}

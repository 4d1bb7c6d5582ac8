#pragma once
// Conversions between numbers, dates and their texts, under the process-wide FormatSettings.
// One implementation of the display formats the windows and reports use ("###,##0.00",
// " ,0.00;- ,0.00", "#,###,###,##0.00;;0", "Total:,0", ...). Pure functions; any thread.
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace zavra {

// Formats a number with a display format: up to three sections "positive;negative;zero";
// '0' a digit always shown, '#' a digit shown when significant, '.' the decimal separator, ',' (any
// where in the section) groups thousands; text in quotes and any other character are copied as
// they stand. An empty negative section means the positive one with a minus sign; an empty zero
// section means the positive one. Rounding is half away from zero on the decimal value.
// An empty format gives floatToText(value).
QString formatFloat(double value, const QString& format);

// The general text of a number: up to 15 significant digits, no trailing zeros, the process's
// decimal separator, scientific notation only for very large or very small values.
QString floatToText(double value);

// floatToText's text as UTF-8 into out, which holds at least kFloatTextMax bytes; returns its
// length. For writers of many numbers (exports), without a QString each.
constexpr int kFloatTextMax = 64;
int floatToUtf8(double value, char* out);

// Reads a number written with the process's decimal separator (surrounding blanks ignored).
// Throws ConversionError naming the text when it is not a number.
double textToFloat(const QString& text);
std::optional<double> tryTextToFloat(const QString& text);

// Reads a whole number; throws ConversionError when the text is not one.
qint64 textToInt(const QString& text);
std::optional<qint64> tryTextToInt(const QString& text);

// Dates as "dd/mm/yyyy"; a date-time adds " hh:mm:ss" unless its time is midnight.
QString dateToText(const QDate& date);
QString dateTimeToText(const QDateTime& dateTime);

// True for an empty text or the blank mask of a date box ("  /  /    ").
bool isBlankDateText(const QString& text);

// Reads "d/m/yyyy" (two-digit years are taken in 1950..2049), optionally followed by a time
// "hh:mm" or "hh:mm:ss". A blank text or blank mask gives no date; anything else that is not a
// valid date throws ConversionError naming the text.
std::optional<QDateTime> textToDateTime(const QString& text);

// Days since 30/12/1899 with the time as the fraction, the way the system's clients count
// date-times ("three hours" is 0.125 day).
double toDays(const QDateTime& dateTime);
QDateTime fromDays(double days);

} // namespace zavra

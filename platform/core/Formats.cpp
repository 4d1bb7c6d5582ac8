/*
 * Converts numbers and dates to and from text under the process's FormatSettings. formatFloat
 * splits a display format into sections, parses each into a Section, turns the value into a
 * Decimal of significant digits, rounds it to the chosen section's places and renders digits,
 * grouping and literals. writeFloat builds the general text in one buffer for both floatToText and
 * floatToUtf8. The readers normalise the decimal separator and check the text's shape with a
 * regular expression before converting. Day counts take 30/12/1899 as day zero, with the time as
 * the fraction.
 */
#include "platform/core/Formats.h"

#include "platform/core/ConversionError.h"
#include "platform/core/FormatSettings.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zavra {

namespace {

// A number as decimal digits: value = 0.digits * 10^exponent. Taken from the shortest
// 15-significant-digit text, so 0.005 is the digit 5 and rounds as a person expects.
struct Decimal {
    std::string digits; // no leading zeros; empty for zero
    int exponent = 0;   // position of the decimal point relative to the first digit
    bool negative = false;
};

// Zero, NaN and infinities all give empty digits. Example: 0.005 prints as 5.00000000000000e-03,
// which gives digits "5" and exponent -3 + 1 = -2, that is 0.5 × 10^-2.
Decimal toDecimal(double value) {
    Decimal d;
    if (value == 0 || !std::isfinite(value))
        return d;
    d.negative = value < 0;
    char buf[64];
    // Shortest-path conversion: the same digits as printf's "%.14e" at a fraction of its cost
    // (grids and reports format every number they show).
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    // buf = "d.dddddddddddddde[+-]xx"
    std::string s(buf, r.ptr);
    const auto e = s.find('e');
    std::string mant = s.substr(0, e);
    const int exp10 = std::stoi(s.substr(e + 1));
    // Leaves the 15 significant digits. The first digit is never '0' for a nonzero value, so
    // stripping trailing zeros never empties them.
    mant.erase(1, 1); // drop the point
    while (!mant.empty() && mant.back() == '0')
        mant.pop_back();
    d.digits = mant;
    d.exponent = exp10 + 1;
    return d;
}

// Rounds to `decimals` places after the point, half away from zero.
Decimal roundDecimal(Decimal d, int decimals) {
    if (d.digits.empty())
        return d;
    // Example: 0.005 to 2 places keeps 0 digits. The dropped '5' rounds up, the carry runs off the
    // front, and the result is digits "1" at exponent -1, that is 0.01.
    const int keep = d.exponent + decimals; // digits kept
    if (keep >= static_cast<int>(d.digits.size()))
        return d;
    // The first digit lies two or more places past the last kept place, so the value is below a
    // tenth of that unit and rounds to zero.
    if (keep < 0) {
        d.digits.clear();
        d.exponent = 0;
        return d;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        // Carry through nines: 0.995 to 2 places keeps "99" and adds one. Both digits turn to '0',
        // a '1' goes in front with the exponent raised, and "100" at exponent 1 trims to 1.
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        } else {
            d.digits[i] += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Zero is always empty digits at exponent 0, as when 0.004 is rounded to 2 places; formatFloat
    // tests for that form.
    if (d.digits.empty())
        d.exponent = 0;
    return d;
}

// The digit at decimal position p (p = 0 is units, 1 tens, -1 tenths ...).
char digitAt(const Decimal& d, int p) {
    // Example: 12.34 is digits "1234" at exponent 2, so p = 0 reads index 1, which is '2'.
    // Positions outside the digits read as zeros, which pads leading and trailing places.
    const int index = d.exponent - 1 - p;
    if (index < 0 || index >= static_cast<int>(d.digits.size()))
        return '0';
    return d.digits[index];
}

// One parsed display-format section: the literal text before and after the number region, and the
// placeholder counts that decide digits and grouping.
struct Section {
    QString prefix;
    QString suffix;
    int intZeros = 0;      // '0' before the point
    bool hasIntPart = false;
    int decZeros = 0;      // '0' after the point
    int decHashes = 0;     // '#' after the point
    bool thousands = false;
    bool empty = true;
};

// Splits on ';' outside quotes and keeps the quote characters in each piece for parseSection to
// strip. There is always at least one piece, and "0;" gives a second, empty one; an unclosed quote
// runs to the end.
std::vector<QString> splitSections(const QString& format) {
    std::vector<QString> out;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            cur += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            cur += c;
        } else if (c == QLatin1Char(';')) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

bool isNumberChar(QChar c) {
    return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char('.') || c == QLatin1Char(',');
}

// The number region runs from the first to the last '0', '#', '.' or ',' outside quotes. For
// "Total:,0" that region is ",0" with prefix "Total:". Inside the region, other characters are
// skipped, and a ',' anywhere only turns grouping on.
Section parseSection(const QString& text) {
    Section s;
    s.empty = text.isEmpty();
    // Locate the number region (outside quotes) and copy literals around it.
    int first = -1, last = -1;
    {
        QChar quote;
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
                continue;
            }
            if (isNumberChar(c)) {
                if (first < 0)
                    first = i;
                last = i;
            }
        }
    }
    auto literal = [](const QString& t) {
        QString out;
        QChar quote;
        for (QChar c : t) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    out += c;
            } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                quote = c;
            } else {
                out += c;
            }
        }
        return out;
    };
    // With no placeholder the whole section is prefix. Used as a zero section, it renders as that
    // text alone, because zero writes no integer digits.
    if (first < 0) {
        s.prefix = literal(text);
        return s;
    }
    s.prefix = literal(text.left(first));
    s.suffix = literal(text.mid(last + 1));
    bool afterPoint = false;
    for (int i = first; i <= last; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            afterPoint = true;
        } else if (c == QLatin1Char(',')) {
            s.thousands = true;
        } else if (c == QLatin1Char('0')) {
            if (afterPoint)
                ++s.decZeros;
            else {
                ++s.intZeros;
                s.hasIntPart = true;
            }
        } else if (c == QLatin1Char('#')) {
            if (afterPoint)
                ++s.decHashes;
            else
                s.hasIntPart = true;
        }
    }
    return s;
}

// Example: 1234.5 with "#,##0.00" is digits "12345" at exponent 4. Four integer places give "1", a
// separator, then "234", and the two '0's after the point give "50".
QString render(const Decimal& rounded, const Section& s, bool withMinus) {
    const FormatSettings& fs = formatSettings();
    QString intPart;
    // The integer places are at least the '0's before the point. A value below 1 has exponent 0 or
    // less, so "#.##" renders 0.5 with nothing before the separator.
    const int intDigits = std::max(rounded.digits.empty() ? 0 : rounded.exponent, s.intZeros);
    for (int p = intDigits - 1; p >= 0; --p) {
        intPart += QLatin1Char(digitAt(rounded, p));
        // Puts a separator before each group of three counted from the units, never after the last
        // digit.
        if (s.thousands && p > 0 && p % 3 == 0)
            intPart += fs.thousandSeparator;
    }
    QString decPart;
    const int maxDec = s.decZeros + s.decHashes;
    for (int p = 1; p <= maxDec; ++p)
        decPart += QLatin1Char(digitAt(rounded, -p));
    // '#' places drop trailing zeros but '0' places never do, so "0.0#" renders 1.5 as 1.5, not
    // 1.50.
    while (decPart.size() > s.decZeros && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    QString number = intPart;
    if (!decPart.isEmpty())
        number += fs.decimalSeparator + decPart;
    QString out = s.prefix;
    if (withMinus)
        out += QLatin1Char('-');
    out += number + s.suffix;
    return out;
}

int decimalsOf(const Section& s) { return s.decZeros + s.decHashes; }

} // namespace

QString formatFloat(double value, const QString& format) {
    if (format.isEmpty())
        return floatToText(value);
    const std::vector<QString> texts = splitSections(format);
    std::vector<Section> sections;
    for (const QString& t : texts)
        sections.push_back(parseSection(t));

    const Decimal d = toDecimal(value);
    const Section& positive = sections[0];
    const bool hasNegative = sections.size() > 1 && !sections[1].empty;
    const bool hasZero = sections.size() > 2 && !sections[2].empty;

    if (d.negative) {
        // An explicit negative section carries its own sign in its literals, so only the borrowed
        // positive section gets the minus.
        const Section& sec = hasNegative ? sections[1] : positive;
        const Decimal r = roundDecimal(d, decimalsOf(sec));
        // A negative value that rounds to zero, such as -0.004 under "0.00", falls through to the
        // zero sections.
        if (!r.digits.empty())
            return render(r, sec, !hasNegative);
    } else if (!d.digits.empty()) {
        const Decimal r = roundDecimal(d, decimalsOf(positive));
        if (!r.digits.empty())
            return render(r, positive, false);
    }
    // Zero, or a value that rounds to zero: no minus sign.
    if (hasZero)
        return render(Decimal{}, sections[2], false);
    // Zero through the positive section shows only its '0' places and literals, so "#,###" gives
    // an empty text.
    return render(Decimal{}, positive, false);
}

namespace {

// The general text of a number into out (at least kFloatTextMax units), the decimal separator
// given as sepLength units; returns the units written. One body for UTF-16 and UTF-8.
template <class Ch>
int writeFloat(double value, Ch* out, const Ch* sep, int sepLength) {
    int o = 0;
    auto put = [&](const char* text) {
        while (*text)
            out[o++] = static_cast<Ch>(*text++);
        return o;
    };
    if (std::isnan(value))
        return put("NAN");
    if (std::isinf(value))
        return put(value > 0 ? "INF" : "-INF");
    if (value == 0)
        return put("0");
    // Grids, reports and exports write every number they show: built in one buffer, without the
    // intermediate texts of the general formatter. Whole numbers below 10^15 have at most the 15
    // significant digits the text keeps, so they are written as they are.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
        for (const char* c = buf; c < r.ptr; ++c)
            out[o++] = static_cast<Ch>(*c);
        return o;
    }
    char sci[48];
    // "d.dddddddddddddde[+-]xx": the same digits as printf's "%.14e"
    const auto r = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
    char digits[24];
    int n = 0;
    const char* p = sci;
    for (; p < r.ptr && *p != 'e'; ++p)
        if (*p != '.')
            digits[n++] = *p;
    // The exponent ends where to_chars stopped: the buffer is not terminated.
    int exp10 = 0;
    // from_chars takes no leading '+', so that sign is stepped over; a '-' is read with the
    // number.
    std::from_chars(p + 1 + (p[1] == '+'), r.ptr, exp10);
    while (n > 1 && digits[n - 1] == '0')
        --n;
    const int exponent = exp10 + 1; // digits before the point
    auto putSep = [&] {
        for (int i = 0; i < sepLength; ++i)
            out[o++] = sep[i];
    };
    if (value < 0)
        out[o++] = Ch('-');
    // Scientific form applies for exponents of 15 and up or below -5. 1e15 gives "1E15" and
    // 0.000001 gives "1E-6"; the exponent has no '+' and no padding.
    if (exp10 >= 15 || exp10 < -5) {
        out[o++] = static_cast<Ch>(digits[0]);
        if (n > 1) {
            putSep();
            for (int i = 1; i < n; ++i)
                out[o++] = static_cast<Ch>(digits[i]);
        }
        out[o++] = Ch('E');
        char e[8];
        const auto re = std::to_chars(e, e + sizeof e, exp10);
        for (const char* c = e; c < re.ptr; ++c)
            out[o++] = static_cast<Ch>(*c);
    } else if (exponent <= 0) {
        out[o++] = Ch('0');
        putSep();
        for (int i = 0; i < -exponent; ++i)
            out[o++] = Ch('0');
        for (int i = 0; i < n; ++i)
            out[o++] = static_cast<Ch>(digits[i]);
    } else {
        // The separator goes before digit number `exponent`, so 123.45 is "123", the separator,
        // then "45". Zeros pad when the digits end before the point, which happens to non-whole
        // values whose fraction lies past the 15 significant digits.
        for (int i = 0; i < n || i < exponent; ++i) {
            if (i == exponent)
                putSep();
            out[o++] = i < n ? static_cast<Ch>(digits[i]) : Ch('0');
        }
    }
    return o;
}

} // namespace

QString floatToText(double value) {
    const char16_t sep = formatSettings().decimalSeparator.unicode();
    char16_t out[kFloatTextMax];
    return QString(reinterpret_cast<const QChar*>(out), writeFloat(value, out, &sep, 1));
}

int floatToUtf8(double value, char* out) {
    char sep[4];
    int sepLength = 0;
    const char16_t s = formatSettings().decimalSeparator.unicode();
    // Encodes the separator as UTF-8 by hand: one byte below U+0080, two below U+0800, else three.
    if (s < 0x80) {
        sep[sepLength++] = static_cast<char>(s);
    } else if (s < 0x800) {
        sep[sepLength++] = static_cast<char>(0xC0 | (s >> 6));
        sep[sepLength++] = static_cast<char>(0x80 | (s & 0x3F));
    } else { // a separator is one character of the basic plane
        sep[sepLength++] = static_cast<char>(0xE0 | (s >> 12));
        sep[sepLength++] = static_cast<char>(0x80 | ((s >> 6) & 0x3F));
        sep[sepLength++] = static_cast<char>(0x80 | (s & 0x3F));
    }
    return writeFloat(value, out, sep, sepLength);
}

std::optional<double> tryTextToFloat(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QChar sep = formatSettings().decimalSeparator;
    // Only the process's decimal separator is a separator; a point in a comma locale is not a
    // number (as with the system's clients), and no grouping characters are accepted.
    static const QRegularExpression shape(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    QString normal = t;
    if (sep != QLatin1Char('.')) {
        if (normal.contains(QLatin1Char('.')))
            return std::nullopt;
        normal.replace(sep, QLatin1Char('.'));
    }
    if (!shape.match(normal).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double v = normal.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

double textToFloat(const QString& text) {
    if (auto v = tryTextToFloat(text))
        return *v;
    throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(text).toStdString());
}

std::optional<qint64> tryTextToInt(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!shape.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // toLongLong refuses values outside the qint64 range, such as 9223372036854775808.
    if (!ok)
        return std::nullopt;
    return v;
}

qint64 textToInt(const QString& text) {
    if (auto v = tryTextToInt(text))
        return *v;
    throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(text).toStdString());
}

QString dateToText(const QDate& date) {
    if (!date.isValid())
        return QString();
    // MM is the month in Qt's pattern; the pattern is fixed and not read from
    // FormatSettings.shortDateFormat.
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

QString dateTimeToText(const QDateTime& dateTime) {
    if (!dateTime.isValid())
        return QString();
    const QString day = dateToText(dateTime.date());
    if (dateTime.time() == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + dateTime.time().toString(QStringLiteral("HH:mm:ss"));
}

bool isBlankDateText(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('/') && c != QLatin1Char('_'))
            return false;
    return true;
}

std::optional<QDateTime> textToDateTime(const QString& text) {
    if (isBlankDateText(text))
        return std::nullopt;
    static const QRegularExpression shape(QStringLiteral(
        "^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*$"));
    const auto m = shape.match(text);
    auto fail = [&]() -> std::optional<QDateTime> {
        throw ConversionError(QStringLiteral("'%1' não é uma data válida").arg(text).toStdString());
    };
    if (!m.hasMatch())
        return fail();
    int year = m.captured(3).toInt();
    // Two-digit years pivot at 50: "49" is 2049 and "50" is 1950. A three-digit year fails the
    // shape check.
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    // QDate rejects days that do not exist, so 31/02 throws in any year.
    const QDate date(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!date.isValid())
        return fail();
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        // Hours must be 0..23, so an hour of 24 throws; missing seconds count as 0.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!time.isValid())
            return fail();
    }
    return QDateTime(date, time);
}

double toDays(const QDateTime& dateTime) {
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(dateTime.date());
    // Example: the day after the epoch at 03:00 is 1 + 10800000 / 86400000 = 1.125. Date and time
    // are read as they stand, with no time-zone conversion.
    return static_cast<double>(days) + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

QDateTime fromDays(double days) {
    static const QDate epoch(1899, 12, 30);
    // floor keeps the fraction non-negative, so -0.25 is the day before the epoch at 18:00, the
    // inverse of toDays.
    const double whole = std::floor(days);
    // Rounds to whole milliseconds; a fraction that rounds to a full day lands on the next
    // midnight through addMSecs.
    const qint64 ms = std::llround((days - whole) * 86400000.0);
    return QDateTime(epoch.addDays(static_cast<qint64>(whole)), QTime(0, 0)).addMSecs(ms);
}

} // namespace zavra

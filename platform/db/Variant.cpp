/*
 * Converts between the Variant kinds: null, integer, float, text, binary and a date-time held as
 * wall-clock milliseconds counted from the start of Julian day 0, with no time zone. Each to*
 * method switches on the held kind. Numbers and date-times meet through the day count from Julian
 * day 2415019, and text goes through the shared format helpers. A binary value throws
 * ConversionError when read as a number or a date. The server's text form "YYYY-MM-DD HH:MM:SS" is
 * written by toServerDateText and read by fromServerDateText.
 */
#include "platform/db/Variant.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"

#include <cmath>
#include <cstdio>

namespace zavra::db {

namespace {

constexpr qint64 msecsPerDay = 86400000;

qint64 wallClockOf(const QDate& date, const QTime& time) {
    // An invalid time counts as midnight: Julian day 2 at 06:00 gives 2*86400000 + 21600000 =
    // 194400000.
    return date.toJulianDay() * msecsPerDay + (time.isValid() ? time.msecsSinceStartOfDay() : 0);
}

QDate dateOf(qint64 wallClock) {
    // Floor rather than integer division, so -1 ms lands on day -1, not day 0.
    return QDate::fromJulianDay(static_cast<qint64>(std::floor(static_cast<double>(wallClock) / msecsPerDay)));
}

QTime timeOf(qint64 wallClock) {
    // The remainder keeps the dividend's sign; adding a day turns -1 ms into 86399999, the last
    // millisecond of the day before.
    qint64 ms = wallClock % msecsPerDay;
    if (ms < 0)
        ms += msecsPerDay;
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

// Reads count decimal digits from at; any non-digit makes the result -1, which callers treat as a
// failed parse.
int digits(std::string_view text, size_t at, size_t count) {
    int v = 0;
    for (size_t i = at; i < at + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

[[noreturn]] void notConvertible(const char* what) {
    throw ConversionError(std::string("um valor binário não pode ser lido como ") + what);
}

} // namespace

Variant::Variant(const QDateTime& dateTime) {
    // An invalid date-time leaves the value null rather than giving day 0.
    if (dateTime.isValid())
        m_value = WallClock{wallClockOf(dateTime.date(), dateTime.time())};
}

Variant::Variant(const QDate& date) {
    if (date.isValid())
        m_value = WallClock{wallClockOf(date, QTime(0, 0))};
}

Variant Variant::fromWallClock(qint64 julianMsecs) {
    Variant v;
    v.m_value = WallClock{julianMsecs};
    return v;
}

double Variant::toFloat() const {
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Float:
        return std::get<double>(m_value);
    case Type::Integer:
        return static_cast<double>(std::get<qint64>(m_value));
    case Type::Text:
        return textToFloat(std::get<QString>(m_value));
    case Type::DateTime: {
        // Days since 30/12/1899 (Julian day 2415019), the time as the fraction.
        const qint64 wc = std::get<WallClock>(m_value).msecs;
        // Julian day 2415020 at 12:00 gives (86400000 + 43200000) / 86400000 = 1.5; moments before
        // the reference day give negative numbers.
        return static_cast<double>(wc - 2415019LL * msecsPerDay) / msecsPerDay;
    }
    case Type::Blob:
        notConvertible("número");
    }
    return 0;
}

qint64 Variant::toInteger() const {
    switch (type()) {
    case Type::Null:
        return 0;
    case Type::Integer:
        return std::get<qint64>(m_value);
    case Type::Float: {
        const double v = std::get<double>(m_value);
        // 9.2e18 lies just below the qint64 maximum of about 9.22e18, so llround cannot overflow,
        // and NaN and infinities fail too. Halves round away from zero: 2.5 gives 3 and -2.5 gives
        // -3.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            throw ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(floatToText(v)).toStdString());
        return std::llround(v);
    }
    case Type::Text:
        return textToInt(std::get<QString>(m_value));
    case Type::DateTime:
        // Floors the day count, so 1.5 gives 1 and -0.25 gives -1.
        return static_cast<qint64>(std::floor(toFloat()));
    case Type::Blob:
        notConvertible("número");
    }
    return 0;
}

QString Variant::toText() const {
    switch (type()) {
    case Type::Null:
        return QString();
    case Type::Float:
        return floatToText(std::get<double>(m_value));
    case Type::Integer:
        return QString::number(std::get<qint64>(m_value));
    case Type::Text:
        return std::get<QString>(m_value);
    case Type::DateTime: {
        const qint64 wc = std::get<WallClock>(m_value).msecs;
        const QTime t = timeOf(wc);
        QString out = dateToText(dateOf(wc));
        // A value exactly at midnight prints as the date alone.
        if (t != QTime(0, 0))
            out += QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
        return out;
    }
    case Type::Blob:
        return QString::fromUtf8(std::get<QByteArray>(m_value));
    }
    return QString();
}

QDateTime Variant::toDateTime() const {
    switch (type()) {
    case Type::Null:
        return QDateTime();
    case Type::Float:
    case Type::Integer:
        return fromDays(toFloat());
    case Type::Text: {
        const QString& text = std::get<QString>(m_value);
        const QByteArray utf8 = text.trimmed().toUtf8();
        // The fixed server form, in its ten-character date-only form as well, is tried before the
        // user formats of textToDateTime. Text that neither reads gives an invalid date-time.
        if (auto server = fromServerDateText(std::string_view(utf8.constData(), utf8.size()), true))
            return server->toDateTime();
        if (auto dt = textToDateTime(text))
            return *dt;
        return QDateTime();
    }
    case Type::DateTime: {
        const qint64 wc = std::get<WallClock>(m_value).msecs;
        return QDateTime(dateOf(wc), timeOf(wc));
    }
    case Type::Blob:
        notConvertible("data");
    }
    return QDateTime();
}

QDate Variant::toDate() const {
    if (type() == Type::DateTime)
        return dateOf(std::get<WallClock>(m_value).msecs);
    return toDateTime().date();
}

QByteArray Variant::toBlob() const {
    switch (type()) {
    case Type::Null:
        return QByteArray();
    case Type::Blob:
        return std::get<QByteArray>(m_value);
    default:
        return toText().toUtf8();
    }
}

qint64 Variant::wallClock() const {
    return type() == Type::DateTime ? std::get<WallClock>(m_value).msecs : 0;
}

std::string Variant::toServerDateText() const {
    qint64 wc = 0;
    if (type() == Type::DateTime)
        wc = std::get<WallClock>(m_value).msecs;
    else
        wc = Variant(toDateTime()).wallClock();
    const QDate d = dateOf(wc);
    const QTime t = timeOf(wc);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                  t.second());
    return buf;
}

std::optional<Variant> Variant::fromServerDateText(std::string_view text, bool dateOnlyAllowed) {
    // Accepts only 19 characters, or 10 when dateOnlyAllowed. The separators are checked before
    // the digits around them are read, so every digits call stays inside the text.
    if (text.size() != 19 && !(dateOnlyAllowed && text.size() == 10))
        return std::nullopt;
    if (text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return std::nullopt;
    const QDate date(year, month, day);
    // QDate rejects parts the digit checks let through, such as month 13 or day 31 of a 30-day
    // month.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (text.size() == 19) {
        if (text[10] != ' ' || text[13] != ':' || text[16] != ':')
            return std::nullopt;
        const int h = digits(text, 11, 2), m = digits(text, 14, 2), s = digits(text, 17, 2);
        if (h < 0 || m < 0 || s < 0 || !QTime::isValid(h, m, s))
            return std::nullopt;
        time = QTime(h, m, s);
    }
    return fromWallClock(wallClockOf(date, time));
}

bool Variant::operator==(const Variant& other) const {
    // Numbers compare by value across kinds, so 2 equals 2.0; two integers compare exactly,
    // without the precision lost when large values become doubles.
    if (isNumber() && other.isNumber()) {
        if (type() == Type::Integer && other.type() == Type::Integer)
            return std::get<qint64>(m_value) == std::get<qint64>(other.m_value);
        return toFloat() == other.toFloat();
    }
    // Other kinds must match: text "1" never equals integer 1, and two nulls are equal.
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::Text:
        return std::get<QString>(m_value) == std::get<QString>(other.m_value);
    case Type::DateTime:
        return std::get<WallClock>(m_value).msecs == std::get<WallClock>(other.m_value).msecs;
    case Type::Blob:
        return std::get<QByteArray>(m_value) == std::get<QByteArray>(other.m_value);
    default:
        return false;
    }
}

const char* Variant::typeName(Type type) {
    switch (type) {
    case Type::Null:
        return "null";
    case Type::Float:
        return "float";
    case Type::Integer:
        return "integer";
    case Type::Text:
        return "text";
    case Type::DateTime:
        return "date-time";
    case Type::Blob:
        return "blob";
    }
    return "?";
}

} // namespace zavra::db

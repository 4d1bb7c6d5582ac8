#pragma once
// One value as the data layer moves it between the server, parameters, fields and windows: null,
// float, integer, text, date-time or blob. Numbers read from the server arrive as floats; a text
// of the server's date shape ('YYYY-MM-DD HH:MM:SS') arrives as a date-time.
//
// A date-time is kept as a wall-clock reading (date and time of day, no time zone), the way the
// server stores it, so it round-trips unchanged whatever the machine's zone; toDateTime() gives it
// as a local QDateTime.
//
// A plain value type; any thread. Conversions follow the process's FormatSettings and throw
// zavra::ConversionError naming the text when a text is not a number or a date.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace zavra::db {

class Variant {
public:
    enum class Type : quint8 { Null, Float, Integer, Text, DateTime, Blob };

    Variant() = default;
    Variant(double value) : m_value(value) {}
    Variant(int value) : m_value(static_cast<qint64>(value)) {}
    Variant(qint64 value) : m_value(value) {}
    Variant(long value) : m_value(static_cast<qint64>(value)) {}
    Variant(const QString& text) : m_value(text) {}
    Variant(const char* utf8) : m_value(QString::fromUtf8(utf8)) {}
    Variant(const QDateTime& dateTime); // an invalid QDateTime gives Null
    Variant(const QDate& date);         // midnight of that day; an invalid QDate gives Null
    Variant(const QByteArray& blob) : m_value(blob) {}
    Variant(bool) = delete; // a Boolean has no column type here: say 0/1 or "S"/"N"

    // A date-time from its wall-clock reading: days since 4713 BC (QDate::toJulianDay) * 86,400,000
    // plus the milliseconds of the day.
    static Variant fromWallClock(qint64 julianMsecs);

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Float || type() == Type::Integer; }

    // Conversions. A null reads as 0, "" or an invalid date-time.
    double toFloat() const;      // text with the process's decimal separator; a date-time in days
    qint64 toInteger() const;    // floats are rounded half away from zero; text must be whole
    QString toText() const;      // numbers as floatToText, date-times as "dd/mm/yyyy[ hh:mm:ss]"
    QDateTime toDateTime() const; // text as "dd/mm/yyyy[ hh:mm[:ss]]" or the server's shape
    QDate toDate() const;
    QByteArray toBlob() const;

    // The wall-clock reading of a date-time (see fromWallClock); 0 for other types.
    qint64 wallClock() const;

    // The server's text of a date-time, 'YYYY-MM-DD HH:MM:SS' (seconds; milliseconds dropped).
    std::string toServerDateText() const;
    // Reads 'YYYY-MM-DD HH:MM:SS' exactly (or, when dateOnlyAllowed, also 'YYYY-MM-DD');
    // nothing for any other text or an impossible date.
    static std::optional<Variant> fromServerDateText(std::string_view text, bool dateOnlyAllowed = false);

    // Same type and value; a float and an integer compare by value.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

    static const char* typeName(Type type);

private:
    struct WallClock {
        qint64 msecs = 0;
    };
    std::variant<std::monostate, double, qint64, QString, WallClock, QByteArray> m_value;
};

} // namespace zavra::db

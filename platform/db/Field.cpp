/*
 * Field hands reads and writes of the current record's value to its Query, and does the value work
 * itself. converted shapes a value to the field's type and width for storing, displayTextOf picks
 * the shown text by the value's type, and formatDateTime reads client-style date masks. A new
 * display format is reported to the query through fieldLookChanged.
 */
#include "platform/db/Field.h"

#include "platform/core/Formats.h"
#include "platform/db/Query.h"

namespace zavra::db {

void Field::setDisplayFormat(const QString& format) {
    if (format == m_displayFormat)
        return;
    m_displayFormat = format;
    m_query->fieldLookChanged(*this);
}

Variant Field::value() const { return m_query->fieldValue(*this); }

void Field::setValue(const Variant& value) { m_query->setFieldValue(*this, value); }

Variant Field::converted(const Variant& value) const {
    if (value.isNull())
        return value;
    const bool text = value.type() == Type::Text;
    // A blank text such as "  " given to a non-text field becomes null before any conversion is
    // tried.
    if (text && m_type != Type::Text && value.toText().trimmed().isEmpty())
        return Variant(); // an emptied number or date box stores null
    switch (m_type) {
    case Type::Float:
        return Variant(value.toFloat());
    case Type::Integer:
        return Variant(value.toInteger());
    case Type::Text: {
        QString t = value.toText();
        if (m_size > 0 && t.size() > m_size) {
            // Example: with size 3, "abcd" keeps "abc"; if the third unit is a high surrogate,
            // only two are kept.
            int keep = m_size;
            if (t.at(keep - 1).isHighSurrogate()) // never keep half a character
                --keep;
            t.truncate(keep);
        }
        // An empty text is stored as null, in a text field too.
        return t.isEmpty() ? Variant() : Variant(t);
    }
    case Type::DateTime: {
        if (value.type() == Type::DateTime)
            return value;
        return Variant(value.toDateTime());
    }
    case Type::Blob:
        return Variant(value.toBlob());
    case Type::Null:
        // A column with no known type passes values through unchanged, except an empty text, which
        // becomes null.
        if (text && value.toText().isEmpty())
            return Variant();
        return value;
    }
    return value;
}

QString Field::displayTextOf(const Variant& value) const {
    switch (value.type()) {
    case Type::Null:
        return QString();
    case Type::Float:
    case Type::Integer:
        // Integers go through the float formatter as well, so one number mask serves both.
        return formatFloat(value.toFloat(), m_displayFormat);
    case Type::DateTime:
        // Without a display format, the date shows as the value's own text.
        return m_displayFormat.isEmpty() ? value.toText() : formatDateTime(value, m_displayFormat);
    case Type::Text:
        return value.toText();
    case Type::Blob:
        return QStringLiteral("(BLOB)");
    }
    return QString();
}

QString Field::formatDateTime(const Variant& value, const QString& format) {
    if (value.isNull())
        return QString();
    const QDate date = value.toDate();
    const QDateTime dateTime = value.toDateTime();
    // The wall-clock value is folded into one day of milliseconds and kept non-negative: -1 gives
    // 86399999, which is 23:59:59.999.
    const QTime time = value.type() == Type::DateTime ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(
                                                            ((value.wallClock() % 86400000) + 86400000) % 86400000))
                                                      : dateTime.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    bool afterHour = false; // "mm" right after an hour means minutes
    const int n = static_cast<int>(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int j = i + 1;
            while (j < n && format.at(j) != c)
                out += format.at(j++);
            i = j + 1;
            continue;
        }
        const QChar lower = c.toLower();
        int run = 1;
        // Letters group into runs regardless of case, so "MM" and "mm" both give a two-digit
        // month.
        while (i + run < n && format.at(i + run).toLower() == lower)
            ++run;
        if (lower == QLatin1Char('y')) {
            // One or two y's give two digits (year % 100); three or more give the whole year.
            out += run >= 3 ? QString::number(date.year()) : two(date.year() % 100);
        } else if (lower == QLatin1Char('m')) {
            // afterHour survives separators, so in "hh:mm" the m-run reads minutes. Any m-run
            // resets it.
            const int v = afterHour ? time.minute() : date.month();
            out += run >= 2 ? two(v) : QString::number(v);
            afterHour = false;
        } else if (lower == QLatin1Char('d')) {
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
        } else if (lower == QLatin1Char('h')) {
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (lower == QLatin1Char('s')) {
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
        } else {
            // Any other run, such as "/" or ":", is copied unchanged.
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

} // namespace zavra::db

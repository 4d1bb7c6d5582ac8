#pragma once
// One named parameter of a statement (":EMPRESA"), with the type it is bound as. Every occurrence of
// the name in the statement takes this one value. Typed binds follow the Oracle client: an empty
// text is NULL, a date is bound at midnight, a null is typed as a float unless said otherwise.
//
// A value type held by Params; user-interface thread.
#include "platform/db/Variant.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace zavra::db {

class Param {
public:
    enum class DataType { Unknown, Float, Integer, Text, Date, DateTime, Blob };

    explicit Param(QString name = QString()) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    DataType dataType() const { return m_dataType; }
    // True once a value (or a typed null) was assigned; an unset parameter cannot be bound.
    bool isSet() const { return m_set; }
    bool isNull() const { return m_value.isNull(); }
    // What is bound: a float, integer, text, date-time, blob, or null.
    const Variant& value() const { return m_value; }

    void setAsFloat(double value) { assign(DataType::Float, Variant(value)); }
    void setAsInteger(qint64 value) { assign(DataType::Integer, Variant(value)); }
    void setAsText(const QString& value); // an empty text is NULL
    void setAsDate(const QDate& value);   // an invalid date is NULL
    void setAsDate(const QDateTime& value); // the time of day is dropped
    void setAsDateTime(const QDateTime& value);
    void setAsBlob(const QByteArray& value) { assign(DataType::Blob, Variant(value)); }
    void setNull(DataType type = DataType::Float) { assign(type, Variant()); }
    // Takes the type from the value: a null is typed as a float, a text follows setAsText.
    void setValue(const Variant& value);
    // Forgets the value: the parameter is unset again.
    void clear();

    double asFloat() const { return m_value.toFloat(); }
    qint64 asInteger() const { return m_value.toInteger(); }
    QString asText() const { return m_value.toText(); }
    QDateTime asDateTime() const { return m_value.toDateTime(); }

private:
    void assign(DataType type, Variant value) {
        m_dataType = type;
        m_value = std::move(value);
        m_set = true;
    }

    QString m_name;
    DataType m_dataType = DataType::Unknown;
    Variant m_value;
    bool m_set = false;
};

} // namespace zavra::db

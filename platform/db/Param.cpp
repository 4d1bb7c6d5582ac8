/*
 * Each Param setter goes through assign with a DataType and a Variant. setValue picks the setter
 * from the Variant's type, and clear returns the parameter to an unset state of type Unknown.
 */
#include "platform/db/Param.h"

namespace zavra::db {

void Param::setAsText(const QString& value) {
    // An empty text is bound as a null Text parameter.
    assign(DataType::Text, value.isEmpty() ? Variant() : Variant(value));
}

void Param::setAsDate(const QDate& value) { assign(DataType::Date, Variant(value)); }

void Param::setAsDate(const QDateTime& value) {
    // Only the date part is kept; an invalid date-time binds null.
    assign(DataType::Date, value.isValid() ? Variant(value.date()) : Variant());
}

void Param::setAsDateTime(const QDateTime& value) { assign(DataType::DateTime, Variant(value)); }

void Param::setValue(const Variant& value) {
    switch (value.type()) {
    case Variant::Type::Null:
        // A null Variant carries no type of its own, so it is bound as a null of type Float.
        setNull(DataType::Float);
        break;
    case Variant::Type::Float:
        setAsFloat(value.toFloat());
        break;
    case Variant::Type::Integer:
        setAsInteger(value.toInteger());
        break;
    case Variant::Type::Text:
        setAsText(value.toText());
        break;
    case Variant::Type::DateTime:
        assign(DataType::DateTime, value);
        break;
    case Variant::Type::Blob:
        setAsBlob(value.toBlob());
        break;
    }
}

void Param::clear() {
    m_dataType = DataType::Unknown;
    m_value = Variant();
    m_set = false;
}

} // namespace zavra::db

#pragma once
// One column of a dataset, read and written on the dataset's current record: as a float, a whole
// number, a text or a date-time, with the conversions windows rely on (a null reads as 0 or "";
// a text that is not a number raises zavra::ConversionError naming it). A text field has a width:
// a longer text is cut to it when stored. displayText() is what a grid or data-aware box shows:
// numbers through the field's display format ("###,##0.00"), dates as dd/mm/yyyy.
//
// A calculated field is defined on the query before it opens and filled by the query's
// calculation handler for every record.
//
// Owned by its Query; a field keeps its identity (and its display format) across a close and
// reopen of the query as long as the column keeps its name. User-interface thread.
#include "platform/db/Variant.h"

#include <QDateTime>
#include <QString>

namespace zavra::db {

class Query;

class Field {
public:
    using Type = Variant::Type;

    const QString& name() const { return m_name; }
    int index() const { return m_index; } // position among the query's fields, from 0
    // The column's type; Null when the server told nothing (every value null).
    Type type() const { return m_type; }
    int size() const { return m_size; } // text width; 0 = any
    bool isCalculated() const { return m_calculated; }
    Query& dataSet() const { return *m_query; }

    const QString& displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString& format);

    // The current record's value (null when the dataset has no current record).
    Variant value() const;
    bool isNull() const { return value().isNull(); }
    double asFloat() const { return value().toFloat(); }
    qint64 asInteger() const { return value().toInteger(); }
    QString asText() const { return value().toText(); }
    QDateTime asDateTime() const { return value().toDateTime(); }
    QString displayText() const { return displayTextOf(value()); }

    // Writing needs the dataset in edit or insert state (or, for a calculated field, inside the
    // calculation handler). The value is converted to the field's type; texts are cut to size and
    // an empty text is null.
    void setValue(const Variant& value);
    void setAsFloat(double value) { setValue(Variant(value)); }
    void setAsInteger(qint64 value) { setValue(Variant(value)); }
    void setAsText(const QString& value) { setValue(Variant(value)); }
    void setAsDateTime(const QDateTime& value) { setValue(Variant(value)); }
    void clear() { setValue(Variant()); }

    // How a value shows in this field, and what it becomes when stored in it.
    QString displayTextOf(const Variant& value) const;
    Variant converted(const Variant& value) const;

    // A date-time written with a display format of the system's clients: d dd m mm yy yyyy for
    // the date, h hh n nn s ss for the time (m after h is minutes), text in quotes kept.
    static QString formatDateTime(const Variant& value, const QString& format);

private:
    friend class Query;
    Field(Query& query, QString name, Type type, int size, bool calculated)
        : m_query(&query), m_name(std::move(name)), m_type(type), m_size(size), m_calculated(calculated) {}

    Query* m_query;
    QString m_name;
    int m_index = -1;
    Type m_type;
    int m_size;
    bool m_calculated;
    QString m_displayFormat;
};

} // namespace zavra::db

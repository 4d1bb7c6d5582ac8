#pragma once
// The rows a report prints: a forward cursor over rows of named values. The report engine moves
// it from the first row to the end once per layout and reads only the fields the report names.
// Implementations: RowsDataSource (plain rows) and an adapter over a database query.
// The caller owns the source and keeps it alive while a report is produced from it.
#include <QString>
#include <QVariant>

namespace zavra::report {

class DataSource {
public:
    virtual ~DataSource() = default;

    // Moves to the first row; false when there is none.
    virtual bool first() = 0;
    // Moves to the next row; false past the last one.
    virtual bool next() = 0;

    // The index of a field, matched without regard to case; -1 when there is no such field.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual QVariant value(int field) const = 0;

    // The text a field shows when the report gives it no display format of its own. A source
    // whose fields carry display formats overrides it; the default is textOf(value(field)).
    virtual QString displayText(int field) const { return textOf(value(field)); }

    // The plain text of a value: empty for null, numbers in the process's number format,
    // dates as dd/mm/yyyy (a date-time adds its time unless it is midnight).
    static QString textOf(const QVariant& value);
};

} // namespace zavra::report

/*
 * Reads rows held in memory through a cursor: first() positions on row 0, next() moves on, and
 * value() reads a field of the current row. The position is −1 before first() or when there are no
 * rows and equals the row count once past the end; either way value() returns null. Column names
 * are matched without regard to case.
 */
#include "platform/report/RowsDataSource.h"

namespace zavra::report {

RowsDataSource::RowsDataSource(QStringList columns, std::vector<Row> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows)) {}

void RowsDataSource::addRow(Row row) {
    m_rows.push_back(std::move(row));
}

bool RowsDataSource::first() {
    m_current = m_rows.empty() ? -1 : 0;
    return m_current == 0;
}

// Before first() this reports no row; past the end it stays past the end, so further calls keep
// returning false.
bool RowsDataSource::next() {
    if (m_current < 0) return false;
    if (m_current + 1 >= int(m_rows.size())) {
        m_current = int(m_rows.size()); // past the end
        return false;
    }
    ++m_current;
    return true;
}

int RowsDataSource::fieldIndex(const QString& name) const {
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant RowsDataSource::value(int field) const {
    if (m_current < 0 || m_current >= int(m_rows.size()) || field < 0) return {};
    const Row& row = m_rows[size_t(m_current)];
    // A field beyond a short row's length reads as null.
    return size_t(field) < row.size() ? row[size_t(field)] : QVariant();
}

} // namespace zavra::report

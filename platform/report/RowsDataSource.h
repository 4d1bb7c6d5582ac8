#pragma once
// A DataSource over rows held in memory: column names and one vector of values per row. For tests,
// benchmarks and reports built from data already in hand. Owns its rows; UI thread.
#include "platform/report/DataSource.h"

#include <QStringList>
#include <QVariant>

#include <vector>

namespace zavra::report {

class RowsDataSource : public DataSource {
public:
    using Row = std::vector<QVariant>;

    explicit RowsDataSource(QStringList columns, std::vector<Row> rows = {});

    // Appends a row; a row shorter than the column list reads as null in the missing columns.
    void addRow(Row row);
    int rowCount() const { return int(m_rows.size()); }
    int currentRow() const { return m_current; }

    bool first() override;
    bool next() override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int field) const override;

private:
    QStringList m_columns;
    std::vector<Row> m_rows;
    int m_current = -1;
};

} // namespace zavra::report

#pragma once
// The table model of every data grid: rows are the records of a dataset (a db::Query reached
// through a db::DataSource), columns its fields (all of them in order, titled by their names, or
// the columns a window defines). Nothing is copied: cells are read from the dataset, which already
// holds its whole result in memory, so a 100,000-row result is shown as soon as it is open.
//
// - Texts are the fields' display texts (display formats, dates dd/mm/yyyy).
// - The dataset's current record is the model's current row (currentRowChanged); setCurrentRow()
//   moves the dataset.
// - Changes of the dataset (opened, closed, rows inserted, removed or changed, a display format
//   changed) become the matching model signals.
// - Tick-box columns (GridColumn::checkBox) show CheckStateRole; in cached mode an editable one
//   writes the ticked or unticked value through the dataset (edit, set, post).
// - Footer summaries (count, sum) are computed over every record, on demand.
//
// Owned by its view (DataGrid) or a test. The data source may be destroyed first. User-interface
// thread only.
#include "platform/ui/DataSourceSubscription.h"
#include "platform/ui/GridColumn.h"

#include <QAbstractTableModel>

#include <optional>
#include <vector>

namespace zavra::db {
class Query;
class Field;
} // namespace zavra::db

namespace zavra::ui {

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(QObject* parent = nullptr);
    ~QueryTableModel() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return m_subscription.source(); }
    // The dataset shown, or null.
    db::Query* dataSet() const { return m_subscription.dataSet(); }
    bool isActive() const;

    // Columns. An empty list goes back to the automatic columns.
    void setColumns(std::vector<GridColumn> columns);
    bool hasDefinedColumns() const { return !m_defined.empty(); }
    const std::vector<GridColumn>& columns() const { return m_columns; }
    const GridColumn& column(int column) const { return m_columns.at(static_cast<size_t>(column)); }
    void setColumnVisible(int column, bool visible);
    void setColumnCaption(int column, const QString& caption);
    // The dataset field a column shows (index among the dataset's fields), -1 when absent.
    int fieldIndex(int column) const;
    QString fieldName(int column) const;
    // The first column showing that field (without regard to case), -1 when none.
    int columnOfField(const QString& fieldName) const;

    // The dataset's current record as a row (-1 when none).
    int currentRow() const { return m_currentRow; }
    // Moves the dataset to the row; its scroll events run and may throw.
    void setCurrentRow(int row);

    // Footer summary of a column (nothing when the column has none or the dataset is closed).
    std::optional<double> summaryValue(int column) const;
    QString summaryText(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void currentRowChanged(int row);
    void columnVisibilityChanged(int column);
    void summariesChanged();

private:
    void onChange(const db::DataChange& change);
    void resetAll();
    void rebuildColumns();
    void setCurrent(int row);
    // The dataset's row that a model row stands for while the model still shows the rows as they
    // were before an insert or a removal the dataset has already made.
    int datasetRow(int row) const;
    bool isChecked(int row, int column) const;
    void invalidateSummaries();

    DataSourceSubscription m_subscription;
    std::vector<GridColumn> m_defined;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndex;
    int m_rowCount = 0;
    int m_pendingInsert = -1;
    int m_pendingRemove = -1;
    int m_currentRow = -1;
    mutable bool m_summariesValid = false;
    mutable std::vector<std::optional<double>> m_summaries;
};

} // namespace zavra::ui

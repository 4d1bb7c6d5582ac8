#pragma once
// The data grid of the module's windows: a table view over a dataset (through a db::DataSource)
// whose current row is the dataset's current record, both ways. Read-only but for tick-box
// columns of a dataset in cached mode.
//
// - Columns: every field in order, titled by field names, unless the window defines them
//   (setColumns); columns can be hidden; bands (setBands) put captions over groups of columns.
// - titleClicked(column) when a column title is clicked (the window orders its query); dblClick()
//   on a double click anywhere in the rows area.
// - Whole-row selection and several marked rows (setRowSelect, setMultiSelect, selectedRows).
// - selectedIndex(): the column of the current cell (the Enter-key rule walks it through
//   currentIndex()).
// - A footer with the columns' summaries (count, sum with a display format).
// - A cell-style hook for per-cell colours (selected rows included).
// - Long operations of the grid itself show the hourglass.
//
// Owned by its window (Qt parent). The data source may be destroyed before the grid.
// User-interface thread only.
#include "platform/ui/GridColumn.h"

#include <QColor>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <vector>

namespace zavra::db {
class DataSource;
class Query;
} // namespace zavra::db

namespace zavra::ui {

class BandedHeader;
class QueryTableModel;

// Colours of one cell; an invalid colour keeps the grid's own.
struct CellStyle {
    QColor background;
    QColor foreground;
};

// What the cell-style hook is told about the cell being drawn.
struct CellContext {
    int row = -1;         // dataset row (from 0)
    int column = -1;      // grid column
    int field = -1;       // dataset field shown, -1 when none
    bool selected = false; // the cell belongs to the selection (the current row in row-select mode)
    const db::Query* dataSet = nullptr;
};

using CellStyleHook = std::function<void(const CellContext&, CellStyle&)>;

class DataGrid : public QTableView {
    Q_OBJECT
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    QueryTableModel* gridModel() const { return m_model; }
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const;
    db::Query* dataSet() const;

    // Columns and bands.
    void setColumns(std::vector<GridColumn> columns);
    void setBands(const QStringList& captions);
    BandedHeader* bandedHeader() const { return m_header; }
    int columnCount() const;
    QString columnFieldName(int column) const;
    bool isColumnVisible(int column) const;
    void setColumnVisible(int column, bool visible);

    // Selection.
    void setRowSelect(bool on);
    bool rowSelect() const { return m_rowSelect; }
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    QList<int> selectedRows() const; // ascending
    bool isRowSelected(int row) const;
    void markRow(int row, bool marked = true);
    void selectAllRows();
    void clearRowSelection();
    // The column of the current cell (-1 when none).
    int selectedIndex() const;
    void setSelectedIndex(int column);

    // Footer.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    QString footerText(int column) const;

    // Cell colours.
    void setCellStyleHook(CellStyleHook hook);
    const CellStyleHook& cellStyleHook() const { return m_cellStyleHook; }
    // The colours the hook gives a cell as it stands now (selection included).
    CellStyle cellStyle(int row, int column) const;

signals:
    void titleClicked(int column);
    void dblClick();

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void updateGeometries() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    class Footer;
    class Delegate;
    friend class Footer;
    friend class Delegate;

    void followDataSet(int row);
    void applyColumnLayout();
    void applyColumn(int column);
    int defaultWidth(int column) const;
    void placeFooter();
    CellStyle styleOf(int row, int column, bool selected) const;

    QueryTableModel* m_model = nullptr;
    BandedHeader* m_header = nullptr;
    Footer* m_footer = nullptr;
    CellStyleHook m_cellStyleHook;
    bool m_rowSelect = false;
    bool m_multiSelect = false;
    bool m_footerVisible = false;
    bool m_following = false; // moving the view to the dataset's record (or the other way)
};

} // namespace zavra::ui

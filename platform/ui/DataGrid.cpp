/*
 * Binds a QTableView to a QueryTableModel so that the view's current cell and the dataset's
 * current row follow each other. A BandedHeader carries band captions, a Footer child draws column
 * summaries over the bottom of the viewport, and a Delegate asks the window's cell-style hook for
 * colours. Model signals drive the layout: a reset reapplies every column's visibility and width,
 * a visibility change hides or shows one column, and a summary change repaints the footer.
 * followDataSet and currentChanged share m_following, so moving one side to match the other does
 * not bounce back. Hook calls and dataset moves run inside guarded, so their failures go to the
 * exception hook.
 */
#include "platform/ui/DataGrid.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/BandedHeader.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/WaitCursor.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zavra::ui {

namespace {
// Pixels added to the font height to get the footer strip's height.
constexpr int footerMargin = 6;
}

// The footer strip: drawn over the bottom of the rows area, under the columns it sums. The grid
// lets the rows scroll past it so the last row can always be seen.
class DataGrid::Footer : public QWidget {
public:
    explicit Footer(DataGrid* grid) : QWidget(grid), m_grid(grid) { setAutoFillBackground(false); }

    int preferredHeight() const { return fontMetrics().height() + footerMargin; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        p.setPen(palette().color(QPalette::ButtonText));
        // The footer starts at the row indicator's left edge while header positions are
        // viewport-relative; this offset, the gap between the two, shifts each summary under its
        // column.
        const int offset = m_grid->viewport()->x() - x();
        QHeaderView* header = m_grid->horizontalHeader();
        for (int c = 0; c < m_grid->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            const QString text = m_grid->footerText(c);
            if (text.isEmpty())
                continue;
            // A 2 px inset on each side, starting below the separator line drawn at y = 0.
            const QRect cell(offset + header->sectionViewportPosition(c) + 2, 1, header->sectionSize(c) - 4,
                             height() - 1);
            const Qt::Alignment a = m_grid->gridModel()->column(c).alignment;
            // A column with no alignment (0) is right-aligned; otherwise only its horizontal part
            // is kept, and vertical centring is always added.
            p.drawText(cell, (a ? a & Qt::AlignHorizontal_Mask : Qt::AlignRight) | Qt::AlignVCenter, text);
        }
    }

private:
    DataGrid* m_grid;
};

// Applies the window's cell-style hook to each cell drawn.
class DataGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DataGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!m_grid->m_cellStyleHook)
            return;
        // The selected flag comes from the option being drawn, so the hook sees the selection
        // exactly as it is painted.
        const CellStyle s = m_grid->styleOf(index.row(), index.column(), option->state & QStyle::State_Selected);
        if (s.background.isValid()) {
            option->backgroundBrush = s.background;
            // Highlight is set as well, so a selected cell shows the hook's background instead of
            // the selection colour; HighlightedText does the same for text below.
            option->palette.setColor(QPalette::Highlight, s.background);
        }
        if (s.foreground.isValid()) {
            option->palette.setColor(QPalette::Text, s.foreground);
            option->palette.setColor(QPalette::HighlightedText, s.foreground);
        }
    }

private:
    DataGrid* m_grid;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    m_footer = new Footer(this); // first: setting the model lays the grid out
    m_footer->hide();
    m_model = new QueryTableModel(this);
    m_header = new BandedHeader(this);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new Delegate(this));

    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setTabKeyNavigation(true); // Tab moves between columns
    setWordWrap(false);

    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(false);
    m_header->setSortIndicatorShown(false);
    m_header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_header->setSectionResizeMode(QHeaderView::Interactive);

    // The row indicator column: narrow, fixed rows (a large result must not be measured row by row).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows of font height + 4 px let the view compute the total height as rows × size,
    // without asking about each row.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setFixedWidth(14);

    connect(m_header, &QHeaderView::sectionClicked, this, &DataGrid::titleClicked);
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    // A move of the dataset's record moves the view; currentChanged handles the opposite
    // direction.
    connect(m_model, &QueryTableModel::currentRowChanged, this, &DataGrid::followDataSet);
    // A model reset replaces the columns, so visibility and widths are applied again for all of
    // them.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::applyColumnLayout);
    connect(m_model, &QueryTableModel::columnVisibilityChanged, this, &DataGrid::applyColumn);
    connect(m_model, &QueryTableModel::summariesChanged, m_footer, qOverload<>(&QWidget::update));
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSource(db::DataSource* source) { m_model->setDataSource(source); }

db::DataSource* DataGrid::dataSource() const { return m_model->dataSource(); }

db::Query* DataGrid::dataSet() const { return m_model->dataSet(); }

// ---- columns ----------------------------------------------------------------------------------

void DataGrid::setColumns(std::vector<GridColumn> columns) { m_model->setColumns(std::move(columns)); }

void DataGrid::setBands(const QStringList& captions) {
    m_header->setBands(captions);
    updateGeometries();
}

int DataGrid::columnCount() const { return m_model->columnCount(); }

QString DataGrid::columnFieldName(int column) const { return m_model->fieldName(column); }

bool DataGrid::isColumnVisible(int column) const {
    return column >= 0 && column < columnCount() && m_model->column(column).visible;
}

void DataGrid::setColumnVisible(int column, bool visible) { m_model->setColumnVisible(column, visible); }

// A width of 0 or less in the column definition means the computed default.
void DataGrid::applyColumnLayout() {
    for (int c = 0; c < columnCount(); ++c) {
        applyColumn(c);
        const int w = m_model->column(c).width;
        setColumnWidth(c, w > 0 ? w : defaultWidth(c));
    }
}

void DataGrid::applyColumn(int column) {
    if (column >= 0 && column < columnCount())
        setColumnHidden(column, !m_model->column(column).visible);
}

int DataGrid::defaultWidth(int column) const {
    const GridColumn& c = m_model->column(column);
    const QString caption = c.caption.isEmpty() ? c.fieldName : c.caption;
    // Columns without a dataset field, or shown before a dataset exists, keep 10 characters.
    int chars = 10;
    if (c.checkBox) {
        chars = 2;
    } else if (const db::Query* q = dataSet(); q && m_model->fieldIndex(column) >= 0) {
        const db::Field& f = q->field(m_model->fieldIndex(column));
        switch (f.type()) {
        case db::Variant::Type::Text:
            // A text field of size 60 is clamped to 40 characters, and a size of 0 or less takes
            // 20.
            chars = f.size() > 0 ? std::clamp(f.size(), 4, 40) : 20;
            break;
        case db::Variant::Type::Float:
        case db::Variant::Type::Integer:
            chars = 12;
            break;
        default:
            chars = 10;
            break;
        }
    }
    const QFontMetrics body = fontMetrics();
    const QFontMetrics title(m_header->font());
    // At 7 px per '0', 40 characters give 280 + 12 = 292 px unless the caption is wider; the
    // result is clamped to 24..400.
    const int w = std::max(body.horizontalAdvance(QLatin1Char('0')) * chars, title.horizontalAdvance(caption)) + 12;
    return std::clamp(w, 24, 400);
}

// ---- current record ---------------------------------------------------------------------------

void DataGrid::followDataSet(int row) {
    // Guards against re-entry from the selection change below, which calls currentChanged.
    if (m_following)
        return;
    m_following = true;
    // A row outside the model, or no columns, leaves no current cell; in multi-select mode the
    // marked rows are kept.
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0) {
        selectionModel()->clearCurrentIndex();
        if (!m_multiSelect)
            selectionModel()->clearSelection();
    } else {
        // The current column is kept where possible. Otherwise the first visible column is used,
        // falling back to the last column when all are hidden: with 3 columns and 0 and 1 hidden
        // this gives column 2.
        int column = currentIndex().isValid() ? currentIndex().column() : -1;
        if (column < 0 || isColumnHidden(column)) {
            column = 0;
            while (column < columnCount() - 1 && isColumnHidden(column))
                ++column;
        }
        const QModelIndex target = m_model->index(row, column);
        // In multi-select mode only the current index moves, so the marks stay; otherwise the
        // target replaces the selection, as a whole row in row-select mode.
        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::NoUpdate;
        if (!m_multiSelect)
            flags = QItemSelectionModel::ClearAndSelect |
                    (m_rowSelect ? QItemSelectionModel::Rows : QItemSelectionModel::NoUpdate);
        selectionModel()->setCurrentIndex(target, flags);
        scrollTo(target);
    }
    m_following = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Nothing to do when followDataSet caused the change, when there is no current cell, or when
    // the dataset already stands on that row.
    if (m_following || !current.isValid() || current.row() == m_model->currentRow())
        return;
    // The user moved: the dataset follows (its scroll events are module code).
    m_following = true;
    // m_following stops the model's currentRowChanged from moving the view while the dataset is
    // still moving; guarded catches a failure raised by the dataset's own handlers.
    guarded(this, [&] { m_model->setCurrentRow(current.row()); });
    m_following = false;
    // Whether the dataset refused the move or failed, the view is put back on the row the dataset
    // actually holds.
    if (m_model->currentRow() != current.row())
        followDataSet(m_model->currentRow()); // the move was refused: show where the dataset is
}

// ---- selection --------------------------------------------------------------------------------

void DataGrid::setRowSelect(bool on) {
    m_rowSelect = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // The current row is selected again with the new row/cell flags.
    followDataSet(m_model->currentRow()); // the current row shows the new way
}

void DataGrid::setMultiSelect(bool on) {
    m_multiSelect = on;
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QList<int> DataGrid::selectedRows() const {
    // One flag per row removes duplicates across overlapping ranges and gives ascending order:
    // ranges over rows 5–6 and row 2 yield 2, 5, 6.
    std::vector<char> marked(static_cast<size_t>(m_model->rowCount()), 0);
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (r >= 0 && r < m_model->rowCount())
                marked[static_cast<size_t>(r)] = 1;
    QList<int> rows;
    for (size_t r = 0; r < marked.size(); ++r)
        if (marked[r])
            rows.append(static_cast<int>(r));
    return rows;
}

bool DataGrid::isRowSelected(int row) const { return selectionModel()->rowIntersectsSelection(row, QModelIndex()); }

void DataGrid::markRow(int row, bool marked) {
    if (row < 0 || row >= m_model->rowCount() || columnCount() == 0)
        return;
    // From the first to the last column, so the whole row is marked even when cells are selected
    // one at a time.
    const QItemSelection s(m_model->index(row, 0), m_model->index(row, columnCount() - 1));
    selectionModel()->select(s, marked ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void DataGrid::selectAllRows() {
    if (m_model->rowCount() == 0 || columnCount() == 0)
        return;
    WaitCursor wait;
    const QItemSelection s(m_model->index(0, 0), m_model->index(m_model->rowCount() - 1, columnCount() - 1));
    selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
}

void DataGrid::clearRowSelection() { selectionModel()->clearSelection(); }

int DataGrid::selectedIndex() const { return currentIndex().isValid() ? currentIndex().column() : -1; }

void DataGrid::setSelectedIndex(int column) {
    const QModelIndex current = currentIndex();
    if (!current.isValid() || column < 0 || column >= columnCount())
        return;
    // The same flags as followDataSet, so changing the column keeps the current selection style.
    selectionModel()->setCurrentIndex(m_model->index(current.row(), column),
                                      m_multiSelect ? QItemSelectionModel::NoUpdate
                                                    : QItemSelectionModel::ClearAndSelect |
                                                          (m_rowSelect ? QItemSelectionModel::Rows
                                                                       : QItemSelectionModel::NoUpdate));
}

// ---- footer -----------------------------------------------------------------------------------

void DataGrid::setFooterVisible(bool visible) {
    // An unchanged value does not re-run the layout.
    if (visible == m_footerVisible)
        return;
    m_footerVisible = visible;
    updateGeometries();
}

QString DataGrid::footerText(int column) const { return m_model->summaryText(column); }

void DataGrid::updateGeometries() {
    // The base class lays out the viewport and scroll bars first; the footer is placed after, from
    // the new viewport geometry.
    QTableView::updateGeometries();
    placeFooter();
}

void DataGrid::placeFooter() {
    // Layout can run before the constructor has created the footer.
    if (!m_footer)
        return;
    if (!m_footerVisible) {
        m_footer->hide();
        return;
    }
    const int h = m_footer->preferredHeight();
    const QRect v = viewport()->geometry();
    // The strip covers the bottom h pixels from the row indicator's left edge to the viewport's
    // right edge.
    const int left = verticalHeader()->isVisible() ? verticalHeader()->geometry().left() : v.left();
    m_footer->setGeometry(left, v.bottom() + 1 - h, v.right() - left + 1, h);
    m_footer->show();
    m_footer->raise();
    // Let the rows scroll past the strip so that the last one is never hidden under it.
    const int overflow = verticalHeader()->length() + h - viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    if (overflow > bar->maximum())
        bar->setMaximum(overflow);
    m_footer->update();
}

void DataGrid::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves columns under the footer; vertical scrolling leaves its text
    // in place.
    if (dx != 0 && m_footerVisible)
        m_footer->update();
}

// ---- cell colours and mouse -------------------------------------------------------------------

void DataGrid::setCellStyleHook(CellStyleHook hook) {
    m_cellStyleHook = std::move(hook);
    // Every visible cell is repainted with the new hook's colours.
    viewport()->update();
}

CellStyle DataGrid::styleOf(int row, int column, bool selected) const {
    CellStyle style;
    // No hook means invalid colours, which keep the grid's own.
    if (!m_cellStyleHook)
        return style;
    CellContext context;
    context.row = row;
    context.column = column;
    context.field = m_model->fieldIndex(column);
    context.selected = selected;
    context.dataSet = dataSet();
    // Drawing is an event: a failing hook goes to the exception hook and the cell keeps its colours.
    if (!guarded(const_cast<DataGrid*>(this), [&] { m_cellStyleHook(context, style); }))
        return CellStyle();
    return style;
}

CellStyle DataGrid::cellStyle(int row, int column) const {
    // The selection state is read from the selection model now, not from a paint option.
    return styleOf(row, column, selectionModel()->isSelected(m_model->index(row, column)));
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    QTableView::mouseDoubleClickEvent(event);
    // Emitted after the base handling, for every double click that reaches the grid's viewport.
    emit dblClick();
}

} // namespace zavra::ui

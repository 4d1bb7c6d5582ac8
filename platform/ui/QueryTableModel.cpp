/*
 * Presents a query as a flat Qt table model. Each grid column maps to a field index found by name,
 * and rows are the query's records by position. Dataset notifications arrive through the
 * subscription and become Qt's insert, remove, change and reset signals. The model keeps its own
 * row count and current row between notifications. Footer summaries are computed per column when
 * first asked for and cached until a data change invalidates them. Cells are edited only through
 * tick boxes, which edit, store and post the record inside guarded().
 */
#include "platform/ui/QueryTableModel.h"

#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/Guarded.h"

namespace zavra::ui {

QueryTableModel::QueryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

QueryTableModel::~QueryTableModel() = default;

void QueryTableModel::setDataSource(db::DataSource* source) {
    if (source == dataSource())
        return;
    // The old subscription is released before subscribing to the new source; with a null source
    // the model stays unsubscribed and resets to no rows.
    m_subscription.reset();
    if (source)
        m_subscription = DataSourceSubscription(*source, [this](const db::DataChange& c) { onChange(c); });
    resetAll();
}

bool QueryTableModel::isActive() const {
    const db::Query* q = dataSet();
    return q && q->isActive();
}

void QueryTableModel::setColumns(std::vector<GridColumn> columns) {
    m_defined = std::move(columns);
    resetAll();
}

void QueryTableModel::setColumnVisible(int column, bool visible) {
    if (column < 0 || column >= columnCount() || m_columns[column].visible == visible)
        return;
    m_columns[column].visible = visible;
    // m_columns is a whole copy of m_defined whenever m_defined is non-empty, so the same column
    // index addresses both.
    if (!m_defined.empty())
        m_defined[column].visible = visible; // kept across reopening
    emit columnVisibilityChanged(column);
}

void QueryTableModel::setColumnCaption(int column, const QString& caption) {
    if (column < 0 || column >= columnCount())
        return;
    m_columns[column].caption = caption;
    if (!m_defined.empty())
        m_defined[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int QueryTableModel::fieldIndex(int column) const {
    if (column < 0 || column >= static_cast<int>(m_fieldIndex.size()))
        return -1;
    return m_fieldIndex[column];
}

QString QueryTableModel::fieldName(int column) const {
    if (column < 0 || column >= columnCount())
        return QString();
    return m_columns[column].fieldName;
}

int QueryTableModel::columnOfField(const QString& fieldName) const {
    for (int c = 0; c < columnCount(); ++c)
        if (m_columns[c].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

void QueryTableModel::setCurrentRow(int row) {
    db::Query* q = dataSet();
    if (!q || !q->isActive() || row < 0 || row >= m_rowCount)
        return;
    // Model rows count from 0 and record numbers from 1, so model row 4 moves the dataset to
    // record 5.
    q->setRecNo(datasetRow(row) + 1);
}

// ---- dataset changes --------------------------------------------------------------------------

void QueryTableModel::onChange(const db::DataChange& change) {
    using Kind = db::DataChange::Kind;
    const db::Query* q = dataSet();
    const bool active = q && q->isActive();
    switch (change.kind) {
    case Kind::Opened:
    case Kind::Closed:
    case Kind::Reset:
        resetAll();
        return;
    case Kind::RowInserted:
        // One inserted row is absorbed only when it fits what the model shows: an open dataset, a
        // position from 0 to the old count, and exactly one more record. Anything else rebuilds
        // the whole model.
        if (!active || change.row < 0 || change.row > m_rowCount || q->recordCount() != m_rowCount + 1) {
            resetAll();
            return;
        }
        // While beginInsertRows notifies the views, the dataset already holds the new row but
        // m_rowCount does not. m_pendingInsert makes datasetRow shift rows at or after it: with
        // the insert at 2, old model row 2 reads record index 3.
        m_pendingInsert = change.row;
        beginInsertRows(QModelIndex(), change.row, change.row);
        m_pendingInsert = -1;
        ++m_rowCount;
        // The current row moves down with the rows below the insert point; an insert exactly at
        // the current row pushes it down too.
        if (m_currentRow >= change.row)
            ++m_currentRow;
        endInsertRows();
        invalidateSummaries();
        return;
    case Kind::RowRemoved:
        if (!active || change.row < 0 || change.row >= m_rowCount || q->recordCount() != m_rowCount - 1) {
            resetAll();
            return;
        }
        // This mirrors the insert. The dataset has already lost the row, so during beginRemoveRows
        // the old rows after it read one record earlier, and the removed row reads nothing (-1).
        m_pendingRemove = change.row;
        beginRemoveRows(QModelIndex(), change.row, change.row);
        m_pendingRemove = -1;
        --m_rowCount;
        if (m_currentRow > change.row)
            --m_currentRow;
        else if (m_currentRow == change.row)
            m_currentRow = -1; // the dataset says where it went next
        endRemoveRows();
        invalidateSummaries();
        return;
    case Kind::RowChanged:
        if (change.row >= 0 && change.row < m_rowCount && columnCount() > 0)
            emit dataChanged(index(change.row, 0), index(change.row, columnCount() - 1));
        invalidateSummaries();
        return;
    case Kind::FieldChanged:
        for (int c = 0; c < columnCount(); ++c) {
            if (m_fieldIndex[c] != change.field)
                continue;
            // A negative row is taken as every row, so the whole column is marked changed.
            if (change.row < 0) {
                if (m_rowCount > 0)
                    emit dataChanged(index(0, c), index(m_rowCount - 1, c));
            } else if (change.row < m_rowCount) {
                emit dataChanged(index(change.row, c), index(change.row, c));
            }
        }
        invalidateSummaries();
        return;
    case Kind::Scrolled:
        // A row at or past the model's count becomes -1, meaning no current row.
        setCurrent(change.row < m_rowCount ? change.row : -1);
        return;
    case Kind::StateChanged:
        // Only the current row's indicator depends on the dataset state, so only that header cell
        // is refreshed.
        if (m_currentRow >= 0 && m_currentRow < m_rowCount)
            emit headerDataChanged(Qt::Vertical, m_currentRow, m_currentRow);
        return;
    }
}

void QueryTableModel::resetAll() {
    // Columns are rebuilt inside the reset, so views never see the new columns together with the
    // old row count.
    beginResetModel();
    rebuildColumns();
    const db::Query* q = dataSet();
    const bool active = q && q->isActive();
    m_rowCount = active ? q->recordCount() : 0;
    // recNo() is 1-based, so record 1 becomes model row 0.
    m_currentRow = active ? q->recNo() - 1 : -1;
    m_pendingInsert = m_pendingRemove = -1;
    endResetModel();
    invalidateSummaries();
    // The signal is emitted even when the row number is unchanged, unlike setCurrent(), which
    // returns early on an equal row.
    emit currentRowChanged(m_currentRow);
}

void QueryTableModel::rebuildColumns() {
    const db::Query* q = dataSet();
    m_columns.clear();
    m_fieldIndex.clear();
    // Defined columns win, even on a closed dataset. Without them, an open dataset gives one
    // column per field, in field order, each titled by its field name.
    if (!m_defined.empty()) {
        m_columns = m_defined;
    } else if (q && q->isActive()) {
        for (int f = 0; f < q->fieldCount(); ++f)
            m_columns.push_back(GridColumn::of(q->field(f).name()));
    }
    for (const GridColumn& c : m_columns) {
        // A column whose field the dataset lacks, or any column when there is no dataset, maps to
        // -1, and data() returns nothing for its cells.
        const db::Field* f = q ? q->findField(c.fieldName) : nullptr;
        m_fieldIndex.push_back(f ? f->index() : -1);
    }
}

void QueryTableModel::setCurrent(int row) {
    if (row == m_currentRow)
        return;
    const int old = m_currentRow;
    m_currentRow = row;
    if (old >= 0 && old < m_rowCount)
        emit headerDataChanged(Qt::Vertical, old, old);
    if (row >= 0 && row < m_rowCount)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit currentRowChanged(row);
}

int QueryTableModel::datasetRow(int row) const {
    // At most one marker is set, and only while beginInsertRows or beginRemoveRows runs; at all
    // other times the model row and the dataset row are the same.
    if (m_pendingInsert >= 0 && row >= m_pendingInsert)
        return row + 1;
    if (m_pendingRemove >= 0 && row >= m_pendingRemove)
        return row == m_pendingRemove ? -1 : row - 1;
    return row;
}

void QueryTableModel::invalidateSummaries() {
    // Only a flag is cleared here; values are recomputed on the next summaryValue() call, and
    // summariesChanged tells the footer to ask again.
    m_summariesValid = false;
    emit summariesChanged();
}

// ---- summaries --------------------------------------------------------------------------------

std::optional<double> QueryTableModel::summaryValue(int column) const {
    if (column < 0 || column >= columnCount() || m_columns[column].summary == GridColumn::Summary::None ||
        !isActive())
        return std::nullopt;
    if (!m_summariesValid) {
        m_summaries.assign(m_columns.size(), std::nullopt);
        m_summariesValid = true;
    }
    std::optional<double>& cached = m_summaries[column];
    // Each column is computed at most once per invalidation. Count adds one per non-null value,
    // and Sum adds only numeric values: over 5, null, 'x' and 2, Count gives 3 and Sum gives 7. A
    // column whose field is missing totals 0.
    if (!cached) {
        const db::Query* q = dataSet();
        const int f = m_fieldIndex[column];
        const bool count = m_columns[column].summary == GridColumn::Summary::Count;
        double total = 0;
        if (f >= 0) {
            for (int r = 0, n = q->recordCount(); r < n; ++r) {
                const db::Variant v = q->valueAt(r, f);
                if (count)
                    total += v.isNull() ? 0 : 1;
                else if (v.isNumber())
                    total += v.toFloat();
            }
        }
        cached = total;
    }
    return cached;
}

QString QueryTableModel::summaryText(int column) const {
    const std::optional<double> v = summaryValue(column);
    // The text is empty for a column without a summary or while the dataset is inactive, the cases
    // where summaryValue() gives nothing.
    return v ? formatFloat(*v, m_columns[column].summaryFormat) : QString();
}

// ---- the model --------------------------------------------------------------------------------

int QueryTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rowCount; }

int QueryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

bool QueryTableModel::isChecked(int row, int column) const {
    return sameFieldValue(dataSet()->valueAt(row, m_fieldIndex[column]), m_columns[column].checkedValue);
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !isActive())
        return QVariant();
    const int row = datasetRow(index.row());
    const int f = m_fieldIndex[index.column()];
    if (row < 0 || f < 0)
        return QVariant();
    const GridColumn& column = m_columns[index.column()];
    const db::Query* q = dataSet();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Tick-box columns show no text, only their check state.
        if (column.checkBox)
            return QVariant();
        return q->displayTextAt(row, f);
    case Qt::CheckStateRole:
        if (!column.checkBox)
            return QVariant();
        return isChecked(row, index.column()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        if (column.alignment)
            return static_cast<int>(column.alignment | Qt::AlignVCenter);
        if (column.checkBox)
            return static_cast<int>(Qt::AlignCenter);
        const db::Variant::Type t = q->field(f).type();
        const bool number = t == db::Variant::Type::Float || t == db::Variant::Type::Integer;
        return static_cast<int>((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
        return QVariant();
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount())
            return QVariant();
        const GridColumn& c = m_columns[section];
        if (role == Qt::DisplayRole)
            return c.caption.isEmpty() ? c.fieldName : c.caption;
        if (role == Qt::TextAlignmentRole)
            return static_cast<int>(c.headerAlignment ? c.headerAlignment | Qt::AlignVCenter
                                                      : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant();
    }
    if (section < 0 || section >= m_rowCount)
        return QVariant();
    // The row indicator: the current record, and whether it is being edited or inserted.
    if (role == Qt::DisplayRole) {
        if (section != m_currentRow)
            return QString();
        const db::Query* q = dataSet();
        // On the current row only, the indicator shows 'I' in Edit state, '*' in Insert state and
        // a pointer mark otherwise.
        if (q && q->state() == db::Query::State::Edit)
            return QStringLiteral("I");
        if (q && q->state() == db::Query::State::Insert)
            return QStringLiteral("*");
        return QStringLiteral("\u25B8");
    }
    if (role == Qt::TextAlignmentRole)
        return static_cast<int>(Qt::AlignCenter);
    return QVariant();
}

Qt::ItemFlags QueryTableModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const GridColumn& c = m_columns[index.column()];
    const db::Query* q = dataSet();
    // A cell is clickable only when its column is both a tick box and editable, the dataset keeps
    // cached updates, and the field exists.
    if (c.checkBox && c.editable && q && q->cachedUpdates() && m_fieldIndex[index.column()] >= 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool QueryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !(flags(index) & Qt::ItemIsUserCheckable) || !isActive())
        return false;
    const GridColumn& c = m_columns[index.column()];
    const int f = m_fieldIndex[index.column()];
    // Any value other than Qt::Checked, including a partial check, stores uncheckedValue.
    const bool tick = value.toInt() == Qt::Checked;
    const QString text = tick ? c.checkedValue : c.uncheckedValue;
    const int row = datasetRow(index.row());
    // A click in the grid is an event: a failure goes to the exception hook, never into Qt.
    return guarded(this, [&] {
        db::Query& q = *dataSet();
        // The clicked record is made current before edit, setAsText and post. A failure at any
        // step skips the rest, and setData returns false.
        q.setRecNo(row + 1);
        q.edit();
        q.field(f).setAsText(text);
        q.post();
    });
}

} // namespace zavra::ui

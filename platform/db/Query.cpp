/*
 * Implements the in-memory dataset. open() runs the statement on the Database's connection, builds
 * a Field for each result column followed by the calculated fields, and loads every row into a
 * RowStore with a current position. Navigation and editing address rows by position. The cache of
 * changes keys its status and original values by RowStore slot, so its entries stay attached to
 * their records when inserts and deletes shift positions. Each change of state reaches linked
 * DataSources through notify() and the window through the QueryEvents handlers. Nearly every
 * operation requires the query to be active, and editing also requires cached mode.
 */
#include "platform/db/Query.h"

#include "platform/db/Connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"

#include <algorithm>

namespace zavra::db {

// Registering gives the Database a way to reach the query; the destructor removes it again when
// m_database is still set.
Query::Query(Database& database, QString name) : m_database(&database), m_name(std::move(name)) {
    database.addDataset(this);
}

Query::~Query() {
    // No events here: the window that owned the handlers may be half destroyed already.
    const std::vector<DataSource*> sources = m_sources;
    for (DataSource* ds : sources)
        ds->dataSetGone();
    if (m_database)
        m_database->removeDataset(this);
}

Database& Query::database() const {
    // database() throws through fail rather than returning a null reference.
    if (!m_database)
        fail(QStringLiteral("a consulta não tem banco de dados"));
    return *m_database;
}

// The query's name prefixes every message, e.g. "Query: o conjunto de dados está fechado".
void Query::fail(const QString& what) const { throw DatabaseError((m_name + QStringLiteral(": ") + what).toStdString()); }

void Query::requireActive() const {
    if (!m_active)
        fail(QStringLiteral("o conjunto de dados está fechado"));
}

void Query::requireEditable() const {
    if (!m_cachedUpdates)
        fail(QStringLiteral("não é possível alterar um conjunto de dados somente leitura"));
}

// ---- statement --------------------------------------------------------------------------------

void Query::setSql(const QStringList& lines) {
    // The query is closed before the lines change, so open rows always belong to the current
    // m_sql. Parameters are not touched.
    close();
    m_sql = lines;
}

void Query::setSqlText(const QString& text) {
    // CRLF becomes LF before the split, so "A\r\nB" gives ["A","B"] and no line keeps a trailing
    // "\r".
    QString normal = text;
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    setSql(normal.split(QLatin1Char('\n')));
}

void Query::addSql(const QString& line) {
    close();
    m_sql.append(line);
}

void Query::setSqlLine(int index, const QString& line) {
    if (index < 0 || index >= m_sql.size())
        fail(QStringLiteral("linha %1 do comando não existe").arg(index));
    close();
    m_sql[index] = line;
}

void Query::insertSqlLine(int index, const QString& line) {
    // Here index == size is allowed and appends, unlike set and remove. The check runs before
    // close(), so a bad index leaves an open query open.
    if (index < 0 || index > m_sql.size())
        fail(QStringLiteral("linha %1 do comando não existe").arg(index));
    close();
    m_sql.insert(index, line);
}

void Query::removeSqlLine(int index) {
    if (index < 0 || index >= m_sql.size())
        fail(QStringLiteral("linha %1 do comando não existe").arg(index));
    close();
    m_sql.removeAt(index);
}

// The connection parses the joined text, so the result reflects the lines exactly as they stand
// now.
QStringList Query::parameterNames() { return database().connection().parameterNames(sqlText()); }

// ---- running ----------------------------------------------------------------------------------

void Query::open() {
    // Opening an open query does not run the statement again; to refresh, close and open.
    if (m_active)
        return;
    Connection& connection = database().connection();
    // beforeOpen fires before the text is read, so lines or parameters a handler changes are the
    // ones that run.
    fire(m_events.beforeOpen); // may still set parameters or lines
    const QString text = sqlText();
    // This check fails before anything is sent to the server.
    if (!connection.returnsRows(text))
        fail(QStringLiteral("o comando não retorna registros"));
    StatementResult result = connection.execute(text, m_params);

    // Fields are built before the rows arrive. Each row then gets one blank column per calculated
    // field: 3 result columns plus 2 calculated fields give rows of 5.
    buildFields(result.columns);
    m_rows = std::move(result.rows);
    m_rows.addColumns(fieldCount() - m_dataFields);
    m_status.clear();
    m_original.clear();
    m_savedOrder.clear();
    m_orderSaved = false;
    m_modified = false;
    m_editOriginal.clear();
    // If onCalcFields throws, the rows are dropped and m_active stays false, so the query remains
    // closed (with its rebuilt fields).
    try {
        for (int r = 0; r < m_rows.rowCount(); ++r)
            computeCalcFields(r);
    } catch (...) {
        m_rows = RowStore();
        throw;
    }

    m_active = true;
    m_state = State::Browse;
    // After opening, bof is always true and eof is true only when there are no rows; the current
    // row is 0, or -1 when empty.
    m_current = m_rows.rowCount() > 0 ? 0 : -1;
    m_bof = true;
    m_eof = m_rows.rowCount() == 0;
    notify({DataChange::Kind::Opened});
    fire(m_events.afterOpen);
    if (!isEmpty())
        fire(m_events.afterScroll);
}

void Query::close() {
    if (!m_active)
        return;
    // beforeClose runs while the query is still active; if it throws, the query stays open.
    fire(m_events.beforeClose);
    // Only the rows go; the Field objects survive, so a later open can reuse them by name.
    m_rows = RowStore();
    m_active = false;
    m_state = State::Inactive;
    m_current = -1;
    m_bof = m_eof = true;
    m_modified = false;
    m_editOriginal.clear();
    m_status.clear();
    m_original.clear();
    m_savedOrder.clear();
    m_orderSaved = false;
    notify({DataChange::Kind::Closed});
    fire(m_events.afterClose);
}

void Query::execute() {
    // m_rowsAffected is reset before running, so a statement that throws leaves 0 rather than the
    // previous count.
    if (m_active)
        fail(QStringLiteral("operação não permitida em um conjunto de dados aberto"));
    m_rowsAffected = 0;
    const StatementResult result = database().connection().execute(sqlText(), m_params);
    m_rowsAffected = result.rowsAffected;
}

// ---- fields -----------------------------------------------------------------------------------

void Query::buildFields(const std::vector<ResultColumn>& columns) {
    // The previous data fields are set aside so that a column of the same name can take over its
    // Field object and keep its display format. Any that are not claimed are destroyed when
    // previous goes out of scope.
    std::vector<std::unique_ptr<Field>> previous;
    for (int i = 0; i < m_dataFields; ++i)
        previous.push_back(std::move(m_fields[i]));
    std::vector<std::unique_ptr<Field>> fields;
    const QStringList names = fieldNamesOf(columns);
    for (size_t c = 0; c < columns.size(); ++c) {
        const ResultColumn& col = columns[c];
        const QString& name = names[static_cast<qsizetype>(c)];
        std::unique_ptr<Field> field;
        // Matching ignores case; moved-out entries are null, so each old field is claimed at most
        // once.
        for (auto& old : previous) // a column of the same name keeps its field and display format
            if (old && old->m_name.compare(name, Qt::CaseInsensitive) == 0) {
                field = std::move(old);
                break;
            }
        if (field) {
            field->m_name = name;
            field->m_type = col.type;
            field->m_size = col.size;
        } else {
            field.reset(new Field(*this, name, col.type, col.size, false));
        }
        field->m_index = static_cast<int>(c);
        fields.push_back(std::move(field));
    }
    // Calculated fields follow the new data fields and are renumbered: with 2 old columns, 1
    // calculated field and 4 new columns, the calculated field moves from index 2 to 4.
    for (size_t i = m_dataFields; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = static_cast<int>(fields.size());
        fields.push_back(std::move(m_fields[i]));
    }
    // m_dataFields changes only after the loop above, which still needs the old count.
    m_dataFields = static_cast<int>(columns.size());
    m_fields = std::move(fields);
    indexFieldNames();
}

void Query::indexFieldNames() {
    // Each name leads where the search field by field (in any case) would: to the first field of
    // that name in any case.
    m_fieldsByName.clear();
    // A spelling maps to the first field matching it in any case, not necessarily the field
    // spelled that way: with fields "Nome" and "NOME", the key "NOME" leads to field 0.
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QString& name = m_fields[i]->name();
        if (m_fieldsByName.contains(name))
            continue;
        // This scan always stops at or before i, because field i matches its own name.
        size_t first = 0;
        while (m_fields[first]->name().compare(name, Qt::CaseInsensitive) != 0)
            ++first;
        m_fieldsByName.insert(name, m_fields[first].get());
    }
}

Field& Query::field(int index) const {
    if (index < 0 || index >= fieldCount())
        fail(QStringLiteral("índice de campo inválido: %1").arg(index));
    return *m_fields[index];
}

Field* Query::findField(const QString& name) const {
    // The exact-spelling hash is tried first, then a case-insensitive scan. Both give the first
    // matching field, so they agree; nullptr when nothing matches.
    if (Field* f = m_fieldsByName.value(name))
        return f;
    for (const auto& f : m_fields)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field& Query::field(const QString& name) const {
    if (Field* f = findField(name))
        return *f;
    fail(QStringLiteral("campo '%1' não encontrado").arg(name));
}

QStringList Query::fieldNamesOf(const std::vector<ResultColumn>& columns) {
    QStringList used;
    for (size_t c = 0; c < columns.size(); ++c) {
        const ResultColumn& col = columns[c];
        // An unnamed column is named by its 1-based position (COLUMN3). A repeated name gets the
        // first free suffix: NOME, NOME, NOME become NOME, NOME_1, NOME_2.
        QString name = col.name.isEmpty() ? QStringLiteral("COLUMN%1").arg(c + 1) : col.name;
        for (int k = 1; used.contains(name, Qt::CaseInsensitive); ++k) // the same name twice: NOME, NOME_1
            name = col.name + QStringLiteral("_%1").arg(k);
        used.append(name);
    }
    return used;
}

QStringList Query::fieldNames() const {
    QStringList names;
    for (const auto& f : m_fields)
        names.append(f->name());
    return names;
}

Field& Query::addCalculatedField(const QString& name, Variant::Type type, int size) {
    // Only while closed, because open() is what adds the calculated columns to the rows.
    // Uniqueness ignores case through findField.
    if (m_active)
        fail(QStringLiteral("campos calculados são definidos com o conjunto de dados fechado"));
    if (findField(name))
        fail(QStringLiteral("o campo '%1' já existe").arg(name));
    m_fields.emplace_back(new Field(*this, name, type, size, true));
    m_fields.back()->m_index = fieldCount() - 1;
    m_fieldsByName.insert(name, m_fields.back().get()); // a new name: findField refused it above
    return *m_fields.back();
}

Variant Query::fieldValue(const Field& field) const {
    // During a calculation the row read is m_calcRow, so onCalcFields can fill every row while the
    // current record stays where it is.
    const bool calculating = m_state == State::CalcFields;
    if (!m_active && !calculating)
        return Variant();
    const int row = calculating ? m_calcRow : m_current;
    // An inactive query, no current record or a column beyond the row gives a null Variant rather
    // than an error.
    if (row < 0 || field.index() < 0 || field.index() >= m_rows.columnCount())
        return Variant();
    return m_rows.value(row, field.index());
}

void Query::setFieldValue(Field& field, const Variant& value) {
    // Inside onCalcFields only calculated fields may be written; this neither marks the record
    // modified nor notifies anyone.
    if (m_state == State::CalcFields) {
        if (!field.isCalculated())
            fail(QStringLiteral("o campo '%1' não pode ser alterado no cálculo").arg(field.name()));
        m_rows.setValue(m_calcRow, field.index(), field.converted(value));
        return;
    }
    if (m_state != State::Edit && m_state != State::Insert)
        fail(QStringLiteral("o conjunto de dados não está em modo de edição ou inserção"));
    m_rows.setValue(m_current, field.index(), field.converted(value));
    m_modified = true;
    // A data value that changes recomputes the calculated fields, so several columns may differ
    // and subscribers hear of the whole row; otherwise only the one field.
    if (!field.isCalculated() && m_events.onCalcFields && fieldCount() > m_dataFields) {
        computeCalcFields(m_current);
        notify({DataChange::Kind::RowChanged, m_current});
    } else {
        notify({DataChange::Kind::FieldChanged, m_current, field.index()});
    }
}

// Row -1 means the change of look applies to the column in every row.
void Query::fieldLookChanged(const Field& field) { notify({DataChange::Kind::FieldChanged, -1, field.index()}); }

void Query::computeCalcFields(int row) {
    if (!m_events.onCalcFields || fieldCount() == m_dataFields)
        return;
    // Calculated columns are cleared first, so any the handler leaves unset read as null.
    for (int f = m_dataFields; f < fieldCount(); ++f)
        m_rows.setValue(row, f, Variant());
    // The guard restores the state and calculation row even when the handler throws, so the query
    // never stays in CalcFields; it restores the previous m_calcRow, not -1.
    struct Restore {
        Query& q;
        State state;
        int row;
        ~Restore() {
            q.m_state = state;
            q.m_calcRow = row;
        }
    } restore{*this, m_state, m_calcRow};
    m_state = State::CalcFields;
    m_calcRow = row;
    m_events.onCalcFields(*this);
}

Variant Query::valueAt(int row, int field) const {
    // Grids may ask for any cell, so out-of-range requests give null instead of throwing.
    if (!m_active || row < 0 || row >= m_rows.rowCount() || field < 0 || field >= m_rows.columnCount())
        return Variant();
    return m_rows.value(row, field);
}

QString Query::displayTextAt(int row, int field) const {
    if (field < 0 || field >= fieldCount())
        return QString();
    return m_fields[field]->displayTextOf(valueAt(row, field));
}

// ---- navigation -------------------------------------------------------------------------------

void Query::moveTo(int row, bool bof, bool eof) {
    // beforeScroll and afterScroll fire even when the row stays the same; only the Scrolled
    // notification depends on an actual move.
    fire(m_events.beforeScroll);
    const bool moved = row != m_current;
    m_current = row;
    m_bof = bof;
    m_eof = eof;
    if (moved)
        notify({DataChange::Kind::Scrolled, row});
    fire(m_events.afterScroll);
}

void Query::first() {
    requireActive();
    checkBrowseMode();
    const bool empty = isEmpty();
    // On an empty query the current row becomes -1 with both bof and eof set.
    moveTo(empty ? -1 : 0, true, empty);
}

void Query::last() {
    requireActive();
    checkBrowseMode();
    const bool empty = isEmpty();
    // recordCount() - 1 is -1 when empty; bof is set only in that case.
    moveTo(recordCount() - 1, empty, true);
}

void Query::next() {
    requireActive();
    checkBrowseMode();
    // At the last record, next() stays put but sets eof and still fires the scroll events.
    if (m_current + 1 < recordCount())
        moveTo(m_current + 1, false, false);
    else
        moveTo(m_current, isEmpty(), true);
}

void Query::prior() {
    requireActive();
    checkBrowseMode();
    if (m_current > 0)
        moveTo(m_current - 1, false, false);
    else
        moveTo(m_current, true, isEmpty());
}

void Query::setRecNo(int recNo) {
    requireActive();
    checkBrowseMode();
    // recNo is 1-based. Out-of-range values are clamped: with 10 records, setRecNo(25) goes to row
    // 9 and setRecNo(0) to row 0.
    if (isEmpty() || recNo == m_current + 1)
        return;
    moveTo(std::clamp(recNo, 1, recordCount()) - 1, false, false);
}

bool Query::locate(const QString& fieldNames, const std::vector<Variant>& values, LocateOptions options) {
    requireActive();
    checkBrowseMode();
    std::vector<Field*> fields;
    // Names are split at ';' and trimmed, with empty parts skipped; an unknown name throws through
    // field().
    for (const QString& name : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        fields.push_back(&field(name.trimmed()));
    if (fields.empty() || fields.size() != values.size())
        fail(QStringLiteral("a pesquisa precisa de um valor para cada campo"));
    const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The sought values in each field's terms, converted once.
    std::vector<Variant> wanted;
    // Non-text fields get the sought value converted by the field once, before the scan; text
    // fields and nulls keep the value as given.
    for (size_t i = 0; i < fields.size(); ++i)
        wanted.push_back(fields[i]->type() == Field::Type::Text || values[i].isNull() ? values[i]
                                                                                       : fields[i]->converted(values[i]));
    auto matches = [&](int row) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Variant have = m_rows.value(row, fields[i]->index());
            const Variant& want = wanted[i];
            // A null matches only a null.
            if (want.isNull() || have.isNull()) {
                if (want.isNull() != have.isNull())
                    return false;
                continue;
            }
            // If either side is text, the comparison is textual with the chosen case rule, and
            // partialKey means a prefix: "Silva" matches "sil" when case is ignored. Anything else
            // must be equal as Variant.
            if (have.type() == Variant::Type::Text || want.type() == Variant::Type::Text) {
                const QString a = have.toText(), b = want.toText();
                if (options.partialKey ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                    return false;
            } else if (have != want) {
                return false;
            }
        }
        return true;
    };
    // The search always starts at the first record, not the current one. With no match it returns
    // false without moving or firing events.
    for (int r = 0; r < recordCount(); ++r)
        if (matches(r)) {
            moveTo(r, false, false);
            return true;
        }
    return false;
}

// ---- editing ----------------------------------------------------------------------------------

void Query::setCachedUpdates(bool cached) {
    // Setting the mode it already has is allowed while open; only a real switch needs the query
    // closed.
    if (m_active && cached != m_cachedUpdates)
        fail(QStringLiteral("o modo de atualização é escolhido com o conjunto de dados fechado"));
    m_cachedUpdates = cached;
}

void Query::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    notify({DataChange::Kind::StateChanged, m_current});
}

void Query::checkBrowseMode() {
    // Leaving an edit before a move posts it if anything changed and otherwise cancels it, so an
    // insert holding only defaults disappears.
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (m_modified)
        post();
    else
        cancel();
}

void Query::saveOrder() {
    // The order is saved once, before the first insert or delete since opening or commitUpdates,
    // so cancelAll can restore it.
    if (!m_orderSaved) {
        m_savedOrder = m_rows.order();
        m_orderSaved = true;
    }
}

void Query::edit() {
    requireActive();
    requireEditable();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (isEmpty()) { // as the system's datasets do: editing nothing starts a new record
        insert();
        return;
    }
    fire(m_events.beforeEdit);
    // These are the values before editing: cancel restores them and post may record them as the
    // original.
    m_editOriginal = m_rows.slotValues(m_rows.slot(m_current));
    m_modified = false;
    setState(State::Edit);
    fire(m_events.afterEdit);
}

void Query::insert() { beginInsert(false); }
void Query::append() { beginInsert(true); }

void Query::beginInsert(bool atEnd) {
    requireActive();
    requireEditable();
    checkBrowseMode();
    fire(m_events.beforeInsert);
    fire(m_events.beforeScroll);
    saveOrder();
    // insert goes before the current record (or at 0 when there is none), append after the last.
    // With 5 records and current 2, insert puts the new row at 2 and append at 5.
    const int at = atEnd ? recordCount() : std::max(m_current, 0);
    m_rows.insertRow(at);
    m_current = at;
    m_bof = m_eof = false;
    notify({DataChange::Kind::RowInserted, at});
    setState(State::Insert);
    m_modified = false;
    try {
        fire(m_events.onNewRecord);
        // Values written by onNewRecord set m_modified, and it is reset here; a move away from a
        // record the user has not touched then cancels it.
        m_modified = false; // defaults alone do not make the record worth posting
        computeCalcFields(at);
    } catch (...) {
        // If onNewRecord or a calculation throws, discardEdit removes the half-made row before
        // rethrowing.
        discardEdit();
        throw;
    }
    notify({DataChange::Kind::Scrolled, at});
    fire(m_events.afterInsert);
    fire(m_events.afterScroll);
}

void Query::post() {
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    fire(m_events.beforePost);
    const RowStore::Slot s = m_rows.slot(m_current);
    // A posted insert is Inserted, and later edits keep it Inserted. try_emplace keeps the first
    // original, so editing A→B and then B→C leaves A as the original.
    if (m_state == State::Insert) {
        m_status[s] = UpdateStatus::Inserted;
    } else if (m_modified) {
        auto it = m_status.find(s);
        if (it == m_status.end() || it->second != UpdateStatus::Inserted) {
            m_original.try_emplace(s, m_editOriginal); // the values as opened, not as last posted
            m_status[s] = UpdateStatus::Modified;
        }
    }
    m_editOriginal.clear();
    m_modified = false;
    computeCalcFields(m_current);
    setState(State::Browse);
    notify({DataChange::Kind::RowChanged, m_current});
    fire(m_events.afterPost);
}

void Query::discardEdit() {
    // discardEdit fires no events; cancel, remove, cancelAll and a failed insert all use it.
    const State was = m_state;
    const int at = m_current;
    std::vector<Variant> original = std::move(m_editOriginal);
    m_editOriginal.clear();
    m_modified = false;
    // Browse before any data source hears of the change: one that moves the dataset (a grid
    // following its current row) must not find the edit still open and discard it a second time.
    m_state = State::Browse;
    if (was == State::Edit) {
        m_rows.setSlotValues(m_rows.slot(at), original);
        notify({DataChange::Kind::RowChanged, at});
    } else if (was == State::Insert) {
        m_rows.removeRow(at);
        const int n = recordCount();
        // The current row stays at the same position, or falls back to the new last one: removing
        // row 3 of 4 makes row 2 current.
        m_current = n == 0 ? -1 : std::min(at, n - 1);
        m_bof = m_eof = n == 0;
        notify({DataChange::Kind::RowRemoved, at});
        notify({DataChange::Kind::Scrolled, m_current});
    }
    if (was != State::Browse)
        notify({DataChange::Kind::StateChanged, m_current});
}

void Query::cancel() {
    requireActive();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    fire(m_events.beforeCancel);
    // This must be read before discardEdit switches the state to Browse.
    const bool dropped = m_state == State::Insert;
    discardEdit();
    fire(m_events.afterCancel);
    if (dropped)
        fire(m_events.afterScroll);
}

void Query::remove() {
    requireActive();
    requireEditable();
    // Here the cancel events fire, not the delete events.
    if (m_state == State::Insert) { // deleting a record never posted drops it
        cancel();
        return;
    }
    if (m_state == State::Edit)
        discardEdit();
    if (isEmpty())
        fail(QStringLiteral("operação não permitida em um conjunto de dados vazio"));
    fire(m_events.beforeDelete);
    fire(m_events.beforeScroll);
    saveOrder();
    const int at = m_current;
    const RowStore::Slot s = m_rows.slot(at);
    auto it = m_status.find(s);
    // Deleting a record inserted in the cache leaves no entry at all.
    if (it != m_status.end() && it->second == UpdateStatus::Inserted) {
        m_status.erase(it); // it never existed as far as the opening is concerned
    } else {
        // try_emplace keeps an earlier original when the record was modified before it was
        // deleted.
        m_original.try_emplace(s, m_rows.slotValues(s));
        m_status[s] = UpdateStatus::Deleted;
    }
    m_rows.removeRow(at);
    const int n = recordCount();
    m_current = n == 0 ? -1 : std::min(at, n - 1);
    m_bof = m_eof = n == 0;
    notify({DataChange::Kind::RowRemoved, at});
    notify({DataChange::Kind::Scrolled, m_current});
    fire(m_events.afterDelete);
    fire(m_events.afterScroll);
}

void Query::cancelAll() {
    requireActive();
    if (m_state == State::Edit || m_state == State::Insert)
        discardEdit();
    if (m_orderSaved)
        m_rows.setOrder(std::move(m_savedOrder));
    for (const auto& [s, values] : m_original)
        m_rows.setSlotValues(s, values);
    m_status.clear();
    m_original.clear();
    m_savedOrder.clear();
    m_orderSaved = false;
    // The query returns to the first record through notifications alone; no scroll events fire.
    m_current = isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = isEmpty();
    notify({DataChange::Kind::Reset});
    notify({DataChange::Kind::Scrolled, m_current});
}

void Query::commitUpdates() {
    requireActive();
    // An open edit is posted or cancelled first. The rows stay as they are and only the
    // bookkeeping is forgotten; nothing goes to the server.
    checkBrowseMode();
    m_status.clear();
    m_original.clear();
    m_savedOrder.clear();
    m_orderSaved = false;
}

Query::UpdateStatus Query::updateStatus() const {
    if (!m_active || m_current < 0)
        return UpdateStatus::Unmodified;
    auto it = m_status.find(m_rows.slot(m_current));
    return it == m_status.end() ? UpdateStatus::Unmodified : it->second;
}

std::vector<Query::CachedChange> Query::cachedChanges() const {
    // Changes are sorted by current position. Slots with no position, as after a deletion, go
    // after every present record in slot order: with 10 records, deleted slot 3 sorts as 13.
    std::vector<std::pair<int, CachedChange>> ordered;
    for (const auto& [s, status] : m_status) {
        CachedChange change{status, m_rows.slotValues(s), {}};
        if (auto it = m_original.find(s); it != m_original.end())
            change.original = it->second;
        const int position = m_rows.positionOf(s);
        ordered.emplace_back(position < 0 ? recordCount() + static_cast<int>(s) : position, std::move(change));
    }
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CachedChange> out;
    for (auto& [position, change] : ordered)
        out.push_back(std::move(change));
    return out;
}

// ---- data sources -----------------------------------------------------------------------------

void Query::notify(const DataChange& change) {
    // While controls are disabled, changes are dropped rather than queued; enableControls makes up
    // for them with a full refresh.
    if (m_controlsDisabled > 0)
        return;
    // The loop uses a copy, and each source is checked as still linked, so a source unlinked by an
    // earlier delivery hears nothing more.
    const std::vector<DataSource*> sources = m_sources;
    for (DataSource* ds : sources)
        if (std::find(m_sources.begin(), m_sources.end(), ds) != m_sources.end())
            ds->deliver(change);
}

void Query::disableControls() { ++m_controlsDisabled; }

void Query::enableControls() {
    // Calls are counted, so only the enable matching the first disable refreshes, and an extra
    // enable does nothing.
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    // Subscribers missed an unknown number of changes: tell them to read everything again.
    notify({m_active ? DataChange::Kind::Opened : DataChange::Kind::Closed});
    if (m_active)
        notify({DataChange::Kind::Scrolled, m_current});
}

} // namespace zavra::db

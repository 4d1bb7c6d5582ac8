/*
 * Connects one control to one field of a data source's dataset. The field is looked up by name on
 * each access. m_modified marks a change the control holds but the field lacks. onChange() reloads
 * the control on the data events that concern its record, unless the link caused them itself
 * (m_ownChange). A registry of all links lets updateRecord() commit every pending control of one
 * dataset.
 */
#include "platform/ui/FieldDataLink.h"

#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Guarded.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace zavra::ui {

namespace {
// Every live link, for updateRecord(). User-interface thread only.
std::vector<FieldDataLink*>& links() {
    static std::vector<FieldDataLink*> all;
    return all;
}
} // namespace

FieldDataLink::FieldDataLink(QWidget* control, std::function<void()> refresh,
                             std::function<void(db::Field&)> commit)
    : m_control(control), m_refresh(std::move(refresh)), m_commit(std::move(commit)) {
    links().push_back(this);
}

FieldDataLink::~FieldDataLink() {
    auto& all = links();
    // Each link leaves the registry, so updateRecord never reaches a destroyed one.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FieldDataLink::setDataSource(db::DataSource* source) {
    // The same source again neither resubscribes nor drops the user's unwritten change.
    if (source == dataSource())
        return;
    m_subscription.reset();
    if (source)
        m_subscription = DataSourceSubscription(*source, [this](const db::DataChange& c) { onChange(c); });
    m_modified = false;
    if (m_refresh)
        m_refresh();
}

void FieldDataLink::setFieldName(const QString& name) {
    m_fieldName = name;
    m_modified = false;
    if (m_refresh)
        m_refresh();
}

db::Field* FieldDataLink::field() const {
    db::Query* q = dataSet();
    if (!q || !q->isActive() || m_fieldName.isEmpty())
        return nullptr;
    return q->findField(m_fieldName);
}

bool FieldDataLink::canModify() const {
    const db::Query* q = dataSet();
    const db::Field* f = field();
    // Editing needs cached updates and a field that is not calculated, and the control must not be
    // read-only.
    return !m_readOnly && q && q->cachedUpdates() && f && !f->isCalculated();
}

bool FieldDataLink::edit() {
    db::Query* q = dataSet();
    if (!q || !canModify())
        return false;
    if (q->state() == db::Query::State::Edit || q->state() == db::Query::State::Insert)
        return true;
    // m_ownChange silences onChange for the state change that edit() itself causes, so a control
    // is not reloaded in the middle of typing.
    m_ownChange = true;
    const bool ok = guarded(m_control, [&] { q->edit(); });
    m_ownChange = false;
    // Success needs both no failure and a dataset that is now in Edit or Insert.
    return ok && (q->state() == db::Query::State::Edit || q->state() == db::Query::State::Insert);
}

void FieldDataLink::commit() {
    if (!m_modified)
        return;
    db::Field* f = field();
    db::Query* q = dataSet();
    if (!f || !q) {
        m_modified = false;
        return;
    }
    if (q->state() != db::Query::State::Edit && q->state() != db::Query::State::Insert) {
        m_ownChange = true;
        // The guard resets m_ownChange even when edit() throws.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_ownChange};
        q->edit();
    }
    // If m_commit throws, m_modified stays true, so a later commit tries again.
    m_commit(*f); // throws on a bad text: the control keeps what the user typed
    m_modified = false;
    if (m_refresh)
        m_refresh();
}

bool FieldDataLink::commitGuarded() {
    return guarded(m_control, [&] { commit(); });
}

void FieldDataLink::updateRecord(db::Query& dataSet) {
    // A copy is walked because a commit may add or remove links; each link is checked against the
    // live list before use.
    const std::vector<FieldDataLink*> all = links();
    for (FieldDataLink* link : all)
        if (std::find(links().begin(), links().end(), link) != links().end() && link->dataSet() == &dataSet)
            link->commit();
}

bool sameFieldValue(const db::Variant& value, const QString& text) {
    if (value.isNull())
        return false;
    if (value.isNumber()) {
        // A numeric field compares as a number when the text parses, so 1.0 matches "1"; otherwise
        // the texts compare ignoring case.
        if (const std::optional<double> n = tryTextToFloat(text))
            return value.toFloat() == *n;
    }
    return value.toText().compare(text, Qt::CaseInsensitive) == 0;
}

void FieldDataLink::onChange(const db::DataChange& change) {
    using Kind = db::DataChange::Kind;
    if (m_ownChange)
        return; // the control already shows what it wants
    const db::Query* q = dataSet();
    switch (change.kind) {
    case Kind::FieldChanged: {
        const db::Field* f = field();
        // recNo is 1-based and row 0-based, so a change at row 4 concerns record 5; a negative row
        // concerns any record.
        if (!f || (change.field != f->index()) || (change.row >= 0 && q && change.row != q->recNo() - 1))
            return;
        break;
    }
    case Kind::RowInserted:
    case Kind::RowRemoved:
    case Kind::RowChanged:
        // Only a RowChanged on another row is ignored; inserts and removals always reload.
        if (q && change.row >= 0 && change.row != q->recNo() - 1 && change.kind == Kind::RowChanged)
            return;
        break;
    case Kind::StateChanged:
        // Another control began editing: what this one holds is still the record's value; typed
        // text that was not written yet stays.
        if (m_modified && q && q->state() != db::Query::State::Browse)
            return;
        break;
    default:
        break;
    }
    // Any event that gets this far drops the pending change and reloads from the field.
    m_modified = false;
    if (m_refresh)
        m_refresh();
}

} // namespace zavra::ui

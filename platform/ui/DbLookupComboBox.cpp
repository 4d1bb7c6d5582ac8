/*
 * Fills the combo box from a list dataset and keeps the entries, the chosen key m_key and the
 * current record of the list dataset in step. m_keys runs parallel to the item texts. reload()
 * rebuilds both and selects m_key again, refresh() takes m_key from the bound field, and chosen()
 * handles a user pick. m_loading marks index changes made by code.
 */
#include "platform/ui/DbLookupComboBox.h"

#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Guarded.h"

namespace zavra::ui {

DbLookupComboBox::DbLookupComboBox(QWidget* parent) : FieldControl(parent) {
    setEditable(false);
    // activated is emitted only for user choices, not for setCurrentIndex, so reload() and
    // showKey() never write the field.
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { chosen(index); });
}

void DbLookupComboBox::setListSource(db::DataSource* source) {
    m_list.reset();
    if (source)
        m_list = DataSourceSubscription(*source, [this](const db::DataChange& change) {
            using Kind = db::DataChange::Kind;
            // Moving through the list is the box's own doing (or irrelevant to its entries).
            if (change.kind != Kind::Scrolled && change.kind != Kind::StateChanged)
                reload();
        });
    reload();
}

void DbLookupComboBox::setKeyField(const QString& name) {
    m_keyField = name;
    reload();
}

void DbLookupComboBox::setListField(const QString& name) {
    m_listField = name;
    reload();
}

db::Variant DbLookupComboBox::entryKey(int index) const {
    // Indices out of range give a default-constructed Variant.
    return index >= 0 && index < entryCount() ? m_keys[static_cast<size_t>(index)] : db::Variant();
}

void DbLookupComboBox::reload() {
    m_loading = true;
    clear();
    m_keys.clear();
    const db::Query* q = m_list.dataSet();
    // Without an active dataset holding both fields the box stays empty, but showKey() still runs.
    const db::Field* key = q && q->isActive() ? q->findField(m_keyField) : nullptr;
    const db::Field* shown = q && q->isActive() ? q->findField(m_listField) : nullptr;
    if (key && shown) {
        const int n = q->recordCount();
        m_keys.reserve(static_cast<size_t>(n));
        QStringList texts;
        texts.reserve(n);
        for (int r = 0; r < n; ++r) {
            // Item r and m_keys[r] come from the same record, so an index maps straight to its
            // key.
            m_keys.push_back(q->valueAt(r, key->index()));
            texts.append(q->displayTextAt(r, shown->index()));
        }
        addItems(texts);
    }
    m_loading = false;
    showKey();
}

void DbLookupComboBox::showKey() {
    m_loading = true;
    int found = -1;
    // A null key matches nothing and shows index -1; among equal keys the first entry wins.
    if (!m_key.isNull())
        for (int i = 0; i < entryCount() && found < 0; ++i)
            if (m_keys[static_cast<size_t>(i)] == m_key)
                found = i;
    setCurrentIndex(found);
    m_loading = false;
}

void DbLookupComboBox::locateList() {
    db::Query* q = m_list.dataSet();
    if (!q || !q->isActive() || m_key.isNull() || !q->findField(m_keyField))
        return;
    q->locate(m_keyField, m_key);
}

void DbLookupComboBox::setKeyValue(const db::Variant& key) {
    m_key = key;
    showKey();
    locateList();
}

void DbLookupComboBox::refresh() {
    const db::Field* f = m_link.field();
    if (!m_link.dataSource())
        return; // an unbound box keeps its own key
    // A bound box whose field cannot be found gets a null key and shows no entry.
    m_key = f ? f->value() : db::Variant();
    showKey();
    // Following the record is an event, not the window's own call: failures go to the hook.
    guarded(this, [&] { locateList(); });
}

void DbLookupComboBox::chosen(int index) {
    if (m_loading || index < 0 || index >= entryCount())
        return;
    const db::Variant key = m_keys[static_cast<size_t>(index)];
    const bool ok = guarded(this, [&] {
        if (m_link.dataSource()) {
            if (!m_link.canModify() || !m_link.edit())
                ui::abort(); // nothing to change (a refusal was already reported)
            m_link.field()->setValue(key);
        }
        m_key = key;
        locateList();
    });
    // An unbound box keeps the new m_key even when moving the list failed, and it still emits.
    if (!ok && m_link.dataSource()) {
        refresh();
        return;
    }
    emit keyValueChanged();
}

} // namespace zavra::ui

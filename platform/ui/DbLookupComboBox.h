#pragma once
// A lookup list box: its entries are the records of a list dataset (the list field's display
// text), each standing for the value of the key field. The key chosen is keyValue(); choosing an
// entry moves the list dataset to that record, and, when the box is bound to a field of another
// dataset (setDataSource/setDataField), puts that record into edit state and writes the key into
// the field. A bound box follows its field as the record changes.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/db/Variant.h"
#include "platform/ui/FieldControl.h"

#include <QComboBox>

#include <vector>

namespace zavra::ui {

class DbLookupComboBox : public FieldControl<QComboBox> {
    Q_OBJECT
public:
    explicit DbLookupComboBox(QWidget* parent = nullptr);

    // The list.
    void setListSource(db::DataSource* source);
    db::DataSource* listSource() const { return m_list.source(); }
    void setKeyField(const QString& name);
    const QString& keyField() const { return m_keyField; }
    void setListField(const QString& name);
    const QString& listField() const { return m_listField; }

    // The chosen key (null when none). Setting it selects the entry and moves the list dataset to
    // its record; a key with no entry leaves the box empty.
    db::Variant keyValue() const { return m_key; }
    void setKeyValue(const db::Variant& key);
    int entryCount() const { return static_cast<int>(m_keys.size()); }
    db::Variant entryKey(int index) const;

signals:
    // The user chose an entry (after the list moved and the bound field was written).
    void keyValueChanged();

private:
    void reload();
    void refresh() override; // follows the bound field
    void chosen(int index);
    void showKey();
    void locateList(); // may throw

    DataSourceSubscription m_list;
    QString m_keyField;
    QString m_listField;
    std::vector<db::Variant> m_keys;
    db::Variant m_key;
};

} // namespace zavra::ui

#pragma once
// A data-aware edit box: shows a field of the current record (its display text, or its plain text
// while the box has the focus), puts the record into edit state when the user types, and writes
// the text into the field when the user leaves the box. A text that the field refuses (not a
// number, not a date) goes to the exception hook and the focus stays in the box with the text as
// typed. Read-only while the dataset cannot be changed.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldDataLink.h"

#include <QLineEdit>

namespace zavra::ui {

class DbEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }
    FieldDataLink& link() { return m_link; }

    // A box the window keeps read-only whatever the dataset allows.
    void setDataReadOnly(bool readOnly);
    bool isModified() const { return m_link.isModified(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void textEditedByUser();

    FieldDataLink m_link;
    bool m_loading = false;
};

} // namespace zavra::ui

#pragma once
// A data-aware date box (DateEdit bound to a date field of the current record). The date is shown
// and typed without its time of day; typing puts the record into edit state; leaving writes the
// date (midnight) into the field, or a null for the blank mask. A text that is not a date goes to
// the exception hook and the focus stays in the box.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/DateEdit.h"
#include "platform/ui/FieldDataLink.h"

namespace zavra::ui {

class DbDateEdit : public DateEdit {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }
    FieldDataLink& link() { return m_link; }

    void setDataReadOnly(bool readOnly);
    bool isModified() const { return m_link.isModified(); }

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh();
    void textEditedByUser();
    void store(db::Field& field);

    FieldDataLink m_link;
    bool m_loading = false;
};

} // namespace zavra::ui

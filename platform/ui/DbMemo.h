#pragma once
// A data-aware memo: several lines of a text field of the current record, at most maxLength()
// characters typed (0: no limit). Typing puts the record into edit state; leaving writes the text
// into the field. A memo the window makes read-only (setDataReadOnly) only shows the text.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldDataLink.h"

#include <QPlainTextEdit>

namespace zavra::ui {

class DbMemo : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit DbMemo(QWidget* parent = nullptr);

    void setDataSource(db::DataSource* source) { m_link.setDataSource(source); }
    db::DataSource* dataSource() const { return m_link.dataSource(); }
    void setDataField(const QString& name) { m_link.setFieldName(name); }
    const QString& dataField() const { return m_link.fieldName(); }
    db::Field* field() const { return m_link.field(); }
    FieldDataLink& link() { return m_link; }

    void setMaxLength(int characters);
    int maxLength() const { return m_maxLength; }
    void setDataReadOnly(bool readOnly);
    bool isModified() const { return m_link.isModified(); }
    // Pasting and dropping: only what still fits is inserted.
    void insertFromMimeData(const QMimeData* source) override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();
    void contentsChangedByUser();
    int room() const; // characters that may still be typed (INT_MAX without a limit)

    FieldDataLink m_link;
    int m_maxLength = 0;
    bool m_loading = false;
};

} // namespace zavra::ui

#include "platform/ui/DbDateEdit.h"

#include "platform/db/Field.h"

#include <QFocusEvent>

namespace zavra::ui {

DbDateEdit::DbDateEdit(QWidget* parent)
    : DateEdit(parent), m_link(this, [this] { refresh(); }, [this](db::Field& f) { store(f); }) {
    connect(this, &QLineEdit::textEdited, this, [this] { textEditedByUser(); });
    refresh();
}

void DbDateEdit::setDataReadOnly(bool readOnly) {
    m_link.setReadOnly(readOnly);
    refresh();
}

void DbDateEdit::refresh() {
    if (m_link.isModified())
        return;
    const db::Field* f = m_link.field();
    m_loading = true;
    if (f && !f->isNull())
        setDate(f->value().toDate());
    else
        clearDate();
    m_loading = false;
    setReadOnly(!m_link.canModify());
}

void DbDateEdit::store(db::Field& field) {
    const std::optional<QDate> d = date(); // throws for a text that is not a date
    if (d)
        field.setValue(db::Variant(*d));
    else
        field.clear();
}

void DbDateEdit::textEditedByUser() {
    if (m_loading)
        return;
    if (!m_link.isModified()) {
        const QString typed = text();
        const int cursor = cursorPosition();
        if (!m_link.edit()) {
            refresh();
            return;
        }
        if (text() != typed) {
            m_loading = true;
            setText(typed);
            setCursorPosition(cursor);
            m_loading = false;
        }
    }
    m_link.setModified(true);
}

void DbDateEdit::focusOutEvent(QFocusEvent* event) {
    DateEdit::focusOutEvent(event);
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (m_link.isModified() && !m_link.commitGuarded()) {
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

} // namespace zavra::ui

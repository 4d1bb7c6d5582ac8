#include "platform/ui/DbEdit.h"

#include "platform/db/Field.h"

#include <QFocusEvent>

namespace zavra::ui {

DbEdit::DbEdit(QWidget* parent)
    : QLineEdit(parent), m_link(this, [this] { refresh(); }, [this](db::Field& f) { f.setAsText(text()); }) {
    connect(this, &QLineEdit::textEdited, this, [this] { textEditedByUser(); });
    refresh();
}

void DbEdit::setDataReadOnly(bool readOnly) {
    m_link.setReadOnly(readOnly);
    refresh();
}

void DbEdit::refresh() {
    if (m_link.isModified())
        return; // the user's text stays until it is written or dropped
    const db::Field* f = m_link.field();
    m_loading = true;
    if (!f) {
        setText(QString());
    } else {
        // Texts are cut to the field's width as the user types, as the field would cut them.
        setMaxLength(f->type() == db::Variant::Type::Text && f->size() > 0 ? f->size() : 32767);
        setText(hasFocus() ? f->asText() : f->displayText());
    }
    m_loading = false;
    setReadOnly(!m_link.canModify());
}

void DbEdit::textEditedByUser() {
    if (m_loading)
        return;
    if (!m_link.isModified()) {
        const QString typed = text();
        const int cursor = cursorPosition();
        if (!m_link.edit()) {
            refresh();
            return;
        }
        // Entering edit state may have reloaded the box (a new record on an empty dataset).
        if (text() != typed) {
            m_loading = true;
            setText(typed);
            setCursorPosition(cursor);
            m_loading = false;
        }
    }
    m_link.setModified(true);
}

void DbEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!m_link.isModified())
        refresh(); // the plain text for editing
}

void DbEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Another window or a menu taking the focus is not leaving the box.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        return;
    if (!m_link.isModified()) {
        refresh(); // back to the display text
        return;
    }
    if (!m_link.commitGuarded()) {
        // The field refused the text: the user corrects it where it is.
        setFocus(Qt::OtherFocusReason);
        selectAll();
    }
}

} // namespace zavra::ui

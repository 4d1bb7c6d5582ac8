#include "platform/ui/DbEdit.h"

#include "platform/db/Field.h"

#include <QFocusEvent>

namespace zavra::ui {

DbEdit::DbEdit(QWidget* parent) : FieldControl(parent, [this](db::Field& f) { f.setAsText(text()); }) {
    followTyping();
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

void DbEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (!m_link.isModified())
        refresh(); // the plain text for editing
}

void DbEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    if (!isLeaving(*event))
        return;
    if (!m_link.isModified())
        refresh(); // back to the display text
    else if (!commitOnLeaving())
        selectAll();
}

} // namespace zavra::ui

/*
 * Binds a DateEdit to a date field. refresh() loads the field unless the user holds an unwritten
 * change. store() is the commit step the link runs on leaving. When the field refuses the date,
 * focusOutEvent() selects the text again.
 */
#include "platform/ui/DbDateEdit.h"

#include "platform/db/Field.h"

#include <QFocusEvent>

namespace zavra::ui {

DbDateEdit::DbDateEdit(QWidget* parent) : FieldControl(parent, [this](db::Field& f) { store(f); }) {
    followTyping();
    refresh();
}

void DbDateEdit::refresh() {
    // Skipping here keeps a date that was typed but not yet written.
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

void DbDateEdit::focusOutEvent(QFocusEvent* event) {
    DateEdit::focusOutEvent(event);
    if (isLeaving(*event) && !commitOnLeaving())
        selectAll();
}

} // namespace zavra::ui

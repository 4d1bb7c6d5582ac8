/*
 * Shows a field's display text in a plain-text label; the link is set read-only, so nothing here
 * ever edits.
 */
#include "platform/ui/DbText.h"

#include "platform/db/Field.h"

namespace zavra::ui {

DbText::DbText(QWidget* parent) : FieldControl(parent) {
    setTextFormat(Qt::PlainText);
    m_link.setReadOnly(true);
}

void DbText::refresh() {
    const db::Field* f = m_link.field();
    setText(f ? f->displayText() : QString());
}

} // namespace zavra::ui

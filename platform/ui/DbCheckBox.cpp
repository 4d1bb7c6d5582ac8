/*
 * Mirrors a field in the tick of a check box and writes the user's clicks straight into it.
 * refresh() compares the field only with the checked alternatives. nextCheckState() edits the
 * record, writes the first alternative of the new state and sets the tick, or reloads from the
 * field when the write fails.
 */
#include "platform/ui/DbCheckBox.h"

#include "platform/db/Field.h"
#include "platform/ui/Guarded.h"

namespace zavra::ui {

namespace {
// For "1;Y" this gives "1"; a text without ';' comes back whole.
QString firstValue(const QString& values) { return values.section(QLatin1Char(';'), 0, 0); }
} // namespace

DbCheckBox::DbCheckBox(QWidget* parent) : FieldControl(parent) { refresh(); }

void DbCheckBox::setValueChecked(const QString& value) {
    m_checked = value;
    refresh();
}

void DbCheckBox::setValueUnchecked(const QString& value) {
    m_unchecked = value;
    refresh();
}

bool DbCheckBox::matches(const db::Field& field, const QString& values) {
    const db::Variant v = field.value();
    for (const QString& one : values.split(QLatin1Char(';')))
        if (sameFieldValue(v, one))
            return true;
    return false;
}

void DbCheckBox::refresh() {
    const db::Field* f = m_link.field();
    QSignalBlocker block(this);
    // Signals stay blocked while the tick follows the field, so listeners see only the user's
    // clicks.
    setCheckState(f && matches(*f, m_checked) ? Qt::Checked : Qt::Unchecked);
}

void DbCheckBox::nextCheckState() {
    // The click is the user's: without an editable record nothing changes.
    if (!m_link.canModify() || !m_link.edit())
        return;
    const bool tick = checkState() != Qt::Checked;
    const QString value = firstValue(tick ? m_checked : m_unchecked);
    if (guarded(this, [&] { m_link.field()->setAsText(value); }))
        setCheckState(tick ? Qt::Checked : Qt::Unchecked);
    else
        refresh();
}

} // namespace zavra::ui

/*
 * Builds one radio button per caption. Each button's id in the QButtonGroup equals its item index,
 * so clicks and itemIndex map straight to m_items and m_values. refresh() selects the first item
 * whose value matches the field. buttonClicked() edits the record, writes the value and checks the
 * button, and on any refusal it falls back to refresh().
 */
#include "platform/ui/DbRadioGroup.h"

#include "platform/db/Field.h"
#include "platform/ui/Guarded.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace zavra::ui {

DbRadioGroup::DbRadioGroup(QWidget* parent)
    : FieldControl(parent), m_group(new QButtonGroup(this)), m_layout(new QVBoxLayout(this)) {
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { buttonClicked(id); });
}

void DbRadioGroup::setItems(const QStringList& captions) {
    // A deleted button also leaves the group, so old ids never linger.
    for (QRadioButton* b : m_buttons)
        delete b;
    m_buttons.clear();
    m_items = captions;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions.at(i), this);
        // Names take the box's objectName as it is when setItems runs.
        b->setObjectName(QStringLiteral("%1_item%2").arg(objectName()).arg(i));
        m_group->addButton(b, i);
        m_layout->addWidget(b);
        m_buttons.push_back(b);
    }
    refresh();
}

void DbRadioGroup::setValues(const QStringList& values) {
    m_values = values;
    refresh();
}

QString DbRadioGroup::valueOf(int index) const {
    // Missing values fall back to captions: with items A,B,C and values 1,2, item 2 stands for
    // "C".
    return index < m_values.size() ? m_values.at(index) : m_items.value(index);
}

int DbRadioGroup::itemIndex() const { return m_group->checkedId(); }

QRadioButton* DbRadioGroup::button(int index) const {
    return index >= 0 && index < static_cast<int>(m_buttons.size()) ? m_buttons[index] : nullptr;
}

void DbRadioGroup::check(int index) {
    // An exclusive group cannot show "none": lift exclusivity while unchecking.
    m_group->setExclusive(false);
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i)
        m_buttons[i]->setChecked(i == index);
    m_group->setExclusive(true);
}

void DbRadioGroup::refresh() {
    const db::Field* f = m_link.field();
    int selected = -1;
    if (f) {
        const db::Variant v = f->value();
        for (int i = 0; i < static_cast<int>(m_buttons.size()) && selected < 0; ++i)
            if (sameFieldValue(v, valueOf(i)))
                selected = i;
    }
    check(selected);
}

void DbRadioGroup::buttonClicked(int index) {
    if (!m_link.canModify() || !m_link.edit()) {
        refresh(); // nothing to change: the selection goes back to the field's value
        return;
    }
    const QString value = valueOf(index);
    if (!guarded(this, [&] { m_link.field()->setAsText(value); })) {
        refresh();
        return;
    }
    check(index);
    // The handler runs guarded after the write, so a failing handler leaves the value in the
    // field.
    guarded(this, [&] { emit itemClicked(index); });
}

} // namespace zavra::ui

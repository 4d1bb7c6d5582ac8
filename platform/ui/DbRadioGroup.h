#pragma once
// A data-aware radio group: one button per item; the button whose value equals the field of the
// current record is selected (none when no value matches, a null included). Picking a button puts
// the record into edit state and writes that item's value into the field at once, then emits
// itemClicked. Without values, an item's caption is its value.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldControl.h"

#include <QGroupBox>
#include <QStringList>

#include <vector>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

namespace zavra::ui {

class DbRadioGroup : public FieldControl<QGroupBox> {
    Q_OBJECT
public:
    explicit DbRadioGroup(QWidget* parent = nullptr);

    void setItems(const QStringList& captions);
    const QStringList& items() const { return m_items; }
    void setValues(const QStringList& values);
    const QStringList& values() const { return m_values; }
    // The selected item (-1 when none).
    int itemIndex() const;
    QRadioButton* button(int index) const;

signals:
    // The user picked an item (after its value was written).
    void itemClicked(int index);

private:
    void refresh() override;
    void buttonClicked(int index);
    QString valueOf(int index) const;
    void check(int index);

    QStringList m_items;
    QStringList m_values;
    std::vector<QRadioButton*> m_buttons;
    QButtonGroup* m_group;
    QVBoxLayout* m_layout;
};

} // namespace zavra::ui

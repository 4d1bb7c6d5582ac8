#pragma once
// A data-aware edit box: shows a field of the current record (its display text, or its plain text
// while the box has the focus), puts the record into edit state when the user types, and writes
// the text into the field when the user leaves the box. A text that the field refuses (not a
// number, not a date) goes to the exception hook and the focus stays in the box with the text as
// typed. Read-only while the dataset cannot be changed.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldControl.h"

#include <QLineEdit>

namespace zavra::ui {

class DbEdit : public FieldControl<QLineEdit> {
    Q_OBJECT
public:
    explicit DbEdit(QWidget* parent = nullptr);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh() override;
};

} // namespace zavra::ui

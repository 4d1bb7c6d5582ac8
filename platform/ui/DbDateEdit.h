#pragma once
// A data-aware date box (DateEdit bound to a date field of the current record). The date is shown
// and typed without its time of day; typing puts the record into edit state; leaving writes the
// date (midnight) into the field, or a null for the blank mask. A text that is not a date goes to
// the exception hook and the focus stays in the box.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/DateEdit.h"
#include "platform/ui/FieldControl.h"

namespace zavra::ui {

class DbDateEdit : public FieldControl<DateEdit> {
    Q_OBJECT
public:
    explicit DbDateEdit(QWidget* parent = nullptr);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refresh() override;
    void store(db::Field& field);
};

} // namespace zavra::ui

#pragma once
// A static data text: the display text of a field of the current record (display format
// included), read-only. Empty without a record.
//
// Owned by its window (Qt parent). User-interface thread only.
#include "platform/ui/FieldControl.h"

#include <QLabel>

namespace zavra::ui {

class DbText : public FieldControl<QLabel> {
    Q_OBJECT
public:
    explicit DbText(QWidget* parent = nullptr);

private:
    void refresh() override;
};

} // namespace zavra::ui

#pragma once
// TF_Global_Form5: the newer base window (client 398 x 210, a white separator inside the tool bar,
// white font colour, which TF_Single_Form5 turns back to black).
#include "framework/C_Global_Form.h"

namespace zavra::framework {

class TF_Global_Form5 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QWidget* Panel_Separator_1 = nullptr;
};

// The window's font colour: the text colour its labels and captions inherit.
void setFontColour(QWidget& window, const QColor& colour);

} // namespace zavra::framework

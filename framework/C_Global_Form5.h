#pragma once
// TF_Global_Form5: the newer base window (client 398 x 210, a white separator inside the tool bar).
#include "framework/C_Global_Form.h"

namespace zavra::framework {

class TF_Global_Form5 : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QWidget* Panel_Separator_1 = nullptr;
};

} // namespace zavra::framework

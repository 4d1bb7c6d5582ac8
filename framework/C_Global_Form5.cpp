/*
 * Adds to the base window a 1-pixel white separator at the front of the tool bar row, a client
 * size of 398 x 210 in place of the base's 400 x 212, and white text for the window.
 */
#include "framework/C_Global_Form5.h"

#include <QHBoxLayout>

namespace zavra::framework {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : TF_Global_Form(parent) {
    Panel_Separator_1 = new QWidget(ToolBar1);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFixedWidth(1);
    Panel_Separator_1->setAutoFillBackground(true);
    QPalette p = Panel_Separator_1->palette();
    p.setColor(QPalette::Window, Qt::white);
    Panel_Separator_1->setPalette(p);
    toolBarLayout()->insertWidget(0, Panel_Separator_1);
    setClientSize(398, 210);
    setFontColour(*this, Qt::white);
}

void setFontColour(QWidget& window, const QColor& colour) {
    QPalette p = window.palette();
    p.setColor(QPalette::WindowText, colour);
    window.setPalette(p);
}

} // namespace zavra::framework

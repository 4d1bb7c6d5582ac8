/*
 * Builds TF_Single_Form5 the same way as TF_Single_Form, with a narrower exit button (65 pixels)
 * whose glyph sits above the caption, the Portuguese hint, and the Enter rule in which a memo
 * keeps Enter.
 */
#include "framework/C_Form5.h"

#include "framework/C_Form.h"
#include "platform/ui/Guarded.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace zavra::framework {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent) {
    // Turns back the white font colour that TF_Global_Form5 set, before any control is made.
    setFontColour(*this, Qt::black);
    const ExitControls exit = makeExitControls(*this, QStringLiteral("Fechar a tela"), QStringLiteral("&Sair"), 65, true);
    B_Sair = exit.B_Sair;
    PopupMenu3 = exit.PopupMenu3;
    Sair1 = exit.Sair1;
    connect(B_Sair, &QToolButton::clicked, this, ui::guard(this, [this] { B_SairClick(); }));
    connect(Sair1, &QAction::triggered, this, ui::guard(this, [this] { Sair1Click(); }));

    // The rule is a QObject child of the window and is deleted with it.
    m_enterRule = new EnterKeyRule(this, EnterRule::MemoKeepsEnter);
    FormCreate();
}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

void TF_Single_Form5::FormCreate() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace zavra::framework

/*
 * Builds the tool bar buttons and the exit controls shared by the base windows, and the ordinary
 * window TF_Single_Form on top of them. makeExitControls puts the exit button at the left of the
 * window's tool bar and wires up a popup menu that is reached both by its Esc item and by a right
 * click. The constructor then connects the button and the menu item to the handlers, installs the
 * Enter-key rule and runs FormCreate last.
 */
#include "framework/C_Form.h"

#include "platform/ui/Guarded.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

namespace zavra::framework {

QToolButton* makeToolButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                            int width, bool glyphAbove) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(width, 26);
    // No icon is set here, so glyphAbove only chooses the layout style that an icon added later
    // would follow.
    b->setToolButtonStyle(glyphAbove ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextOnly);
    QFont f = b->font();
    f.setBold(true);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    b->setPalette(p);
    b->setFocusPolicy(Qt::NoFocus); // a speed button never takes the focus
    return b;
}

ExitControls makeExitControls(TF_Global_Form& window, const QString& hint, const QString& menuCaption, int width,
                              bool glyphAbove) {
    window.setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint);
    window.setSizeGripEnabled(true);
    ExitControls c;
    c.B_Sair = makeToolButton(window.ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hint, width, glyphAbove);
    // The row starts with a stretch, so index 0 keeps the exit button leftmost and pushes the
    // stretch to the right.
    window.toolBarLayout()->insertWidget(0, c.B_Sair);
    c.PopupMenu3 = new QMenu(&window);
    c.PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    c.Sair1 = c.PopupMenu3->addAction(menuCaption);
    c.Sair1->setObjectName(QStringLiteral("Sair1"));
    c.Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    c.Sair1->setShortcutContext(Qt::WindowShortcut);
    window.addAction(c.Sair1); // the shortcut works wherever the focus is in the window
    // The menu is also the window's right-click menu (controls with a menu of their own keep it).
    window.setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(&window, &QWidget::customContextMenuRequested, c.PopupMenu3,
                     [w = &window, menu = c.PopupMenu3](const QPoint& at) { menu->popup(w->mapToGlobal(at)); });
    return c;
}

TF_Single_Form::TF_Single_Form(QWidget* parent) : TF_Global_Form(parent) {
    const ExitControls exit = makeExitControls(*this, QStringLiteral("Cerra la pantalla"), QStringLiteral("&Salir"), 80, false);
    B_Sair = exit.B_Sair;
    PopupMenu3 = exit.PopupMenu3;
    Sair1 = exit.Sair1;
    // The lambda calls the virtual B_SairClick at click time, so a derived window's replacement
    // runs; Sair1 reaches that replacement too, because it only clicks the button.
    connect(B_Sair, &QToolButton::clicked, this, ui::guard(this, [this] { B_SairClick(); }));
    connect(Sair1, &QAction::triggered, this, ui::guard(this, [this] { Sair1Click(); }));

    m_enterRule = new EnterKeyRule(this, EnterRule::MoveFocus);
    // FormCreate runs after every control and connection exists, so pending paint and layout
    // events are handled before the caller continues.
    FormCreate();
}

void TF_Single_Form::B_SairClick() { close(); }

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

void TF_Single_Form::FormCreate() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace zavra::framework

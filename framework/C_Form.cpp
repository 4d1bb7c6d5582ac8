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

TF_Single_Form::TF_Single_Form(QWidget* parent) : TF_Global_Form(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    B_Sair = makeToolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                            QStringLiteral("Cerra la pantalla"), 80, false);
    B_Sair->setFixedSize(80, 26);
    toolBarLayout()->insertWidget(0, B_Sair);
    connect(B_Sair, &QToolButton::clicked, this, ui::guard(this, [this] { B_SairClick(); }));

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Salir"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1); // the shortcut works wherever the focus is in the window
    connect(Sair1, &QAction::triggered, this, ui::guard(this, [this] { Sair1Click(); }));
    setContextMenuPolicy(Qt::DefaultContextMenu);

    m_enterRule = new EnterKeyRule(this, EnterRule::MoveFocus);
    FormCreate();
}

void TF_Single_Form::B_SairClick() { close(); }

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

void TF_Single_Form::FormCreate() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace zavra::framework

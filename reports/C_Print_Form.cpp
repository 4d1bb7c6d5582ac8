/*
 * Builds the common report dialog, with "Visualiza", "Imprime" and "Sair" buttons, a context menu
 * whose shortcuts press those buttons, and a content area below the toolbar. Both report buttons
 * go through `guarda`, which raises `BotaoClicado` while the chosen handler runs. It turns away a
 * second press made during that time. While the flag is up, closing and rejecting the dialog are
 * refused, so the window cannot go away under a running preview or print. On each programmatic
 * show, the two report buttons are enabled or disabled by the "print" permission for the window's
 * object name.
 */
#include "reports/C_Print_Form.h"

#include "framework/C_Form.h"
#include "framework/C_Global_Form.h"
#include "module/U_ZAVRA.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Guarded.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::compras {

TF_Print_Form::TF_Print_Form(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Relatorio"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    resize(467, 199);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 5, 0, 0); // the 5-high white strip above the buttons
    strip->setSpacing(0);
    auto* bar = new QWidget(Panel_ToolBar);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    B_Visualiza = framework::makeToolButton(bar, QStringLiteral("B_Visualiza"), QStringLiteral("&Visualiza"),
                                            QStringLiteral("Exibe o relatório no vídeo"), 80, false);
    B_Imprime = framework::makeToolButton(bar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                          QStringLiteral("Imprime o relatório"), 80, false);
    auto* divider = new QFrame(bar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    B_Sair = framework::makeToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                       QStringLiteral("Fecha a tela"), 80, false);
    row->addWidget(B_Visualiza);
    row->addWidget(B_Imprime);
    row->addWidget(divider);
    row->addWidget(B_Sair);
    row->addStretch(1);
    strip->addWidget(bar);
    auto* rule = new QFrame(Panel_ToolBar);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    strip->addWidget(rule);
    outer->addWidget(Panel_ToolBar);
    // Stretch 1 gives all extra height to the content area, while the toolbar keeps its fixed
    // height of 37.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentArea"));
    outer->addWidget(m_content, 1);

    // The context menu's shortcuts press the buttons wherever the focus is in the window.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const auto entry = [this](const char* name, const QString& caption, const QKeySequence& keys, QToolButton* b) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        // Adding the action to the window as well keeps its shortcut live while the popup menu is
        // hidden.
        addAction(a);
        // Shortcuts click the button instead of calling a handler, so they pass through the same
        // guard and `guarda` as a mouse click.
        connect(a, &QAction::triggered, b, &QToolButton::click);
        return a;
    };
    Visualiza1 = entry("Visualiza1", QStringLiteral("&Visualiza"), QKeySequence(Qt::CTRL | Qt::Key_L), B_Visualiza);
    Imprime1 = entry("Imprime1", QStringLiteral("&Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P), B_Imprime);
    PopupMenu1->addSeparator();
    Sair1 = entry("Sair1", QStringLiteral("&Sair"), QKeySequence(Qt::Key_Escape), B_Sair);
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    new framework::EnterKeyRule(this, framework::EnterRule::MoveFocus);

    // FormCreate: let pending repaints happen (a queued second click cannot re-enter), then bind
    // the buttons to the guard.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    connect(B_Visualiza, &QToolButton::clicked, this, ui::guard(this, [this] { guarda(B_Visualiza); }));
    connect(B_Imprime, &QToolButton::clicked, this, ui::guard(this, [this] { guarda(B_Imprime); }));
    connect(B_Sair, &QToolButton::clicked, this, ui::guard(this, [this] { B_SairClick(); }));
}

void TF_Print_Form::B_VisualizaClick(QObject*) {}

void TF_Print_Form::B_ImprimeClick(QObject*) {}

// `close()` goes through `closeEvent`, so Sair (and Escape) does nothing while an action is
// running.
void TF_Print_Form::B_SairClick() { close(); }

void TF_Print_Form::guarda(QToolButton* botao) {
    // Taking the focus off the current control runs its exit step now; a bad value it reports
    // does not stop the action.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // The check comes before `reset` exists, so aborting a second press leaves the running
    // action's flag raised.
    if (BotaoClicado)
        ui::abort();
    // Clears the flag whether the handler returns or unwinds, so a failed action does not block
    // the window.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{BotaoClicado};
    BotaoClicado = true;
    // Every button other than B_Visualiza is sent to the print handler; only the two report
    // buttons call this.
    if (botao == B_Visualiza)
        B_VisualizaClick(botao);
    else
        B_ImprimeClick(botao);
}

void TF_Print_Form::FormShow() {
    // Both buttons check the same "print" permission, keyed by the window's object name, so each
    // named window gets its own entry.
    B_Imprime->setEnabled(VerificaPermissao(QStringLiteral("print"), objectName()));
    B_Visualiza->setEnabled(VerificaPermissao(QStringLiteral("print"), objectName()));
}

void TF_Print_Form::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events, such as those from the window system, are skipped, so the
    // permission check runs only when the code shows the window.
    if (!event->spontaneous())
        ui::guarded(this, [this] { FormShow(); });
}

void TF_Print_Form::closeEvent(QCloseEvent* event) {
    if (BotaoClicado) { // a preview started here is still open
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TF_Print_Form::reject() {
    // Escape and the dialog's own cancel route land here, and they are ignored while an action
    // holds the flag.
    if (!BotaoClicado)
        QDialog::reject();
}

} // namespace zavra::compras

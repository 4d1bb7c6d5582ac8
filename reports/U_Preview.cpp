/*
 * Builds the report preview window: a tool bar with Sair and Imprime, a paging group around the
 * page box NumEdit1, a zoom list, the ReportViewer and a status line. Execute gives the viewer the
 * report and its data source and runs the window modally, maximized. A non-spontaneous show resets
 * Executed and puts the focus in the page box, whose enter step generates the report the first
 * time. Viewer page changes are written into the page box; leaving the box or pressing Enter there
 * moves the viewer, and the box's key hook scrolls and pages it. Every handler is wrapped in
 * ui::guard or ui::guarded.
 */
#include "reports/U_Preview.h"

#include "framework/C_Form.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "reports/NumEdit.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zavra::compras {

// Declared here and set to null; nothing in this file assigns it.
TF_Preview* F_Preview = nullptr;

namespace {

QToolButton* pageButton(QWidget* parent, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(25, 25);
    b->setIcon(parent->style()->standardIcon(icon));
    // No focus, so clicking a paging button leaves the focus and the keys in the page box instead
    // of running its exit step.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QGroupBox* navyPanel(QWidget* parent, const char* name, const QString& title) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setFlat(false);
    box->setStyleSheet(QStringLiteral("QGroupBox::title { color: navy; }"));
    return box;
}

} // namespace

TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    resize(979, 692);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* toolBar = new QWidget(this);
    toolBar->setObjectName(QStringLiteral("ToolBar1"));
    toolBar->setFixedHeight(55);
    auto* row = new QHBoxLayout(toolBar);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    B_Sair = framework::makeToolButton(toolBar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                       QStringLiteral("Fechar a janela"), 60, true);
    B_Sair->setFixedHeight(50);
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Imprime = framework::makeToolButton(toolBar, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                          QStringLiteral("Imprimir o relatório"), 60, true);
    B_Imprime->setFixedHeight(50);
    B_Imprime->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    row->addWidget(B_Sair);
    row->addWidget(B_Imprime);
    auto* divider = new QFrame(toolBar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    row->addWidget(divider);

    Panel_Paginacao = navyPanel(toolBar, "Panel_Paginacao", QStringLiteral("Paginação"));
    auto* paging = new QHBoxLayout(Panel_Paginacao);
    paging->setContentsMargins(4, 0, 4, 2);
    paging->setSpacing(1);
    SpeedButton3 = pageButton(Panel_Paginacao, "SpeedButton3", QStringLiteral("Primeira página"),
                              QStyle::SP_MediaSkipBackward);
    SpeedButton4 = pageButton(Panel_Paginacao, "SpeedButton4", QStringLiteral("Página anterior"),
                              QStyle::SP_MediaSeekBackward);
    NumEdit1 = new TNumEdit(Panel_Paginacao);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    // 0 decimals makes the box refuse the separator key, so it accepts only whole page numbers.
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setAlignment(TNumEdit::TAlignment::Center);
    QFont bold = NumEdit1->font();
    bold.setBold(true);
    bold.setPointSize(10);
    NumEdit1->setFont(bold);
    NumEdit1->setValue(1);
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setFixedWidth(70);
    SpeedButton5 = pageButton(Panel_Paginacao, "SpeedButton5", QStringLiteral("Próxima página"),
                              QStyle::SP_MediaSeekForward);
    SpeedButton6 = pageButton(Panel_Paginacao, "SpeedButton6", QStringLiteral("Última página"),
                              QStyle::SP_MediaSkipForward);
    for (QWidget* w : {static_cast<QWidget*>(SpeedButton3), static_cast<QWidget*>(SpeedButton4),
                       static_cast<QWidget*>(NumEdit1), static_cast<QWidget*>(SpeedButton5),
                       static_cast<QWidget*>(SpeedButton6)})
        paging->addWidget(w);
    row->addWidget(Panel_Paginacao);

    Panel_Zoom = navyPanel(toolBar, "Panel_Zoom", QStringLiteral("Zoom"));
    auto* zoom = new QHBoxLayout(Panel_Zoom);
    zoom->setContentsMargins(4, 0, 4, 2);
    OmbrixComboBox1 = new QComboBox(Panel_Zoom);
    OmbrixComboBox1->setObjectName(QStringLiteral("OmbrixComboBox1"));
    OmbrixComboBox1->setEditable(false);
    OmbrixComboBox1->setToolTip(QStringLiteral("Zoom"));
    // Index 0 is page width, matching the viewer's setting below and FormShow.
    // OmbrixComboBox1Change matches these captions by text, and reads the last six by dropping the
    // "%".
    OmbrixComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    zoom->addWidget(OmbrixComboBox1);
    row->addWidget(Panel_Zoom);
    row->addStretch(1);
    outer->addWidget(toolBar);
    auto* rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    outer->addWidget(rule);

    ppViewer1 = new report::ReportViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setZoomSetting(report::ReportViewer::ZoomSetting::PageWidth);
    ppViewer1->setFocusPolicy(Qt::NoFocus); // the page box keeps the keys
    QPalette shadow = ppViewer1->palette();
    shadow.setColor(QPalette::Window, palette().color(QPalette::Dark));
    ppViewer1->setPalette(shadow);
    outer->addWidget(ppViewer1, 1);

    auto* status = new QWidget(this);
    status->setFixedHeight(15);
    auto* statusRow = new QHBoxLayout(status);
    statusRow->setContentsMargins(4, 0, 4, 0);
    L_Status = new QLabel(QStringLiteral("..."), status);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    QFont statusFont = L_Status->font();
    statusFont.setBold(true);
    L_Status->setFont(statusFont);
    statusRow->addWidget(L_Status);
    outer->addWidget(status);

    setTabOrder(NumEdit1, OmbrixComboBox1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // Each action is also added to the window, so its shortcut works with the menu closed.
    // Together with TNumEdit ignoring Ctrl keys it does not use, Ctrl+P, Ctrl+G and Ctrl+Z reach
    // these actions even from the page box.
    const auto entry = [this](const char* name, const QString& caption, const QKeySequence& keys) {
        QAction* a = PopupMenu1->addAction(caption);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
        return a;
    };
    Imprime1 = entry("Imprime1", QStringLiteral("Imprime"), QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator();
    IrParaPagina1 = entry("IrParaPagina1", QStringLiteral("Ir para página ..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = entry("Zoom1", QStringLiteral("Zoom"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator();
    Sair1 = entry("Sair1", QStringLiteral("Sair"), QKeySequence(Qt::Key_Escape));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(mapToGlobal(at)); });

    // Imprime1 and Sair1 press the buttons, so a shortcut runs the same guarded handler as a
    // click; the other two only move the focus.
    connect(Imprime1, &QAction::triggered, B_Imprime, &QToolButton::click);
    // The focus-in runs OnEnter, which does nothing once the report has been generated.
    connect(IrParaPagina1, &QAction::triggered, NumEdit1, [this] { NumEdit1->setFocus(Qt::ShortcutFocusReason); });
    connect(Zoom1, &QAction::triggered, OmbrixComboBox1,
            [this] { OmbrixComboBox1->setFocus(Qt::ShortcutFocusReason); });
    connect(Sair1, &QAction::triggered, B_Sair, &QToolButton::click);
    connect(B_Sair, &QToolButton::clicked, this, ui::guard(this, [this] { B_SairClick(); }));
    connect(B_Imprime, &QToolButton::clicked, this, ui::guard(this, [this] { B_ImprimeClick(); }));
    connect(SpeedButton3, &QToolButton::clicked, this, ui::guard(this, [this] { ppViewer1->firstPage(); }));
    connect(SpeedButton4, &QToolButton::clicked, this, ui::guard(this, [this] { ppViewer1->priorPage(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, ui::guard(this, [this] { ppViewer1->nextPage(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, ui::guard(this, [this] { ppViewer1->lastPage(); }));
    connect(OmbrixComboBox1, &QComboBox::activated, this, ui::guard(this, [this] { OmbrixComboBox1Change(); }));
    connect(ppViewer1, &report::ReportViewer::pageChanged, this, ui::guard(this, [this] { ppViewer1PageChange(); }));
    connect(ppViewer1, &report::ReportViewer::statusChanged, this,
            ui::guard(this, [this] { ppViewer1StatusChange(); }));
    // The box's enter and exit steps and its key hook, each run through ui::guarded.
    NumEdit1->OnEnter = [this] { ui::guarded(this, [this] { NumEdit1Enter(); }); };
    NumEdit1->OnExit = [this] { ui::guarded(this, [this] { NumEdit1Exit(); }); };
    NumEdit1->OnKeyDown = [this](QKeyEvent* event) {
        // Starts false, so the key falls to the box unless NumEdit1KeyDown runs and returns true.
        bool taken = false;
        ui::guarded(this, [&] { taken = NumEdit1KeyDown(event); });
        return taken;
    };
}

void TF_Preview::Execute(report::Report& report, report::DataSource& source) {
    // The viewer is given the addresses of the caller's report and data source.
    ppViewer1->setReport(&report, &source);
    setWindowState(windowState() | Qt::WindowMaximized);
    ui::runModal(*this);
}

void TF_Preview::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows coming from the window system, such as a restore after minimizing, do not reset the
    // window.
    if (event->spontaneous())
        return;
    ui::guarded(this, [this] { FormShow(); });
    NumEdit1->setFocus(Qt::TabFocusReason); // first in tab order: its enter step produces the report
}

void TF_Preview::FormShow() {
    // Cleared on every show, so the next focus-in of the page box generates the report again.
    Executed = false;
    const QSignalBlocker quiet(OmbrixComboBox1); // the viewer already stands at page width
    OmbrixComboBox1->setCurrentIndex(0);
}

void TF_Preview::NumEdit1Enter() {
    // Only the first focus-in after a show generates; later ones (Ctrl+G, return after a zoom
    // change) do nothing.
    if (Executed)
        return;
    ppViewer1->generate();
    Executed = true;
}

void TF_Preview::NumEdit1Exit() {
    // Rounds to the nearest page and clamps before narrowing to int, so a long number typed into
    // the box cannot overflow: 3.4 goes to page 3.
    const qint64 page = std::llround(NumEdit1->Value());
    ppViewer1->gotoPage(int(std::clamp<qint64>(page, -1, 1 << 30)));
}

bool TF_Preview::NumEdit1KeyDown(QKeyEvent* event) {
    // Ctrl alone, ignoring the keypad flag; Ctrl+Shift+Home counts as plain Home.
    const bool ctrl = (event->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier;
    report::ReportViewer& v = *ppViewer1;
    // The lowest scroll position: a range of 3000 with 700 visible gives 2300.
    const int bottom = v.verticalRange() - v.visibleHeight();
    const int step = v.scrollIncrement();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        NumEdit1->selectAll();
        // Returning true also keeps the box from seeing the carriage return, which its filter
        // would refuse with a beep.
        return true; // the focus stays in the box
    case Qt::Key_PageUp:
        // Scrolls up ten steps; already at the top, it goes to the previous page and shows its
        // bottom.
        if (v.verticalPosition() != 0) {
            v.setVerticalPosition(v.verticalPosition() - 10 * step);
        } else if (v.currentPage() > 1) {
            v.priorPage();
            v.setVerticalPosition(v.verticalRange() - v.visibleHeight());
        }
        break;
    case Qt::Key_PageDown:
        // Scrolls down ten steps; already at the bottom, it goes to the next page and shows its
        // top.
        if (v.verticalPosition() != bottom) {
            v.setVerticalPosition(v.verticalPosition() + 10 * step);
        } else if (v.currentPage() < v.pageCount()) {
            v.nextPage();
            v.setVerticalPosition(0);
        }
        break;
    case Qt::Key_Home:
        if (ctrl)
            v.firstPage();
        else
            v.setVerticalPosition(0);
        break;
    case Qt::Key_End:
        if (ctrl)
            v.lastPage();
        else
            v.setVerticalPosition(bottom);
        break;
    case Qt::Key_Up:
        v.setVerticalPosition(v.verticalPosition() - step);
        break;
    case Qt::Key_Down:
        v.setVerticalPosition(v.verticalPosition() + step);
        break;
    case Qt::Key_Left:
        v.setHorizontalPosition(v.horizontalPosition() - step);
        break;
    case Qt::Key_Right:
        v.setHorizontalPosition(v.horizontalPosition() + step);
        break;
    default:
        break;
    }
    return false; // the box handles the key as an edit box too
}

void TF_Preview::OmbrixComboBox1Change() {
    const QString entry = OmbrixComboBox1->currentText();
    if (entry == QStringLiteral("Largura da Página")) {
        ppViewer1->setZoomSetting(report::ReportViewer::ZoomSetting::PageWidth);
    } else if (entry == QStringLiteral("Página Inteira")) {
        ppViewer1->setZoomSetting(report::ReportViewer::ZoomSetting::WholePage);
    } else if (entry == QStringLiteral("Tamanho Normal")) {
        ppViewer1->setZoomPercentage(100);
    } else {
        // Percentage entries: "150%" with the "%" chopped gives 150.
        QString percent = entry;
        percent.chop(1);
        ppViewer1->setZoomPercentage(percent.toInt());
    }
    // Puts the keys back in the page box after a zoom choice; Executed keeps the enter step from
    // regenerating.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

// setValue also selects the text when the box has the focus, so a page number typed next replaces
// it.
void TF_Preview::ppViewer1PageChange() { NumEdit1->setValue(ppViewer1->currentPage()); }

void TF_Preview::ppViewer1StatusChange() { L_Status->setText(ppViewer1->statusText()); }

void TF_Preview::B_ImprimeClick() { ppViewer1->print(true); }

void TF_Preview::B_SairClick() { close(); }

} // namespace zavra::compras

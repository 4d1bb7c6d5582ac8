// The window definition of the request detail window: controls, captions, hints, layout, tab
// order, colours and event bindings (what a form file holds). The handlers are in
// U_Detalhe_Solicitacao_Direta.cpp.
#include "detail/U_Detalhe_Solicitacao_Direta.h"

#include "framework/C_Form.h"
#include "framework/C_Global_Form.h"
#include "platform/ui/DbCheckBox.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/DbRadioGroup.h"
#include "platform/ui/ExitWatcher.h"
#include "platform/ui/Guarded.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::compras {

namespace {

// Bold and navy are set on copies of the widget's font and palette, and each copy is written back
// whole, because font() and palette() return values. Only nameLabel uses this.
void navyBold(QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    w->setPalette(p);
}

// The object name is set only when one is given, so plain captions stay unnamed and only the
// labels the window refers to carry names.
QLabel* label(QWidget* parent, const QString& text, const QString& name = QString()) {
    auto* l = new QLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

// A name or description label beside a code box: bold navy.
QLabel* nameLabel(QWidget* parent, const QString& name) {
    // The label starts with no text and is filled later from the rules' context. The minimum width
    // of 160 keeps the row from shrinking while it is empty.
    QLabel* l = label(parent, QString(), name);
    navyBold(l);
    l->setMinimumWidth(160);
    return l;
}

// Every lookup button is a fixed 22 by 21 button with no focus, so Tab never lands on it. Four of
// these buttons are also handed to an ExitWatcher in connectHandlers, beside the box they serve.
QToolButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    b->setFixedSize(22, 21);
    b->setFocusPolicy(Qt::NoFocus); // pressing it is not an exit of the box the user is in
    return b;
}

// A width of zero or less leaves the box free to size. DBEdit9 passes 0 and takes a stretch of 1
// in its row, so it fills what the code box and button leave.
ui::DbEdit* dbEdit(QWidget* parent, const QString& name, int width) {
    auto* e = new ui::DbEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// A figure of the stock panel: read-only, right-aligned, bold Arial, single border.
QLabel* figure(QWidget* parent, const QString& name) {
    // Each figure shows "0.00" until the window writes the real figures into it. The box frame and
    // minimum width of 76 keep the three columns of figures the same size.
    auto* l = new QLabel(QStringLiteral("0.00"), parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameStyle(QFrame::Box | QFrame::Plain);
    QFont f(QStringLiteral("Arial"));
    f.setBold(true);
    l->setFont(f);
    l->setMinimumWidth(76);
    return l;
}

} // namespace

// Builds three stacked parts in one zero-margin, zero-spacing column: the header, the tab control,
// and the tool bar at the bottom. The tab control takes all the extra height. This must run before
// connectHandlers, because every control pointer is null until it is set here.
void TF_Detalhe_Solicitacao_Direta::buildWindow() {
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    // ---- header: type, company, request, date ----
    auto* header = new QWidget(this);
    // In the header grid, the radio group fills column 0 across both rows, and the captions and
    // boxes sit in columns 1 to 4. Only column 2 stretches, so the company name and the request
    // number absorb extra width.
    header->setObjectName(QStringLiteral("Panel1"));
    auto* h = new QGridLayout(header);
    h->setContentsMargins(6, 4, 6, 4);
    OmbrixDBRadioGroup1 = new ui::DbRadioGroup(header);
    OmbrixDBRadioGroup1->setObjectName(QStringLiteral("OmbrixDBRadioGroup1"));
    OmbrixDBRadioGroup1->setTitle(QStringLiteral("Tipo Solicitação"));
    // The captions and the values pair by position: "Estoque" goes with "1" and "Aplicação Direta"
    // with "2".
    OmbrixDBRadioGroup1->setItems({QStringLiteral("Estoque"), QStringLiteral("Aplicação Direta")});
    OmbrixDBRadioGroup1->setValues({QStringLiteral("1"), QStringLiteral("2")});
    // Skipped by Tab, but the opening may give it the focus.
    OmbrixDBRadioGroup1->setFocusPolicy(Qt::ClickFocus);
    // Both radio buttons also get click focus. Otherwise their own default focus policy would let
    // Tab reach them, even though the group itself is kept out of the tab chain.
    for (int i = 0; i < 2; ++i)
        OmbrixDBRadioGroup1->button(i)->setFocusPolicy(Qt::ClickFocus);
    h->addWidget(OmbrixDBRadioGroup1, 0, 0, 2, 1);
    h->addWidget(label(header, QStringLiteral("Empresa")), 0, 1);
    DBEdit1 = dbEdit(header, QStringLiteral("DBEdit1"), 60);
    b_Empresa = lookupButton(header, QStringLiteral("b_Empresa"));
    lbNomeEmpresa = nameLabel(header, QStringLiteral("lbNomeEmpresa"));
    auto* empresa = new QHBoxLayout;
    empresa->addWidget(DBEdit1);
    empresa->addWidget(b_Empresa);
    empresa->addWidget(lbNomeEmpresa, 1);
    h->addLayout(empresa, 0, 2, 1, 3);
    h->addWidget(label(header, QStringLiteral("Solicitação")), 1, 1);
    DBEdit4 = dbEdit(header, QStringLiteral("DBEdit4"), 50);
    DBEdit5 = dbEdit(header, QStringLiteral("DBEdit5"), 80);
    // Year and number are shown but never typed. They are disabled and left out of the tab order
    // built at the end.
    DBEdit4->setEnabled(false);
    DBEdit5->setEnabled(false);
    auto* numero = new QHBoxLayout;
    numero->addWidget(DBEdit4);
    numero->addWidget(DBEdit5);
    numero->addStretch();
    h->addLayout(numero, 1, 2);
    h->addWidget(label(header, QStringLiteral("Data")), 1, 3, Qt::AlignRight);
    OmbrixDBDateTimeEdit1 = new ui::DbDateEdit(header);
    OmbrixDBDateTimeEdit1->setObjectName(QStringLiteral("OmbrixDBDateTimeEdit1"));
    OmbrixDBDateTimeEdit1->setFixedWidth(95);
    h->addWidget(OmbrixDBDateTimeEdit1, 1, 4);
    h->setColumnStretch(2, 1);
    main->addWidget(header);

    // ---- the tab "Geral" ----
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // With no focus on the tab control, Tab moves between the boxes and never stops on the tab
    // bar.
    PageControl1->setFocusPolicy(Qt::NoFocus);
    auto* geral = new QWidget(PageControl1);
    geral->setObjectName(QStringLiteral("TabSheet1"));
    PageControl1->addTab(geral, QStringLiteral("Geral"));
    auto* g = new QVBoxLayout(geral);
    g->setContentsMargins(4, 4, 4, 4);

    Panel_Almoxarifado = new QWidget(geral);
    Panel_Almoxarifado->setObjectName(QStringLiteral("Panel_Almoxarifado"));
    auto* almox = new QHBoxLayout(Panel_Almoxarifado);
    almox->setContentsMargins(0, 0, 0, 0);
    // The fixed width of 90 matches the caption width used in Panel2, so the warehouse box lines
    // up with the material box below it.
    auto* almoxLabel = label(Panel_Almoxarifado, QStringLiteral("Almoxarifado"));
    almoxLabel->setFixedWidth(90);
    almox->addWidget(almoxLabel);
    DBEdit13 = dbEdit(Panel_Almoxarifado, QStringLiteral("DBEdit13"), 60);
    B_Almoxarifado = lookupButton(Panel_Almoxarifado, QStringLiteral("B_Almoxarifado"));
    lbNomeAlmoxarifado = nameLabel(Panel_Almoxarifado, QStringLiteral("lbNomeAlmoxarifado"));
    almox->addWidget(DBEdit13);
    almox->addWidget(B_Almoxarifado);
    almox->addWidget(lbNomeAlmoxarifado, 1);
    g->addWidget(Panel_Almoxarifado);

    Panel2 = new QWidget(geral);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* p = new QGridLayout(Panel2);
    p->setContentsMargins(0, 0, 0, 0);
    p->setVerticalSpacing(3);
    int row = 0;
    // The caption is added at the current row and does not advance it. The control added next uses
    // row++, so the caption must come first for both to share one row.
    const auto caption = [&](const QString& text) {
        QLabel* l = label(Panel2, text);
        l->setFixedWidth(90);
        p->addWidget(l, row, 0, Qt::AlignTop);
    };

    caption(QStringLiteral("Material"));
    DBEdit2 = dbEdit(Panel2, QStringLiteral("DBEdit2"), 70);
    // The material code, its lookup and its name are all disabled here. They show the line's
    // material but are outside the tab order.
    DBEdit2->setEnabled(false);
    SpeedButton1 = lookupButton(Panel2, QStringLiteral("SpeedButton1"));
    SpeedButton1->setEnabled(false);
    DBEdit9 = dbEdit(Panel2, QStringLiteral("DBEdit9"), 0);
    DBEdit9->setEnabled(false);
    auto* material = new QHBoxLayout;
    material->addWidget(DBEdit2);
    material->addWidget(SpeedButton1);
    material->addWidget(DBEdit9, 1);
    p->addLayout(material, row++, 1, 1, 3);

    caption(QStringLiteral("Familia"));
    // Family and group are plain, read-only line edits that take no focus. They are not
    // data-aware, so their text comes only from code.
    edtFamilia = new QLineEdit(Panel2);
    edtFamilia->setObjectName(QStringLiteral("edtFamilia"));
    edtFamilia->setReadOnly(true);
    edtFamilia->setFocusPolicy(Qt::NoFocus);
    p->addWidget(edtFamilia, row++, 1, 1, 3);
    caption(QStringLiteral("Grupo"));
    edtGrupo = new QLineEdit(Panel2);
    edtGrupo->setObjectName(QStringLiteral("edtGrupo"));
    edtGrupo->setReadOnly(true);
    edtGrupo->setFocusPolicy(Qt::NoFocus);
    p->addWidget(edtGrupo, row++, 1, 1, 3);

    caption(QStringLiteral("Observação"));
    DBMemo1 = new ui::DbMemo(Panel2);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    // Observation holds at most 1024 characters. The internal-use memo below holds 200.
    DBMemo1->setMaxLength(1024);
    DBMemo1->setFixedHeight(54);
    p->addWidget(DBMemo1, row++, 1, 1, 3);

    // Quantity rows on the left, the stock panels on the right.
    auto* left = new QGridLayout;
    left->setVerticalSpacing(3);
    int lr = 0;
    const auto leftCaption = [&](const QString& text) {
        QLabel* l = label(Panel2, text);
        left->addWidget(l, lr, 0);
    };
    leftCaption(QStringLiteral("Marca"));
    DBEdit6 = dbEdit(Panel2, QStringLiteral("DBEdit6"), 150);
    left->addWidget(DBEdit6, lr++, 1, 1, 2);
    leftCaption(QStringLiteral("Qtde"));
    DBEdit3 = dbEdit(Panel2, QStringLiteral("DBEdit3"), 100);
    // The quantity is right-aligned like the figures. The unit beside it is disabled, so it shows
    // the line's value only.
    DBEdit3->setAlignment(Qt::AlignRight);
    DBEdit7 = dbEdit(Panel2, QStringLiteral("DBEdit7"), 40);
    DBEdit7->setEnabled(false);
    left->addWidget(DBEdit3, lr, 1);
    left->addWidget(DBEdit7, lr++, 2);
    leftCaption(QStringLiteral("Prev. Entrega"));
    OmbrixDBDateTimeEdit2 = new ui::DbDateEdit(Panel2);
    OmbrixDBDateTimeEdit2->setObjectName(QStringLiteral("OmbrixDBDateTimeEdit2"));
    OmbrixDBDateTimeEdit2->setFixedWidth(95);
    left->addWidget(OmbrixDBDateTimeEdit2, lr++, 1, 1, 2);
    left->setRowStretch(lr, 1);

    auto* estoque = new QGroupBox(QStringLiteral("Estoque"), Panel2);
    estoque->setObjectName(QStringLiteral("GroupBox_Estoque"));
    auto* ge = new QGridLayout(estoque);
    stEstoqueInicial = figure(estoque, QStringLiteral("stEstoqueInicial"));
    stEstoqueMinimo = figure(estoque, QStringLiteral("stEstoqueMinimo"));
    stEstoqueMaximo = figure(estoque, QStringLiteral("stEstoqueMaximo"));
    ge->addWidget(label(estoque, QStringLiteral("Atual")), 0, 0);
    ge->addWidget(stEstoqueInicial, 0, 1);
    ge->addWidget(label(estoque, QStringLiteral("Mínimo")), 1, 0);
    ge->addWidget(stEstoqueMinimo, 1, 1);
    ge->addWidget(label(estoque, QStringLiteral("Máximo")), 2, 0);
    ge->addWidget(stEstoqueMaximo, 2, 1);

    auto* consumo = new QGroupBox(QStringLiteral("Consumo"), Panel2);
    consumo->setObjectName(QStringLiteral("GroupBox_Consumo"));
    auto* gc = new QGridLayout(consumo);
    stConsumoAtual = figure(consumo, QStringLiteral("stConsumoAtual"));
    stConsumoAnterior = figure(consumo, QStringLiteral("stConsumoAnterior"));
    stConsumoTrimestral = figure(consumo, QStringLiteral("stConsumoTrimestral"));
    gc->addWidget(label(consumo, QStringLiteral("Mês atual")), 0, 0);
    gc->addWidget(stConsumoAtual, 0, 1);
    gc->addWidget(label(consumo, QStringLiteral("Mês anterior")), 1, 0);
    gc->addWidget(stConsumoAnterior, 1, 1);
    gc->addWidget(label(consumo, QStringLiteral("Consumo Médio")), 2, 0);
    gc->addWidget(stConsumoTrimestral, 2, 1);

    // Unlike the stock and consumption groups, this group has no title. Its three rows carry their
    // own captions.
    auto* pendentes = new QGroupBox(Panel2);
    pendentes->setObjectName(QStringLiteral("GroupBox_Pendentes"));
    auto* gp = new QGridLayout(pendentes);
    stSolicitacoesPendentes = figure(pendentes, QStringLiteral("stSolicitacoesPendentes"));
    B_SolicitacoesPendentes = lookupButton(pendentes, QStringLiteral("B_SolicitacoesPendentes"));
    B_SolicitacoesPendentes->setToolTip(QStringLiteral("Solicitações Pendentes"));
    // The pending button starts hidden and its visibility is set later with the panel's figures.
    // The 22-wide minimum on column 2 reserves its room, so the group does not change width when
    // it appears.
    B_SolicitacoesPendentes->setVisible(false);
    stOrdensPendentes = figure(pendentes, QStringLiteral("stOrdensPendentes"));
    stPrecoUltimaCompra = figure(pendentes, QStringLiteral("stPrecoUltimaCompra"));
    gp->addWidget(label(pendentes, QStringLiteral("Solicitações Pendentes")), 0, 0);
    gp->addWidget(stSolicitacoesPendentes, 0, 1);
    gp->addWidget(B_SolicitacoesPendentes, 0, 2);
    gp->addWidget(label(pendentes, QStringLiteral("Ordens Pendentes")), 1, 0);
    gp->addWidget(stOrdensPendentes, 1, 1);
    gp->addWidget(label(pendentes, QStringLiteral("Preço da última compra")), 2, 0);
    gp->addWidget(stPrecoUltimaCompra, 2, 1);
    gp->setColumnMinimumWidth(2, 22);

    auto* quantidades = new QHBoxLayout;
    quantidades->addLayout(left);
    quantidades->addWidget(estoque);
    quantidades->addWidget(consumo);
    quantidades->addWidget(pendentes);
    // This row spans all four columns, caption column included, because the left grid carries its
    // own captions.
    p->addLayout(quantidades, row++, 0, 1, 4);

    caption(QStringLiteral("Solicitante"));
    DBEdit8 = dbEdit(Panel2, QStringLiteral("DBEdit8"), 70);
    // The requester is disabled, and its base colour is taken from the dialog palette's Button
    // role, so the box reads as part of the background.
    DBEdit8->setEnabled(false);
    {
        QPalette pal = DBEdit8->palette();
        pal.setColor(QPalette::Base, palette().color(QPalette::Button)); // the menu colour
        DBEdit8->setPalette(pal);
    }
    SpeedButton2 = lookupButton(Panel2, QStringLiteral("SpeedButton2"));
    SpeedButton2->setEnabled(false);
    lbNomeSolicitante = nameLabel(Panel2, QStringLiteral("lbNomeSolicitante"));
    auto* solicitante = new QHBoxLayout;
    solicitante->addWidget(DBEdit8);
    solicitante->addWidget(SpeedButton2);
    solicitante->addWidget(lbNomeSolicitante, 1);
    p->addLayout(solicitante, row++, 1, 1, 3);

    caption(QStringLiteral("Ordem Serviço"));
    edtOrdemServico = dbEdit(Panel2, QStringLiteral("edtOrdemServico"), 70);
    btnOrdemServico = lookupButton(Panel2, QStringLiteral("btnOrdemServico"));
    lblOrdemServico = nameLabel(Panel2, QStringLiteral("lblOrdemServico"));
    auto* os = new QHBoxLayout;
    os->addWidget(edtOrdemServico);
    os->addWidget(btnOrdemServico);
    os->addWidget(lblOrdemServico, 1);
    p->addLayout(os, row++, 1, 1, 3);

    caption(QStringLiteral("Uso Interno"));
    DBMemo2 = new ui::DbMemo(Panel2);
    DBMemo2->setObjectName(QStringLiteral("DBMemo2"));
    DBMemo2->setMaxLength(200);
    DBMemo2->setFixedHeight(40);
    p->addWidget(DBMemo2, row++, 1, 1, 3);

    DBCheckBox1 = new ui::DbCheckBox(Panel2);
    DBCheckBox1->setObjectName(QStringLiteral("DBCheckBox1"));
    DBCheckBox1->setText(QStringLiteral("Prioridade de Compra?"));
    // When checked, the box writes "1" to the line's field; when unchecked, it writes "0".
    DBCheckBox1->setValueChecked(QStringLiteral("1"));
    DBCheckBox1->setValueUnchecked(QStringLiteral("0"));
    p->addWidget(DBCheckBox1, row++, 1, 1, 3);

    GroupBox_Verba = new QGroupBox(QStringLiteral("Verba Orçamentária"), Panel2);
    GroupBox_Verba->setObjectName(QStringLiteral("GroupBox_Verba"));
    GroupBox_Verba->setFixedHeight(94);
    auto* v = new QGridLayout(GroupBox_Verba);
    // This is the only caption label in the group given an object name. Its box, DBEdit14, holds
    // either a commitment or an account code.
    lbEmpenho = label(GroupBox_Verba, QStringLiteral("Empenho"), QStringLiteral("lbEmpenho"));
    lbEmpenho->setFixedWidth(84);
    DBEdit14 = dbEdit(GroupBox_Verba, QStringLiteral("DBEdit14"), 90);
    SpeedButton5 = lookupButton(GroupBox_Verba, QStringLiteral("SpeedButton5"));
    lbNomeEmpenho = nameLabel(GroupBox_Verba, QStringLiteral("lbNomeEmpenho"));
    v->addWidget(lbEmpenho, 0, 0);
    v->addWidget(DBEdit14, 0, 1);
    v->addWidget(SpeedButton5, 0, 2);
    v->addWidget(lbNomeEmpenho, 0, 3);
    v->addWidget(label(GroupBox_Verba, QStringLiteral("Objeto Custo")), 1, 0);
    DBEdit12 = dbEdit(GroupBox_Verba, QStringLiteral("DBEdit12"), 90);
    SpeedButton4 = lookupButton(GroupBox_Verba, QStringLiteral("SpeedButton4"));
    lbNomeObjetoCusto = nameLabel(GroupBox_Verba, QStringLiteral("lbNomeObjetoCusto"));
    v->addWidget(DBEdit12, 1, 1);
    v->addWidget(SpeedButton4, 1, 2);
    v->addWidget(lbNomeObjetoCusto, 1, 3);
    v->setColumnStretch(3, 1);
    // The budget group spans all four columns at a fixed height of 94. The stretch on the row
    // after it keeps every row above packed to the top.
    p->addWidget(GroupBox_Verba, row++, 0, 1, 4);
    p->setRowStretch(row, 1);
    g->addWidget(Panel2, 1);
    main->addWidget(PageControl1, 1);

    // ---- tool bar at the bottom ----
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    // A plain child widget paints no background unless auto-fill is on. Without it, the white
    // Window colour would not show.
    bar->setAutoFillBackground(true);
    QPalette white = bar->palette();
    white.setColor(QPalette::Window, Qt::white);
    bar->setPalette(white);
    auto* b = new QHBoxLayout(bar);
    b->setContentsMargins(4, 2, 4, 2);
    // The ampersands give the Alt+S and Alt+G mnemonics. Both buttons are 80 wide, and only
    // "&Sair" has a hint.
    B_Sair = framework::makeToolButton(bar, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                       QStringLiteral("Fechar esta tela"), 80, false);
    b_grava = framework::makeToolButton(bar, QStringLiteral("b_grava"), QStringLiteral("&Grava"), QString(), 80, false);
    b->addWidget(B_Sair);
    b->addWidget(b_grava);
    b->addStretch();
    main->addWidget(bar);

    // Tab order: header, warehouse, then the lower panel from top to bottom.
    QWidget* order[] = {DBEdit1,  OmbrixDBDateTimeEdit1, DBEdit13, DBMemo1,   DBEdit6,  DBEdit3,
                        OmbrixDBDateTimeEdit2, edtOrdemServico, DBMemo2, DBCheckBox1, DBEdit14, DBEdit12};
    // Each pass links one pair, so the 12 controls need 11 calls and form one chain. Disabled
    // boxes, lookup buttons and the radio group stay out of it.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

void TF_Detalhe_Solicitacao_Direta::connectHandlers() {
    using Self = TF_Detalhe_Solicitacao_Direta;
    // A pointer to member lets one lambda wire all eight buttons. Each click runs through
    // ui::guard with the dialog as the connection context.
    const auto click = [this](QToolButton* button, void (Self::*handler)()) {
        connect(button, &QToolButton::clicked, this, ui::guard(this, [this, handler] { (this->*handler)(); }));
    };
    click(B_Sair, &Self::B_SairClick);
    click(b_grava, &Self::b_gravaClick);
    click(b_Empresa, &Self::b_EmpresaClick);
    click(B_Almoxarifado, &Self::B_AlmoxarifadoClick);
    click(btnOrdemServico, &Self::btnOrdemServicoClick);
    click(B_SolicitacoesPendentes, &Self::B_SolicitacoesPendentesClick);
    click(SpeedButton5, &Self::SpeedButton5Click);
    click(SpeedButton4, &Self::SpeedButton4Click);
    // The radio group reports a choice through itemClicked, not through a button's click, so it is
    // connected on its own.
    connect(OmbrixDBRadioGroup1, &ui::DbRadioGroup::itemClicked, this,
            ui::guard(this, [this] { OmbrixDBRadioGroup1Click(); }));

    // The seven boxes that react when the user leaves them get an ExitWatcher. The four with a
    // lookup button pass that button along, and the date and quantity boxes pass none.
    const auto exit = [this](QWidget* box, void (Self::*handler)(), QToolButton* search = nullptr) {
        new ui::ExitWatcher(box, this, [this, handler] { (this->*handler)(); }, search);
    };
    exit(DBEdit1, &Self::DBEdit1Exit);
    exit(DBEdit13, &Self::DBEdit13Exit, B_Almoxarifado);
    exit(edtOrdemServico, &Self::edtOrdemServicoExit, btnOrdemServico);
    exit(OmbrixDBDateTimeEdit1, &Self::OmbrixDBDateTimeEdit1Exit);
    exit(DBEdit3, &Self::DBEdit3Exit);
    exit(DBEdit14, &Self::DBEdit14Exit, SpeedButton5);
    exit(DBEdit12, &Self::DBEdit12Exit, SpeedButton4);
}

} // namespace zavra::compras

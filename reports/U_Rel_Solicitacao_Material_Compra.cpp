/*
 * Builds the filter window of the material purchase request report and its radio-group widget, and
 * produces the report from what the boxes hold. Each code box runs an exit step when left.
 * Requester, material, company and warehouse look up a name through verificaCodigo, while family
 * and group use the relatorio checks, and family also enables the group box. On a refusal the step
 * shows the message, puts the focus back through devolveFoco and calls ui::abort. Search buttons
 * fill a box from a shared search window and then run that box's exit step directly.
 * B_VisualizaClick checks the period, reads filtro(), opens Q_Solicitacao, produces a document
 * through the layout, and then previews or prints it.
 */
#include "reports/U_Rel_Solicitacao_Material_Compra.h"

#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "framework/C_PesquisaGlobal5Report.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/report/PrintOutput.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QueryReportSource.h"
#include "platform/ui/WaitCursor.h"
#include "reports/NumEdit.h"
#include "rules/U_Relatorio_Solicitacao_Material_Compra.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace zavra::compras {

// Only defined here; this file never assigns it.
TF_Rel_Solicitacao_Material_Compra* F_Rel_Solicitacao_Material_Compra = nullptr;
// Non-null only inside B_VisualizaClick's producing block, where the Libera guard resets it to
// null even when producing throws.
TF_Relatorio_Solicitacao_Material_Compra* F_Relatorio_Solicitacao_Material_Compra = nullptr;

namespace {

const QString todos = QStringLiteral("<TODOS>");
const QString todas = QStringLiteral("<TODAS>");

// A number the window writes into a statement: a whole number, whatever the decimal separator.
QString literal(double value) { return QString::number(static_cast<qint64>(value)); }

// A blank box and a box whose value is 0 both count as no code: "" and "0" give false, while "12"
// gives true.
bool temCodigo(const TNumEdit* box) { return !box->text().trimmed().isEmpty() && box->Value() != 0; }

} // namespace

// ---- radio groups -------------------------------------------------------------------------------

TRadioGroup::TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns,
                         QWidget* parent)
    : QWidget(parent) {
    // Buttons are named after the group with their index, e.g. RadioGroup1_0 and RadioGroup1_1.
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_box = new QGroupBox(caption, this);
    outer->addWidget(m_box);
    auto* grid = new QGridLayout(m_box);
    // A group without a caption gets a smaller top margin (2 instead of 6).
    grid->setContentsMargins(6, caption.isEmpty() ? 2 : 6, 6, 2);
    m_buttons = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], m_box);
        b->setObjectName(name + QStringLiteral("_") + QString::number(i));
        m_buttons->addButton(b, i);
        // Button i goes to row i / columns and column i % columns; with 2 columns, items 0 and 1
        // share row 0, and with 1 column they stack.
        grid->addWidget(b, i / columns, i % columns);
    }
    // The id of each button is its index in items, so clicked carries the same index that
    // ItemIndex returns.
    connect(m_buttons, &QButtonGroup::idClicked, this, &TRadioGroup::clicked);
}

// Gives -1 when no button is checked, as after setItemIndex(-1).
int TRadioGroup::ItemIndex() const { return m_buttons->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    if (index < 0) {
        // An exclusive group never lets its last button go.
        m_buttons->setExclusive(false);
        for (QAbstractButton* b : m_buttons->buttons())
            b->setChecked(false);
        // Exclusivity is restored after all buttons are unchecked, so a later click still checks
        // only one.
        m_buttons->setExclusive(true);
        return;
    }
    // An index with no button leaves the current choice as it is.
    if (QAbstractButton* b = m_buttons->button(index))
        b->setChecked(true);
}

// Every button was created as a QRadioButton in the constructor; an index with no button gives
// null.
QRadioButton* TRadioGroup::item(int index) const { return static_cast<QRadioButton*>(m_buttons->button(index)); }

// ---- the window ---------------------------------------------------------------------------------

TF_Rel_Solicitacao_Material_Compra::TF_Rel_Solicitacao_Material_Compra(QWidget* parent)
    : TF_Print_Form(parent), Q_Solicitacao(Data_Base(), QStringLiteral("Q_Solicitacao")) {
    setObjectName(QStringLiteral("F_Rel_Solicitacao_Material_Compra"));
    setWindowTitle(QStringLiteral("Solicitação de Materiais de Compra"));
    resize(471, 336);
    // All widget pointers stay null until buildWindow sets them; the destructor dereferences the
    // six code boxes.
    buildWindow();
}

TF_Rel_Solicitacao_Material_Compra::~TF_Rel_Solicitacao_Material_Compra() {
    // Exit steps must not run on a window being taken apart.
    for (TNumEdit* box : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        box->OnExit = nullptr;
}

void TF_Rel_Solicitacao_Material_Compra::buildWindow() {
    // Every widget goes into the base form's content area.
    auto* grid = new QGridLayout(contentArea());
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto caption = [this](const QString& text) {
        auto* l = new QLabel(text, contentArea());
        return l;
    };
    // Period.
    grid->addWidget(caption(QStringLiteral("Período")), 0, 0);
    auto* periodo = new QHBoxLayout();
    DateEdit1 = new ui::DateEdit(contentArea());
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit2 = new ui::DateEdit(contentArea());
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    periodo->addWidget(DateEdit1);
    periodo->addWidget(new QLabel(QStringLiteral("a"), contentArea()));
    periodo->addWidget(DateEdit2);
    periodo->addStretch(1);
    grid->addLayout(periodo, 0, 1, 1, 3);

    // Code rows: box, search button, name label.
    int row = 1;
    // Fills the member pointers passed by reference and places the row at the current row, then
    // advances it; the row order on screen differs from the Edit numbering.
    auto codeRow = [&](const QString& text, const char* boxName, TNumEdit*& box, const char* buttonName,
                       QToolButton*& button, const char* labelName, QLabel*& label) {
        grid->addWidget(caption(text), row, 0);
        box = new TNumEdit(contentArea());
        box->setObjectName(QLatin1String(boxName));
        box->setFixedWidth(61);
        box->setAlignment(TNumEdit::TAlignment::Right);
        box->setDecimals(0);
        box->setShowSeparator(false);
        // The box opens holding 0, which temCodigo and filtro treat as every code.
        box->setText(QStringLiteral("0"));
        grid->addWidget(box, row, 1);
        button = new QToolButton(contentArea());
        button->setObjectName(QLatin1String(buttonName));
        button->setAutoRaise(true);
        button->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
        // Clicking the button does not take the focus away from the box.
        button->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(button, row, 2);
        label = new QLabel(contentArea());
        label->setObjectName(QLatin1String(labelName));
        label->setMinimumWidth(260);
        QFont bold = label->font();
        bold.setBold(true);
        label->setFont(bold);
        QPalette navy = label->palette();
        navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
        label->setPalette(navy);
        grid->addWidget(label, row, 3);
        // F3 in the box presses its search button.
        box->OnKeyDown = [button](QKeyEvent* e) {
            // Only a plain F3 is taken; returning false leaves every other key, Shift+F3 included,
            // to the box.
            if (e->key() != Qt::Key_F3 || e->modifiers() != Qt::NoModifier)
                return false;
            button->click();
            return true;
        };
        ++row;
    };
    codeRow(QStringLiteral("Solicitante"), "Edit1", Edit1, "b_solicitante", b_solicitante, "Label5", Label5);
    codeRow(QStringLiteral("Material"), "Edit2", Edit2, "b_material", b_material, "Label6", Label6);
    codeRow(QStringLiteral("Família"), "Edit5", Edit5, "b_familia", b_familia, "Label13", Label13);
    codeRow(QStringLiteral("Grupo"), "Edit6", Edit6, "b_grupo", b_grupo, "Label14", Label14);
    codeRow(QStringLiteral("Almoxarifado"), "Edit4", Edit4, "b_almoxarifado", b_almoxarifado, "Label10", Label10);
    codeRow(QStringLiteral("Empresa"), "Edit3", Edit3, "b_empresa", b_empresa, "Label8", Label8);

    // The choice group stacks its two items in one column; the two dependent groups lay theirs out
    // side by side.
    RadioGroup1 = new TRadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Solicitações"),
                                  {QStringLiteral("Processo de Compra"), QStringLiteral("Situação")}, 1, contentArea());
    RadioGroup2 = new TRadioGroup(QStringLiteral("RadioGroup2"), QString(),
                                  {QStringLiteral("Atendidos"), QStringLiteral("Não Atendidos")}, 2, contentArea());
    RadioGroup3 = new TRadioGroup(QStringLiteral("RadioGroup3"), QString(),
                                  {QStringLiteral("Baixadas"), QStringLiteral("Não Baixadas")}, 2, contentArea());
    auto* escolhas = new QGridLayout();
    escolhas->addWidget(RadioGroup1, 0, 0, 2, 1);
    escolhas->addWidget(RadioGroup2, 0, 1);
    escolhas->addWidget(RadioGroup3, 1, 1);
    grid->addLayout(escolhas, row, 0, 1, 4);
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(3, 1);
    // The starting state is the one RadioGroup1Click gives for index 0: "Atendidos" chosen, and
    // the "Situação" group cleared and disabled.
    RadioGroup1->setItemIndex(0);
    RadioGroup2->setItemIndex(0);
    RadioGroup3->setItemIndex(-1);
    RadioGroup3->setEnabled(false);

    // Tab order: period, requester, material, family, group, warehouse, company, the groups.
    QWidget* order[] = {DateEdit1, DateEdit2, Edit1, Edit2, Edit5, Edit6, Edit4, Edit3,
                        RadioGroup1->item(0), RadioGroup1->item(1), RadioGroup2->item(0), RadioGroup2->item(1),
                        RadioGroup3->item(0), RadioGroup3->item(1)};
    // Links each widget to the next: 14 widgets give 13 setTabOrder calls.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // Installs a box's exit step as a call through a member pointer; the step is skipped while
    // devolveFoco is moving the focus.
    auto exitStep = [this](TNumEdit* box, void (TF_Rel_Solicitacao_Material_Compra::*step)()) {
        box->OnExit = [this, step] {
            // A box the focus only passed through while it went back to a refused one is not left.
            if (!m_devolvendoFoco)
                ui::guarded(this, [&] { (this->*step)(); });
        };
    };
    exitStep(Edit1, &TF_Rel_Solicitacao_Material_Compra::Edit1Exit);
    exitStep(Edit2, &TF_Rel_Solicitacao_Material_Compra::Edit2Exit);
    exitStep(Edit3, &TF_Rel_Solicitacao_Material_Compra::Edit3Exit);
    exitStep(Edit4, &TF_Rel_Solicitacao_Material_Compra::Edit4Exit);
    exitStep(Edit5, &TF_Rel_Solicitacao_Material_Compra::Edit5Exit);
    exitStep(Edit6, &TF_Rel_Solicitacao_Material_Compra::Edit6Exit);
    // Runs on every change of the family text, not only when the box is left.
    connect(Edit5, &QLineEdit::textChanged, this, ui::guard(this, [this] { Edit5Change(); }));
    auto click = [this](QToolButton* b, void (TF_Rel_Solicitacao_Material_Compra::*handler)()) {
        connect(b, &QToolButton::clicked, this, ui::guard(this, [this, handler] { (this->*handler)(); }));
    };
    click(b_solicitante, &TF_Rel_Solicitacao_Material_Compra::b_solicitanteClick);
    click(b_material, &TF_Rel_Solicitacao_Material_Compra::b_materialClick);
    click(b_familia, &TF_Rel_Solicitacao_Material_Compra::b_familiaClick);
    click(b_grupo, &TF_Rel_Solicitacao_Material_Compra::b_grupoClick);
    click(b_almoxarifado, &TF_Rel_Solicitacao_Material_Compra::b_almoxarifadoClick);
    click(b_empresa, &TF_Rel_Solicitacao_Material_Compra::b_empresaClick);
    // Only the first group has a click handler; the other two change only through
    // RadioGroup1Click.
    connect(RadioGroup1, &TRadioGroup::clicked, this, ui::guard(this, [this] { RadioGroup1Click(); }));
}

// The base handles the event first; activation then refreshes the group's name, and the base's
// result is returned unchanged.
bool TF_Rel_Solicitacao_Material_Compra::event(QEvent* e) {
    const bool handled = TF_Print_Form::event(e);
    if (e->type() == QEvent::WindowActivate)
        ui::guarded(this, [this] { FormActivate(); });
    return handled;
}

// ---- exit steps ---------------------------------------------------------------------------------

void TF_Rel_Solicitacao_Material_Compra::devolveFoco(QWidget* box) {
    // The flag is set while setFocus runs, so the box that loses the focus to the refused one sees
    // it and skips its exit step; Fim clears the flag even if setFocus throws.
    m_devolvendoFoco = true;
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{m_devolvendoFoco};
    box->setFocus(Qt::OtherFocusReason);
}

void TF_Rel_Solicitacao_Material_Compra::verificaCodigo(TNumEdit* box, QLabel* label, const QString& tabela,
                                                        const QString& coluna, const QString& chave,
                                                        const QString& mensagem) {
    // 0 means every code, as an empty box does: the boxes open holding 0.
    if (!temCodigo(box)) {
        label->setText(todos);
        return;
    }
    // The code is written as a whole number, e.g. 12.0 becomes "12", with no extra condition; an
    // empty name means the code was not found.
    label->setText(BuscaCampo(tabela, coluna, chave, QString(), literal(box->Value())).toText());
    if (label->text().isEmpty()) {
        // Message first, then the focus goes back into the box, and ui::abort is called last.
        ui::showError(mensagem, this);
        devolveFoco(box);
        ui::abort();
    }
}

void TF_Rel_Solicitacao_Material_Compra::Edit1Exit() {
    verificaCodigo(Edit1, Label5, QStringLiteral("ZAVRA_RH.Funcionario"), QStringLiteral("nome"),
                   QStringLiteral("codigo_funcionario"), QStringLiteral("Solicitante Inválido !"));
}

void TF_Rel_Solicitacao_Material_Compra::Edit2Exit() {
    verificaCodigo(Edit2, Label6, QStringLiteral("ZAVRA_MAT.Material"), QStringLiteral("nome"),
                   QStringLiteral("codigo_material"), QStringLiteral("Material Inválido !"));
}

void TF_Rel_Solicitacao_Material_Compra::Edit3Exit() {
    verificaCodigo(Edit3, Label8, QStringLiteral("ZAVRA_FIS.Empresa"), QStringLiteral("Razao_Social"),
                   QStringLiteral("codigo_empresa"), QStringLiteral("Empresa Inválida !"));
}

void TF_Rel_Solicitacao_Material_Compra::Edit4Exit() {
    verificaCodigo(Edit4, Label10, QStringLiteral("ZAVRA_MAT.ALMOXARIFADO"), QStringLiteral("Nome"),
                   QStringLiteral("Codigo_almoxarifado"), QStringLiteral("Almoxarifado Inválido !"));
}

// The name label is enabled together with the box and its button.
void TF_Rel_Solicitacao_Material_Compra::setGrupoHabilitado(bool on) {
    Edit6->setEnabled(on);
    b_grupo->setEnabled(on);
    Label14->setEnabled(on);
}

// verificaFamilia returns a message only when the family code is refused.
void TF_Rel_Solicitacao_Material_Compra::Edit5Exit() {
    const double v = Edit5->Value();
    if (const auto refused = relatorio::verificaFamilia(v)) {
        ui::showError(*refused, this);
        devolveFoco(Edit5);
        ui::abort();
    }
    // The focus moves on only when the user moves on in tab order; a click elsewhere is kept.
    QWidget* proximo = QApplication::focusWidget();
    // Edit6 and Edit4 are where tabbing from the family box lands (Edit4 when the group box was
    // disabled). The focus is redirected to match the new enabling: family 0 sends it to Edit4
    // even if it reached Edit6, and family 5 moves it from Edit4 to the now-enabled Edit6.
    const bool seguindo = proximo == Edit6 || proximo == Edit4;
    if (v > 0) {
        // No emptiness check here; refusal was left to verificaFamilia above.
        Label13->setText(BuscaCampo(QStringLiteral("ZAVRA_MAT.FAMILIA"), QStringLiteral("Nome"),
                                    QStringLiteral("codigo_familia"), QString(), literal(v))
                             .toText());
        setGrupoHabilitado(true);
        if (seguindo)
            Edit6->setFocus(Qt::OtherFocusReason);
    } else {
        Label13->setText(todas);
        setGrupoHabilitado(false); // the group box keeps its value
        if (seguindo)
            Edit4->setFocus(Qt::OtherFocusReason);
    }
}

// For family 5 and group 3, looks up codigo_grupo 3 in GRUPO under the condition "codigo_familia =
// 5".
QString TF_Rel_Solicitacao_Material_Compra::nomeGrupo(double grupo) const {
    // The family code enters the condition only as a number the window converted.
    return BuscaCampo(QStringLiteral("ZAVRA_MAT.GRUPO"), QStringLiteral("Nome"), QStringLiteral("codigo_grupo"),
                      QStringLiteral("codigo_familia = ") + literal(Edit5->Value()), literal(grupo))
        .toText();
}

void TF_Rel_Solicitacao_Material_Compra::Edit6Exit() {
    const double g = Edit6->Value();
    if (const auto refused = relatorio::verificaGrupo(g)) {
        ui::showError(*refused, this);
        devolveFoco(Edit6);
        ui::abort();
    }
    Label14->setText(g > 0 ? nomeGrupo(g) : todos);
}

// With group 0 the label is left untouched, and a group that codigoFamiliaGrupoValido rejects
// blanks the label.
void TF_Rel_Solicitacao_Material_Compra::Edit5Change() {
    // The group's name follows the family being typed; no message and no focus move per key.
    const double g = Edit6->Value();
    if (g > 0)
        Label14->setText(relatorio::codigoFamiliaGrupoValido(g) ? nomeGrupo(g) : QString());
}

// Each time the window becomes active, the group name is refreshed only when both codes are above
// 0 and the combination is valid; otherwise the label keeps its text.
void TF_Rel_Solicitacao_Material_Compra::FormActivate() {
    const double g = Edit6->Value();
    if (Edit5->Value() > 0 && g > 0 && relatorio::codigoFamiliaGrupoValido(g))
        Label14->setText(nomeGrupo(g));
}

// Index 1 ("Situação") clears and disables the attended group and enables the written-off group on
// "Baixadas"; index 0 does the reverse.
void TF_Rel_Solicitacao_Material_Compra::RadioGroup1Click() {
    const bool situacao = RadioGroup1->ItemIndex() == 1;
    RadioGroup2->setEnabled(!situacao);
    RadioGroup2->setItemIndex(situacao ? -1 : 0);
    RadioGroup3->setEnabled(situacao);
    RadioGroup3->setItemIndex(situacao ? 0 : -1);
}

// ---- searches -----------------------------------------------------------------------------------

void TF_Rel_Solicitacao_Material_Compra::b_solicitanteClick() {
    // The search window is global and must already exist; otherwise a logic_error leaves the
    // click.
    framework::TF_PesquisaGlobal* pesquisa = framework::F_PesquisaGlobal;
    if (!pesquisa)
        throw std::logic_error("a janela de pesquisa não foi criada");
    // The shared query is closed and rebuilt on every click, since other searches reuse it.
    pesquisa->Query.close();
    pesquisa->Query.clearSql();
    pesquisa->Query.addSql(
        QStringLiteral("Select nome \"Funcionário\", codigo_funcionario \"Código\" From Zavra_RH.Funcionario"));
    pesquisa->Query.addSql(QStringLiteral("Where nome like :WordSearch"));
    // The second column is the code, and it is put into the requester box below.
    pesquisa->ResultField = 2;
    pesquisa->WordSearch = true;
    const db::Variant v = pesquisa->Open();
    // A null result leaves the box and its label untouched.
    if (v.isNull())
        return;
    Edit1->setText(v.toText());
    // Called directly, not through OnExit, so m_devolvendoFoco is not consulted; a refusal ends
    // this click too.
    Edit1Exit();
}

void TF_Rel_Solicitacao_Material_Compra::b_materialClick() {
    framework::TF_PesquisaGlobal* pesquisa = framework::F_PesquisaGlobal;
    if (!pesquisa)
        throw std::logic_error("a janela de pesquisa não foi criada");
    pesquisa->Query.close();
    pesquisa->Query.clearSql();
    pesquisa->Query.addSql(QStringLiteral("Select nome \"Material\", codigo_material \"Código\" From Zavra_MAT.Material"));
    pesquisa->Query.addSql(QStringLiteral("Where nome like :WordSearch"));
    pesquisa->ResultField = 2;
    pesquisa->WordSearch = true;
    const db::Variant v = pesquisa->Open();
    if (v.isNull())
        return;
    Edit2->setText(v.toText());
    Edit2Exit();
}

namespace {

// Shared by the family, group and company searches; it throws when the second search window does
// not exist.
db::Variant pesquisaCampo(const QString& sql) {
    framework::TF_PesquisaGlobal2* pesquisa = framework::F_PesquisaGlobal2;
    if (!pesquisa)
        throw std::logic_error("a janela de pesquisa não foi criada");
    return pesquisa->Open(sql, 1, 2, 1, framework::pgWordSearch);
}

} // namespace

void TF_Rel_Solicitacao_Material_Compra::b_familiaClick() {
    // With the focus already in the family box, Edit5Exit finds neither Edit6 nor Edit4 focused
    // and moves nothing.
    Edit5->setFocus(Qt::OtherFocusReason);
    const db::Variant v =
        pesquisaCampo(QStringLiteral("select codigo_familia \"Código\", nome \"Nome\" from ZAVRA_MAT.FAMILIA order by nome"));
    if (v.isNull())
        return;
    Edit5->setText(v.toText());
    Edit5Exit();
}

void TF_Rel_Solicitacao_Material_Compra::b_grupoClick() {
    Edit6->setFocus(Qt::OtherFocusReason);
    // The family goes into the statement as a whole number; DECODE makes family 0 list the groups
    // of every family, while "5" lists only family 5's groups.
    const QString f = literal(Edit5->Value());
    const db::Variant v = pesquisaCampo(QStringLiteral("select distinct codigo_grupo \"Código\", Nome \"Nome\" from "
                                                       "ZAVRA_MAT.Grupo where codigo_familia = DECODE(%1, 0, "
                                                       "codigo_familia, %1) order by Nome")
                                            .arg(f));
    if (v.isNull())
        return;
    // The group box is set from the value instead of the text.
    Edit6->setValue(v.toFloat());
    Edit6Exit();
}

void TF_Rel_Solicitacao_Material_Compra::b_almoxarifadoClick() {
    Edit4->setFocus(Qt::OtherFocusReason);
    framework::TF_PesquisaGlobal5Report* pesquisa = framework::F_PesquisaGlobal5Report;
    if (!pesquisa)
        throw std::logic_error("a janela de pesquisa não foi criada");
    // This search window takes its statement through parametrosPesquisa and returns a list.
    pesquisa->parametrosPesquisa.Sql = QStringLiteral(
        "select codigo_almoxarifado \"Código\", nome \"Almoxarifado\" , ativo from ZAVRA_MAT.ALMOXARIFADO order by nome");
    const std::optional<QStringList> lista = pesquisa->Open();
    // No list, or an empty one, leaves the warehouse box untouched; otherwise its first entry goes
    // into the box.
    if (!lista || lista->isEmpty())
        return;
    Edit4->setText(lista->first());
    Edit4Exit();
}

void TF_Rel_Solicitacao_Material_Compra::b_empresaClick() {
    Edit3->setFocus(Qt::OtherFocusReason);
    // Only companies for which zavra.permissao_empresa returns 1 are listed.
    const db::Variant v = pesquisaCampo(
        QStringLiteral("select codigo_empresa \"Código Empresa\", razao_social \"Razão Social\" from zavra_fis.empresa  "
                       "where zavra.permissao_empresa(empresa.codigo_empresa) = 1 "));
    if (v.isNull())
        return;
    Edit3->setText(v.toText());
    Edit3Exit();
}

// ---- the report ---------------------------------------------------------------------------------

relatorio::FiltroRelatorio TF_Rel_Solicitacao_Material_Compra::filtro() const {
    // Code boxes are read as numbers, where 0 means every code.
    relatorio::FiltroRelatorio f;
    f.dataInicial = DateEdit1->date();
    f.dataFinal = DateEdit2->date();
    f.funcionario = Edit1->Value();
    f.material = Edit2->Value();
    f.empresa = Edit3->Value();
    f.almoxarifado = Edit4->Value();
    f.familia = Edit5->Value();
    // A group code left in the disabled group box (family 0) does not filter.
    f.grupo = Edit6->isEnabled() ? Edit6->Value() : 0;
    // With "Situação", any index other than 0 (-1 included) gives NaoBaixadas; otherwise any index
    // other than 1 gives Atendidas.
    if (RadioGroup1->ItemIndex() == 1)
        f.listagem = RadioGroup3->ItemIndex() == 0 ? relatorio::Listagem::Baixadas : relatorio::Listagem::NaoBaixadas;
    else
        f.listagem = RadioGroup2->ItemIndex() == 1 ? relatorio::Listagem::NaoAtendidas : relatorio::Listagem::Atendidas;
    return f;
}

// Printing runs the same steps; the sender decides between preview and print at the end.
void TF_Rel_Solicitacao_Material_Compra::B_ImprimeClick(QObject* Sender) { B_VisualizaClick(Sender); }

void TF_Rel_Solicitacao_Material_Compra::B_VisualizaClick(QObject* Sender) {
    std::optional<QDate> inicial, final_;
    // If reading a date throws, the start date is cleared and verificaPeriodo decides what to
    // refuse.
    try {
        inicial = DateEdit1->date();
        final_ = DateEdit2->date();
    } catch (const std::exception&) {
        inicial.reset(); // a date box holding no valid date
    }
    // A refused period shows the message, focuses the first date and aborts before any query runs.
    if (const auto refused = relatorio::verificaPeriodo(inicial, final_)) {
        ui::showError(*refused, this);
        DateEdit1->setFocus(Qt::OtherFocusReason);
        ui::abort();
    }
    relatorio::FiltroRelatorio f = filtro();

    report::ReportDocument documento;
    {
        // The wait cursor lasts only while querying and producing, and ends before the preview is
        // shown.
        ui::WaitCursor ampulheta;
        relatorio::preparaConsulta(Q_Solicitacao, f);
        Q_Solicitacao.open();
        // Libera is declared after layout, so it is destroyed first: the global becomes null
        // before the layout is freed, also when producing throws.
        auto layout = std::make_unique<TF_Relatorio_Solicitacao_Material_Compra>(&LogotipoEmpresa);
        struct Libera {
            ~Libera() { F_Relatorio_Solicitacao_Material_Compra = nullptr; }
        } libera;
        F_Relatorio_Solicitacao_Material_Compra = layout.get();
        ui::QueryReportSource fonte(Q_Solicitacao);
        // Only the produced document leaves the block; the layout and the data source are gone
        // after it.
        documento = layout->produce(fonte);
    }
    if (documento.isEmpty())
        return; // the layout does not print without rows
    // B_ImprimeClick passes its own sender, which is not B_Visualiza, so it goes to print.
    if (Sender == B_Visualiza) {
        // The preview takes the document over by move.
        report::ReportPreview preview(std::move(documento));
        preview.setObjectName(QStringLiteral("F_Relatorio_Solicitacao_Material_Compra"));
        preview.setWindowTitle(QStringLiteral("Solicitações de Compra"));
        ui::showAndWait(preview); // this window stays usable; the base holds its buttons off meanwhile
    } else {
        report::PrintOutput::print(documento, this);
    }
}

} // namespace zavra::compras

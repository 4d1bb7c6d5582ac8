/*
 * Runs the purchase-request-by-consumption window: showing it resets the filter labels, reopens
 * the company and parameter lists and picks the session's company, and each code box's exit check
 * validates its code on the server and puts its name in the label beside it, or aborts with the
 * focus back in the box. The lookup buttons run the shared search dialog and then the same exit
 * check. Executing copies the designed analysis into Q_Material, adds the period filter when one
 * is set, sets the parameters from the filter and opens it; every scroll of that grid re-reads the
 * material's latest observation. Adding draws a request number, checks the material, builds the
 * whole line, then inserts and posts it into the cached request list and shows the detail window
 * modally on it.
 */
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include "detail/U_Detalhe_Solicitacao_Direta.h"
#include "framework/C_PesquisaGlobal2.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/core/Clock.h"
#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbLookupComboBox.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/ExitWatcher.h"
#include "platform/ui/Modal.h"
#include "purchase/AnaliseConsumo.h"
#include "purchase/U_Solicitacao_Compra_Direta_Observacao.h"
#include "rules/LinhaSolicitacao.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <cmath>
#include <stdexcept>

namespace zavra::compras {

// Cleared by the destructor, and only while it still points at this window.
TF_Solicitacao_Compra_Direta* F_Solicitacao_Compra_Direta = nullptr;
// Created in FormCreate; FormDestroy deletes it only while this window is still its parent.
TF_Detalhe_Solicitacao_Direta* F_Detalhe_Solicitacao_Direta = nullptr;

namespace {

// The name label's text while its code box holds 0, which means no filter on that code.
const QString kTodos = QStringLiteral("<Todos>");
const QString kTodas = QStringLiteral("<Todas>");

// The code box's text as a number (process format); text that is not a number is a ConversionError.
double codigo(const QLineEdit* box) { return textToFloat(box->text()); }

// A number written into a statement: only ever a value the window has converted and checked.
QString literal(double value) {
    // NaN or infinity would be written by QString::number as text that is not a number, so they
    // are refused before any statement is built.
    if (!std::isfinite(value))
        throw ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(value).toStdString());
    // 'g' with 15 significant digits writes whole codes plainly: 12 gives "12" and 123456 gives
    // "123456", with no exponent below 10^15.
    return QString::number(value, 'g', 15);
}

// A period date box: its date, or nothing when it is blank or does not hold a valid date.
std::optional<QDate> dataPeriodo(const ui::DateEdit* box) {
    // The ConversionError from a blank or invalid box becomes an empty optional, so b_executaClick
    // reports either box with one message; other exceptions pass through.
    try {
        return box->date();
    } catch (const ConversionError&) {
        return std::nullopt;
    }
}

// While a line is being inserted into the request list: unless it was posted, the insert is
// cancelled on leaving the scope, so a failure never leaves a half-filled line in the list.
class InsercaoPendente {
public:
    // Holds a reference only: the query must outlive the guard.
    explicit InsercaoPendente(db::Query& lista) : m_lista(lista) {}
    ~InsercaoPendente() {
        // After a successful post() the state is no longer Insert, so a posted line is left alone
        // and only an insert interrupted by an exception is cancelled.
        if (m_lista.state() != db::Query::State::Insert)
            return;
        try {
            // An exception leaving a destructor during unwinding would end the program, so a
            // failing cancel is swallowed.
            m_lista.cancel();
        } catch (...) {
            // The failure that brought us here is the one the user hears of.
        }
    }
    // A copy would give two guards cancelling the same insert.
    InsercaoPendente(const InsercaoPendente&) = delete;
    InsercaoPendente& operator=(const InsercaoPendente&) = delete;

private:
    db::Query& m_lista;
};

} // namespace

TF_Solicitacao_Compra_Direta::TF_Solicitacao_Compra_Direta(QWidget* parent)
    : framework::TF_Single_Form(parent),
      Q_Empresa(Data_Base(), QStringLiteral("Q_Empresa")),
      Q_ParametroMateriais(Data_Base(), QStringLiteral("Q_ParametroMateriais")),
      q_validacao(Data_Base(), QStringLiteral("q_validacao")),
      Q_BacMateriais(Data_Base(), QStringLiteral("Q_BacMateriais")),
      Q_Material(Data_Base(), QStringLiteral("Q_Material")),
      Q_Observacao_Material(Data_Base(), QStringLiteral("Q_Observacao_Material")),
      Q_Solicitacao_Compra(Data_Base(), QStringLiteral("Q_Solicitacao_Compra")),
      Q_Numero_Solicitacao(Data_Base(), QStringLiteral("Q_Numero_Solicitacao")),
      Q_Verifica_Solicitacao(Data_Base(), QStringLiteral("Q_Verifica_Solicitacao")) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra_Direta"));
    setWindowTitle(QStringLiteral("Solicitação de Compra por Consumo e Período"));
    setClientSize(904, 621);
    setWindowState(windowState() | Qt::WindowMaximized);
    B_Sair->setToolTip(QStringLiteral("Sair da tela"));

    // The order matters: connectHandlers connects to the buttons and boxes that buildWindow
    // creates, and those pointers are null until then.
    buildStatements();
    buildWindow();
    connectHandlers();
    FormCreate();
}

TF_Solicitacao_Compra_Direta::~TF_Solicitacao_Compra_Direta() {
    // A box that loses the focus while the window is being destroyed is not left by the user:
    // no exit check may run on a window half gone.
    qDeleteAll(findChildren<ui::ExitWatcher*>());
    // Runs while the queries and data sources are still alive; the members are destroyed only
    // after this body.
    FormDestroy();
    if (F_Solicitacao_Compra_Direta == this)
        F_Solicitacao_Compra_Direta = nullptr;
}

// ---- life of the window -------------------------------------------------------------------------

bool TF_Solicitacao_Compra_Direta::event(QEvent* e) {
    // The base handling runs first, and its result is returned whatever FormActivate does.
    const bool result = TF_Single_Form::event(e);
    // Only the first activation after showing: coming back from a dialog or a message box is
    // not a new activation of the window.
    if (e->type() == QEvent::WindowActivate && !m_activated) {
        m_activated = true;
        // Goes through ui::guarded like the other handlers, so a failure or abort inside
        // FormActivate does not escape event().
        ui::guarded(this, [this] { FormActivate(); });
    }
    return result;
}

void TF_Solicitacao_Compra_Direta::showEvent(QShowEvent* e) {
    TF_Single_Form::showEvent(e);
    // A spontaneous show comes from the window system, for example restoring a minimized window,
    // so the user's filters are kept; only a show made by the program resets them.
    if (e->spontaneous())
        return;
    // Lets the next WindowActivate run FormActivate again for this showing.
    m_activated = false;
    ui::guarded(this, [this] { FormShow(); });
}

void TF_Solicitacao_Compra_Direta::FormCreate() {
    // The detail window serves every line for the life of this window.
    F_Detalhe_Solicitacao_Direta = new TF_Detalhe_Solicitacao_Direta(this);
}

void TF_Solicitacao_Compra_Direta::FormShow() {
    Label5->setText(kTodos);
    Label6->setText(kTodas);
    Label7->setText(kTodos);
    Label8->setText(kTodos);
    Label18->setText(kTodas);
    // The base date starts as today on every showing.
    DateEdit3->setDate(Clock::now().date());

    // Closing and reopening re-reads the parameters and the companies on each showing.
    Q_ParametroMateriais.close();
    Q_ParametroMateriais.open();
    Q_Empresa.close();
    Q_Empresa.open();
    // Preselects the session's company by matching its code against the CODIGO_EMPRESA key of
    // Q_Empresa.
    DBLookupComboBox1->setKeyValue(db::Variant(EmpresaAtual().toFloat()));

    // With request write-off the user chooses the company; otherwise the box keeps the current
    // company out of sight (the analysis still uses it).
    bool visivel = false;
    {
        // Scoped so the configuration query is closed at the end of the block.
        db::Query config(Data_Base());
        config.setSql({QStringLiteral("SELECT /*PRG# 2075*/ * FROM ZAVRA.CONFIG_ZAVRA")});
        config.open();
        // Visible only when a configuration row exists and its flag is exactly 1; an empty table
        // hides the box.
        visivel = !config.isEmpty() && config.field(QStringLiteral("Utiliza_Baixa_Solicit_Compra")).asFloat() == 1;
    }
    DBLookupComboBox1->setVisible(visivel);
    Label22->setVisible(visivel);
}

void TF_Solicitacao_Compra_Direta::FormActivate() {
    // Company 0 only warns: the window carries on with the rest of activation.
    if (EmpresaAtual().toFloat() == 0)
        ui::showError(QStringLiteral("ATENÇÃO: A empresa conectada é ZERO, mude a conexão para ") +
                          QStringLiteral("\r\n") + QStringLiteral("acessar os dados !"),
                      this);
    // These stay disabled until an analysis or a line makes them useful; Edit2Exit enables the
    // group box and its button once a family is given.
    for (QWidget* w : std::initializer_list<QWidget*>{B_Altera, b_adiciona, b_remove, b_cancela, b_imprime, b_grupo,
                                                      Edit3})
        w->setEnabled(false);
    // The period boxes follow the check box's state.
    if (!CheckBox2->isChecked()) {
        DateEdit1->setEnabled(false);
        DateEdit2->setEnabled(false);
    }
}

void TF_Solicitacao_Compra_Direta::FormDestroy() {
    // Queries go before the detail window that may still listen to their data sources.
    Q_Material.close();
    // A detail window that has been given another parent is not deleted here, and the global is
    // left as it is.
    if (F_Detalhe_Solicitacao_Direta && F_Detalhe_Solicitacao_Direta->parent() == this) {
        delete F_Detalhe_Solicitacao_Direta;
        F_Detalhe_Solicitacao_Direta = nullptr;
    }
}

void TF_Solicitacao_Compra_Direta::CheckBox2Click() {
    const bool periodo = CheckBox2->isChecked();
    DateEdit1->setEnabled(periodo);
    DateEdit2->setEnabled(periodo);
    // Unchecking clears both dates, so checking again starts with blank boxes that must be filled
    // before executing.
    if (!periodo) {
        DateEdit1->clearDate();
        DateEdit2->clearDate();
    }
}

// ---- exit checks of the code boxes --------------------------------------------------------------

void TF_Solicitacao_Compra_Direta::Edit1Exit() {
    // Code 0 skips every server check; text that is not a number raises ConversionError from
    // codigo.
    if (codigo(Edit1) == 0) {
        Label5->setText(kTodos);
        return;
    }
    QString nome;
    {
        db::Query q(Data_Base());
        q.setSql({QStringLiteral(
            "select /*PRG# 2075*/ m.nome nome_material, m.codigo_familia, f.nome familia, m.codigo_grupo, "
            "g.nome grupo, g.ativo grupo_ativo "
            "FROM ZAVRA_MAT.FAMILIA F, ZAVRA_MAT.GRUPO G, ZAVRA_MAT.MATERIAL M "
            "WHERE G.ATIVO = 1 AND M.CODIGO_FAMILIA = F.CODIGO_FAMILIA AND M.CODIGO_FAMILIA = G.CODIGO_FAMILIA "
            "AND M.CODIGO_GRUPO = G.CODIGO_GRUPO AND M.CODIGO_MATERIAL = :CODIGO_MATERIAL")});
        // The trimmed text is bound as the material code.
        q.param(QStringLiteral("CODIGO_MATERIAL")).setAsText(Edit1->text().trimmed());
        q.open();
        if (q.isEmpty()) {
            // The focus goes back to Edit1 before the handler is aborted, so the user stays on the
            // refused code.
            ui::showError(QStringLiteral("Material inexistente!"), this);
            Edit1->setFocus();
            ui::abort();
        }
        nome = q.field(QStringLiteral("nome_material")).asText();
    }
    // A second check on the same code: the material must belong to an active group where the
    // connected user may request purchases.
    q_validacao.close();
    q_validacao.param(QStringLiteral("cod_material")).setAsFloat(codigo(Edit1));
    q_validacao.open();
    if (q_validacao.isEmpty()) {
        ui::showError(QStringLiteral("Usuário conectado não tem permissão para solicitar compra deste Material. "
                                     "Verificar permissão \"Solicitar Compra\" no cadastro de grupos de Família!"),
                      this);
        Edit1->setFocus();
        ui::abort();
    }
    // The name is shown only after both checks pass.
    Label5->setText(nome);
}

void TF_Solicitacao_Compra_Direta::Edit5Exit() {
    if (codigo(Edit5) == 0) {
        Label18->setText(kTodos);
        return;
    }
    // The identification name comes straight from BuscaCampo with no existence check, unlike the
    // family's group and the warehouse.
    Label18->setText(BuscaCampo(QStringLiteral("ZAVRA_MAT.IDENTIFICACAO"), QStringLiteral("Descricao"),
                                QStringLiteral("codigo_identificacao"), QString(), db::Variant(Edit5->text()))
                         .toText());
}

void TF_Solicitacao_Compra_Direta::Edit2Exit() {
    if (codigo(Edit2) == 0) {
        Label6->setText(kTodas);
        return;
    }
    Label6->setText(BuscaCampo(QStringLiteral("ZAVRA_MAT.FAMILIA"), QStringLiteral("Nome"),
                               QStringLiteral("codigo_familia"), QString(), db::Variant(Edit2->text()))
                        .toText());
    // Once a family is given, the group box and its lookup become usable and the focus moves to
    // the group.
    Edit3->setEnabled(true);
    b_grupo->setEnabled(true);
    Edit3->setFocus();
}

void TF_Solicitacao_Compra_Direta::Edit3Exit() {
    if (codigo(Edit3) == 0) {
        Label7->setText(kTodos);
        return;
    }
    // Finds the group only if it is active, belongs to the family in Edit2 and is linked to the
    // connected user.
    db::Query q(Data_Base());
    q.setSql({QStringLiteral(
        "select /*PRG# 2075*/ g.nome, g.ativo, U.SOLICITA_COMPRA "
        "FROM ZAVRA_MAT.GRUPO g, ZAVRA_MAT.GRUPO_USUARIO U "
        "WHERE G.CODIGO_GRUPO = U.CODIGO_GRUPO AND U.USUARIO = TRIM(USER) AND G.CODIGO_FAMILIA = U.CODIGO_FAMILIA "
        "AND G.ATIVO = 1 AND G.codigo_familia = :codigo_familia AND G.codigo_grupo = :codigo_grupo")});
    q.param(QStringLiteral("codigo_familia")).setAsText(Edit2->text().trimmed());
    q.param(QStringLiteral("codigo_grupo")).setAsText(Edit3->text().trimmed());
    q.open();
    if (q.isEmpty()) {
        ui::showError(QStringLiteral("Grupo inexistente !"), this);
        Edit3->setFocus();
        ui::abort();
    }
    // The group exists for this user, but its link does not allow requesting purchases.
    if (q.field(QStringLiteral("SOLICITA_COMPRA")).asFloat() == 0) {
        ui::showError(
            QStringLiteral("Usuário conectado não tem permissão para solicitar compra deste grupo de família!"), this);
        Edit3->setFocus();
        ui::abort();
    }
    Label7->setText(q.field(QStringLiteral("nome")).asText());
}

void TF_Solicitacao_Compra_Direta::Edit4Exit() {
    if (codigo(Edit4) == 0) {
        Label8->setText(kTodos);
        return;
    }
    const db::Variant nome = BuscaCampo(QStringLiteral("ZAVRA_MAT.V_ALMOXARIFADO"), QStringLiteral("Nome"),
                                        QStringLiteral("Codigo_almoxarifado"), QString(), db::Variant(Edit4->text()));
    // A null from BuscaCampo means no active warehouse with that code; the box is cleared before
    // the abort.
    if (nome.isNull()) {
        ui::showError(QStringLiteral("Almoxarifado não cadastrado ou inativo no Sistema!"), this);
        Edit4->clear();
        ui::abort();
    }
    Label8->setText(nome.toText());
}

// ---- lookups ------------------------------------------------------------------------------------

void TF_Solicitacao_Compra_Direta::lookup(QLineEdit* box, const QString& sql,
                                          void (TF_Solicitacao_Compra_Direta::*exitCheck)()) {
    // The box takes the focus first, so the search result lands in the box being worked on.
    box->setFocus();
    framework::TF_PesquisaGlobal2* pesquisa = framework::F_PesquisaGlobal2;
    if (!pesquisa)
        throw std::logic_error("a janela de pesquisa não foi criada");
    const db::Variant resultado = pesquisa->Open(sql, 1, 2, 1, framework::pgWordSearch);
    // A null result means the dialog closed without a choice: the box keeps its text and no check
    // runs.
    if (resultado.isNull())
        return;
    // The lookup buttons never take the focus, so no exit event fires; the exit check is called
    // here instead.
    box->setText(resultado.toText());
    (this->*exitCheck)();
}

void TF_Solicitacao_Compra_Direta::b_materialClick() {
    lookup(Edit1,
           QStringLiteral(" select /*PRG# 2075*/ M.CODIGO_MATERIAL as \"Código\", M.NOME as \"Descrição\" "
                          "from ZAVRA_MAT.MATERIAL M, ZAVRA_MAT.GRUPO G, ZAVRA_MAT.GRUPO_USUARIO U "
                          "where M.CODIGO_FAMILIA = G.CODIGO_FAMILIA AND M.CODIGO_GRUPO = G.CODIGO_GRUPO "
                          "AND G.CODIGO_GRUPO = U.CODIGO_GRUPO AND M.CODIGO_FAMILIA = U.CODIGO_FAMILIA "
                          "AND U.USUARIO = TRIM(USER) AND G.ATIVO = 1 AND U.SOLICITA_COMPRA = 1 "
                          "ORDER BY M.NOME "),
           &TF_Solicitacao_Compra_Direta::Edit1Exit);
}

void TF_Solicitacao_Compra_Direta::b_identificacaoClick() {
    lookup(Edit5,
           QStringLiteral("select /*PRG# 2075*/ codigo_identificacao \"Código\", Descricao \"Descrição\" "
                          "from Zavra_mat.identificacao order by descricao"),
           &TF_Solicitacao_Compra_Direta::Edit5Exit);
}

void TF_Solicitacao_Compra_Direta::b_familiaClick() {
    lookup(Edit2,
           QStringLiteral("select /*PRG# 2075*/ codigo_familia \"Código\", nome \"Nome\" from ZAVRA_MAT.FAMILIA "
                          "order by nome"),
           &TF_Solicitacao_Compra_Direta::Edit2Exit);
}

void TF_Solicitacao_Compra_Direta::b_grupoClick() {
    // The family code enters the statement only as a number the window converted.
    const QString familia = literal(codigo(Edit2));
    lookup(Edit3,
           QStringLiteral("select /*PRG# 2075*/ distinct g.codigo_grupo as \"Código\", g.Nome as \"Nome\" "
                          "from ZAVRA_MAT.Grupo g, zavra_mat.grupo_usuario u "
                          "where G.CODIGO_GRUPO = U.CODIGO_GRUPO AND G.CODIGO_FAMILIA = U.CODIGO_FAMILIA "
                          "AND U.USUARIO = TRIM(USER) AND G.ATIVO = 1 AND U.SOLICITA_COMPRA = 1 "
                          "and g.codigo_familia = DECODE(") +
               familia + QStringLiteral(", 0, g.codigo_familia, ") + familia + QStringLiteral(") order by nome"),
           &TF_Solicitacao_Compra_Direta::Edit3Exit);
}

void TF_Solicitacao_Compra_Direta::b_almoxarifadoClick() {
    lookup(Edit4,
           QStringLiteral("select /*PRG# 2075*/ codigo_almoxarifado \"Código\", nome \"Almoxarifado\" "
                          "from ZAVRA_MAT.V_ALMOXARIFADO order by codigo_almoxarifado"),
           &TF_Solicitacao_Compra_Direta::Edit4Exit);
}

// ---- the analysis -------------------------------------------------------------------------------

void TF_Solicitacao_Compra_Direta::b_executaClick() {
    // Read once, so every date in this execution refers to the same day.
    const QDate hoje = Clock::now().date();

    analise::FiltroAnalise filtro;
    filtro.hoje = hoje;
    if (CheckBox2->isChecked()) {
        filtro.dataInicial = dataPeriodo(DateEdit1);
        filtro.dataFinal = dataPeriodo(DateEdit2);
        // With the period checked, both dates are required; equal dates pass, and a start of 10/03
        // with an end of 05/03 is refused.
        if (!filtro.dataInicial || !filtro.dataFinal) {
            ui::showError(QStringLiteral("Período incorreto! "), this);
            DateEdit1->setFocus();
            ui::abort();
        }
        if (*filtro.dataInicial > *filtro.dataFinal) {
            ui::showError(QStringLiteral("A Data Final deve ser maior que a Inicial !"), this);
            DateEdit2->setFocus();
            ui::abort();
        }
    }

    // The wait cursor is restored when this handler ends, including on an exception.
    ui::WaitCursor ampulheta;
    Q_Material.close();
    // Copied from Q_BacMateriais each time, so an earlier run's period substitution never piles up
    // in the statement.
    Q_Material.setSql(Q_BacMateriais.sql());
    if (filtro.temPeriodo())
        SubstituiNoSQL(Q_Material, analise::marcadorFiltro, analise::filtroPeriodo());

    filtro.estoqueMinimo = CheckBox1->isChecked();
    filtro.codigoMaterial = codigo(Edit1);
    // The company comes from the combo box even when it is hidden, where FormShow has preselected
    // the session's company.
    filtro.codigoEmpresa = DBLookupComboBox1->keyValue().toFloat();
    filtro.codigoIdentificacao = codigo(Edit5);
    filtro.codigoFamilia = codigo(Edit2);
    filtro.codigoGrupo = codigo(Edit3);
    filtro.codigoAlmoxarifado = codigo(Edit4);
    filtro.x = CheckBox3->isChecked();
    filtro.y = CheckBox4->isChecked();
    filtro.z = CheckBox5->isChecked();
    // The base date must hold a date, unlike the period boxes, which may be blank while the period
    // is unchecked.
    filtro.dataBase = DateEdit3->requireDate();
    // Parameters are set only after the statement is final, since the substitution may add
    // placeholders.
    analise::defineParametros(Q_Material, filtro);

    Q_Material.open();
    // Every execution empties the request list built from the previous analysis.
    Limpa_Dados(this);
    cxGrid1->setFocus();
}

void TF_Solicitacao_Compra_Direta::Q_MaterialAfterOpen(db::Query& DataSet) {
    // Formats are set on each open because the query is rebuilt on every execution.
    for (const QString& campo : analise::camposFormatados())
        DataSet.field(campo).setDisplayFormat(analise::formatoQuantidade);
    // Adding is possible only when the analysis has rows.
    b_adiciona->setEnabled(!DataSet.isEmpty());
    // An empty result has no row to scroll to: the observation follows it all the same (to none).
    if (DataSet.isEmpty())
        Q_MaterialAfterScroll(DataSet);
}

void TF_Solicitacao_Compra_Direta::Q_MaterialCalcFields(db::Query& DataSet) {
    // Fills the calculated coverage text for each row from that row's current stock and average
    // consumption.
    DataSet.field(analise::campoCobertura)
        .setAsText(analise::cobertura(DataSet.field(QStringLiteral("ESTOQUE_ATUAL")).asFloat(),
                                      DataSet.field(QStringLiteral("CONSUMO_MEDIO")).asFloat()));
}

// Each move in the analysis grid shows the new row's latest observation.
void TF_Solicitacao_Compra_Direta::Q_MaterialAfterScroll(db::Query&) { refreshObservacao(QStringLiteral("N")); }

void TF_Solicitacao_Compra_Direta::refreshObservacao(const QString& todas) {
    Q_Observacao_Material.close();
    Q_Observacao_Material.param(QStringLiteral("codigo_material"))
        .setAsFloat(Q_Material.isActive() ? Q_Material.field(QStringLiteral("CODIGO_MATERIAL")).asFloat() : 0);
    // "S" returns all of the material's observations; "N" returns only the one with the highest
    // id.
    Q_Observacao_Material.param(QStringLiteral("todas")).setAsText(todas);
    Q_Observacao_Material.open();
}

// ---- the request list ---------------------------------------------------------------------------

void TF_Solicitacao_Compra_Direta::Limpa_Dados(QObject*) {
    // Opening the placeholder statement yields its single row, which the loop below removes.
    if (!Q_Solicitacao_Compra.isActive())
        Q_Solicitacao_Compra.open();
    // The count is read once and each remove deletes the current row, so the loop empties the
    // list; with cached updates, nothing is sent to the server.
    Q_Solicitacao_Compra.first();
    for (int n = Q_Solicitacao_Compra.recordCount(); n > 0; --n)
        Q_Solicitacao_Compra.remove();
}

void TF_Solicitacao_Compra_Direta::Q_Solicitacao_CompraAfterOpen(db::Query& DataSet) {
    for (const char* campo : {"ESTOQUE_ATUAL", "MEDIA_CONSUMO", "SUGESTAO_COMPRA", "QUANTIDADE"})
        DataSet.field(QLatin1String(campo)).setDisplayFormat(analise::formatoQuantidade);
}

void TF_Solicitacao_Compra_Direta::Q_Solicitacao_CompraAfterInsert(db::Query& DataSet) {
    // Every new line gets the connected user as its requester as soon as it is inserted.
    solicitacao::escreveSolicitante(DataSet, solicitacao::solicitante(Data_Base(), UsuarioConectado()));
}

bool TF_Solicitacao_Compra_Direta::listaTemLinhas() const {
    return Q_Solicitacao_Compra.isActive() && !Q_Solicitacao_Compra.isEmpty();
}

double TF_Solicitacao_Compra_Direta::visualizaSugestaoCompra() {
    // Opened on demand; an empty parameter table gives 0.
    if (!Q_ParametroMateriais.isActive())
        Q_ParametroMateriais.open();
    if (Q_ParametroMateriais.isEmpty())
        return 0;
    Q_ParametroMateriais.first();
    return Q_ParametroMateriais.field(QStringLiteral("VISUALIZA_SUGESTAO_COMPRA")).asFloat();
}

void TF_Solicitacao_Compra_Direta::mostraDetalhe() {
    // Modal, so the caller carries on only after the detail window closes.
    if (F_Detalhe_Solicitacao_Direta)
        ui::runModal(*F_Detalhe_Solicitacao_Direta);
}

void TF_Solicitacao_Compra_Direta::b_adicionaClick() {
    // Nothing to add before an analysis or from an empty one.
    if (!Q_Material.isActive() || Q_Material.isEmpty())
        return;
    // "N" tells the detail window the line is new.
    situacao = QStringLiteral("N");

    // The number is drawn first and spent even when a check refuses the material.
    solicitacao::EntradaLinha entrada;
    entrada.numero = solicitacao::proximoNumero(Q_Numero_Solicitacao);
    // The material values come from the current analysis row.
    entrada.material = solicitacao::materialAnalisado(Q_Material);
    const solicitacao::Identificacao liberacao =
        solicitacao::verificaMaterial(Data_Base(), entrada.material.codigoMaterial);
    // A refused material shows its message and aborts, with nothing added to the list.
    if (liberacao.recusa) {
        ui::showError(liberacao.recusa->mensagem, this);
        ui::abort();
    }
    entrada.confirmaCompra = liberacao.confirmaCompra;

    // Every input is read and converted before the line exists: a box that holds no number or a
    // server error stops here, with nothing added to the list.
    entrada.codigoEmpresa = EmpresaAtual().toFloat(); // the session's company, not the company box
    // The warehouse box's code, 0 when no warehouse is set.
    entrada.codigoAlmoxarifado = codigo(Edit4);
    entrada.hoje = Clock::now().date();
    entrada.visualizaSugestaoCompra = visualizaSugestaoCompra();
    // The whole line is computed before any insert begins.
    const solicitacao::NovaLinha linha = solicitacao::novaLinha(entrada);

    // When the list is not yet open, Limpa_Dados opens it and removes the placeholder row.
    if (!Q_Solicitacao_Compra.isActive())
        Limpa_Dados(this);
    {
        // If escreveLinha or post throws, the guard cancels the insert when the block is left.
        InsercaoPendente pendente(Q_Solicitacao_Compra);
        Q_Solicitacao_Compra.insert(); // the after-insert step fills the requester
        solicitacao::escreveLinha(Q_Solicitacao_Compra, linha);
        Q_Solicitacao_Compra.post();
    }

    // Shown on the line just posted, which is the current row.
    mostraDetalhe();

    for (QWidget* b : std::initializer_list<QWidget*>{b_adiciona, b_cancela, b_remove, b_imprime, B_Altera})
        b->setEnabled(true);
    cxGrid1->setFocus();
}

void TF_Solicitacao_Compra_Direta::B_AlteraClick() {
    // An empty list has no line to change: the detail window would record a line with no number.
    if (!listaTemLinhas())
        return;
    // "A" tells the detail window the line already exists.
    situacao = QStringLiteral("A");
    mostraDetalhe();
}

void TF_Solicitacao_Compra_Direta::b_removeClick() {
    if (!listaTemLinhas())
        return;
    // Removal is keyed on the current line's year and request number.
    const solicitacao::Remocao r =
        solicitacao::removeSolicitacao(Data_Base(), Q_Solicitacao_Compra.field(QStringLiteral("ANO_SOLICITACAO")).value(),
                                       Q_Solicitacao_Compra.field(QStringLiteral("NUMERO_SOLICITACAO")).value());
    // A request already in process keeps its line; the user is warned and the handler is aborted.
    if (r == solicitacao::Remocao::EmProcesso) {
        ui::showWarning(solicitacao::kSolicitacaoEmProcesso, this);
        ui::abort();
    }
    Q_Solicitacao_Compra.remove();
    // Back to the first line after the removal.
    Q_Solicitacao_Compra.first();
}

void TF_Solicitacao_Compra_Direta::b_cancelaClick() {
    // Requests already stored stay on the server: only the memory copy goes.
    if (Q_Solicitacao_Compra.isActive())
        Q_Solicitacao_Compra.cancelAll();
    Limpa_Dados(this);
    Q_Material.close();
    refreshObservacao(QStringLiteral("N")); // no analysis row: no observation either
    ui::showInformation(QStringLiteral("Operação cancelada !"), this);
    // b_cancela stays enabled.
    for (QWidget* b : std::initializer_list<QWidget*>{B_Altera, b_adiciona, b_remove, b_imprime})
        b->setEnabled(false);
    Edit1->setFocus();
}

void TF_Solicitacao_Compra_Direta::b_selecionaClick() {
    if (!listaTemLinhas())
        return;
    // recNo counts from 1 and grid rows from 0: record 1 marks row 0.
    Q_Solicitacao_Compra.first();
    while (!Q_Solicitacao_Compra.isEof()) {
        DBGrid2->markRow(Q_Solicitacao_Compra.recNo() - 1);
        Q_Solicitacao_Compra.next();
    }
}

// ---- observations -------------------------------------------------------------------------------

void TF_Solicitacao_Compra_Direta::SpeedButton1Click() {
    // The observation window reads the observation query through its data source.
    TF_Solicitacao_Compra_Direta_Observacao janela(DS_Observacao_Material, this);
    janela.imprimir = [this](QWidget* dono) { imprimeObservacoes(dono); };
    // Switched to all observations before the window opens, so it lists every one.
    refreshObservacao(QStringLiteral("S"));
    ui::runModal(janela);
    // The memo goes back to the material's latest observation, not the first of all of them.
    refreshObservacao(QStringLiteral("N"));
}

} // namespace zavra::compras

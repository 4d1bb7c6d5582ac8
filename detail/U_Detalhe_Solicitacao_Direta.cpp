/*
 * A modal dialog for editing one line of a direct purchase request held in the main window's
 * query, which F_Solicitacao_Compra_Direta must have open. On opening, it binds its data-aware
 * controls to the main window's data source, puts the line into editing state, and fills a
 * DetalheContexto that the rule functions read and write. Every exit check, lookup and recording
 * follows the same steps: linhaParaRegras refreshes the context's line from the query, a rule
 * runs, and the line or the whole context is written back to the query and widgets. relata then
 * shows queued warnings and the stopping result. Closing always passes through fecha, so reject
 * can tell the code's own close from Esc or the title bar.
 */
#include "detail/U_Detalhe_Solicitacao_Direta.h"

#include "detail/U_SolicitacoesPendentes.h"
#include "framework/C_Global_Form.h"
#include "framework/C_PesquisaGlobal.h"
#include "framework/C_PesquisaGlobal2.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/db/Query.h"
#include "platform/ui/DbCheckBox.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/DbRadioGroup.h"
#include "platform/ui/ExitWatcher.h"
#include "platform/ui/FieldDataLink.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"
#include "purchase/U_Solicitacao_Compra_Direta.h"
#include "rules/DetalheStatements.h"
#include "rules/GravaSolicitacao.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

#include <stdexcept>

namespace zavra::compras {

namespace {

constexpr int kAltura = 621;     // client height with the budget box
constexpr int kAlturaVerba = 94; // the budget box's height

// Every access to the main window goes through this helper, which throws logic_error when that
// window is not open.
TF_Solicitacao_Compra_Direta& principal() {
    if (!F_Solicitacao_Compra_Direta)
        throw std::logic_error("a janela principal não está aberta");
    return *F_Solicitacao_Compra_Direta;
}

// Both Edit and Insert count as pending changes, so a newly inserted line is treated as being
// edited.
bool editando(const db::Query& q) {
    return q.state() == db::Query::State::Edit || q.state() == db::Query::State::Insert;
}

// Copies the colour of the given role into Base. Button makes a box look locked; Base restores the
// normal background.
void pintaFundo(QWidget* w, QPalette::ColorRole papel) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, w->palette().color(papel));
    w->setPalette(p);
}

// A Falha with an empty message shows nothing; otherwise its type chooses which dialog is shown.
void mostra(const Falha& f, QWidget* parent) {
    if (f.mensagem.isEmpty())
        return;
    switch (f.tipo) {
    case TipoMensagem::Erro:
        ui::showError(f.mensagem, parent);
        break;
    case TipoMensagem::Advertencia:
        ui::showWarning(f.mensagem, parent);
        break;
    case TipoMensagem::Informacao:
        ui::showInformation(f.mensagem, parent);
        break;
    case TipoMensagem::Simples:
        ui::showMessage(ui::MessageKind::Plain, f.mensagem, ui::Buttons::Ok, parent);
        break;
    }
}

} // namespace

// The window is built before its handlers are connected, and the height set here is later adjusted
// by aplicaVerba.
TF_Detalhe_Solicitacao_Direta::TF_Detalhe_Solicitacao_Direta(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Detalhe_Solicitacao_Direta"));
    setWindowTitle(QStringLiteral("Detalhe Solicitacao Compra"));
    // Enter moves on, but makes a new line in the memos.
    m_enterRule = new framework::EnterKeyRule(this, framework::EnterRule::MemoKeepsEnter);
    buildWindow();
    connectHandlers();
    resize(774, kAltura);
}

TF_Detalhe_Solicitacao_Direta::~TF_Detalhe_Solicitacao_Direta() {
    // No exit check may run on a window half gone.
    qDeleteAll(findChildren<ui::ExitWatcher*>());
}

// The dialog has no query of its own; every edit lands in the main window's Q_Solicitacao_Compra.
db::Query& TF_Detalhe_Solicitacao_Direta::lista() const { return principal().Q_Solicitacao_Compra; }

void TF_Detalhe_Solicitacao_Direta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show that comes from the application runs FormShow. A spontaneous show from the
    // window system, such as restoring a minimised window, does not rebind or reopen the line.
    if (!event->spontaneous())
        ui::guarded(this, [this] { FormShow(); });
}

// m_fechando is true only while fecha runs, so that path closes directly. Esc and the title bar
// instead go to B_SairClick.
void TF_Detalhe_Solicitacao_Direta::reject() {
    if (m_fechando) {
        QDialog::reject();
        return;
    }
    // Esc and the title bar ask the same question as "&Sair".
    ui::guarded(this, [this] { B_SairClick(); });
}

// Every close in this dialog passes through here, with the flag set only for the span of done().
void TF_Detalhe_Solicitacao_Direta::fecha(int resultado) {
    m_fechando = true;
    done(resultado);
    m_fechando = false;
}

// ---- opening ----

void TF_Detalhe_Solicitacao_Direta::FormShow() {
    TF_Solicitacao_Compra_Direta& main = principal();
    db::DataSource* ds = &main.DS_Solicitacao_Compra;
    // Each listed widget is cast to ui::DbEdit, so each must be one.
    const std::pair<QWidget*, const char*> campos[] = {
        {DBEdit1, "CODIGO_EMPRESA"},  {DBEdit4, "ANO_SOLICITACAO"},   {DBEdit5, "NUMERO_SOLICITACAO"},
        {DBEdit13, "CODIGO_ALMOXARIFADO"}, {DBEdit2, "CODIGO_MATERIAL"}, {DBEdit9, "NOME"},
        {DBEdit6, "MARCA"},           {DBEdit3, "QUANTIDADE"},        {DBEdit7, "CODIGO_UNIDADE_MEDIDA"},
        {DBEdit8, "CODIGO_FUNCIONARIO"}, {edtOrdemServico, "SEQUENCIAL_ORDEM_SERVICO"},
        {DBEdit14, "CODIGO_EMPENHO"}, {DBEdit12, "CODIGO_OBJETO_CUSTO_ORCAMENTO"}};
    for (const auto& [w, campo] : campos) {
        auto* e = static_cast<ui::DbEdit*>(w);
        e->setDataSource(ds);
        e->setDataField(QLatin1String(campo));
    }
    OmbrixDBRadioGroup1->setDataSource(ds);
    OmbrixDBRadioGroup1->setDataField(QStringLiteral("TIPO"));
    OmbrixDBDateTimeEdit1->setDataSource(ds);
    OmbrixDBDateTimeEdit1->setDataField(QStringLiteral("DATA"));
    OmbrixDBDateTimeEdit2->setDataSource(ds);
    OmbrixDBDateTimeEdit2->setDataField(QStringLiteral("PREVISAO_ENTREGA"));
    DBMemo1->setDataSource(ds);
    DBMemo1->setDataField(QStringLiteral("OBSERVACAO"));
    DBMemo2->setDataSource(ds);
    DBMemo2->setDataField(QStringLiteral("USO_INTERNO"));
    DBCheckBox1->setDataSource(ds);
    DBCheckBox1->setDataField(QStringLiteral("PRIORIDADE"));

    // 1. The line goes into editing state.
    db::Query& l = lista();
    // edit is called only when the line is not already editing, which keeps a new line in Insert
    // state.
    if (!editando(l))
        l.edit();
    // Each opening starts from a fresh context, so nothing from a previously opened line carries
    // over.
    m_ctx = std::make_unique<DetalheContexto>(Data_Base());
    DetalheContexto& ctx = *m_ctx;
    ctx.linha = lerLinha(l);
    ctx.situacao = main.situacao;
    ctx.usuario = UsuarioConectado();
    // Without Edit4 on the main window, the store filter falls back to "0".
    ctx.filtroAlmoxarifado = main.Edit4 ? main.Edit4->text().trimmed() : QStringLiteral("0");

    // A failure in abreDetalhe is held back until the context has been applied and the type group
    // enabled. The widgets then show whatever the rules managed to set before the exception is
    // rethrown.
    std::exception_ptr falha;
    try {
        abreDetalhe(ctx);
    } catch (...) {
        falha = std::current_exception();
    }
    plano_contas_unificado = ctx.planoContasUnificado;
    aplicaContexto();
    OmbrixDBRadioGroup1->setEnabled(true);
    if (falha)
        std::rethrow_exception(falha);
    // Focus moves only to an enabled, visible control; Campo::Nenhum yields no control.
    if (QWidget* w = controle(ctx.foco); w && w->isEnabled() && w->isVisibleTo(this))
        w->setFocus();
    relata(ctx.parada);
}

// The context is created here if an event arrives before FormShow. updateRecord pushes text typed
// into the bound boxes into the query first, so the rules read what is on screen.
DetalheContexto& TF_Detalhe_Solicitacao_Direta::linhaParaRegras() {
    if (!m_ctx)
        m_ctx = std::make_unique<DetalheContexto>(Data_Base());
    db::Query& l = lista();
    ui::FieldDataLink::updateRecord(l);
    m_ctx->linha = lerLinha(l);
    return *m_ctx;
}

// Requires m_ctx. The line is written back to the query first; then come labels, the stock panel,
// locks, the budget box and the type-dependent fields.
void TF_Detalhe_Solicitacao_Direta::aplicaContexto() {
    const DetalheContexto& ctx = *m_ctx;
    db::Query& l = lista();
    if (!editando(l))
        l.edit();
    escreverLinha(l, ctx.linha);

    lbNomeEmpresa->setText(ctx.nomeEmpresa);
    lbNomeAlmoxarifado->setText(ctx.nomeAlmoxarifado);
    lbNomeEmpenho->setText(ctx.nomeEmpenho);
    lbNomeObjetoCusto->setText(ctx.nomeObjetoCusto);
    lbNomeSolicitante->setText(ctx.nomeSolicitante);
    lblOrdemServico->setText(ctx.descricaoOrdemServico);
    edtFamilia->setText(ctx.material.nomeFamilia);
    edtGrupo->setText(ctx.material.nomeGrupo);

    mostraPosicao();

    // The cost-object box and its search button are editable only while the object's state is
    // Livre.
    const bool livre = ctx.estadoObjetoCusto == EstadoObjetoCusto::Livre;
    DBEdit12->setDataReadOnly(!livre);
    SpeedButton4->setEnabled(livre);

    // Rights and locks.
    DBEdit1->setEnabled(ctx.empresaEditavel);
    b_Empresa->setEnabled(ctx.empresaEditavel);
    pintaFundo(DBEdit1, ctx.empresaEditavel ? QPalette::Base : QPalette::Button);
    Panel_Almoxarifado->setVisible(ctx.utilizaBaixa);
    DBEdit13->setEnabled(ctx.utilizaBaixa);
    B_Almoxarifado->setEnabled(ctx.utilizaBaixa);
    // The delivery forecast is editable only when ctx.utilizaLeadTime is false.
    OmbrixDBDateTimeEdit2->setEnabled(!ctx.utilizaLeadTime);
    DBEdit14->setEnabled(ctx.alteraEmpenho);
    SpeedButton5->setEnabled(ctx.alteraEmpenho);
    lbEmpenho->setEnabled(ctx.alteraEmpenho);
    lbEmpenho->setText(legendaEmpenho(ctx));
    aplicaVerba();
    aplicaTipo();
}

void TF_Detalhe_Solicitacao_Direta::aplicaVerba() {
    const bool visivel = verbaVisivel(*m_ctx);
    GroupBox_Verba->setVisible(visivel);
    // For example, the height is 621 with the budget box and 621 − 94 = 527 without it.
    resize(width(), visivel ? kAltura : kAltura - kAlturaVerba);
}

void TF_Detalhe_Solicitacao_Direta::aplicaTipo() {
    // The service-order box and its button are enabled only for lines of type
    // kTipoAplicacaoDireta.
    const bool direta = m_ctx->linha.tipo == kTipoAplicacaoDireta;
    edtOrdemServico->setEnabled(direta);
    btnOrdemServico->setEnabled(direta);
    pintaFundo(edtOrdemServico, direta ? QPalette::Base : QPalette::Button);
    lblOrdemServico->setText(m_ctx->descricaoOrdemServico);
}

// Maps a rule's field to its control. Campo::Nenhum gives nullptr, so callers skip moving focus.
QWidget* TF_Detalhe_Solicitacao_Direta::controle(Campo campo) const {
    switch (campo) {
    case Campo::Tipo: return OmbrixDBRadioGroup1;
    case Campo::Empresa: return DBEdit1;
    case Campo::Data: return OmbrixDBDateTimeEdit1;
    case Campo::Almoxarifado: return DBEdit13;
    case Campo::Material: return DBEdit2;
    case Campo::Quantidade: return DBEdit3;
    case Campo::OrdemServico: return edtOrdemServico;
    case Campo::Empenho: return DBEdit14;
    case Campo::ObjetoCusto: return DBEdit12;
    case Campo::Marca: return DBEdit6;
    case Campo::Nenhum: break;
    }
    return nullptr;
}

void TF_Detalhe_Solicitacao_Direta::relata(const Resultado& resultado) {
    std::vector<Falha> avisos;
    // The swap empties the context's warnings before any is shown, so each warning appears once
    // even if another handler runs relata during a message box.
    avisos.swap(m_ctx->avisos);
    for (const Falha& f : avisos)
        mostra(f, this);
    // An empty Resultado means the check passed: no message and no change of focus.
    if (!resultado)
        return;
    mostra(*resultado, this);
    // Focus goes back only to a box that can take it.
    if (QWidget* w = controle(resultado->campo); w && w->isEnabled() && w->isVisibleTo(this))
        w->setFocus();
    // A result that says to stop ends the handler through ui::abort. That is how b_gravaClick
    // stops before posting and closing.
    if (resultado->para)
        ui::abort();
}

// ---- account check and stock panel ----

void TF_Detalhe_Solicitacao_Direta::verifica_conta_contabil(double codigo_empenho) {
    DetalheContexto& ctx = linhaParaRegras();
    // The rules update the context for the given commitment, and aplicaContexto then shows the
    // outcome.
    verificaContaContabil(ctx, codigo_empenho);
    aplicaContexto();
}

void TF_Detalhe_Solicitacao_Direta::atualiza_posicao_estoque(double material, double empresa, const QDateTime& data,
                                                             double almoxarifado, double ano, double numero) {
    if (!m_ctx)
        m_ctx = std::make_unique<DetalheContexto>(Data_Base());
    // Zeros and no button first: a failing statement leaves no figures of the line before.
    m_ctx->posicao = PosicaoEstoque();
    mostraPosicao();
    // If this read throws, the zeros shown just before remain on screen.
    m_ctx->posicao = lePosicaoEstoque(Data_Base(), material, empresa, data, almoxarifado, ano, numero);
    mostraPosicao();
}

void TF_Detalhe_Solicitacao_Direta::mostraPosicao() {
    // textos() must return at least nine strings, in the same order as the labels below.
    const QStringList figuras = m_ctx->posicao.textos();
    QLabel* const textos[] = {stEstoqueInicial, stEstoqueMinimo,  stEstoqueMaximo,      stConsumoAtual,     stConsumoAnterior,
                              stConsumoTrimestral, stSolicitacoesPendentes, stOrdensPendentes, stPrecoUltimaCompra};
    for (int i = 0; i < 9; ++i)
        textos[i]->setText(figuras.at(i));
    // The pending-requests button is shown only when that figure does not read as zero.
    B_SolicitacoesPendentes->setVisible(!textoZero(stSolicitacoesPendentes->text()));
}

// ---- exit checks ----

void TF_Detalhe_Solicitacao_Direta::DBEdit1Exit() {
    DetalheContexto& ctx = linhaParaRegras();
    // The company name label is refreshed whether or not the check passed.
    const Resultado r = verificaEmpresa(ctx);
    lbNomeEmpresa->setText(ctx.nomeEmpresa);
    relata(r);
}

void TF_Detalhe_Solicitacao_Direta::DBEdit13Exit() {
    DetalheContexto& ctx = linhaParaRegras();
    // The line is written back only when the store check passes. A rejected code therefore does
    // not overwrite the query's value from the context.
    const Resultado r = verificaAlmoxarifado(ctx, DBEdit13->text());
    if (!r)
        escreverLinha(lista(), ctx.linha);
    lbNomeAlmoxarifado->setText(ctx.nomeAlmoxarifado);
    relata(r);
}

void TF_Detalhe_Solicitacao_Direta::edtOrdemServicoExit() {
    DetalheContexto& ctx = linhaParaRegras();
    const Resultado r = verificaOrdemServico(ctx, edtOrdemServico->text());
    lblOrdemServico->setText(ctx.descricaoOrdemServico);
    relata(r);
}

void TF_Detalhe_Solicitacao_Direta::OmbrixDBDateTimeEdit1Exit() {
    // Changing the date clears ctx.verificaEmpenho, then reruns the material checks.
    linhaParaRegras().verificaEmpenho = false;
    DBEdit2Exit();
}

void TF_Detalhe_Solicitacao_Direta::DBEdit2Exit() {
    DetalheContexto& ctx = linhaParaRegras();
    // The material-type result is queued as a warning, so it is shown before the purchase check's
    // result, and only the purchase check can stop the handler.
    if (Resultado tipo = verificaTipoMaterial(ctx))
        ctx.avisos.push_back(*tipo);
    relata(verificaCompraMaterial(ctx));
}

void TF_Detalhe_Solicitacao_Direta::DBEdit3Exit() { relata(verificaQuantidade(linhaParaRegras())); }

void TF_Detalhe_Solicitacao_Direta::DBEdit14Exit() {
    DetalheContexto& ctx = linhaParaRegras();
    // aplicaContexto runs before relata, so the widgets reflect the rule's changes even when
    // relata stops the handler.
    const Resultado r = verificaEmpenho(ctx, DBEdit14->text());
    aplicaContexto();
    relata(r);
}

void TF_Detalhe_Solicitacao_Direta::DBEdit12Exit() {
    DetalheContexto& ctx = linhaParaRegras();
    const Resultado r = verificaObjetoCusto(ctx, DBEdit12->text());
    aplicaContexto();
    relata(r);
}

void TF_Detalhe_Solicitacao_Direta::OmbrixDBRadioGroup1Click() {
    DetalheContexto& ctx = linhaParaRegras();
    // trocaTipo receives the type just read from the query. The line is then written back and the
    // budget box and service-order fields refreshed.
    trocaTipo(ctx, ctx.linha.tipo);
    escreverLinha(lista(), ctx.linha);
    aplicaVerba();
    aplicaTipo();
}

// ---- lookups ----

void TF_Detalhe_Solicitacao_Direta::b_EmpresaClick() {
    const db::Variant v = framework::F_PesquisaGlobal2->Open(sql::kPesquisaEmpresa, 1, 2, 1, framework::pgWordSearch);
    // A null result means the search was closed without a choice, so the line stays as it was.
    if (v.isNull())
        return;
    DetalheContexto& ctx = linhaParaRegras();
    ctx.linha.empresa = v.toFloat();
    escreverLinha(lista(), ctx.linha);
    // The chosen company passes through the same check as leaving the box by hand.
    DBEdit1Exit();
}

void TF_Detalhe_Solicitacao_Direta::B_AlmoxarifadoClick() {
    DetalheContexto& ctx = linhaParaRegras();
    // The store search is limited to the line's company.
    const db::Variant v = framework::F_PesquisaGlobal2->Open(pesquisaAlmoxarifado(ctx.linha.empresa), 1, 2, 1,
                                                             framework::pgWordSearch);
    if (v.isNull())
        return;
    // Unlike the other lookups, this one writes the code into the box's text, because
    // verificaAlmoxarifado reads the text rather than the line.
    DBEdit13->setText(inteiroSql(v.toFloat()));
    DBEdit13Exit();
}

void TF_Detalhe_Solicitacao_Direta::btnOrdemServicoClick() {
    edtOrdemServico->setFocus();
    const db::Variant v = framework::F_PesquisaGlobal2->Open(sql::kPesquisaOrdemServico, 1, 3, 3, framework::pgWordSearch);
    if (v.isNull())
        return;
    DetalheContexto& ctx = linhaParaRegras();
    ctx.linha.ordemServico = v.toFloat();
    escreverLinha(lista(), ctx.linha);
    edtOrdemServicoExit();
}

void TF_Detalhe_Solicitacao_Direta::SpeedButton5Click() {
    DBEdit14->setFocus();
    DetalheContexto& ctx = linhaParaRegras();
    // The shared search form is reconfigured on every use: SQL, result column 2 and word search.
    framework::TF_PesquisaGlobal& pesquisa = *framework::F_PesquisaGlobal;
    pesquisa.Query.setSql(pesquisaEmpenho(ctx));
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const db::Variant v = pesquisa.Open();
    if (v.isNull())
        return;
    ctx.linha.empenho = v.toFloat();
    escreverLinha(lista(), ctx.linha);
    DBEdit14Exit();
}

void TF_Detalhe_Solicitacao_Direta::SpeedButton4Click() {
    DBEdit12->setFocus();
    DetalheContexto& ctx = linhaParaRegras();
    // With the unified chart of accounts, the account check runs first, so ctx.conta is current
    // when the search SQL is built.
    if (ctx.planoContasUnificado == 1)
        verificaContaContabil(ctx, ctx.linha.empenho);
    bool usaConta = false;
    framework::TF_PesquisaGlobal& pesquisa = *framework::F_PesquisaGlobal;
    // pesquisaObjetoCusto reports through usaConta whether its SQL contains the
    // codigo_conta_contabil parameter, and that parameter is bound only in that case.
    pesquisa.Query.setSql(pesquisaObjetoCusto(ctx, &usaConta));
    if (usaConta)
        pesquisa.Query.param(QStringLiteral("codigo_conta_contabil")).setAsFloat(ctx.conta.codigoContaContabil);
    pesquisa.Query.param(QStringLiteral("username")).setAsText(UsuarioConectado());
    pesquisa.ResultField = 2;
    pesquisa.WordSearch = true;
    const db::Variant v = pesquisa.Open();
    if (v.isNull())
        return;
    ctx.linha.objetoCustoOrcamento = v.toFloat();
    escreverLinha(lista(), ctx.linha);
    DBEdit12Exit();
}

void TF_Detalhe_Solicitacao_Direta::B_SolicitacoesPendentesClick() {
    const LinhaSolicitacao l = linhaParaRegras().linha;
    // Released when it closes, and also when loading or showing fails.
    auto janela = std::make_unique<TF_SolicitacoesPendentes>(this);
    // The pending-requests window is loaded with the line's keys before it is shown modally.
    janela->atualiza_Grid(l.material, l.empresa, l.almoxarifado, l.data, l.ano, l.numero);
    ui::runModal(*janela);
}

// ---- recording and closing ----

void TF_Detalhe_Solicitacao_Direta::b_gravaClick() {
    // What is typed in the focused box reaches the line (and passes its exit check) first.
    if (QWidget* foco = focusWidget(); foco && foco != DBEdit6 && DBEdit6->isEnabled() && DBEdit6->isVisibleTo(this)) {
        // Moving focus runs the exit check of the box being left. This step is skipped when
        // DBEdit6 already has focus or cannot take it.
        DBEdit6->setFocus();
        if (focusWidget() != DBEdit6)
            ui::abort(); // the box's check kept the focus: it has said why
    }
    // The line is read again after any exit check that may have changed it.
    DetalheContexto& ctx = linhaParaRegras();
    GravacaoOpcoes opcoes;
    // The rules ask their questions through this callback, with this dialog as the parent of the
    // confirmation box.
    opcoes.confirma = [this](const QString& pergunta) { return ui::confirm(pergunta, this); };
    const Resultado r = gravaSolicitacao(ctx, opcoes);
    aplicaContexto(); // a stop keeps what the checks and derivations put into the line
    relata(r);
    db::Query& l = lista();
    // post is called only if the query is still editing after the recording.
    if (editando(l))
        l.post();
    fecha(QDialog::Accepted);
}

void TF_Detalhe_Solicitacao_Direta::B_SairClick() {
    db::Query& l = lista();
    TF_Solicitacao_Compra_Direta& main = principal();
    if (editando(l)) {
        // Yes records and closes, No discards the changes, and Cancel keeps the window open with
        // the line untouched.
        const ui::Answer a = ui::showMessage(ui::MessageKind::Confirmation,
                                             QStringLiteral("Dados alterados. Deseja gravar o registro?"),
                                             ui::Buttons::YesNoCancel, this);
        if (a == ui::Answer::Cancel)
            return;
        if (a == ui::Answer::Yes) {
            b_gravaClick(); // closes the window; a stop or a failure leaves it open
        } else if (main.situacao == QLatin1String("N")) {
            // A new line the user drops: out of the list, nothing sent to the database.
            fecha(QDialog::Rejected);
            l.cancel();
            l.remove();
            l.first();
        } else {
            // An existing line: this opening's edits are discarded and nothing is recorded.
            l.cancel();
            fecha(QDialog::Rejected);
        }
    } else {
        fecha(QDialog::Rejected);
    }
    // Cancel returns before this point, and a stop inside b_gravaClick ends the handler before it
    // too. Otherwise the main window's edit button is enabled again when one exists.
    if (main.B_Altera)
        main.B_Altera->setEnabled(true);
}

} // namespace zavra::compras

/*
 * Records one request line by running eight steps in a fixed order over a shared DetalheContexto:
 * checks of the commitment, quantity, service order, unified-chart account and warehouse, the
 * stock-line derivations, the pending-purchases question, and last the replacement of the stored
 * row. Each step returns one of three things: an empty Resultado to pass, a Falha marked as a stop
 * to end recording, or a Falha without that mark, which gravaSolicitacao keeps as a warning before
 * going on. Steps read and change ctx.linha, so each sees the line as earlier steps left it. Only
 * the last step writes, inside one unit of work that first compares the stored row with
 * ctx.gravada.
 */
#include "rules/GravaSolicitacao.h"

#include "platform/db/Query.h"
#include "platform/db/UnitOfWork.h"
#include "rules/DetalheStatements.h"

namespace zavra::compras {

namespace {

using Passo = Resultado (*)(DetalheContexto&, const GravacaoOpcoes&);

// Builds a refusal with the stop mark set, so gravaSolicitacao returns it at once instead of
// keeping it as a warning.
Falha parada(const QString& mensagem, TipoMensagem tipo, Campo campo) { return Falha{mensagem, tipo, campo, true}; }

// Zero or negative becomes a database null: a commitment of 0 binds NULL, while 37 binds 37.
db::Variant positivoOuNulo(double valor) { return valor > 0 ? db::Variant(valor) : db::Variant(); }

Resultado passoEmpenho(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // The existence check runs whatever the cost-object box has seen.
    if (ctx.linha.empenho == 0)
        return {};
    // Whatever verificaEmpenho returns passes through unchanged, so its own stop mark decides
    // whether recording ends or the result becomes a warning.
    return verificaEmpenho(ctx, inteiroSql(ctx.linha.empenho), true);
}

Resultado passoQuantidade(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // Zero and negative quantities both stop recording, naming the quantity field.
    if (ctx.linha.quantidade <= 0)
        return parada(QStringLiteral("É necessario digitar a quantidade !"), TipoMensagem::Informacao, Campo::Quantidade);
    return {};
}

Resultado passoOrdemServico(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // Only direct-application lines that carry a service order are checked; a stock line, or an
    // order of 0, passes.
    if (ctx.linha.tipo != kTipoAplicacaoDireta || ctx.linha.ordemServico == 0)
        return {};
    Resultado r = verificaOrdemServico(ctx, inteiroSql(ctx.linha.ordemServico));
    if (r)
        r->para = true; // a missing or closed order is not stored
    return r;
}

Resultado passoContaUnificada(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // Runs only when planoContasUnificado is exactly 1 and verbaVisivel(ctx) holds; otherwise the
    // whole step passes.
    if (ctx.planoContasUnificado != 1 || !verbaVisivel(ctx))
        return {};
    // ctx.conta is read only after this call, so it must stay ahead of the tests below.
    verificaContaContabil(ctx, ctx.linha.empenho);
    // An account that carries cost objects needs a row pairing it with the line's cost object; no
    // row stops recording on the cost-object field.
    if (ctx.conta.possuiObjetoCusto >= 1) {
        db::Query q(ctx.db);
        q.setSqlText(sql::kObjetoCustoDaConta);
        q.param(QStringLiteral("codigo_conta_contabil")).setAsFloat(ctx.conta.codigoContaContabil);
        q.param(QStringLiteral("codigo_objeto_custo")).setAsFloat(ctx.linha.objetoCustoOrcamento);
        q.open();
        if (q.isEmpty())
            return parada(QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                          TipoMensagem::Erro, Campo::ObjetoCusto);
    }
    // An account without a cost center drops any cost object the line had, its shown name
    // included, so the line is stored with cost object 0.
    if (ctx.conta.possuiCentroCusto == 0 && ctx.linha.objetoCustoOrcamento != 0) {
        ctx.linha.objetoCustoOrcamento = 0;
        ctx.nomeObjetoCusto.clear();
    }
    // A commitment of 0 skips the company test; any other must be a valid account of the line's
    // company.
    if (ctx.linha.empenho != 0) {
        db::Query q(ctx.db);
        q.setSqlText(sql::kContaValida);
        q.param(QStringLiteral("CODIGO_EMPENHO")).setAsFloat(ctx.linha.empenho);
        q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(ctx.linha.empresa);
        q.open();
        if (q.isEmpty())
            return parada(QStringLiteral("Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo "
                                         "Financeiro! É necessário configurá-la no cadastro de Plano de Contas! "),
                          TipoMensagem::Erro, Campo::Empenho);
    }
    return {};
}

Resultado passoDerivacoesEstoque(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // Stock lines only. The commitment becomes the material's account for the company and the cost
    // object becomes the warehouse's; a lookup that finds nothing keeps the typed value. Because
    // this step runs after the chart checks, those checks saw the typed commitment.
    if (ctx.linha.tipo != kTipoEstoque)
        return {};
    {
        db::Query q(ctx.db);
        q.setSqlText(sql::kContaEstoque);
        q.param(QStringLiteral("codigo_material")).setAsFloat(ctx.linha.material);
        q.param(QStringLiteral("codigo_empresa")).setAsFloat(ctx.linha.empresa);
        q.open();
        if (!q.isEmpty())
            ctx.linha.empenho = q.field(QStringLiteral("CODIGO_CONTA_CONTABIL")).asFloat();
    }
    db::Query q(ctx.db);
    q.setSqlText(sql::kObjetoCustoAlmoxarifado);
    q.param(QStringLiteral("codigo_almoxarifado")).setAsFloat(ctx.linha.almoxarifado);
    q.open();
    if (!q.isEmpty())
        ctx.linha.objetoCustoOrcamento = q.field(QStringLiteral("CODIGO_OBJETO_CUSTO")).asFloat();
    return {};
}

Resultado passoPendentes(DetalheContexto& ctx, const GravacaoOpcoes& opcoes) {
    // Positions 6 and 7 of textos() are the pending-requests and pending-orders figures. The
    // question comes only when either is nonzero: "0,00" and "2,00" asks.
    const QStringList textos = ctx.posicao.textos();
    if (textoZero(textos.at(6)) && textoZero(textos.at(7)))
        return {};
    const QString pergunta = QStringLiteral("Já existem Solicitações de Compra/Ordens de Compra pendentes deste material. "
                                            "Realmente deseja continuar? ");
    // With no confirma callback the answer counts as No, which stops recording.
    if (opcoes.confirma && opcoes.confirma(pergunta))
        return {};
    return parada(QString(), TipoMensagem::Simples, Campo::Nenhum); // No: a silent stop
}

Resultado passoAlmoxarifado(DetalheContexto& ctx, const GravacaoOpcoes&) {
    // With write-off the warehouse must belong to the company before anything is stored.
    if (!ctx.utilizaBaixa)
        return {};
    return verificaAlmoxarifado(ctx, inteiroSql(ctx.linha.almoxarifado));
}

void bindInsert(db::Query& q, const LinhaSolicitacao& l) {
    const auto f = [&q](const char* name, double v) { q.param(QLatin1String(name)).setAsFloat(v); };
    const auto t = [&q](const char* name, const QString& v) { q.param(QLatin1String(name)).setAsText(v); };
    f("ANO_SOLICITACAO", l.ano);
    f("NUMERO_SOLICITACAO", l.numero);
    q.param(QStringLiteral("CODIGO_EMPENHO")).setValue(positivoOuNulo(l.empenho));
    q.param(QStringLiteral("CODIGO_OBJETO_CUSTO")).setValue(positivoOuNulo(l.objetoCustoOrcamento));
    f("CODIGO_MATERIAL", l.material);
    f("CODIGO_OBJETO_CUSTO_ORCAMENTO", l.objetoCustoOrcamento);
    t("APROVADO", l.aprovado);
    q.param(QStringLiteral("DATA")).setAsDateTime(l.data);
    f("QUANTIDADE", l.quantidade);
    q.param(QStringLiteral("PREVISAO_ENTREGA")).setAsDateTime(l.previsao);
    t("OBSERVACAO", l.observacao);
    f("CODIGO_FUNCIONARIO", l.funcionario);
    t("CODIGO_UNIDADE_MEDIDA", l.unidade);
    f("CODIGO_EMPRESA", l.empresa);
    t("USO_INTERNO", l.usoInterno);
    t("MARCA", l.marca);
    f("TIPO", l.tipo);
    f("FORMA", l.forma);
    f("PRIORIDADE", l.prioridade);
    f("CODIGO_ALMOXARIFADO", l.almoxarifado);
    if (l.tipo == kTipoAplicacaoDireta)
        f("SEQUENCIAL_ORDEM_SERVICO", l.ordemServico);
}

Resultado passoUnidade(DetalheContexto& ctx, const GravacaoOpcoes& opcoes) {
    const auto ponto = [&opcoes](const char* p) {
        if (opcoes.ponto)
            opcoes.ponto(p);
    };
    const LinhaSolicitacao& l = ctx.linha;
    // A return before commit() below leaves the unit uncommitted, so neither the delete nor the
    // insert takes effect.
    db::UnitOfWork unit(ctx.db);
    // Inside the unit (which holds the write lock): what is stored now, against what was read.
    const LinhaGravada atual = leGravada(ctx.db, l.ano, l.numero);
    if (atual.existe) {
        // Approval is compared with what was read when the line was opened; for a line never read
        // from the database, the line's own approval is used.
        const QString aprovado = ctx.gravada.existe ? ctx.gravada.aprovado : l.aprovado;
        if (atual.tomadaPelaCompra || atual.aprovado != aprovado)
            return parada(mensagemSolicitacaoAtendida(), TipoMensagem::Erro, Campo::Nenhum);
    }
    // Stops when the row was added, removed or changed since it was read. For example, a line read
    // as absent that now exists passes the block above but stops here.
    if (atual.existe != ctx.gravada.existe || atual.valores != ctx.gravada.valores)
        return parada(mensagemSolicitacaoAlterada(), TipoMensagem::Erro, Campo::Nenhum);
    ponto("antes_delete");
    {
        // The delete half of the replacement, keyed by number and year; for a new line there is
        // nothing to remove.
        db::Query del(ctx.db, QStringLiteral("Q_Verifica_Solicitacao"));
        del.setSqlText(sql::kVerificaSolicitacao);
        del.param(QStringLiteral("numero_solicitacao")).setAsFloat(l.numero);
        del.param(QStringLiteral("ano_solicitacao")).setAsFloat(l.ano);
        del.execute();
    }
    ponto("apos_delete");
    {
        db::Query ins(ctx.db);
        // The statement follows the line's type, and bindInsert binds the service order on the
        // same test, so the two must stay in step.
        ins.setSqlText(l.tipo == kTipoAplicacaoDireta ? sql::kInsereAplicacao : sql::kInsereEstoque);
        bindInsert(ins, l);
        ins.execute();
    }
    ponto("apos_insert");
    // With write-off, the warehouse of the stored row is set again by its own statement after the
    // insert.
    if (ctx.utilizaBaixa) {
        db::Query upd(ctx.db);
        upd.setSqlText(sql::kAtualizaAlmoxarifado);
        upd.param(QStringLiteral("CODIGO_ALMOXARIFADO")).setAsFloat(l.almoxarifado);
        upd.param(QStringLiteral("ANO_SOLICITACAO")).setAsFloat(l.ano);
        upd.param(QStringLiteral("NUMERO_SOLICITACAO")).setAsFloat(l.numero);
        upd.execute();
        ponto("apos_update");
    }
    unit.commit();
    // What is stored now is what a later recording of this line compares with.
    ctx.gravada = leGravada(ctx.db, l.ano, l.numero);
    return {};
}

// Order matters: each step sees ctx.linha as earlier steps left it, and the write comes last so a
// stop in any earlier step stores nothing.
constexpr Passo kPassosGravacao[] = {passoEmpenho,           passoQuantidade, passoOrdemServico,
                                     passoContaUnificada,    passoDerivacoesEstoque, passoPendentes,
                                     passoAlmoxarifado,      passoUnidade};

} // namespace

QString mensagemSolicitacaoAtendida() {
    return QStringLiteral("Esta solicitação já está sendo atendida pelo Departamento de Compras e não pode mais ser "
                          "alterada !");
}

QString mensagemSolicitacaoAlterada() {
    return QStringLiteral("Esta solicitação foi alterada por outro usuário depois que esta tela foi aberta. Feche a "
                          "tela e abra a solicitação novamente !");
}

Resultado gravaSolicitacao(DetalheContexto& ctx, const GravacaoOpcoes& opcoes) {
    // A stop returns at once and the remaining steps are skipped; a non-stop result goes to
    // ctx.avisos and the next step runs, so a line can be stored with warnings.
    for (Passo p : kPassosGravacao) {
        Resultado r = p(ctx, opcoes);
        if (r && r->para)
            return r;
        if (r)
            ctx.avisos.push_back(*r);
    }
    return {};
}

} // namespace zavra::compras

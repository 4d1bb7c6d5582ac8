/*
 * Holds the detail window's rules as plain functions over a DetalheContexto. Each statement runs
 * through a small Consulta wrapper that lives only inside the function using it. abreDetalhe
 * resets the context and runs the opening steps of kPassosAbertura in order. It stops at the first
 * refusal marked para and keeps the ones that do not stop, then always runs the rights steps. The
 * exit checks read labels, account facts and the line's codes, and they may rewrite them. They
 * answer with a Falha or nothing. verificaEmpenho and verificaObjetoCusto are linked through
 * ctx.verificaEmpenho: the cost-object exit turns the commitment's existence check on.
 */
#include "rules/DetalheRegras.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/db/Query.h"
#include "rules/DetalheStatements.h"

#include <cmath>

namespace zavra::compras {

namespace {

// Carriage return, used to break multi-line messages into lines.
const QChar kCR(13);

// A query of its own on the database, with its statement.
struct Consulta {
    db::Query q;
    // The statement is fixed at construction; parameters are bound through p() before abre().
    Consulta(db::Database& db, const QString& text) : q(db) { q.setSqlText(text); }
    db::Param& p(const char* name) { return q.param(QLatin1String(name)); }
    Consulta& abre() {
        q.open();
        return *this;
    }
    bool vazia() const { return q.isEmpty(); }
    db::Field& f(const char* name) { return q.field(QLatin1String(name)); }
};

// Reads one column of the parameter statement's first row. With no row it gives a null value, and
// callers only compare the result against 1.
db::Variant configuracao(db::Database& db, const char* coluna) {
    Consulta c(db, sql::kParametro);
    c.abre();
    return c.vazia() ? db::Variant() : c.f(coluna).value();
}

// A single value of a table for a numeric key (what BuscaCampo gives the labels).
QString busca(db::Database& db, const char* tabela, const char* coluna, const char* chave, double valor) {
    // A code of 0 means "none", so no statement runs and the label stays empty.
    if (valor == 0)
        return QString();
    // Table, column and key are spliced into the text and come only from constant names in this
    // file; the code itself is bound as a parameter.
    Consulta c(db, QStringLiteral("SELECT /*PRG# 1599*/ %1 FROM %2 WHERE %3 = :valor")
                       .arg(QLatin1String(coluna), QLatin1String(tabela), QLatin1String(chave)));
    c.p("valor").setAsFloat(valor);
    c.abre();
    return c.vazia() ? QString() : c.q.field(0).asText();
}

// Replaces each %NAME% marker with the value as a whole number. For example, {"EMPRESA", 3.0}
// turns "%EMPRESA%" into "3". A value inteiroSql rejects throws.
QString preenche(QString modelo, std::initializer_list<std::pair<const char*, double>> valores) {
    for (const auto& [nome, valor] : valores)
        modelo.replace(QLatin1Char('%') + QLatin1String(nome) + QLatin1Char('%'), inteiroSql(valor));
    return modelo;
}

// Q_ContaContabil, with the line company's own account ahead of its head office's.
QString contaContabilOrdenada() {
    QString s = sql::kContaContabil;
    // The replace must match the statement's text exactly, including the seven leading spaces and
    // the newline. Otherwise no company column is added for the ORDER BY to use.
    s.replace(QStringLiteral("       c.conta\n"), QStringLiteral("       c.conta,\n       c.codigo_empresa codigo_empresa_conta\n"));
    // DECODE gives 0 to rows of the line's company and 1 to the others. The company's own account
    // then comes first, and leFatosConta reads only that first row.
    s += QStringLiteral("\n ORDER BY DECODE(tmp.codigo_empresa_conta, :codigo_empresa, 0, 1)");
    return s;
}

// Text holding only spaces counts as empty.
bool vazio(const QString& texto) { return texto.trimmed().isEmpty(); }

// ---- opening steps ----
using Passo = Resultado (*)(DetalheContexto&);

Resultado passoGravada(DetalheContexto& ctx) {
    // A snapshot of the stored row, which recording later compares against.
    ctx.gravada = leGravada(ctx.db, ctx.linha.ano, ctx.linha.numero);
    return {};
}

Resultado passoMaterial(DetalheContexto& ctx) {
    // Family, group and direct application of the line's own material, whatever analysis row is current.
    ctx.material = leMaterial(ctx.db, ctx.linha.material);
    return {};
}

Resultado passoPlanoContas(DetalheContexto& ctx) {
    // A missing parameter row compares as not 1, so the chart is treated as not unified.
    ctx.planoContasUnificado = static_cast<int>(configuracao(ctx.db, "PLANO_CONTAS_UNIFICADO").toInteger());
    // Budget commitments leave the cost object to the user; the unified chart lets the account decide.
    ctx.estadoObjetoCusto = ctx.planoContasUnificado == 1 ? EstadoObjetoCusto::Travado : EstadoObjetoCusto::Livre;
    return {};
}

Resultado passoLimpaVerificaEmpenho(DetalheContexto& ctx) {
    // Cleared so that, during opening, verificaEmpenho skips its existence part. Only
    // verificaObjetoCusto turns it back on.
    ctx.verificaEmpenho = false;
    return {};
}

Resultado passoEmpenhoPadrao(DetalheContexto& ctx) {
    Consulta checagem(ctx.db, sql::kChecagem);
    checagem.p("familia").setAsFloat(ctx.material.familia);
    checagem.p("grupo").setAsFloat(ctx.material.grupo);
    checagem.abre();
    const bool estoque = ctx.linha.tipo == kTipoEstoque;
    // Both conditions are needed to skip: a nonzero CONTADOR, and a line that is not a stock line.
    // A stock line is never skipped by this check.
    if (checagem.f("CONTADOR").asInteger() != 0 && !estoque)
        return {};
    // A line already recorded keeps its commitment.
    if (ctx.situacao == QLatin1String("A") && ctx.linha.empenho != 0)
        return {};
    const auto contas = contasElegiveis(ctx.db, ctx.linha.empresa, ctx.material.grupo, ctx.material.familia, std::nullopt);
    // A direct-application line gets a default only when exactly one account is eligible. A stock
    // line always takes the first one, or 0 when there is none. For example, two eligible accounts
    // leave a direct-application line unchanged but give a stock line the first.
    if (contas.size() != 1 && !estoque)
        return {};
    ctx.linha.empenho = contas.empty() ? 0 : contas.front().codigo;
    // A commitment of 0 reaches the check as the text "0", which is not empty.
    return verificaEmpenho(ctx, inteiroSql(ctx.linha.empenho));
}

Resultado passoRotulos(DetalheContexto& ctx) {
    ctx.nomeEmpresa = nomeEmpresa(ctx.db, ctx.linha.empresa);
    ctx.nomeObjetoCusto = descricaoObjetoCusto(ctx.db, ctx.linha.objetoCustoOrcamento);
    ctx.nomeEmpenho = descricaoEmpenho(ctx.db, ctx.linha.empenho);
    ctx.nomeSolicitante = nomeFuncionario(ctx.db, ctx.linha.funcionario);
    ctx.descricaoOrdemServico.clear();
    if (ctx.linha.ordemServico != 0) {
        // An unknown or closed order gives a message that does not stop, so it is queued and the
        // opening goes on.
        if (Resultado r = verificaOrdemServico(ctx, inteiroSql(ctx.linha.ordemServico)))
            ctx.avisos.push_back(*r);
    }
    return {};
}

Resultado passoPosicaoEstoque(DetalheContexto& ctx) {
    // Zero first: a failing statement never leaves another material's figures behind.
    ctx.posicao = PosicaoEstoque();
    const LinhaSolicitacao& l = ctx.linha;
    ctx.posicao = lePosicaoEstoque(ctx.db, l.material, l.empresa, l.data, l.almoxarifado, l.ano, l.numero);
    return {};
}

Resultado passoFocoTipo(DetalheContexto& ctx) {
    // The default focus; the warehouse and company steps may move it afterwards.
    ctx.foco = Campo::Tipo;
    return {};
}

Resultado passoAlmoxarifado(DetalheContexto& ctx) {
    // Without write-offs this step does nothing, so the focus and the warehouse label stay as the
    // reset left them.
    ctx.utilizaBaixa = configuracao(ctx.db, "UTILIZA_BAIXA_SOLICIT_COMPRA").toFloat() == 1;
    if (!ctx.utilizaBaixa)
        return {};
    ctx.foco = Campo::Almoxarifado;
    // "0" in the main window's box means no warehouse filter. The label is emptied and the line's
    // own warehouse is kept unchecked.
    if (ctx.filtroAlmoxarifado == QLatin1String("0")) {
        ctx.nomeAlmoxarifado.clear();
        return {};
    }
    // The main window's warehouse is the default of a new line, or of a line without one.
    if (ctx.situacao != QLatin1String("A") || ctx.linha.almoxarifado == 0)
        ctx.linha.almoxarifado = textToFloat(ctx.filtroAlmoxarifado);
    // A warehouse outside the line's company stops the opening here.
    return verificaAlmoxarifado(ctx, inteiroSql(ctx.linha.almoxarifado));
}

Resultado passoPrevisao(DetalheContexto& ctx) {
    Consulta usa(ctx.db, sql::kUtilizaLeadTime);
    usa.abre();
    // The reset set this flag to true; this step settles it. No row, or any value other than 1,
    // turns the lead time off.
    ctx.utilizaLeadTime = !usa.vazia() && usa.f("UTILIZA_LEAD_TIME").asInteger() == 1;
    if (!ctx.utilizaLeadTime)
        return {};
    Consulta lead(ctx.db, sql::kLeadTime);
    lead.p("material").setAsFloat(ctx.linha.material);
    lead.abre();
    // Whole days: the forecast stays a date.
    const double dias = lead.vazia() ? 0 : std::trunc(lead.f("LEAD_TIME").asFloat());
    // For example, a request dated day 10 at 14:30 with a lead time of 7.9 gets day 17 at 00:00.
    // Without a lead-time row the forecast is the request day itself.
    ctx.linha.previsao = QDateTime(ctx.linha.data.date().addDays(static_cast<qint64>(dias)), QTime(0, 0));
    return {};
}

Resultado passoContaAbertura(DetalheContexto& ctx) {
    // Only the unified chart reads account facts at opening, and they decide the cost-object state
    // and value.
    if (ctx.planoContasUnificado == 1)
        verificaContaContabil(ctx, ctx.linha.empenho);
    return {};
}

Resultado passoDireitoEmpenho(DetalheContexto& ctx) {
    Consulta c(ctx.db, sql::kAlteraEmpenho);
    c.p("username").setAsText(ctx.usuario);
    c.abre();
    // A per-user right; no row means the commitment may not be changed.
    ctx.alteraEmpenho = !c.vazia() && c.f("ALTERA_EMPENHO").asInteger() == 1;
    return {};
}

Resultado passoEmpresa(DetalheContexto& ctx) {
    const db::Variant replicacao = configuracao(ctx.db, "UTILIZA_REPLICACAO_DADOS");
    // A null parameter means no replication.
    const bool replica = !replicacao.isNull() && replicacao.toFloat() == 1;
    // Under replication an existing line's company is locked and a new line's company gets the
    // focus. Without replication the company is always editable.
    ctx.empresaEditavel = !(replica && ctx.situacao == QLatin1String("A"));
    if (replica && ctx.situacao != QLatin1String("A"))
        ctx.foco = Campo::Empresa;
    return {};
}

// The order matters. The material comes before the default commitment, which uses its family and
// group. The chart comes before the commitment check, which reads it. The commitment comes before
// the labels, which describe it. The type focus comes before the warehouse step, which may
// override it.
constexpr Passo kPassosAbertura[] = {passoGravada,         passoMaterial,       passoPlanoContas,
                                     passoLimpaVerificaEmpenho, passoEmpenhoPadrao, passoRotulos,
                                     passoPosicaoEstoque,  passoFocoTipo,       passoAlmoxarifado,
                                     passoPrevisao,        passoContaAbertura};
// Rights and locks: these run even after a stop.
constexpr Passo kPassosSempre[] = {passoDireitoEmpenho, passoEmpresa};

} // namespace

QString inteiroSql(double valor) {
    // Beyond about 9e15, doubles no longer hold every whole number exactly. So larger values, NaN
    // and infinities are refused.
    if (!std::isfinite(valor) || std::abs(valor) > 9e15)
        throw ConversionError(QStringLiteral("'%1' não é um código válido").arg(valor).toStdString());
    // Rounds half away from zero: 12.6 gives "13" and -2.5 gives "-3". QString::number uses no
    // locale, so no group separators appear.
    return QString::number(static_cast<qint64>(std::llround(valor)));
}

void abreDetalhe(DetalheContexto& ctx) {
    // The restrictive state, whatever the previous line left.
    ctx.alteraEmpenho = false;
    ctx.empresaEditavel = false;
    ctx.utilizaLeadTime = true;
    ctx.utilizaBaixa = false;
    ctx.estadoObjetoCusto = EstadoObjetoCusto::Travado;
    ctx.conta = FatosConta();
    ctx.posicao = PosicaoEstoque();
    ctx.avisos.clear();
    ctx.parada.reset();
    ctx.foco = Campo::Tipo;
    ctx.nomeAlmoxarifado.clear();
    ctx.descricaoOrdemServico.clear();

    const auto sempre = [&ctx] {
        for (Passo p : kPassosSempre)
            p(ctx);
    };
    try {
        for (Passo p : kPassosAbertura) {
            Resultado r = p(ctx);
            // A stopping refusal ends the list and is kept in parada. A refusal that does not stop
            // is queued in avisos, and the next step runs.
            if (r && r->para) {
                ctx.parada = r;
                break;
            }
            if (r)
                ctx.avisos.push_back(*r);
        }
    } catch (...) {
        // The rights' steps run also when a step fails; the first failure is the one reported.
        try {
            // A failure inside the rights steps is swallowed, so the rethrow below still carries
            // the first step's exception.
            sempre();
        } catch (...) {
        }
        throw;
    }
    // Also reached after a stop, because the loop only breaks.
    sempre();
}

bool verbaVisivel(const DetalheContexto& ctx) {
    // Hidden only when the chart is unified and the line is a stock line.
    return !(ctx.planoContasUnificado == 1 && ctx.linha.tipo == kTipoEstoque);
}

QString legendaEmpenho(const DetalheContexto& ctx) {
    return ctx.planoContasUnificado == 1 ? QStringLiteral("Conta Contábil") : QStringLiteral("Empenho");
}

MaterialDaLinha leMaterial(db::Database& db, double material) {
    MaterialDaLinha m;
    Consulta c(db, QStringLiteral("SELECT /*PRG# 1599*/ M.CODIGO_FAMILIA, M.CODIGO_GRUPO, F.NOME FAMILIA, G.NOME GRUPO,"
                                  " M.APLICACAO_DIRETA\n"
                                  "  FROM ZAVRA_MAT.MATERIAL M, ZAVRA_MAT.FAMILIA F, ZAVRA_MAT.GRUPO G\n"
                                  " WHERE F.CODIGO_FAMILIA = M.CODIGO_FAMILIA\n"
                                  "   AND G.CODIGO_FAMILIA = M.CODIGO_FAMILIA AND G.CODIGO_GRUPO = M.CODIGO_GRUPO\n"
                                  "   AND M.CODIGO_MATERIAL = :material"));
    c.p("material").setAsFloat(material);
    c.abre();
    // An unknown material leaves encontrado false with family and group 0, and those zeros are
    // what later statements bind.
    if (c.vazia())
        return m;
    m.encontrado = true;
    m.familia = c.f("CODIGO_FAMILIA").asFloat();
    m.grupo = c.f("CODIGO_GRUPO").asFloat();
    m.nomeFamilia = c.f("FAMILIA").asText();
    m.nomeGrupo = c.f("GRUPO").asText();
    m.aplicacaoDireta = static_cast<int>(c.f("APLICACAO_DIRETA").asInteger());
    return m;
}

namespace {
// The columns recording writes, plus what purchasing sets when it takes a request up.
const char* const kColunasGravadas =
    "CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, CODIGO_MATERIAL, CODIGO_OBJETO_CUSTO_ORCAMENTO, APROVADO, DATA, QUANTIDADE,"
    " PREVISAO_ENTREGA, OBSERVACAO, CODIGO_FUNCIONARIO, CODIGO_UNIDADE_MEDIDA, CODIGO_EMPRESA, USO_INTERNO, MARCA,"
    " TIPO, FORMA, PRIORIDADE, CODIGO_ALMOXARIFADO, SEQUENCIAL_ORDEM_SERVICO, ANO_PROCESSO, NUMERO_PROCESSO,"
    " ID_ITEM_COMPRA, DATA_BAIXA";
} // namespace

LinhaGravada leGravada(db::Database& db, double ano, double numero) {
    LinhaGravada g;
    Consulta c(db, QStringLiteral("SELECT /*PRG# 1599*/ %1\n  FROM ZAVRA_MAT.SOLICITACAO_COMPRA\n"
                                  " WHERE ANO_SOLICITACAO = :ano AND NUMERO_SOLICITACAO = :numero")
                       .arg(QLatin1String(kColunasGravadas)));
    c.p("ano").setAsFloat(ano);
    c.p("numero").setAsFloat(numero);
    c.abre();
    if (c.vazia())
        return g;
    g.existe = true;
    // The texts follow the order of kColunasGravadas, because the statement selects exactly that
    // list.
    for (int i = 0; i < c.q.fieldCount(); ++i)
        g.valores << c.q.field(i).asText();
    const auto presente = [&c](const char* name) {
        const db::Variant v = c.f(name).value();
        // Null and numeric 0 both count as absent. For example, ANO_PROCESSO = 0 is absent, while
        // any non-null DATA_BAIXA is present.
        return !v.isNull() && !(v.isNumber() && v.toFloat() == 0);
    };
    g.tomadaPelaCompra = presente("ANO_PROCESSO") || presente("NUMERO_PROCESSO") || presente("ID_ITEM_COMPRA") ||
                         presente("DATA_BAIXA");
    g.aprovado = c.f("APROVADO").asText();
    return g;
}

QString nomeEmpresa(db::Database& db, double empresa) {
    return busca(db, "ZAVRA_FIS.EMPRESA", "Razao_social", "Codigo_Empresa", empresa);
}
QString nomeFuncionario(db::Database& db, double funcionario) {
    return busca(db, "ZAVRA_RH.FUNCIONARIO", "nome", "codigo_funcionario", funcionario);
}
QString descricaoEmpenho(db::Database& db, double empenho) {
    return busca(db, "ZAVRA_GER.EMPENHO", "descricao", "codigo_empenho", empenho);
}
QString descricaoObjetoCusto(db::Database& db, double objeto) {
    return busca(db, "ZAVRA_GER.OBJETO_CUSTO", "descricao", "codigo_objeto_custo", objeto);
}

// ---- exit checks ----

Resultado verificaEmpresa(DetalheContexto& ctx) {
    // The permission function filters inside the statement, so an unknown company and a forbidden
    // one give the same refusal.
    Consulta c(ctx.db, QStringLiteral("SELECT /*PRG# 1599*/ razao_social FROM zavra_fis.empresa\n"
                                      " WHERE codigo_empresa = :codigo_empresa\n"
                                      "   AND zavra.permissao_empresa(codigo_empresa) = 1"));
    c.p("codigo_empresa").setAsFloat(ctx.linha.empresa);
    c.abre();
    if (c.vazia()) {
        ctx.nomeEmpresa.clear();
        return Falha{QStringLiteral("Empresa inexistente ou não permitida para este usuário!"), TipoMensagem::Erro,
                     Campo::Empresa, true};
    }
    ctx.nomeEmpresa = c.f("RAZAO_SOCIAL").asText();
    return {};
}

Resultado verificaAlmoxarifado(DetalheContexto& ctx, const QString& texto) {
    // An empty box is accepted and only clears the label.
    if (vazio(texto)) {
        ctx.nomeAlmoxarifado.clear();
        return {};
    }
    // Text that is not a whole number throws here.
    const qint64 codigo = textToInt(texto);
    Consulta c(ctx.db, preenche(sql::kAlmoxarifadoModelo,
                                {{"EMPRESA", ctx.linha.empresa}, {"ALMOXARIFADO", static_cast<double>(codigo)}}));
    c.abre();
    if (c.vazia())
        return Falha{QStringLiteral("Almoxarifado não pertence a empresa selecionada!"), TipoMensagem::Simples,
                     Campo::Almoxarifado, true};
    // The code as the row gives it replaces the line's code.
    ctx.linha.almoxarifado = c.f("CODIGO_ALMOXARIFADO").asFloat();
    ctx.nomeAlmoxarifado = c.f("NOME").asText();
    return {};
}

Resultado verificaOrdemServico(DetalheContexto& ctx, const QString& texto) {
    if (vazio(texto)) {
        ctx.descricaoOrdemServico.clear();
        return {};
    }
    Consulta c(ctx.db, sql::kOrdemServico);
    c.p("sequencial_ordem_servico").setAsInteger(textToInt(texto));
    c.abre();
    // This refusal does not stop, so the window can keep the text while the label stays empty.
    if (c.vazia()) {
        ctx.descricaoOrdemServico.clear();
        return Falha{QStringLiteral("Ordem de Serviço Inexistente ou Encerrada!"), TipoMensagem::Erro,
                     Campo::OrdemServico, false};
    }
    ctx.descricaoOrdemServico = c.f("DESCRICAO_ORDEM_SERVICO").asText();
    return {};
}

Resultado verificaTipoMaterial(const DetalheContexto& ctx) {
    const int ad = ctx.material.aplicacaoDireta;
    // Only these two pairs are refused. For example, type 1 with mark 1 is refused, type 2 with
    // mark 1 passes, and any other type value passes.
    if ((ctx.linha.tipo == kTipoEstoque && ad == 1) || (ctx.linha.tipo == kTipoAplicacaoDireta && ad == 0))
        return Falha{QStringLiteral("Material imcompatível com o tipo de solicitação") + kCR +
                         QStringLiteral("Para o tipo de soliticação:") + kCR +
                         QStringLiteral("1) ESTOQUE: somente serão aceitos materiais de estoque") + kCR +
                         QStringLiteral("2) APLICAÇÃO DIRETA: somente materiais \"marcados\" no cadastro como aplicação direta"),
                     TipoMensagem::Erro, Campo::Nenhum, false};
    return {};
}

Resultado verificaCompraMaterial(DetalheContexto& ctx) {
    Consulta c(ctx.db, sql::kPesquisaMaterial);
    // The material is rounded to a whole number for the parameter.
    c.p("material").setAsInteger(static_cast<qint64>(std::llround(ctx.linha.material)));
    c.abre();
    // No row reads as 0: a material without identification may not be bought either.
    if (c.vazia() || c.f("EFETUA_COMPRA").asInteger() == 0)
        return Falha{QStringLiteral("ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para compra ! "),
                     TipoMensagem::Erro, Campo::Material, true};
    return {};
}

Resultado verificaQuantidade(const DetalheContexto& ctx) {
    // Only exactly 0 is refused; any other value, negative included, passes.
    if (ctx.linha.quantidade == 0)
        return Falha{QStringLiteral("É necessario digitar a quantidade !"), TipoMensagem::Informacao, Campo::Quantidade,
                     false};
    return {};
}

void trocaTipo(DetalheContexto& ctx, int tipo) {
    ctx.linha.tipo = tipo;
    // Only a stock line drops its order; a direct-application line keeps it.
    if (tipo == kTipoEstoque) {
        ctx.linha.ordemServico = 0;
        ctx.descricaoOrdemServico.clear();
    }
}

// ---- accounts ----

FatosConta leFatosConta(db::Database& db, double empenho, double empresa) {
    FatosConta f;
    Consulta c(db, contaContabilOrdenada());
    c.p("codigo_empenho").setAsFloat(empenho);
    c.p("codigo_empresa").setAsFloat(empresa);
    c.abre();
    // No row leaves every fact at zero or empty, and verificaContaContabil then treats the account
    // as having no cost center.
    if (c.vazia())
        return f;
    f.encontrada = true;
    f.possuiCentroCusto = static_cast<int>(c.f("POSSUI_CENTRO_CUSTO").asInteger());
    f.possuiObjetoCusto = static_cast<int>(c.f("POSSUI_OBJETO_CUSTO").asInteger());
    f.codigoObjetoCusto = c.f("CODIGO_OBJETO_CUSTO").asFloat();
    f.codigoContaContabil = c.f("CODIGO_CONTA_CONTABIL").asFloat();
    f.conta = c.f("CONTA").asFloat();
    f.descricao = c.f("DESCRICAO").asText();
    return f;
}

void verificaContaContabil(DetalheContexto& ctx, double empenho) {
    ctx.conta = leFatosConta(ctx.db, empenho, ctx.linha.empresa);
    const FatosConta& f = ctx.conta;
    // Three cases. Center 1 with object 1 forces the account's own object. Any other nonzero
    // center leaves the box free, so center 1 with object 2 gives Livre. Center 0 clears and locks
    // the box.
    if (f.possuiCentroCusto == 1 && f.possuiObjetoCusto == 1) {
        ctx.linha.objetoCustoOrcamento = f.codigoObjetoCusto;
        ctx.nomeObjetoCusto = f.descricao;
        ctx.estadoObjetoCusto = EstadoObjetoCusto::Forcado;
    } else if (f.possuiCentroCusto != 0) {
        ctx.estadoObjetoCusto = EstadoObjetoCusto::Livre;
    } else {
        ctx.linha.objetoCustoOrcamento = 0;
        ctx.nomeObjetoCusto.clear();
        ctx.estadoObjetoCusto = EstadoObjetoCusto::Travado;
    }
}

std::vector<ContaElegivel> contasElegiveis(db::Database& db, double empresa, double grupo, double familia,
                                           std::optional<double> codigo) {
    db::Query q(db, QStringLiteral("Q_Verifica_conta_contabil"));
    q.setSqlText(sql::kContasElegiveis);
    // The code filter is the statement's last line.
    if (!codigo)
        q.setSqlLine(static_cast<int>(q.sql().size()) - 1, QString());
    const auto inteiro = [](double v) { return static_cast<qint64>(std::llround(v)); };
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsInteger(inteiro(empresa));
    q.param(QStringLiteral("CODIGO_GRUPO")).setAsInteger(inteiro(grupo));
    q.param(QStringLiteral("CODIGO_FAMILIA")).setAsInteger(inteiro(familia));
    if (codigo)
        q.param(QStringLiteral("CODIGO_EMPENHO")).setAsInteger(inteiro(*codigo));
    q.open();
    std::vector<ContaElegivel> out;
    for (q.first(); !q.isEof(); q.next())
        out.push_back({q.field(0).asText(), q.field(1).asFloat(), q.field(QStringLiteral("MENSAGEM")).asText()});
    return out;
}

Resultado verificaEmpenho(DetalheContexto& ctx, const QString& texto, bool forcaExistencia) {
    if (vazio(texto))
        return {};
    const bool unificado = ctx.planoContasUnificado == 1;
    // The existence query runs only after a cost-object exit, or when recording forces it. The
    // account facts are read from the line's commitment, while the query uses the box text.
    if (ctx.verificaEmpenho || forcaExistencia) {
        if (unificado)
            verificaContaContabil(ctx, ctx.linha.empenho);
        Consulta c(ctx.db, sql::kEmpenho);
        c.p("empenho").setAsInteger(textToInt(texto));
        c.abre();
        if (c.vazia()) {
            ctx.nomeEmpenho.clear();
            return Falha{ctx.planoContasUnificado != 0 ? QStringLiteral("Conta contábil inexistente !")
                                                       : QStringLiteral("Empenho Inexistente !"),
                         TipoMensagem::Erro, Campo::Empenho, true};
        }
    }
    ctx.nomeEmpenho = descricaoEmpenho(ctx.db, ctx.linha.empenho);
    if (unificado)
        verificaContaContabil(ctx, ctx.linha.empenho);
    {
        Consulta ativo(ctx.db, sql::kEmpenhoAtivo);
        ativo.p("codigo_empenho").setAsText(texto.trimmed());
        ativo.abre();
        // No row counts as active. Zero in ATIVO refuses and stops.
        if (!ativo.vazia() && ativo.f("ATIVO").asInteger() == 0)
            return Falha{QStringLiteral("Empenho Desativado!!"), TipoMensagem::Advertencia, Campo::Empenho, true};
    }
    if (ctx.planoContasUnificado == 0) {
        Consulta c3(ctx.db, sql::kChecagem3);
        c3.p("familia").setAsFloat(ctx.material.familia);
        c3.p("grupo").setAsFloat(ctx.material.grupo);
        c3.p("empenho").setAsFloat(textToFloat(texto));
        c3.abre();
        // A row with a null cost object leaves the line's cost object unchanged. Otherwise the
        // prescribed object is checked as if typed, which also turns verificaEmpenho on.
        if (!c3.vazia() && !c3.f("CODIGO_OBJETO_CUSTO").isNull()) {
            ctx.linha.objetoCustoOrcamento = c3.f("CODIGO_OBJETO_CUSTO").asFloat();
            return verificaObjetoCusto(ctx, inteiroSql(ctx.linha.objetoCustoOrcamento));
        }
        return {};
    }
    // Under the unified chart, only direct-application lines must use an eligible account; stock
    // lines pass.
    if (ctx.linha.tipo != kTipoAplicacaoDireta)
        return {};
    // The line's company decides which accounts are eligible.
    const double codigo = static_cast<double>(textToInt(texto));
    if (!contasElegiveis(ctx.db, ctx.linha.empresa, ctx.material.grupo, ctx.material.familia, codigo).empty())
        return {};
    // The full list picks the message. No account at all means the code does not exist. A first
    // row marked "1" means the group restricts accounts. Anything else points at the company.
    const auto todas = contasElegiveis(ctx.db, ctx.linha.empresa, ctx.material.grupo, ctx.material.familia, std::nullopt);
    QString mensagem;
    if (todas.empty())
        mensagem = QStringLiteral("Código conta contábil informado não existe");
    else if (todas.front().mensagem == QLatin1String("1"))
        mensagem = QStringLiteral("Conta contábil inválida para o material informado (Material: ") + ctx.linha.nome +
                   QStringLiteral(").") + kCR +
                   QStringLiteral("Só serão permitidas o uso das contas contábeis configuradas na aba \"Consumo\" do "
                                  "cadastro do grupo deste material(Grupo: ") +
                   ctx.material.nomeGrupo + QStringLiteral(").");
    else
        mensagem = QStringLiteral("Conta contábil inválida para esta empresa");
    ctx.nomeEmpenho.clear();
    return Falha{mensagem, TipoMensagem::Advertencia, Campo::Empenho, true};
}

Resultado verificaObjetoCusto(DetalheContexto& ctx, const QString& texto) {
    // Set before the emptiness test, so even an emptied box turns on the next commitment existence
    // check.
    ctx.verificaEmpenho = true;
    if (vazio(texto))
        return {};
    Consulta c(ctx.db, sql::kObjetoCusto);
    c.p("objeto").setAsInteger(textToInt(texto));
    c.abre();
    if (c.vazia()) {
        ctx.nomeObjetoCusto.clear();
        // A missing object is queued as a message that does not stop. The activity query below
        // then finds no row and refuses with a stop as well.
        ctx.avisos.push_back(
            Falha{QStringLiteral("Objeto de Custo Inexistente !"), TipoMensagem::Erro, Campo::ObjetoCusto, false});
    } else {
        ctx.nomeObjetoCusto = descricaoObjetoCusto(ctx.db, ctx.linha.objetoCustoOrcamento);
    }
    Consulta ativo(ctx.db, sql::kObjetoCustoAtivo);
    ativo.p("codigo_objeto_custo").setAsText(texto.trimmed());
    ativo.abre();
    // Unlike the commitment check, no row here counts as inactive.
    if (ativo.vazia() || ativo.f("ATIVO").asInteger() == 0)
        return Falha{QStringLiteral("Objeto de Custo não esta Ativo!!"), TipoMensagem::Advertencia, Campo::ObjetoCusto,
                     true};
    return {};
}

QStringList pesquisaEmpenho(const DetalheContexto& ctx) {
    if (ctx.planoContasUnificado != 1)
        return sql::kPesquisaEmpenho.split(QLatin1Char('\n'));
    return preenche(sql::kPesquisaEmpenhoUnificadoModelo,
                    {{"EMPRESA", ctx.linha.empresa}, {"GRUPO", ctx.material.grupo}, {"FAMILIA", ctx.material.familia}})
        .split(QLatin1Char('\n'));
}

QStringList pesquisaObjetoCusto(const DetalheContexto& ctx, bool* usaConta) {
    QStringList linhas = sql::kPesquisaObjetoCusto.split(QLatin1Char('\n'));
    // Trailing empty lines are dropped, so an appended filter follows the last statement line.
    while (!linhas.isEmpty() && linhas.back().isEmpty())
        linhas.removeLast();
    // Only an account with more than one cost object restricts the search. For example,
    // possuiObjetoCusto 1 adds no filter, and the caller is told not to bind
    // :codigo_conta_contabil.
    const bool conta = ctx.planoContasUnificado == 1 && ctx.conta.possuiObjetoCusto > 1;
    if (conta)
        linhas << QStringLiteral("   where exists (select 1 from zavra_fis.conta_contabil_objeto_custo co ")
               << QStringLiteral("                where co.codigo_objeto_custo = T.\"Objeto de Custo\" ")
               << QStringLiteral("                  and co.codigo_conta_contabil = :codigo_conta_contabil) ");
    if (usaConta)
        *usaConta = conta;
    return linhas;
}

QString pesquisaAlmoxarifado(double empresa) {
    // The company is written into the text as a whole number, not bound.
    return preenche(sql::kPesquisaAlmoxarifadoModelo, {{"EMPRESA", empresa}});
}

} // namespace zavra::compras

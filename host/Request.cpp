/*
 * Parses the arguments after "request" into Opcoes, then either lists stored requests or builds
 * one new request line and takes it through the detail window's checks and recording. runRequest
 * opens the purchase database (read-only for list), attaches it as "Data_Base", sets the session's
 * company for add, then calls list or add. add builds the line with novaLinha, opens the detail
 * context, passes each given option to its verifica* check through confere, and records with
 * gravaSolicitacao. Any refusal is thrown as Recusa, caught in runRequest, printed on one line and
 * turned into exit code 1; warnings go to standard error without stopping the command.
 */
#include "host/Request.h"
#include "host/PurchaseDatabase.h"
#include "host/SystemUser.h"

#include "host/OptionValue.h"
#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "rules/GravaSolicitacao.h"
#include "rules/LinhaSolicitacao.h"
#include "server/Schema.h"
#include "server/Server.h"

#include <QDate>

#include <cstdio>
#include <optional>

namespace zavra::host {

using namespace zavra::compras;

namespace {

// Errors get the "zavra request:" prefix and whitespace collapsed, so each error stays on one
// line.
void fail(const QString& message) { std::fprintf(stderr, "zavra request: %s\n", qPrintable(message.simplified())); }

QString usage() {
    return QStringLiteral(
        "Usage: zavra request add --db FILE --material M --quantity Q [options]\n"
        "       zavra request list --db FILE [--company N] [--material M] [--csv]\n"
        "\n"
        "add creates a purchase request under the rules of the request detail window, prints\n"
        "ANO/NUMERO and exits 0; a refusal prints the window's message and exits 1, storing nothing.\n"
        "  --user U            connected user (default: the operating system user)\n"
        "  --company N         the session's company, stamped on the request (default 1)\n"
        "  --type 1|2          1 Estoque (default), 2 Aplicação Direta\n"
        "  --warehouse W       warehouse (as the main window's warehouse box)\n"
        "  --commitment C      commitment or accounting account\n"
        "  --cost-object O     cost object\n"
        "  --service-order S   service order (type 2)\n"
        "  --date D            request date dd/mm/yyyy (default today)\n"
        "  --forecast D        forecast delivery date dd/mm/yyyy\n"
        "  --brand TEXT  --note TEXT  --internal TEXT  --priority\n"
        "  --yes               answer Yes when requests or orders of the material are pending\n");
}

// The parsed command line. The codes are doubles because they are bound with setAsFloat; an empty
// optional means the option was not given.
struct Opcoes {
    QString comando;
    QString db;
    QString usuario;
    double empresa = 1;
    std::optional<double> material;
    std::optional<double> quantidade;
    int tipo = kTipoEstoque;
    std::optional<double> almoxarifado, empenho, objetoCusto, ordemServico;
    std::optional<QDate> data, previsao;
    QString marca, observacao, usoInterno;
    bool prioridade = false;
    bool sim = false;
    bool csv = false;
    bool ajuda = false;
};

// Numbers and dates are read the same way whatever the locale: a point for decimals.
std::optional<double> numero(const QString& text) {
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// Returns an error text, or an empty one when the command line is usable. The first argument is
// the command, and the first bad option stops parsing, even after --help.
QString parse(const QStringList& args, Opcoes& o) {
    if (args.isEmpty())
        return QStringLiteral("add or list expected");
    o.comando = args.front();
    if (o.comando == QLatin1String("--help") || o.comando == QLatin1String("-h")) {
        o.ajuda = true;
        return {};
    }
    if (o.comando != QLatin1String("add") && o.comando != QLatin1String("list"))
        return QStringLiteral("unknown command '%1'").arg(o.comando);
    QString error;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        QString v;
        // valor reads the option's value into v through takeOptionValue, given the loop index and
        // error. num and data build on it, so each option reads its value once and reports a bad
        // one under its own name.
        const auto valor = [&] { return takeOptionValue(args, i, v, error); };
        const auto num = [&](std::optional<double>& out) {
            if (!valor())
                return false;
            out = numero(v);
            if (!out)
                error = QStringLiteral("%1 needs a number, not '%2'").arg(a, v);
            return out.has_value();
        };
        const auto data = [&](std::optional<QDate>& out) {
            if (!valor())
                return false;
            const QDate d = QDate::fromString(v, QStringLiteral("dd/MM/yyyy"));
            if (!d.isValid()) {
                error = QStringLiteral("%1 needs a date dd/mm/yyyy, not '%2'").arg(a, v);
                return false;
            }
            out = d;
            return true;
        };
        // n holds a number that needs checking or converting before it is stored (--company,
        // --type).
        std::optional<double> n;
        bool ok = true;
        if (a == QLatin1String("--help")) o.ajuda = true;
        else if (a == QLatin1String("--db")) ok = valor() && (o.db = v, true);
        else if (a == QLatin1String("--user")) ok = valor() && (o.usuario = v, true);
        else if (a == QLatin1String("--company")) ok = num(n) && (o.empresa = *n, true);
        else if (a == QLatin1String("--material")) ok = num(o.material);
        else if (a == QLatin1String("--quantity")) ok = num(o.quantidade);
        else if (a == QLatin1String("--type")) {
            // Only exactly 1 or 2 passes: "2.0" stores 2, while "1.5" or "3" are refused.
            ok = num(n);
            if (ok && *n != 1 && *n != 2) {
                error = QStringLiteral("--type is 1 or 2");
                ok = false;
            }
            if (ok)
                o.tipo = static_cast<int>(*n);
        } else if (a == QLatin1String("--warehouse")) ok = num(o.almoxarifado);
        else if (a == QLatin1String("--commitment")) ok = num(o.empenho);
        else if (a == QLatin1String("--cost-object")) ok = num(o.objetoCusto);
        else if (a == QLatin1String("--service-order")) ok = num(o.ordemServico);
        else if (a == QLatin1String("--date")) ok = data(o.data);
        else if (a == QLatin1String("--forecast")) ok = data(o.previsao);
        else if (a == QLatin1String("--brand")) ok = valor() && (o.marca = v, true);
        else if (a == QLatin1String("--note")) ok = valor() && (o.observacao = v, true);
        else if (a == QLatin1String("--internal")) ok = valor() && (o.usoInterno = v, true);
        else if (a == QLatin1String("--priority")) o.prioridade = true;
        else if (a == QLatin1String("--yes")) o.sim = true;
        else if (a == QLatin1String("--csv")) o.csv = true;
        else {
            // An unrecognised argument ends parsing, so a misspelt option is never skipped.
            error = QStringLiteral("unknown option '%1'").arg(a);
            ok = false;
        }
        if (!ok)
            return error;
    }
    // --help skips the required-option checks below.
    if (o.ajuda)
        return {};
    // --db is needed by both commands. material and quantity are only needed by add; list without
    // --material lists every material.
    if (o.db.isEmpty())
        return QStringLiteral("--db is required");
    if (o.comando == QLatin1String("add") && (!o.material || !o.quantidade))
        return QStringLiteral("--material and --quantity are required");
    return {};
}

// A refusal: the window's message, on one line.
struct Recusa {
    // Thrown from deep inside add and novaLinha up to runRequest, so a refusal ends the command
    // before recording.
    QString mensagem;
};

// The new line as "&Adiciona" makes it: a number from the sequence (spent even when a check
// refuses), the blocked and identification checks, the requester, the approval mark.
LinhaSolicitacao novaLinha(db::Database& db, const Opcoes& o, const QString& usuario) {
    namespace regras = compras::solicitacao;
    // Only called after parse has made sure material and quantity are set.
    LinhaSolicitacao l;
    // The number comes before any check, so a request refused at the material check still uses up
    // a number.
    l.numero = regras::proximoNumero(db);
    const double material = *o.material;
    const regras::Identificacao identificacao = regras::verificaMaterial(db, material);
    if (identificacao.recusa)
        throw Recusa{identificacao.recusa->mensagem};
    // The identification's purchase confirmation later gives the approval mark.
    const int confirma = identificacao.confirmaCompra;
    // The requester's cost object is the default; add replaces it when --cost-object is given.
    const regras::Solicitante quem = regras::solicitante(db, usuario);
    l.objetoCustoOrcamento = quem.codigoObjetoCusto;
    l.funcionario = quem.codigoFuncionario;
    {
        db::Query q(db);
        q.setSqlText(QStringLiteral("SELECT /*PRG# 2075*/ NOME, CODIGO_UNIDADE_MEDIDA FROM ZAVRA_MAT.MATERIAL "
                                    "WHERE CODIGO_MATERIAL = :material"));
        q.param(QStringLiteral("material")).setAsFloat(material);
        q.open();
        // The material's name is cut to 44 characters.
        l.nome = q.field(QStringLiteral("NOME")).asText().left(44);
        l.unidade = q.field(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asText();
    }
    l.aprovado = regras::aprovado(confirma);
    l.material = material;
    // ANO is always the current year, even when --date gives a day in an earlier year; DATA takes
    // --date at midnight, or today.
    const QDate hoje = QDate::currentDate();
    l.ano = hoje.year();
    l.data = QDateTime(o.data.value_or(hoje), QTime(0, 0));
    l.empresa = o.empresa;
    // A warehouse that is not given is stored as 0.
    l.almoxarifado = o.almoxarifado.value_or(0);
    l.tipo = o.tipo;
    return l;
}

// Prints and then clears the warnings the rules gathered, so the next confere does not repeat
// them. Blank messages are skipped.
void avisa(DetalheContexto& ctx) {
    for (const Falha& f : ctx.avisos)
        if (!f.mensagem.isEmpty())
            std::fprintf(stderr, "zavra request: %s\n", qPrintable(f.mensagem.simplified()));
    ctx.avisos.clear();
}

// Each check the window runs when the user leaves the box; a stop is a refusal.
void confere(DetalheContexto& ctx, const Resultado& r) {
    // Warnings from the previous rule call go out first. A result marked para, or any result on
    // the service-order field, is a refusal. Any other result is only printed and the command goes
    // on.
    avisa(ctx);
    if (r && (r->para || r->campo == Campo::OrdemServico))
        throw Recusa{r->mensagem};
    if (r)
        std::fprintf(stderr, "zavra request: %s\n", qPrintable(r->mensagem.simplified()));
}

// Steps follow the order of the window's boxes: detail opened, then company, warehouse, material
// type, purchase, quantity, forecast, service order, commitment, cost object, texts, and recording
// last. A later check may rely on what an earlier one set in ctx.
int add(db::Database& db, const Opcoes& o, const QString& usuario) {
    DetalheContexto ctx(db);
    ctx.usuario = usuario;
    // "N" marks the context as a new request.
    ctx.situacao = QStringLiteral("N");
    // The warehouse filter is the integer text of --warehouse, or "0" when none is given.
    ctx.filtroAlmoxarifado = o.almoxarifado ? inteiroSql(*o.almoxarifado) : QStringLiteral("0");
    ctx.linha = novaLinha(db, o, usuario);
    abreDetalhe(ctx);
    // abreDetalhe may leave a stop in ctx.parada; it is checked before any option is applied.
    confere(ctx, ctx.parada);
    // What the user types after the window opened, each box checked as it is left.
    LinhaSolicitacao& l = ctx.linha;
    confere(ctx, verificaEmpresa(ctx));
    if (o.almoxarifado)
        confere(ctx, verificaAlmoxarifado(ctx, inteiroSql(*o.almoxarifado)));
    confere(ctx, verificaTipoMaterial(ctx));
    confere(ctx, verificaCompraMaterial(ctx));
    l.quantidade = *o.quantidade;
    // With lead time in use, --forecast only gives a warning, and the forecast set by the rules
    // stays.
    if (o.previsao) {
        if (ctx.utilizaLeadTime)
            std::fprintf(stderr, "zavra request: --forecast ignored: the forecast follows the lead time\n");
        else
            l.previsao = QDateTime(*o.previsao, QTime(0, 0));
    }
    // A service order is only applied for type 2; with type 1 it is ignored without a message.
    if (o.ordemServico && o.tipo == kTipoAplicacaoDireta) {
        l.ordemServico = *o.ordemServico;
        confere(ctx, verificaOrdemServico(ctx, inteiroSql(l.ordemServico)));
    }
    if (o.empenho) {
        // Refused outright when the user may not change the commitment or the commitment field is
        // not visible, before any check runs.
        if (!ctx.alteraEmpenho || !verbaVisivel(ctx))
            throw Recusa{QStringLiteral("O usuário não pode alterar %1 desta solicitação.").arg(legendaEmpenho(ctx))};
        l.empenho = *o.empenho;
        confere(ctx, verificaEmpenho(ctx, inteiroSql(l.empenho)));
    }
    if (o.objetoCusto) {
        // Refused unless the cost object is Livre.
        if (ctx.estadoObjetoCusto != EstadoObjetoCusto::Livre)
            throw Recusa{QStringLiteral("O objeto de custo desta solicitação não pode ser alterado.")};
        l.objetoCustoOrcamento = *o.objetoCusto;
        confere(ctx, verificaObjetoCusto(ctx, inteiroSql(l.objetoCustoOrcamento)));
    }
    // Texts are cut to their stored lengths: brand 18, note 1024, internal use 200 characters.
    l.marca = o.marca.left(18);
    l.observacao = o.observacao.left(1024);
    l.usoInterno = o.usoInterno.left(200);
    l.prioridade = o.prioridade ? 1 : 0;

    GravacaoOpcoes gravacao;
    QString pergunta;
    // Each question asked while recording is kept and answered with --yes. Without --yes the
    // answer is No, and a refusal with an empty message then reports the question itself.
    gravacao.confirma = [&](const QString& q) {
        pergunta = q;
        return o.sim;
    };
    const Resultado r = gravaSolicitacao(ctx, gravacao);
    avisa(ctx);
    if (r)
        throw Recusa{r->mensagem.isEmpty() ? pergunta : r->mensagem};
    // inteiroSql prints ANO and NUMERO as integers, for example "2025/57" instead of
    // "2025.0/57.0".
    std::printf("%s/%s\n", qPrintable(inteiroSql(l.ano)), qPrintable(inteiroSql(l.numero)));
    return 0;
}

// Prints a header of column names, then one line per stored request, ordered by year and number.
int list(db::Database& db, const Opcoes& o) {
    db::Query q(db);
    q.setSqlText(QStringLiteral(
        "SELECT /*PRG# 2075*/ S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO, S.CODIGO_EMPRESA, S.CODIGO_MATERIAL, M.NOME,\n"
        "       S.QUANTIDADE, S.CODIGO_UNIDADE_MEDIDA, S.DATA, S.PREVISAO_ENTREGA, S.TIPO, S.CODIGO_ALMOXARIFADO,\n"
        "       S.CODIGO_EMPENHO, S.CODIGO_OBJETO_CUSTO_ORCAMENTO, S.APROVADO, S.MARCA\n"
        "  FROM ZAVRA_MAT.SOLICITACAO_COMPRA S, ZAVRA_MAT.MATERIAL M\n"
        " WHERE M.CODIGO_MATERIAL = S.CODIGO_MATERIAL\n"
        "   AND S.CODIGO_EMPRESA = DECODE(:empresa, 0, S.CODIGO_EMPRESA, :empresa)\n"
        "   AND S.CODIGO_MATERIAL = DECODE(:material, 0, S.CODIGO_MATERIAL, :material)\n"
        " ORDER BY S.ANO_SOLICITACAO, S.NUMERO_SOLICITACAO"));
    q.param(QStringLiteral("empresa")).setAsFloat(o.empresa);
    q.param(QStringLiteral("material")).setAsFloat(o.material.value_or(0));
    q.open();
    // Tab-separated unless --csv is given.
    const QChar sep = o.csv ? QLatin1Char(',') : QLatin1Char('\t');
    const auto campo = [&](int i) {
        QString t = q.field(i).displayText();
        // A value is quoted only when it holds a comma or a quote; inner quotes are doubled, so
        // a"b becomes "a""b".
        if (o.csv && (t.contains(QLatin1Char(',')) || t.contains(QLatin1Char('"')))) {
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            t = QLatin1Char('"') + t + QLatin1Char('"');
        }
        return t;
    };
    QStringList cab;
    for (int i = 0; i < q.fieldCount(); ++i)
        cab << q.field(i).name();
    std::printf("%s\n", qPrintable(cab.join(sep)));
    // first() rewinds after the field names have been read for the header.
    for (q.first(); !q.isEof(); q.next()) {
        QStringList linha;
        for (int i = 0; i < q.fieldCount(); ++i)
            linha << campo(i);
        std::printf("%s\n", qPrintable(linha.join(sep)));
    }
    return 0;
}

} // namespace

int runRequest(const QStringList& arguments) {
    Opcoes o;
    // Command-line errors exit with 2 and point to --help; help prints the usage and exits 0
    // without touching the database.
    if (const QString erro = parse(arguments, o); !erro.isEmpty()) {
        fail(erro + QStringLiteral(" (see zavra request --help)"));
        return 2;
    }
    if (o.ajuda) {
        std::fputs(qPrintable(usage()), stdout);
        return 0;
    }
    // Numbers the rules format for the user follow the system's usual texts; codes go as integers.
    server::install();
    // The user name is upper-cased, so "buyer" and "BUYER" are the same session user.
    const QString usuario = (o.usuario.isEmpty() ? operatingSystemUser() : o.usuario).toUpper();
    try {
        QString error;
        PurchaseDatabaseOptions abertura;
        // list only reads, so it opens the database read-only; add needs write access.
        abertura.readOnly = o.comando == QLatin1String("list");
        abertura.busyTimeoutMs = 30000; // other buyers recording at the same time: wait for them
        const auto aberta = openPurchaseDatabase(o.db, usuario, abertura, error);
        if (!aberta) {
            fail(error);
            return 1;
        }
        db::Connection& connection = *aberta;
        // The rules' queries run on this Database, which is attached to the opened connection.
        db::Database database(QStringLiteral("Data_Base"));
        database.attach(connection);
        if (o.comando == QLatin1String("list"))
            return list(database, o);
        db::Params p;
        p.param(QStringLiteral("empresa")).setAsFloat(o.empresa);
        // Sets the session's company before add, so the rules run under it; list filters by
        // company itself.
        connection.execute(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"), p);
        return add(database, o, usuario);
    } catch (const Recusa& r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.mensagem.simplified()));
        return 1;
    } catch (const db::DatabaseError& e) {
        const QString texto = QString::fromUtf8(e.what());
        // A "locked" or "busy" database error means the 30-second wait ran out; the message says
        // nothing was recorded.
        if (texto.contains(QLatin1String("locked"), Qt::CaseInsensitive) ||
            texto.contains(QLatin1String("busy"), Qt::CaseInsensitive))
            fail(QStringLiteral("o banco de dados está ocupado por outro usuário há mais de 30 segundos; nada foi "
                                "gravado, tente novamente"));
        else
            fail(texto);
        return 1;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace zavra::host

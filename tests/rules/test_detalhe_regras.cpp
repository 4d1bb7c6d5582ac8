// The request detail rules and the recording, without a window: a fixture database, the rules'
// context filled as the window fills it, and what is stored afterwards.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "rules/DetalheStatements.h"
#include "rules/GravaSolicitacao.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace zavra::test {
namespace {

using namespace compras;

// simplified() trims the ends and turns each run of whitespace into a single space, so comparisons
// ignore line breaks and indentation.
QString normalised(QString s) { return s.simplified(); }

// Each statement used by the rules must match its copy under the fixtures' corpus directory. A
// template must match once its placeholders are filled.
TEST(DetalheStatements, EqualTheirCorpusCopies) {
    // Reads one corpus file. A file that fails to open is reported, and its empty content then
    // fails the comparison.
    const auto corpus = [](const char* file) {
        QFile f(QStringLiteral(ZAVRA_TEST_FIXTURES "/corpus/") + QLatin1String(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return QString::fromUtf8(f.readAll());
    };
    // Each kCorpus entry points at the statement's text and names its corpus file.
    for (const auto& c : sql::kCorpus)
        EXPECT_EQ(normalised(*c.text), normalised(corpus(c.file))) << c.file;
    // The values string holds pairs such as "A=1;B=2", and each pair turns %A% in the text into 1.
    // SkipEmptyParts lets a trailing ';' pass, while each remaining pair must contain '='.
    for (const auto& m : sql::kCorpusModelos) {
        QString text = *m.text;
        for (const QString& par : QString::fromLatin1(m.values).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList kv = par.split(QLatin1Char('='));
            text.replace(QLatin1Char('%') + kv[0] + QLatin1Char('%'), kv[1]);
        }
        EXPECT_EQ(normalised(text), normalised(corpus(m.file))) << m.file;
    }
}

// Rules fixture: a fixture database with material 10 (PARAFUSO) that has an active stock row in
// warehouse 1, opened through SQLite as user ZAVRA. Format settings are switched to pt_BR, so the
// panel figures read like "4,00", and TearDown restores the saved settings.
class DetalheRegras : public ::testing::Test {
protected:
    void SetUp() override {
        server::install();
        fx.basics();
        fx.material(10, "PARAFUSO");
        fx.insert("ESTOQUE", {{"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", 1}, {"ATIVO", 1}});
        db::SqliteConnection::Options o;
        o.path = fx.path();
        o.userName = "ZAVRA";
        connection = std::make_unique<db::SqliteConnection>(o);
        database.attach(*connection);
        m_formats = formatSettings();
        setFormatLocale(QStringLiteral("pt_BR"));
    }
    void TearDown() override {
        database.detach();
        setFormatSettings(m_formats);
    }

    // A default line: request 2024/numero for company 1, material 10, warehouse 1, dated
    // 15/03/2024, approved "S", quantity 5. Tests pass different numbers so their rows stay apart.
    LinhaSolicitacao linha(double numero = 700) {
        LinhaSolicitacao l;
        l.ano = 2024;
        l.numero = numero;
        l.empresa = 1;
        l.material = 10;
        l.nome = QStringLiteral("PARAFUSO");
        l.unidade = QStringLiteral("UN");
        l.data = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
        l.aprovado = QStringLiteral("S");
        l.quantidade = 5;
        l.almoxarifado = 1;
        return l;
    }
    // Opens a context on the line as the window does.
    std::unique_ptr<DetalheContexto> abre(const LinhaSolicitacao& l, const QString& situacao = QStringLiteral("N")) {
        auto ctx = std::make_unique<DetalheContexto>(database);
        ctx->linha = l;
        ctx->situacao = situacao;
        ctx->usuario = QStringLiteral("ZAVRA");
        // abreDetalhe fills the context (panel figures, defaults) before any check or recording.
        abreDetalhe(*ctx);
        return ctx;
    }
    // Records the context's line. Each confirmation question is appended to perguntas and answered
    // with sim. ponto is called at named points of the recording, which lets a test throw there.
    // An empty Resultado means the line was recorded.
    Resultado grava(DetalheContexto& ctx, bool sim = true, std::function<void(const char*)> ponto = {}) {
        GravacaoOpcoes o;
        o.confirma = [this, sim](const QString& q) {
            perguntas << q;
            return sim;
        };
        o.ponto = std::move(ponto);
        return gravaSolicitacao(ctx, o);
    }
    // n returns -1 when the fixture gives no number, and t returns "<null>" when it gives no text.
    // Either value makes an equality check fail visibly.
    double n(const std::string& sql) { return fx.number(sql).value_or(-1); }
    std::string t(const std::string& sql) { return fx.text(sql).value_or("<null>"); }

    server::Fixture fx;
    std::unique_ptr<db::SqliteConnection> connection;
    db::Database database;
    QStringList perguntas;
    FormatSettings m_formats;
};

// Recording the same request number twice updates the one row to the second values: quantity 9 and
// brand ACME.
TEST_F(DetalheRegras, RecordingTwiceKeepsOneRowWithTheSecondValues) {
    auto ctx = abre(linha());
    ASSERT_FALSE(grava(*ctx));
    ctx->linha.quantidade = 9;
    ctx->linha.marca = QStringLiteral("ACME");
    ASSERT_FALSE(grava(*ctx));
    EXPECT_EQ(n("SELECT COUNT(*) FROM SOLICITACAO_COMPRA"), 1);
    EXPECT_EQ(n("SELECT QUANTIDADE FROM SOLICITACAO_COMPRA"), 9);
    EXPECT_EQ(t("SELECT MARCA FROM SOLICITACAO_COMPRA"), "ACME");
    // A stock line has no commitment and no cost object here: Null, and 0 for the budget one.
    EXPECT_EQ(t("SELECT COALESCE(CODIGO_EMPENHO, 'nulo') || '/' || COALESCE(CODIGO_OBJETO_CUSTO, 'nulo') || '/' ||"
                " CODIGO_OBJETO_CUSTO_ORCAMENTO FROM SOLICITACAO_COMPRA"),
              "nulo/nulo/0");
}

// A database error anywhere in the recording unit, whether thrown at a named point or raised by
// the server's constraint, leaves the first recorded row (quantity 5, approved S) as it was.
TEST_F(DetalheRegras, AFailureInsideTheUnitLeavesTheEarlierRowIntact) {
    auto ctx = abre(linha());
    ASSERT_FALSE(grava(*ctx));
    for (int volta = 0; volta < 20; ++volta) {
        for (const char* onde : {"antes_delete", "apos_delete", "apos_insert", "constraint"}) {
            SCOPED_TRACE(std::string(onde) + " " + std::to_string(volta));
            // The quantity differs in each round, so any leaked write would show up as something
            // other than 5.
            ctx->linha.quantidade = 100 + volta;
            ctx->linha.aprovado = QStringLiteral("S");
            std::function<void(const char*)> ponto;
            if (std::string(onde) == "constraint") {
                // APROVADO outside ('S', 'P', 'N'): the server refuses the insert itself.
                ctx->linha.aprovado = QStringLiteral("X");
            } else {
                // Throws a DatabaseError when the recording reaches the point named by onde.
                ponto = [onde](const char* p) {
                    if (std::string(p) == onde)
                        throw db::DatabaseError("ORA-03113: fim de arquivo no canal de comunicação");
                };
            }
            // Each failure must surface as DatabaseError, with still one row and the first values.
            EXPECT_THROW(grava(*ctx, true, ponto), db::DatabaseError);
            EXPECT_EQ(n("SELECT COUNT(*) FROM SOLICITACAO_COMPRA"), 1);
            EXPECT_EQ(n("SELECT QUANTIDADE FROM SOLICITACAO_COMPRA"), 5);
            EXPECT_EQ(t("SELECT APROVADO FROM SOLICITACAO_COMPRA"), "S");
        }
    }
    // And the line can still be recorded afterwards.
    ctx->linha.aprovado = QStringLiteral("S");
    // The last case of the loop left aprovado at "X", hence the reset above. Quantity 7 differs
    // from 5, so the final update is visible.
    ctx->linha.quantidade = 7;
    ASSERT_FALSE(grava(*ctx));
    EXPECT_EQ(n("SELECT QUANTIDADE FROM SOLICITACAO_COMPRA"), 7);
}

// A second context opened as recorded ("A") before someone else changes the row must not overwrite
// that row. A process, a write-off or a refusal gives the "atendida" message, and another quantity
// gives the "alterada" message.
TEST_F(DetalheRegras, ReRecordingNeverWipesPurchasingsWorkOrAnotherBuyersChange) {
    struct Caso {
        const char* mudanca;
        QString mensagem;
    };
    const Caso casos[] = {
        {"ANO_PROCESSO = 2024, NUMERO_PROCESSO = 3", mensagemSolicitacaoAtendida()},
        {"DATA_BAIXA = '2024-03-20 00:00:00'", mensagemSolicitacaoAtendida()},
        {"APROVADO = 'N'", mensagemSolicitacaoAtendida()},
        {"QUANTIDADE = 42", mensagemSolicitacaoAlterada()},
    };
    double numero = 800;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mudanca);
        // Each case uses a new number (801 to 804). The first context records the line as new.
        auto primeiro = abre(linha(++numero));
        ASSERT_FALSE(grava(*primeiro));
        // The second context reads the row before the change below, so it holds the old state.
        auto ctx = abre(linha(numero), QStringLiteral("A"));
        fx.exec(std::string("UPDATE SOLICITACAO_COMPRA SET ") + c.mudanca + " WHERE NUMERO_SOLICITACAO = " +
                std::to_string(static_cast<int>(numero)));
        // Snapshot of quantity, approval and process year after the outside change. Recording must
        // leave it identical.
        const std::string antes = t("SELECT QUANTIDADE || APROVADO || COALESCE(ANO_PROCESSO, '') FROM SOLICITACAO_COMPRA"
                                    " WHERE NUMERO_SOLICITACAO = " + std::to_string(static_cast<int>(numero)));
        ctx->linha.quantidade = 11;
        // Quantity 11 would change the row, but the recording is refused with the case's message
        // instead.
        const Resultado r = grava(*ctx);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->mensagem, c.mensagem);
        EXPECT_EQ(t("SELECT QUANTIDADE || APROVADO || COALESCE(ANO_PROCESSO, '') FROM SOLICITACAO_COMPRA"
                    " WHERE NUMERO_SOLICITACAO = " + std::to_string(static_cast<int>(numero))),
                  antes);
    }
}

// An earlier approved request for the same material and warehouse (quantity 4) appears in the
// panel as "4,00" and leads to a confirmation question when recording.
TEST_F(DetalheRegras, PendingQuestionAndQuantity) {
    fx.exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
            " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO) VALUES (2024, 1, 1, 10, 1, '2024-03-01 00:00:00', 4, 'S')");
    auto ctx = abre(linha());
    EXPECT_EQ(ctx->posicao.textos().at(6), QStringLiteral("4,00"));
    // Answering no stops with an empty message after exactly one question, and request 700 is not
    // stored.
    Resultado r = grava(*ctx, false);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->mensagem.isEmpty()); // No: a silent stop
    EXPECT_EQ(perguntas.size(), 1);
    EXPECT_EQ(n("SELECT COUNT(*) FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 700"), 0);
    // A zero quantity is refused with the quantity message and points at the quantity field.
    ctx->linha.quantidade = 0;
    r = grava(*ctx, true);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensagem, QStringLiteral("É necessario digitar a quantidade !"));
    EXPECT_EQ(r->campo, Campo::Quantidade);
    // With quantity 2 and the answer yes, request 700 is stored.
    ctx->linha.quantidade = 2;
    EXPECT_FALSE(grava(*ctx, true));
    EXPECT_EQ(n("SELECT COUNT(*) FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 700"), 1);
}

// For both settings of PLANO_CONTAS_UNIFICADO, a stock line records CODIGO_EMPENHO as the group
// account's CONTA (31101, not its code 9) and the warehouse's cost object 55. The budget field is
// visible only with setting 0.
TEST_F(DetalheRegras, StockLinesTakeTheGroupAccountAndTheWarehouseCostObject) {
    fx.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 55}, {"DESCRICAO", "MANUTENCAO"}});
    fx.exec("UPDATE ALMOXARIFADO SET CODIGO_OBJETO_CUSTO = 55");
    fx.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 9}, {"CONTA", 31101}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "ESTOQUE"}});
    fx.exec("UPDATE GRUPO SET CONTA_CONTABIL = 9");
    for (int plano : {0, 1}) {
        SCOPED_TRACE(plano);
        fx.exec("UPDATE CONFIG_ZAVRA SET PLANO_CONTAS_UNIFICADO = " + std::to_string(plano));
        auto ctx = abre(linha(900 + plano));
        EXPECT_EQ(verbaVisivel(*ctx), plano == 0);
        ASSERT_FALSE(grava(*ctx));
        EXPECT_EQ(n("SELECT CODIGO_EMPENHO FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " + std::to_string(900 + plano)), 31101);
        EXPECT_EQ(n("SELECT CODIGO_OBJETO_CUSTO FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " + std::to_string(900 + plano)), 55);
    }
}

// Unified chart with direct application. Account 41101 allows only cost object 55, and account
// 41102 allows 55 and 56 (CONTA_CONTABIL_OBJETO_CUSTO).
TEST_F(DetalheRegras, UnifiedChartDirectApplication) {
    fx.exec("UPDATE CONFIG_ZAVRA SET PLANO_CONTAS_UNIFICADO = 1");
    fx.exec("UPDATE MATERIAL SET APLICACAO_DIRETA = 1");
    fx.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 55}, {"DESCRICAO", "MANUTENCAO"}});
    fx.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 56}, {"DESCRICAO", "PRODUCAO"}});
    fx.insert("EMPENHO", {{"CODIGO_EMPENHO", 41101}, {"DESCRICAO", "MATERIAL DE CONSUMO"}});
    fx.insert("EMPENHO", {{"CODIGO_EMPENHO", 41102}, {"DESCRICAO", "SERVICOS"}});
    fx.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 1}, {"CONTA", 41101}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "CONSUMO"}, {"POSSUI_CENTRO_CUSTO", 1}});
    fx.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 2}, {"CONTA", 41102}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "SERVICOS"}, {"POSSUI_CENTRO_CUSTO", 1}});
    fx.insert("CONTA_CONTABIL_OBJETO_CUSTO", {{"CODIGO_CONTA_CONTABIL", 1}, {"CODIGO_OBJETO_CUSTO", 55}});
    fx.insert("CONTA_CONTABIL_OBJETO_CUSTO", {{"CODIGO_CONTA_CONTABIL", 2}, {"CODIGO_OBJETO_CUSTO", 55}});
    fx.insert("CONTA_CONTABIL_OBJETO_CUSTO", {{"CODIGO_CONTA_CONTABIL", 2}, {"CODIGO_OBJETO_CUSTO", 56}});
    LinhaSolicitacao l = linha();
    l.tipo = kTipoAplicacaoDireta;
    auto ctx = abre(l);
    EXPECT_TRUE(verbaVisivel(*ctx));
    EXPECT_EQ(legendaEmpenho(*ctx), QStringLiteral("Conta Contábil"));
    // An account with one allowed cost object forces it and locks the box.
    ctx->linha.empenho = 41101;
    // 41101 has a single allowed cost object, so leaving the box forces 55 and sets the state to
    // Forcado.
    EXPECT_FALSE(verificaEmpenho(*ctx, QStringLiteral("41101")));
    EXPECT_EQ(ctx->estadoObjetoCusto, EstadoObjetoCusto::Forcado);
    EXPECT_EQ(ctx->linha.objetoCustoOrcamento, 55);
    // With two allowed, the box is free, and recording refuses one that is not allowed.
    ctx->linha.empenho = 41102;
    // 41102 has two allowed cost objects, so the state is Livre and the budget cost object is left
    // to the user.
    EXPECT_FALSE(verificaEmpenho(*ctx, QStringLiteral("41102")));
    EXPECT_EQ(ctx->estadoObjetoCusto, EstadoObjetoCusto::Livre);
    fx.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 57}, {"DESCRICAO", "OUTRO"}});
    // Cost object 57 exists but is not linked to account 41102, so recording refuses it with the
    // apportionment message.
    ctx->linha.objetoCustoOrcamento = 57;
    Resultado r = grava(*ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensagem, QStringLiteral("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "));
    // 56 is linked to 41102, so the line is recorded with 41102 as its commitment.
    ctx->linha.objetoCustoOrcamento = 56;
    EXPECT_FALSE(grava(*ctx));
    EXPECT_EQ(n("SELECT CODIGO_EMPENHO FROM SOLICITACAO_COMPRA"), 41102);
    // An unknown account is refused at recording, whatever the cost-object box has seen.
    ctx->linha.empenho = 49999;
    r = grava(*ctx);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensagem, QStringLiteral("Conta contábil inexistente !"));
    // An inactive cost object is refused at its exit.
    fx.exec("UPDATE OBJETO_CUSTO SET ATIVO = 0 WHERE CODIGO_OBJETO_CUSTO = 56");
    r = verificaObjetoCusto(*ctx, QStringLiteral("56"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensagem, QStringLiteral("Objeto de Custo não esta Ativo!!"));
}

// A nonexistent commitment (12345) passes while the cost-object box has not been left. Once cost
// object 55 is accepted, the same check reports it as nonexistent.
TEST_F(DetalheRegras, BudgetCommitmentExistenceOnlyAfterTheCostObjectBox) {
    auto ctx = abre(linha());
    ctx->linha.empenho = 12345;
    EXPECT_FALSE(verificaEmpenho(*ctx, QStringLiteral("12345")));
    fx.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 55}, {"DESCRICAO", "MANUTENCAO"}});
    EXPECT_FALSE(verificaObjetoCusto(*ctx, QStringLiteral("55")));
    const Resultado r = verificaEmpenho(*ctx, QStringLiteral("12345"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensagem, QStringLiteral("Empenho Inexistente !"));
    // A missing cost object says so, then that it is not active, and stops.
    const Resultado o = verificaObjetoCusto(*ctx, QStringLiteral("999"));
    ASSERT_TRUE(o);
    ASSERT_EQ(ctx->avisos.size(), 1u);
    EXPECT_EQ(ctx->avisos.front().mensagem, QStringLiteral("Objeto de Custo Inexistente !"));
    EXPECT_EQ(o->mensagem, QStringLiteral("Objeto de Custo não esta Ativo!!"));
}

// Company 2 exists in EMPRESA but is refused just like company 3, which does not exist. Only
// company 1 is accepted.
TEST_F(DetalheRegras, CompanyBoxRefusesCompaniesTheUserMayNotSee) {
    fx.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA"}});
    auto ctx = abre(linha());
    // verificaEmpresa returns an empty result when it accepts, hence the negation.
    for (const auto& [empresa, aceita] : {std::pair{1.0, true}, {2.0, false}, {3.0, false}}) {
        ctx->linha.empresa = empresa;
        EXPECT_EQ(!verificaEmpresa(*ctx), aceita) << empresa;
    }
}

// Pending requests for material 10, with request 700 as the one being edited. The call is made
// with the write-off setting off, then again with it on.
TEST_F(DetalheRegras, PendingRequestsListWithAndWithoutWriteOff) {
    const auto solicitacao = [this](int numero, double qtde, const char* baixa) {
        fx.exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
                " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO, DATA_BAIXA) VALUES (2024, " +
                std::to_string(numero) + ", 1, 10, 1, '2024-03-01 00:00:00', " + std::to_string(qtde) + ", 'S', " +
                baixa + ")");
    };
    solicitacao(1, 4, "NULL");
    solicitacao(2, 6, "'2024-03-10 00:00:00'"); // fully written off by the base date
    solicitacao(700, 3, "NULL");                // the request being edited
    db::Query q(database);
    // Collects number and quantity in the order the query returns them.
    const auto quantidades = [&q] {
        std::vector<std::pair<int, double>> out;
        for (q.first(); !q.isEof(); q.next())
            out.emplace_back(static_cast<int>(q.field(QStringLiteral("NUMERO_SOLICITACAO")).asInteger()),
                             q.field(QStringLiteral("QUANTIDADE")).asFloat());
        return out;
    };
    // The base date, 15/03 09:00, falls after request 2's write-off on 10/03.
    const QDateTime base(QDate(2024, 3, 15), QTime(9, 0));
    // With the setting off and these arguments, requests 1 and 2 are listed with their full
    // quantities and request 700 is left out.
    abreSolicitacoesPendentes(q, 10, 1, 0, base, 2024, 700);
    EXPECT_EQ(quantidades(), (std::vector<std::pair<int, double>>{{1, 4}, {2, 6}}));
    fx.exec("UPDATE CONFIG_ZAVRA SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1");
    // With UTILIZA_BAIXA_SOLICIT_COMPRA on and the call's third argument changed from 1 to 0,
    // request 2 is listed with quantity 0 and request 700 is included.
    abreSolicitacoesPendentes(q, 10, 0, 0, base, 2024, 700);
    EXPECT_EQ(quantidades(), (std::vector<std::pair<int, double>>{{1, 4}, {2, 0}, {700, 3}}));
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// Reopening a recorded line ("A") keeps its warehouse; the main window's warehouse is the default
// of a new line ("N") and of a line without one.
TEST_F(DetalheRegras, TheWarehouseFilterIsADefaultNotAReplacement) {
    // The filter "2" names warehouse 2, which is inserted here so it exists.
    fx.exec("UPDATE CONFIG_ZAVRA SET UTILIZA_BAIXA_SOLICIT_COMPRA = 1");
    fx.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "ALMOXARIFADO NORTE"}, {"CODIGO_EMPRESA", 1}});
    const struct {
        const char* situacao;
        double almoxarifadoDaLinha;
        double esperado;
    } casos[] = {
        {"N", 1, 2}, // a new line takes the filter
        {"A", 1, 1}, // a recorded line keeps its own
        {"A", 0, 2}, // a recorded line without one takes the filter
    };
    // The context is built by hand instead of through abre, because filtroAlmoxarifado must be set
    // before abreDetalhe runs.
    for (const auto& c : casos) {
        LinhaSolicitacao l = linha();
        l.almoxarifado = c.almoxarifadoDaLinha;
        auto ctx = std::make_unique<DetalheContexto>(database);
        ctx->linha = l;
        ctx->situacao = QString::fromLatin1(c.situacao);
        ctx->usuario = QStringLiteral("ZAVRA");
        ctx->filtroAlmoxarifado = QStringLiteral("2");
        abreDetalhe(*ctx);
        // Matches the table: "N" with warehouse 1 becomes 2, "A" with 1 stays 1, and "A" with 0
        // becomes 2.
        EXPECT_EQ(ctx->linha.almoxarifado, c.esperado) << c.situacao << " " << c.almoxarifadoDaLinha;
    }
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// The panel's figures are zeroed before its statement runs: when the statement fails on the next
// line, neither the figures nor the recording's pending question keep the previous material's.
TEST_F(DetalheRegras, AFailingPanelStatementLeavesNoFiguresOfTheLineBefore) {
    // A second material (20), stocked in warehouse 1 but with no earlier request, so its figures
    // differ from material 10's.
    fx.material(20, "ARRUELA");
    fx.insert("ESTOQUE", {{"CODIGO_MATERIAL", 20}, {"CODIGO_ALMOXARIFADO", 1}, {"ATIVO", 1}});
    // An earlier approved request of 4 for material 10 makes the first panel show "4,00".
    fx.exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
            " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO) VALUES (2024, 1, 1, 10, 1, '2024-03-01 00:00:00', 4, 'S')");
    auto ctx = abre(linha());
    ASSERT_EQ(ctx->posicao.textos().at(6), QStringLiteral("4,00"));

    // The same window opens another material's line; its panel statement fails.
    fx.exec("ALTER TABLE ESTOQUE RENAME TO ESTOQUE_FORA");
    LinhaSolicitacao outra = linha(701);
    outra.material = 20;
    outra.nome = QStringLiteral("ARRUELA");
    // The same context is reused for the next line, as the window reuses it.
    ctx->linha = outra;
    EXPECT_THROW(abreDetalhe(*ctx), db::DatabaseError);
    // Every figure must read as zero after the failure, so none of material 10's figures remain.
    for (const QString& figura : ctx->posicao.textos())
        EXPECT_TRUE(textoZero(figura)) << figura.toStdString();

    // Recording that line asks no pending question on the first material's account.
    fx.exec("ALTER TABLE ESTOQUE_FORA RENAME TO ESTOQUE");
    // The line is recorded with no question, and row 701 holds material 20.
    EXPECT_FALSE(grava(*ctx));
    EXPECT_TRUE(perguntas.isEmpty()) << perguntas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(n("SELECT CODIGO_MATERIAL FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 701"), 20);
}

// Recording checks the service order again: one closed or removed after the box was left stops the
// recording, and nothing is stored.
TEST_F(DetalheRegras, RecordingStopsOnAMissingOrClosedServiceOrder) {
    // Direct application with service order 30 open (both closing dates NULL). The first case
    // records the line, and each of the others closes, pre-closes or deletes the order after the
    // context is opened.
    fx.exec("UPDATE MATERIAL SET APLICACAO_DIRETA = 1");
    fx.exec("INSERT INTO ORDEM_SERVICO VALUES (30, 1, '2024-03-01 00:00:00', 'TROCA DE ROLAMENTO', NULL, NULL)");
    const struct {
        const char* mudanca;
        bool grava;
    } casos[] = {
        {"", true},
        {"UPDATE ORDEM_SERVICO SET DATA_ENCERRAMENTO = '2024-03-10 00:00:00'", false},
        {"UPDATE ORDEM_SERVICO SET DATA_PRE_ENCERRAMENTO = '2024-03-10 00:00:00'", false},
        {"DELETE FROM ORDEM_SERVICO", false},
    };
    double numero = 600;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mudanca);
        // Both closing dates are cleared at the start of each round, so every case opens against
        // an open order.
        fx.exec("UPDATE ORDEM_SERVICO SET DATA_ENCERRAMENTO = NULL, DATA_PRE_ENCERRAMENTO = NULL");
        LinhaSolicitacao l = linha(++numero);
        l.tipo = kTipoAplicacaoDireta;
        l.ordemServico = 30;
        auto ctx = abre(l);
        // Opening finds order 30 open and reads its description.
        ASSERT_FALSE(ctx->parada);
        ASSERT_EQ(ctx->descricaoOrdemServico, QStringLiteral("TROCA DE ROLAMENTO"));
        // The empty first case changes nothing.
        if (*c.mudanca)
            fx.exec(c.mudanca);
        const Resultado r = grava(*ctx);
        const std::string onde = " WHERE NUMERO_SOLICITACAO = " + std::to_string(static_cast<int>(numero));
        // When the order is still open, the line is recorded with service order 30.
        if (c.grava) {
            EXPECT_FALSE(r);
            EXPECT_EQ(n("SELECT SEQUENCIAL_ORDEM_SERVICO FROM SOLICITACAO_COMPRA" + onde), 30);
            continue;
        }
        ASSERT_TRUE(r);
        // Otherwise recording stops (para), reports the order and points at its field, and stores
        // no row.
        EXPECT_TRUE(r->para);
        EXPECT_EQ(r->mensagem, QStringLiteral("Ordem de Serviço Inexistente ou Encerrada!"));
        EXPECT_EQ(r->campo, Campo::OrdemServico);
        EXPECT_EQ(n("SELECT COUNT(*) FROM SOLICITACAO_COMPRA" + onde), 0);
        // After the delete case, order 30 is inserted again so that any later case finds it.
        if (std::string(c.mudanca).rfind("DELETE", 0) == 0)
            fx.exec("INSERT INTO ORDEM_SERVICO VALUES (30, 1, '2024-03-01 00:00:00', 'TROCA DE ROLAMENTO', NULL, NULL)");
    }
}

// Reopening a recorded line keeps its commitment; the single eligible account is the default of a
// new line and of a line recorded without one.
TEST_F(DetalheRegras, ReopeningALineKeepsItsRecordedCommitment) {
    // Two active commitments: 41101 (TIPO_EMPENHO_FINANCEIRO 1), which has a matching
    // CONTA_CONTABIL row, and 777 (type 2), which has none.
    fx.exec("UPDATE MATERIAL SET APLICACAO_DIRETA = 1");
    fx.insert("EMPENHO", {{"CODIGO_EMPENHO", 41101}, {"DESCRICAO", "MATERIAL DE CONSUMO"}, {"ATIVO", 1},
                          {"TIPO_EMPENHO_FINANCEIRO", 1}});
    fx.insert("EMPENHO", {{"CODIGO_EMPENHO", 777}, {"DESCRICAO", "OBRAS"}, {"ATIVO", 1}, {"TIPO_EMPENHO_FINANCEIRO", 2}});
    fx.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 1}, {"CONTA", 41101}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "CONSUMO"}});
    const struct {
        const char* situacao;
        double empenhoDaLinha;
        double esperado;
    } casos[] = {
        {"N", 0, 41101},   // a new line takes the single eligible account
        {"A", 777, 777},   // a recorded line keeps its own
        {"A", 0, 41101},   // a recorded line without one takes the default
    };
    // Case by case: a new line with no commitment gets 41101, a recorded line keeps 777, and a
    // recorded line with 0 gets 41101.
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " " + std::to_string(c.empenhoDaLinha));
        LinhaSolicitacao l = linha();
        l.tipo = kTipoAplicacaoDireta;
        l.empenho = c.empenhoDaLinha;
        auto ctx = abre(l, QString::fromLatin1(c.situacao));
        EXPECT_EQ(ctx->linha.empenho, c.esperado);
    }
}

} // namespace
} // namespace zavra::test

// The request-line rules without a window: the checks that refuse a material, the values of a new
// line, the requester, the request number and the guarded removal, on a fixture database.
#include "rules/LinhaSolicitacao.h"
#include "rules/SolicitacaoStatements.h"

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/db/SqliteConnection.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

using namespace zavra;
namespace sol = zavra::compras::solicitacao;

namespace {

// Each test gets a fresh fixture database with the basic rows and material 10 "PARAFUSO", and a
// Database attached to a SqliteConnection opened on that fixture's file as user "ZAVRA".
class LinhaSolicitacaoTest : public ::testing::Test {
protected:
    // The fixture is built before the connection is opened, because the connection takes its path
    // from fixture.path(). The connection is kept in a unique_ptr member so the object that
    // database is attached to outlives each test body.
    void SetUp() override {
        server::install();
        fixture.basics();
        db::SqliteConnection::Options o;
        o.path = fixture.path();
        // The connected user name matters to the requester lookup, which the
        // RequesterOfTheConnectedUser test runs with this same "ZAVRA".
        o.userName = "ZAVRA";
        connection = std::make_unique<db::SqliteConnection>(o);
        database.attach(*connection);
        fixture.material(10, "PARAFUSO");
    }
    // The database is closed while the connection it was attached to still exists, and only then
    // is the connection destroyed.
    void TearDown() override {
        database.close();
        connection.reset();
    }

    // A single call may carry several statements separated by semicolons, as the case reset in
    // MaterialChecks does.
    void exec(const std::string& sql) { fixture.exec(sql); }
    // A stored request of material 10 in 2024, with one of purchasing's columns set (or none).
    void storedRequest(long long numero, const std::string& purchasing = std::string()) {
        // Every stored request is of year 2024, company 1 and material 10, dated 2024-03-15, so
        // removal cases differ only in their number and in purchasing's columns.
        exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, "
             "CODIGO_MATERIAL, DATA) "
             "VALUES (2024, " +
             std::to_string(numero) + ", 1, 10, '2024-03-15 00:00:00')");
        // purchasing is a ready SET list such as "ID_ITEM_COMPRA = 9". An empty one sends no
        // UPDATE, which would otherwise be malformed.
        if (!purchasing.empty())
            exec("UPDATE SOLICITACAO_COMPRA SET " + purchasing +
                 " WHERE NUMERO_SOLICITACAO = " + std::to_string(numero));
    }
    // Counts the rows of year 2024 with this number. A failed query yields -1, so it can never
    // pass for the expected 0 or 1.
    double stored(long long numero) {
        return fixture
            .number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA WHERE ANO_SOLICITACAO = 2024 AND "
                    "NUMERO_SOLICITACAO = " +
                    std::to_string(numero))
            .value_or(-1);
    }
    // Counts every stored request of any year, with the same -1 on failure.
    double allStored() { return fixture.number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA").value_or(-1); }

    server::Fixture fixture;
    std::unique_ptr<db::SqliteConnection> connection;
    db::Database database;
};

// Trailing newlines are stripped so that a statement joined with '\n' equals a file saved with a
// final newline. For example, "a\nb\n\n" becomes "a\nb". A file that cannot be opened fails the
// expectation and yields an empty text, so the comparison fails too.
QString corpus(const char* file) {
    QFile f(QStringLiteral(ZAVRA_TEST_FIXTURES "/corpus/") + QLatin1String(file));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
    QString text = QString::fromUtf8(f.readAll());
    while (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

// Each statement is kept as a list of lines. Joined with '\n', it must match its corpus file
// character for character.
TEST(SolicitacaoStatements, AreTheTextsOfTheCorpus) {
    const struct {
        const QStringList* statement;
        const char* file;
    } cases[] = {
        {&sol::sql::numeroSolicitacao, "principal_numero_solicitacao.sql"},
        {&sol::sql::materialBloqueado, "principal_material_bloqueado.sql"},
        {&sol::sql::identificacao, "principal_identificacao_compra.sql"},
        {&sol::sql::solicitante, "principal_solicitante.sql"},
        {&sol::sql::removeSolicitacao, "principal_remove_solicitacao.sql"},
        {&sol::sql::existeSolicitacao, "principal_existe_solicitacao.sql"},
        {&sol::sql::verificaSolicitacao, "principal_verifica_solicitacao.sql"},
    };
    // The file name is streamed into each failure so the statement that differs can be told apart.
    for (const auto& c : cases)
        EXPECT_EQ(c.statement->join(QLatin1Char('\n')), corpus(c.file)) << c.file;
}

// Identification 2 both confirms and buys, and identification 3 does neither. Identification 1,
// which the reset below gives the material, comes from the fixture's basics.
TEST_F(LinhaSolicitacaoTest, MaterialChecks) {
    exec("INSERT INTO IDENTIFICACAO (CODIGO_IDENTIFICACAO, DESCRICAO, CONFIRMA, COMPRA) VALUES "
         "(2, 'CONFIRMA', 1, 1), (3, 'NAO COMPRA', 0, 0)");
    const struct {
        const char* caso;
        std::string setup;
        std::optional<QString> recusa;
        int confirma;
    } cases[] = {
        {"released", "", std::nullopt, 0},
        {"blocked now",
         "INSERT INTO HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO) VALUES "
         "(10, '2024-01-01 00:00:00', 'D'), (10, '2024-02-01 00:00:00', 'B')",
         sol::kMaterialBloqueado, 0},
        {"blocked, then released",
         "INSERT INTO HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO) VALUES "
         "(10, '2024-01-01 00:00:00', 'B'), (10, '2024-02-01 00:00:00', 'D')",
         std::nullopt, 0},
        {"no identification", "UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = NULL", sol::kMaterialNaoLiberado,
         0},
        {"never seen", "UPDATE MATERIAL SET DATA_VISTO = NULL", sol::kMaterialNaoLiberado, 0},
        {"CONFIRMA 1", "UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 2", std::nullopt, 1},
        {"COMPRA 0", "UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 3", sol::kIdentificacaoNaoCompra, 0},
        {"blocked and not seen",
         "UPDATE MATERIAL SET DATA_VISTO = NULL; "
         "INSERT INTO HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO) VALUES "
         "(10, '2024-02-01 00:00:00', 'B')",
         sol::kMaterialBloqueado, 0},
    };
    // Before each case, the block history is cleared and the material is given identification 1
    // and a seen date, so no case inherits the previous one's rows.
    for (const auto& c : cases) {
        exec("DELETE FROM HISTORICO_BLOQUEIO_MATERIAL; UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 1, "
             "DATA_VISTO = '2020-01-01 00:00:00'");
        // The block history decides by its latest row: D then B counts as blocked, B then D counts
        // as released. In "blocked and not seen", the block message wins over the not-released
        // one.
        if (!c.setup.empty()) exec(c.setup);
        const sol::Identificacao r = sol::verificaMaterial(database, 10);
        // Presence of a refusal is compared first. The message is compared only when both sides
        // have one, and confirmaCompra only when no refusal is expected.
        EXPECT_EQ(r.recusa.has_value(), c.recusa.has_value()) << c.caso;
        if (r.recusa && c.recusa) {
            EXPECT_EQ(r.recusa->mensagem, *c.recusa) << c.caso;
        }
        if (!c.recusa) {
            EXPECT_EQ(r.confirmaCompra, c.confirma) << c.caso;
        }
    }
    // A material that does not exist has no identification row either.
    EXPECT_EQ(sol::verificaMaterial(database, 999).recusa->mensagem, sol::kMaterialNaoLiberado);
}

TEST_F(LinhaSolicitacaoTest, MessagesKeepTheirExactTexts) {
    EXPECT_EQ(sol::kMaterialNaoLiberado,
              QStringLiteral(
                  "ATENÇÃO: Este material não está liberado para compra.\rPor favor entre em contato com o "
                  "Departamento de Compras."));
    // The message must end with "compra ! ", including its trailing space.
    EXPECT_TRUE(sol::kIdentificacaoNaoCompra.endsWith(QStringLiteral("compra ! ")));
}

// novaLinha needs no database. It takes its year from hoje, its number, codes and date from the
// inputs, and the material as given, and it fixes empenho 0, tipo 1, forma 1 and prioridade 0.
TEST(NovaLinha, StartsFromTheAnalysisRowAndTheInputs) {
    sol::EntradaLinha e;
    e.material = {10, QStringLiteral("PARAFUSO"), 5, 2.5, 12, QStringLiteral("UN")};
    e.codigoEmpresa = 3;
    e.codigoAlmoxarifado = 7;
    e.numero = 41;
    e.hoje = QDate(2025, 1, 2);
    const sol::NovaLinha l = sol::novaLinha(e);
    EXPECT_EQ(l.anoSolicitacao, 2025);
    EXPECT_EQ(l.numeroSolicitacao, 41);
    EXPECT_EQ(l.codigoEmpresa, 3);
    EXPECT_EQ(l.codigoAlmoxarifado, 7);
    EXPECT_EQ(l.data, QDate(2025, 1, 2));
    EXPECT_EQ(l.material.nome, QStringLiteral("PARAFUSO"));
    EXPECT_EQ(l.codigoEmpenho, 0);
    EXPECT_EQ(l.tipo, 1);
    EXPECT_EQ(l.forma, 1);
    EXPECT_EQ(l.prioridade, 0);

    const struct {
        double visualiza;
        double sugestao;
        double quantidade;
    } quantidades[] = {{0, 12, 12}, {0, 0, 0}, {1, 12, 0}, {2, 12, 0}};
    // The suggestion becomes the quantity only when visualizaSugestaoCompra is 0. For example, {0,
    // 12} gives 12, while {1, 12} and {2, 12} give 0.
    for (const auto& q : quantidades) {
        e.visualizaSugestaoCompra = q.visualiza;
        e.material.sugestaoCompra = q.sugestao;
        EXPECT_EQ(sol::novaLinha(e).quantidade, q.quantidade) << q.visualiza << " " << q.sugestao;
    }
    // aprovado maps 0 to "S" and 1 to "P"; 2 gives an empty string.
    EXPECT_EQ(sol::aprovado(0), QStringLiteral("S"));
    EXPECT_EQ(sol::aprovado(1), QStringLiteral("P"));
    EXPECT_EQ(sol::aprovado(2), QString());
}

// The user name is matched regardless of case in both directions: "ZAVRA" finds 'zavra', and
// "semcusto" finds 'SEMCUSTO'. A NULL cost object reads as 0, and an unknown user gives 0 for both
// codes.
TEST_F(LinhaSolicitacaoTest, RequesterOfTheConnectedUser) {
    exec("INSERT INTO OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO) VALUES (500, 'MANUTENÇÃO')");
    exec("INSERT INTO FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, CODIGO_OBJETO_CUSTO) VALUES "
         "(77, 'JOSÉ', 'zavra', 500), (78, 'MARIA', 'SEMCUSTO', NULL)");
    sol::Solicitante s = sol::solicitante(database, QStringLiteral("ZAVRA"));
    EXPECT_EQ(s.codigoObjetoCusto, 500);
    EXPECT_EQ(s.codigoFuncionario, 77);
    s = sol::solicitante(database, QStringLiteral("semcusto"));
    EXPECT_EQ(s.codigoObjetoCusto, 0);
    EXPECT_EQ(s.codigoFuncionario, 78);
    s = sol::solicitante(database, QStringLiteral("NINGUEM"));
    EXPECT_EQ(s.codigoObjetoCusto, 0);
    EXPECT_EQ(s.codigoFuncionario, 0);
}

// proximoNumero works through a reused Query or straight on the Database. Successive calls, mixing
// both forms, must return strictly increasing numbers.
TEST_F(LinhaSolicitacaoTest, RequestNumbersAreDistinct) {
    db::Query numero(database);
    const double a = sol::proximoNumero(numero);
    const double b = sol::proximoNumero(numero);
    const double c = sol::proximoNumero(database);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(c, b);
}

TEST_F(LinhaSolicitacaoTest, RemovalKeepsWhatPurchasingHasTakenUp) {
    // The purchase order and its item 9 exist so that request 3 can point at ID_ITEM_COMPRA 9.
    exec("INSERT INTO ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA) "
         "VALUES (2024, 1, 1, '2024-03-01 00:00:00')");
    exec("INSERT INTO ITEM_ORDEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, "
         "CODIGO_MATERIAL, "
         "QUANTIDADE) VALUES (9, 2024, 1, 10, 5)");
    // Requests 1 and 5 are plain. Requests 2, 3 and 4 each have one sign of purchasing: a process,
    // an order item, or a write-off.
    storedRequest(1);
    storedRequest(2, "ANO_PROCESSO = 2024, NUMERO_PROCESSO = 3");
    storedRequest(3, "ID_ITEM_COMPRA = 9");
    storedRequest(4, "DATA_BAIXA = '2024-03-20 00:00:00', QUANTIDADE_BAIXADA = 1");
    storedRequest(5);

    EXPECT_EQ(sol::removeSolicitacao(database, 2024.0, 1.0), sol::Remocao::Removida);
    EXPECT_EQ(stored(1), 0);
    // Each taken-up request is refused with EmProcesso and its row stays.
    for (long long taken : {2, 3, 4}) {
        EXPECT_EQ(sol::removeSolicitacao(database, 2024.0, static_cast<double>(taken)),
                  sol::Remocao::EmProcesso)
            << taken;
        EXPECT_EQ(stored(taken), 1) << taken;
    }
    // Never stored, or stored under another year: nothing is deleted.
    EXPECT_EQ(sol::removeSolicitacao(database, 2024.0, 6.0), sol::Remocao::NaoGravada);
    EXPECT_EQ(sol::removeSolicitacao(database, 2023.0, 5.0), sol::Remocao::NaoGravada);
    EXPECT_EQ(stored(5), 1);
    // A line without a key sends no statement at all.
    EXPECT_EQ(sol::removeSolicitacao(database, db::Variant(), 5.0), sol::Remocao::NaoGravada);
    EXPECT_EQ(sol::removeSolicitacao(database, 2024.0, db::Variant()), sol::Remocao::NaoGravada);
    EXPECT_EQ(sol::removeSolicitacao(database, 0.0, 0.0), sol::Remocao::NaoGravada);
    // After all of the above, only request 1 is gone, leaving 2, 3, 4 and 5.
    EXPECT_EQ(allStored(), 4);
}

} // namespace

// The demo data set: the same options give the same rows, the rows hold together, and every kind
// of row the windows need is there.
#include "ServerTestSupport.h"
#include "server/DemoData.h"
#include "server/Fixture.h"
#include "server/Schema.h"

#include <gtest/gtest.h>

#include <functional>

using zavra::server::CalendarDay;
using zavra::server::DemoData;
using zavra::server::DemoOptions;
using zavra::server::Fixture;
using zavra::server::Schema;

namespace {

// The day is fixed at 2024-06-15, so only the material count and the seed differ between calls.
DemoOptions options(int materials, std::uint64_t seed) {
    DemoOptions o;
    o.materials = materials;
    o.seed = seed;
    o.today = CalendarDay(2024, 6, 15);
    return o;
}

// A digest of every row of every table but the role (whose salt is random by design).
std::size_t digest(Fixture& f) {
    // Folds the hash of each column's text, row by row, into h. It multiplies before each xor, so
    // the order of values matters. NULL columns hash as "<null>".
    std::size_t h = 0;
    for (const auto& [table, schema] : Schema::tables()) {
        if (table == "PAPEL")
            continue;
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT * FROM " + table + " ORDER BY 1, 2, 3";
        // ORDER BY 1, 2, 3 fixes the row order. A table with fewer than three columns fails to
        // prepare with it and falls back to an unordered SELECT.
        if (sqlite3_prepare_v2(f.db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_prepare_v2(f.db(), ("SELECT * FROM " + table).c_str(), -1, &stmt, nullptr);
        }
        while (sqlite3_step(stmt) == SQLITE_ROW)
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const unsigned char* t = sqlite3_column_text(stmt, c);
                h = h * 1099511628211ull ^ std::hash<std::string>()(t ? reinterpret_cast<const char*>(t) : "<null>");
            }
        sqlite3_finalize(stmt);
    }
    return h;
}

TEST(DemoData, SameOptionsGiveTheSameRows) {
    Fixture a(Fixture::Options{.inMemory = true}), b(Fixture::Options{.inMemory = true}), c(Fixture::Options{.inMemory = true});
    // a and b get identical options, and c differs only in its seed. Equal digests for a and b
    // together with a different one for c show the rows depend on the options alone.
    DemoData::generate(a.db(), options(120, 5));
    DemoData::generate(b.db(), options(120, 5));
    DemoData::generate(c.db(), options(120, 6));
    EXPECT_EQ(digest(a), digest(b));
    EXPECT_NE(digest(a), digest(c));
}

// Builds one in-memory database of 600 materials with seed 11, once for the whole suite, and all
// the tests read it. TearDownTestSuite deletes it and resets the pointer.
class DemoContents : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        f = new Fixture(Fixture::Options{.inMemory = true});
        summary = DemoData::generate(f->db(), options(600, 11));
    }
    static void TearDownTestSuite() {
        delete f;
        f = nullptr;
    }
    // Returns -1 when the query yields no number, so expectations of zero and of more than zero
    // both fail in that case.
    static double count(const std::string& where) { return f->number("SELECT COUNT(*) FROM " + where).value_or(-1); }
    static Fixture* f;
    static zavra::server::DemoSummary summary;
};
Fixture* DemoContents::f = nullptr;
zavra::server::DemoSummary DemoContents::summary;

TEST_F(DemoContents, RowsHoldTogether) {
    EXPECT_TRUE(Schema::problems(f->db()).empty());
    EXPECT_EQ(count("pragma_foreign_key_check"), 0.0);
    EXPECT_EQ(count("MATERIAL"), 600.0);
    // The ledger row count must match what generate reported in its summary.
    EXPECT_EQ(count("CONTA_CORRENTE_ESTOQUE"), double(summary.ledgerRows));
    // Balances are the running sums of the movements, never negative.
    EXPECT_EQ(count("(SELECT SALDO, SUM(QUANTIDADE_ENTRADA - QUANTIDADE_SAIDA) OVER (PARTITION BY CODIGO_MATERIAL,"
                    " CODIGO_ALMOXARIFADO ORDER BY DATA_SALDO) AS S FROM CONTA_CORRENTE_ESTOQUE) WHERE ABS(S - SALDO) > 1e-6"),
              0.0);
    // Every balance date must fall between 2022-07-01 and the options' day, 2024-06-15, and no
    // balance may be negative.
    EXPECT_EQ(count("CONTA_CORRENTE_ESTOQUE WHERE SALDO < 0 OR DATA_SALDO > '2024-06-15 00:00:00'"
                    " OR DATA_SALDO < '2022-07-01 00:00:00'"),
              0.0);
    // The sequence continues after the requests already stored.
    EXPECT_EQ(f->number("SELECT ULTIMO_VALOR FROM SEQUENCIA"), f->number("SELECT MAX(NUMERO_SOLICITACAO) FROM SOLICITACAO_COMPRA"));
    // CTB_ONLINE set to '1' is what makes the posting check in
    // OneGroupsStockAccountIsRefusedByThePostingCheck raise its error.
    EXPECT_EQ(f->text("SELECT VALOR FROM PARAMETRO_SERVIDOR WHERE NOME = 'CTB_ONLINE'"), "1");
}

TEST_F(DemoContents, EveryKindOfRowIsThere) {
    // Each entry is a table plus a condition, and each must match at least one row, so the data
    // covers every listed case.
    const char* kinds[] = {
        "FILIAL",
        "EMPRESA WHERE hex(LOGOTIPO) LIKE '424D%'", // a Windows bitmap
        "EMPRESA WHERE LOGOTIPO IS NULL",
        "ALMOXARIFADO WHERE ATIVO = 0",
        "ALMOXARIFADO WHERE CODIGO_OBJETO_CUSTO IS NOT NULL",
        "FAMILIA WHERE ATIVO = 0",
        "GRUPO WHERE ATIVO = 0",
        "GRUPO_USUARIO WHERE SOLICITA_COMPRA = 0 AND USUARIO = 'ZAVRA'",
        "GRUPO_USUARIO WHERE SOLICITA_COMPRA = 1 AND USUARIO = 'CONSULTA'",
        "IDENTIFICACAO WHERE COMPRA = 0",
        "IDENTIFICACAO WHERE CONFIRMA = 1",
        "MATERIAL WHERE XYZ = 'X'",
        "MATERIAL WHERE XYZ = 'Y'",
        "MATERIAL WHERE XYZ = 'Z'",
        "MATERIAL WHERE XYZ IS NULL",
        "MATERIAL WHERE DATA_VISTO IS NULL",
        "MATERIAL WHERE APLICACAO_DIRETA = 1",
        "MATERIAL WHERE LEAD_TIME IS NULL",
        "MATERIAL WHERE LEAD_TIME > 0",
        "MATERIAL WHERE length(NOME) > 44",
        "MATERIAL WHERE CODIGO_IDENTIFICACAO IN (SELECT CODIGO_IDENTIFICACAO FROM IDENTIFICACAO WHERE COMPRA = 0)",
        "MATERIAL WHERE CODIGO_MATERIAL NOT IN (SELECT CODIGO_MATERIAL FROM ESTOQUE)",
        "ESTOQUE WHERE ATIVO = 0",
        "HISTORICO_BLOQUEIO_MATERIAL H WHERE TIPO = 'B' AND DATA = (SELECT MAX(DATA) FROM HISTORICO_BLOQUEIO_MATERIAL"
        " WHERE CODIGO_MATERIAL = H.CODIGO_MATERIAL)",
        "HISTORICO_BLOQUEIO_MATERIAL WHERE TIPO = 'D'",
        "(SELECT CODIGO_MATERIAL FROM OBSERVACAO_MATERIAL GROUP BY 1 HAVING COUNT(*) > 1)",
        "ORDEM_COMPRA WHERE SITUACAO = 'A'",
        "ORDEM_COMPRA WHERE SITUACAO = 'E'",
        "SOLICITACAO_COMPRA WHERE APROVADO = 'S' AND DATA_BAIXA IS NULL AND ANO_PROCESSO IS NULL",
        "SOLICITACAO_COMPRA WHERE APROVADO = 'P'",
        "SOLICITACAO_COMPRA WHERE APROVADO = 'N'",
        "SOLICITACAO_COMPRA WHERE DATA_BAIXA IS NOT NULL",
        "SOLICITACAO_COMPRA WHERE ID_ITEM_COMPRA IS NOT NULL",
        "SOLICITACAO_COMPRA WHERE ANO_PROCESSO IS NOT NULL AND ID_ITEM_COMPRA IS NULL",
        "SOLICITACAO_COMPRA WHERE TIPO = 2 AND SEQUENCIAL_ORDEM_SERVICO IS NOT NULL",
        "FUNCIONARIO WHERE ALTERAR_EMPENHO_SOLICIT_COMPRA = 1",
        "FUNCIONARIO WHERE USERNAME = 'CONSULTA' AND ALTERAR_EMPENHO_SOLICIT_COMPRA = 0",
        "OBJETO_CUSTO_FUNCIONARIO",
        "CONTA_CONTABIL C WHERE ZAVRA_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0 AND CODIGO_EMPRESA = 4",
        "EMPENHO WHERE ATIVO = 0",
        "EMPENHO WHERE TIPO_EMPENHO_FINANCEIRO = 0",
        "GRUPO_OBJETO_EMPENHO WHERE CODIGO_OBJETO_CUSTO IS NULL",
        "GRUPO_OBJETO_EMPENHO WHERE CODIGO_OBJETO_CUSTO IS NOT NULL",
        "ORDEM_SERVICO WHERE DATA_ENCERRAMENTO IS NULL AND DATA_PRE_ENCERRAMENTO IS NULL",
        "ORDEM_SERVICO WHERE DATA_ENCERRAMENTO IS NOT NULL",
        "PERMISSAO_USUARIO WHERE USUARIO = 'ZAVRA' AND NOME_TELA = '*' AND ACAO = '*'",
        "USUARIO_EMPRESA WHERE USUARIO = 'CONSULTA'",
    };
    for (const char* kind : kinds)
        EXPECT_GT(count(kind), 0.0) << kind;
    // ZAVRA is linked to every company and CONSULTA to fewer of them, and CONSULTA has no wildcard
    // screen permission.
    EXPECT_EQ(count("USUARIO_EMPRESA WHERE USUARIO = 'ZAVRA'"), count("EMPRESA"));
    EXPECT_LT(count("USUARIO_EMPRESA WHERE USUARIO = 'CONSULTA'"), count("EMPRESA"));
    EXPECT_EQ(count("PERMISSAO_USUARIO WHERE USUARIO = 'CONSULTA' AND NOME_TELA = '*'"), 0.0);
    EXPECT_EQ(f->number("SELECT CONFIRMA FROM IDENTIFICACAO WHERE COMPRA = 0"), 0.0); // forbidding and confirming are two
}

TEST_F(DemoContents, OneGroupsStockAccountIsRefusedByThePostingCheck) {
    // Family 11, group 2 posts stock at the second head office to a synthetic account.
    auto material = f->number("SELECT MIN(CODIGO_MATERIAL) FROM MATERIAL WHERE CODIGO_FAMILIA = 11 AND CODIGO_GRUPO = 2");
    ASSERT_TRUE(material);
    // Inserts an approved request that uses the stock account of family 11, group 2, company 4.
    // run returns the error text, and that text must mention CTB_ONLINE.
    std::string error = zavra::server::test::run(
        f->db(), "INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL, DATA, APROVADO,"
                 " CODIGO_EMPENHO) SELECT 2024, 999999, 4, " + std::to_string(static_cast<long long>(*material))
                     + ", '2024-06-15 00:00:00', 'S', CC.CONTA FROM GRUPO_CONTA_CONTABIL G JOIN CONTA_CONTABIL CC"
                       " ON CC.CODIGO_CONTA_CONTABIL = G.CONTA_ESTOQUE WHERE G.CODIGO_FAMILIA = 11 AND G.CODIGO_GRUPO = 2"
                       " AND G.CODIGO_EMPRESA = 4");
    EXPECT_NE(error.find("CTB_ONLINE"), std::string::npos) << error;
}

} // namespace

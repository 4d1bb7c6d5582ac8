// The account tree and the on-line posting check: an invalid posting is refused with CTB_ONLINE,
// nothing is stored, and the inconsistencies found are recorded and cleared on request.
#include "ServerTestSupport.h"
#include "server/Fixture.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::evaluate;
using zavra::server::test::run;

namespace {

class Accounting : public ::testing::Test {
protected:
    void SetUp() override {
        f.basics();
        f.material(10, "PARAFUSO SEXTAVADO");
        f.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "FILIAL DOIS"}});
        f.insert("EMPRESA", {{"CODIGO_EMPRESA", 3}, {"RAZAO_SOCIAL", "EMPRESA TRÊS"}});
        f.insert("FILIAL", {{"CODIGO_EMPRESA", 1}, {"CODIGO_EMPRESA_FILIAL", 2}});
        for (int c = 7; c <= 9; ++c)
            f.insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", c}, {"DESCRICAO", "OBJETO " + std::to_string(c)}, {"ATIVO", c == 9 ? 0 : 1}});
        // company 1: 3000 (synthetic) > 3100 (leaf, needs one of its cost objects), 3200 (leaf)
        f.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 1}, {"CONTA", 3000}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "DESPESAS"}});
        f.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 2}, {"CONTA", 3100}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "MANUTENÇÃO"},
                                    {"CODIGO_CONTA_PAI", 1}, {"POSSUI_CENTRO_CUSTO", 1}});
        f.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 3}, {"CONTA", 3200}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "LIMPEZA"},
                                    {"CODIGO_CONTA_PAI", 1}});
        f.insert("CONTA_CONTABIL_OBJETO_CUSTO", {{"CODIGO_CONTA_CONTABIL", 2}, {"CODIGO_OBJETO_CUSTO", 7}});
        f.insert("EMPENHO", {{"CODIGO_EMPENHO", 500}, {"DESCRICAO", "EMPENHO ATIVO"}});
        f.insert("EMPENHO", {{"CODIGO_EMPENHO", 501}, {"DESCRICAO", "EMPENHO INATIVO"}, {"ATIVO", 0}});
        f.exec("UPDATE CONFIG_ZAVRA SET PLANO_CONTAS_UNIFICADO = 1");
        f.exec("UPDATE PARAMETRO_SERVIDOR SET VALOR = '1' WHERE NOME = 'CTB_ONLINE'");
    }

    std::string insertRequest(int number, int company, const char* account, const char* costObject, sqlite3* on = nullptr) {
        return run(on ? on : f.db(),
                   "INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL, DATA,"
                   " QUANTIDADE, APROVADO, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO_ORCAMENTO) VALUES (2024, "
                       + std::to_string(number) + ", " + std::to_string(company) + ", 10, '2024-03-05 00:00:00', 1, 'S', " + account
                       + ", " + costObject + ")");
    }
    double stored() { return *f.number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA"); }
    double recorded(sqlite3* on = nullptr) { return *f.number("SELECT COUNT(*) FROM INCONSISTENCIA_CONTABILIZACAO", on); }

    Fixture f;
};

TEST_F(Accounting, AccountsWithChildrenAreNotLeaves) {
    struct Case {
        const char* argument;
        double expected;
    } cases[] = {{"1", 1}, {"2", 0}, {"3", 0}, {"999", 0}, {"NULL", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(evaluate(f.db(), std::string("ZAVRA_FIS__PKG_CONTA_CONTABIL__POSSUI_FILHOS(") + c.argument + ")").number,
                  c.expected)
            << c.argument;
}

TEST_F(Accounting, InvalidPostingsAreRefusedAndNothingIsStored) {
    struct Case {
        int company;
        const char* account;
        const char* costObject;
        const char* problem; // empty: accepted
    } cases[] = {
        {1, "3000", "NULL", "não é analítica"},
        {1, "3100", "NULL", "exige objeto de custo"},
        {1, "3100", "8", "não permitido para a conta contábil 3100"},
        {1, "3100", "9", "inexistente ou inativo"},
        {3, "3200", "NULL", "não cadastrada para a empresa 3"},
        {1, "3100", "7", ""},
        {2, "3200", "NULL", ""}, // the head office's account serves its branch
        {1, "NULL", "0", ""},    // nothing to post
    };
    int number = 0;
    for (const auto& c : cases) {
        const double before = stored();
        std::string error = insertRequest(++number, c.company, c.account, c.costObject);
        if (!*c.problem) {
            EXPECT_EQ(error, "") << c.account;
            EXPECT_EQ(stored(), before + 1);
            continue;
        }
        EXPECT_NE(error.find("CTB_ONLINE"), std::string::npos) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_EQ(stored(), before) << "a refused posting stores nothing";
    }
}

TEST_F(Accounting, InconsistenciesAreRecordedThenClearedPerSession) {
    ASSERT_NE(insertRequest(1, 1, "3000", "9"), "");
    EXPECT_EQ(recorded(), 0.0); // kept by the session until recorded
    ASSERT_EQ(run(f.db(), "SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    EXPECT_EQ(recorded(), 2.0); // a synthetic account and an inactive cost object
    EXPECT_EQ(f.text("SELECT DOCUMENTO FROM INCONSISTENCIA_CONTABILIZACAO LIMIT 1"), "2024/1");
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM INCONSISTENCIA_CONTABILIZACAO WHERE CODIGO_EMPRESA = 1 AND CHAVE = 1"
                       " AND DATA = '2024-03-05 00:00:00' AND ESPECIE = 'SOLICITAÇÃO DE COMPRA'"),
              2.0);
    // Recording again adds nothing: what was kept has been written.
    ASSERT_EQ(run(f.db(), "SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    EXPECT_EQ(recorded(), 2.0);

    sqlite3* other = f.connect("ZAVRA");
    EXPECT_EQ(recorded(other), 0.0); // another session sees none of them

    ASSERT_EQ(run(f.db(), "SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"), "");
    EXPECT_EQ(recorded(), 0.0);

    // Clearing also forgets findings not yet recorded.
    ASSERT_NE(insertRequest(2, 1, "3000", "NULL"), "");
    ASSERT_EQ(run(f.db(), "SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__ZERA_INCONSISTENCIA()"), "");
    ASSERT_EQ(run(f.db(), "SELECT ZAVRA_FIS__PKG_INCONSISTENCIA_CONTABIL__GRAVA_INCONSISTENCIA()"), "");
    EXPECT_EQ(recorded(), 0.0);
}

TEST_F(Accounting, UpdatesAreCheckedAndTheSettingSwitchesTheCheckOff) {
    ASSERT_EQ(insertRequest(1, 1, "3200", "NULL"), "");
    std::string error = run(f.db(), "UPDATE SOLICITACAO_COMPRA SET CODIGO_EMPENHO = 3000");
    EXPECT_NE(error.find("CTB_ONLINE"), std::string::npos) << error;
    EXPECT_EQ(f.number("SELECT CODIGO_EMPENHO FROM SOLICITACAO_COMPRA"), 3200.0);
    // Other columns are not postings.
    EXPECT_EQ(run(f.db(), "UPDATE SOLICITACAO_COMPRA SET CODIGO_ALMOXARIFADO = 1"), "");

    f.exec("UPDATE PARAMETRO_SERVIDOR SET VALOR = '0' WHERE NOME = 'CTB_ONLINE'");
    EXPECT_EQ(insertRequest(2, 1, "3000", "NULL"), "");
}

TEST_F(Accounting, BudgetCommitmentsMustExistAndBeActive) {
    f.exec("UPDATE CONFIG_ZAVRA SET PLANO_CONTAS_UNIFICADO = 0");
    EXPECT_EQ(insertRequest(1, 1, "500", "NULL"), "");
    std::string inactive = insertRequest(2, 1, "501", "NULL");
    EXPECT_NE(inactive.find("CTB_ONLINE"), std::string::npos);
    EXPECT_NE(inactive.find("Empenho 501 inativo"), std::string::npos) << inactive;
    std::string missing = insertRequest(3, 1, "502", "NULL");
    EXPECT_NE(missing.find("Empenho 502 não cadastrado"), std::string::npos) << missing;
}

} // namespace

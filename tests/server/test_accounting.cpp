// The account tree and the on-line posting check: an invalid posting is refused with CTB_ONLINE,
// nothing is stored, and the inconsistencies found are recorded and cleared on request. On the
// file and on PostgreSQL with the same rows.
#include "BackendSupport.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::Backend;
using zavra::server::test::Backends;
using zavra::server::test::Session;

namespace {

// Each test runs once per Backend value from the instantiation at the end of the file. The fixture
// f holds the rows, and on opens the chosen backend from those rows.
class Accounting : public ::testing::TestWithParam<Backend> {
protected:
    // Every row and setting is written into f before on.open receives it. When open returns false,
    // the test is skipped with kNoPostgres instead of failing.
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
        // CODIGO_CONTA_CONTABIL is the key that POSSUI_FILHOS takes, while CONTA is the number a
        // posting carries. POSSUI_CENTRO_CUSTO = 1 makes 3100 demand one of its cost objects.
        f.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 2}, {"CONTA", 3100}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "MANUTENÇÃO"},
                                    {"CODIGO_CONTA_PAI", 1}, {"POSSUI_CENTRO_CUSTO", 1}});
        f.insert("CONTA_CONTABIL", {{"CODIGO_CONTA_CONTABIL", 3}, {"CONTA", 3200}, {"CODIGO_EMPRESA", 1}, {"DESCRICAO", "LIMPEZA"},
                                    {"CODIGO_CONTA_PAI", 1}});
        f.insert("CONTA_CONTABIL_OBJETO_CUSTO", {{"CODIGO_CONTA_CONTABIL", 2}, {"CODIGO_OBJETO_CUSTO", 7}});
        // Budget commitment 500 has no ATIVO given and is accepted as active, while 501 is marked
        // inactive. Both are used only once the unified chart is switched off.
        f.insert("EMPENHO", {{"CODIGO_EMPENHO", 500}, {"DESCRICAO", "EMPENHO ATIVO"}});
        f.insert("EMPENHO", {{"CODIGO_EMPENHO", 501}, {"DESCRICAO", "EMPENHO INATIVO"}, {"ATIVO", 0}});
        // With the unified chart on, CODIGO_EMPENHO is read as an account number. That is why the
        // posting cases put 3000, 3100 or 3200 there.
        f.exec("UPDATE CONFIG_ZAVRA SET PLANO_CONTAS_UNIFICADO = 1");
        // Turns the on-line check on. The update test shows that '0' turns it off again.
        f.exec("UPDATE PARAMETRO_SERVIDOR SET VALOR = '1' WHERE NOME = 'CTB_ONLINE'");
        if (!on.open(GetParam(), f))
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
    }

    // Builds one 2024 purchase request for material 10, dated 2024-03-05. account goes into
    // CODIGO_EMPENHO and costObject into CODIGO_OBJETO_CUSTO_ORCAMENTO, both spliced in as SQL
    // text, so "NULL" becomes SQL NULL. The result is the error text, empty on success, run on the
    // given session or the main one.
    std::string insertRequest(int number, int company, const char* account, const char* costObject,
                              std::optional<Session> session = std::nullopt) {
        return session.value_or(on.main()).run(
            "INSERT INTO \"SOLICITACAO_COMPRA\" (\"ANO_SOLICITACAO\", \"NUMERO_SOLICITACAO\", \"CODIGO_EMPRESA\","
            " \"CODIGO_MATERIAL\", \"DATA\", \"QUANTIDADE\", \"APROVADO\", \"CODIGO_EMPENHO\", \"CODIGO_OBJETO_CUSTO_ORCAMENTO\")"
            " VALUES (2024, " + std::to_string(number) + ", " + std::to_string(company) + ", 10, '2024-03-05 00:00:00', 1, 'S', " +
            account + ", " + costObject + ")");
    }
    // The count is dereferenced directly, since COUNT(*) always yields one row.
    double stored() { return *on.main().number("COUNT(*) FROM \"SOLICITACAO_COMPRA\""); }
    // Counts only the findings that the given session can see (the main one by default).
    double recorded(std::optional<Session> session = std::nullopt) {
        return *session.value_or(on.main()).number("COUNT(*) FROM \"INCONSISTENCIA_CONTABILIZACAO\"");
    }
    // GRAVA_INCONSISTENCIA writes the findings the session has kept, and ZERA_INCONSISTENCIA
    // discards them. Both return their error text, empty on success.
    std::string record() { return on.main().run("SELECT ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA()"); }
    std::string clear() { return on.main().run("SELECT ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA()"); }

    Fixture f;
    Backends on;
};

// Arguments are CODIGO_CONTA_CONTABIL keys. Key 1 (3000) has children 2 and 3, so it gives 1.
// Leaves, an unknown key (999) and NULL all give 0.
TEST_P(Accounting, AccountsWithChildrenAreNotLeaves) {
    struct Case {
        const char* argument;
        double expected;
    } cases[] = {{"1", 1}, {"2", 0}, {"3", 0}, {"999", 0}, {"NULL", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(on.main().number(std::string("ZAVRA_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(") + c.argument + ")"), c.expected)
            << c.argument;
}

// Each case gets a new request number, so accepted rows never collide. A refusal must start with
// ORA-20100: CTB_ONLINE, contain the case's problem text, and leave the row count unchanged.
TEST_P(Accounting, InvalidPostingsAreRefusedAndNothingIsStored) {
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
        // An empty problem string marks a case that must be stored.
        if (!*c.problem) {
            EXPECT_EQ(error, "") << c.account;
            EXPECT_EQ(stored(), before + 1);
            continue;
        }
        // rfind with position 0 checks only for a prefix: it returns 0 exactly when the error
        // starts with the text.
        EXPECT_EQ(error.rfind("ORA-20100: CTB_ONLINE", 0), 0u) << error;
        EXPECT_NE(error.find(c.problem), std::string::npos) << error;
        EXPECT_EQ(stored(), before) << "a refused posting stores nothing";
    }
}

TEST_P(Accounting, InconsistenciesAreRecordedThenClearedPerSession) {
    // Account 3000 with cost object 9 breaks two rules, which is where the two findings counted
    // below come from.
    ASSERT_NE(insertRequest(1, 1, "3000", "9"), "");
    EXPECT_EQ(recorded(), 0.0); // kept by the session until recorded
    ASSERT_EQ(record(), "");
    EXPECT_EQ(recorded(), 2.0); // a synthetic account and an inactive cost object
    // The document is written as year/number, here 2024/1.
    EXPECT_EQ(on.main().text("\"DOCUMENTO\" FROM \"INCONSISTENCIA_CONTABILIZACAO\" LIMIT 1"), "2024/1");
    EXPECT_EQ(on.main().number("COUNT(*) FROM \"INCONSISTENCIA_CONTABILIZACAO\" WHERE \"CODIGO_EMPRESA\" = 1 AND \"CHAVE\" = 1"
                               " AND \"DATA\" = '2024-03-05 00:00:00' AND \"ESPECIE\" = 'SOLICITAÇÃO DE COMPRA'"),
              2.0);
    // Recording again adds nothing: what was kept has been written.
    ASSERT_EQ(record(), "");
    EXPECT_EQ(recorded(), 2.0);

    // A second connection as the same user, to show that findings belong to a session and not to a
    // user.
    Session other = on.connect("ZAVRA");
    EXPECT_EQ(recorded(other), 0.0); // another session sees none of them
    // ... and what another session's check finds is its own.
    ASSERT_NE(insertRequest(2, 1, "3100", "NULL", other), "");
    ASSERT_EQ(other.run("SELECT ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA()"), "");
    EXPECT_EQ(recorded(other), 1.0);
    EXPECT_EQ(recorded(), 2.0);

    // Clearing removes only the main session's rows: the main session sees 0, the other still sees
    // 1.
    ASSERT_EQ(clear(), "");
    EXPECT_EQ(recorded(), 0.0);
    EXPECT_EQ(recorded(other), 1.0);

    // Clearing also forgets findings not yet recorded.
    ASSERT_NE(insertRequest(2, 1, "3000", "NULL"), "");
    // The refused insert's finding is still only kept, so clearing before recording leaves
    // record() nothing to write.
    ASSERT_EQ(clear(), "");
    ASSERT_EQ(record(), "");
    EXPECT_EQ(recorded(), 0.0);

    // A check that passes replaces what an earlier one kept.
    ASSERT_NE(insertRequest(3, 1, "3000", "NULL"), "");
    // Same request number 3, now valid. Its passing check drops the earlier finding, so nothing is
    // recorded.
    ASSERT_EQ(insertRequest(3, 1, "3200", "NULL"), "");
    ASSERT_EQ(record(), "");
    EXPECT_EQ(recorded(), 0.0);
}

TEST_P(Accounting, UpdatesAreCheckedAndTheSettingSwitchesTheCheckOff) {
    ASSERT_EQ(insertRequest(1, 1, "3200", "NULL"), "");
    // Moving the posting to the synthetic account 3000 is refused, so the stored value stays 3200.
    std::string error = on.main().run("UPDATE \"SOLICITACAO_COMPRA\" SET \"CODIGO_EMPENHO\" = 3000");
    EXPECT_NE(error.find("CTB_ONLINE"), std::string::npos) << error;
    EXPECT_EQ(on.main().number("\"CODIGO_EMPENHO\" FROM \"SOLICITACAO_COMPRA\""), 3200.0);
    // Other columns are not postings.
    EXPECT_EQ(on.main().run("UPDATE \"SOLICITACAO_COMPRA\" SET \"CODIGO_ALMOXARIFADO\" = 1"), "");

    // The switch is read again on the next insert, so account 3000 is then accepted without a new
    // connection.
    ASSERT_EQ(on.main().run("UPDATE \"PARAMETRO_SERVIDOR\" SET \"VALOR\" = '0' WHERE \"NOME\" = 'CTB_ONLINE'"), "");
    EXPECT_EQ(insertRequest(2, 1, "3000", "NULL"), "");
}

TEST_P(Accounting, BudgetCommitmentsMustExistAndBeActive) {
    // With the unified chart off, CODIGO_EMPENHO names a budget commitment: 500 passes, 501 is
    // inactive, and 502 does not exist.
    ASSERT_EQ(on.main().run("UPDATE \"CONFIG_ZAVRA\" SET \"PLANO_CONTAS_UNIFICADO\" = 0"), "");
    EXPECT_EQ(insertRequest(1, 1, "500", "NULL"), "");
    std::string inactive = insertRequest(2, 1, "501", "NULL");
    EXPECT_NE(inactive.find("CTB_ONLINE"), std::string::npos);
    EXPECT_NE(inactive.find("Empenho 501 inativo"), std::string::npos) << inactive;
    std::string missing = insertRequest(3, 1, "502", "NULL");
    EXPECT_NE(missing.find("Empenho 502 não cadastrado"), std::string::npos) << missing;
}

// backendName turns each Backend into the instance's name in the test output.
INSTANTIATE_TEST_SUITE_P(Backends, Accounting, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         zavra::server::test::backendName);

} // namespace

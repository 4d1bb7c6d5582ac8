// Quantities open on purchase orders and on purchase requests, against hand-built orders and
// requests in every state, on the file and on PostgreSQL with the same rows.
#include "BackendSupport.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::Backend;
using zavra::server::test::Backends;

namespace {

// Builds one in-memory fixture of two companies, their warehouses, purchase orders in several
// states and purchase requests, and checks the open-quantity routines against hand-worked answers
// on each backend. SetUpTestSuite fills the fixture once for the whole suite, SetUp opens the
// parameter's backend from it before each test and skips with the no-PostgreSQL message when that
// fails, and TearDownTestSuite resets the backends before deleting the fixture. Instantiating with
// both SQLite and PostgreSQL makes both answer from the same rows.
class PurchaseRoutines : public ::testing::TestWithParam<Backend> {
protected:
    static void SetUpTestSuite() {
        f = new Fixture(Fixture::Options{.inMemory = true});
        f->basics();
        f->insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA S.A."}});
        f->insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "ALMOX. OUTRA"}, {"CODIGO_EMPRESA", 2}});
        f->insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 3}, {"NOME", "ALMOX. DOIS"}, {"CODIGO_EMPRESA", 1}});
        f->material(10, "PARAFUSO");
        f->material(11, "PORCA");
        // Every order is dated 2024-01-10 of year 2024; only the number, company and state vary.
        auto order = [](int number, int company, const char* state) {
            f->insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", number}, {"CODIGO_EMPRESA", company},
                                       {"DATA", "2024-01-10 00:00:00"}, {"SITUACAO", state}});
        };
        // Every item is of material 10, so material 11 has nothing open on any order.
        auto item = [](int id, int number, double ordered, double received) {
            f->insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", id}, {"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", number},
                                            {"CODIGO_MATERIAL", 10}, {"QUANTIDADE", ordered}, {"QUANTIDADE_RECEBIDA", received}});
        };
        order(1, 1, "A");
        item(1, 1, 100, 30); // 70 open
        item(2, 1, 5, 10);   // received more than ordered: nothing open
        order(2, 2, "A");
        item(3, 2, 40, 0); // 40 open, company 2
        order(3, 1, "E");
        item(4, 3, 500, 0); // closed order
        order(4, 1, "C");
        item(5, 4, 300, 0); // cancelled order

        // Each request is for material 10; the date, approval state, company and warehouse decide
        // whether it counts.
        auto request = [](int number, int company, int warehouse, const char* date, double qty, const char* approved) {
            f->insert("SOLICITACAO_COMPRA", {{"ANO_SOLICITACAO", 2024}, {"NUMERO_SOLICITACAO", number}, {"CODIGO_EMPRESA", company},
                                             {"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", warehouse}, {"DATA", date},
                                             {"QUANTIDADE", qty}, {"APROVADO", approved}});
        };
        request(1, 1, 1, "2024-03-01 00:00:00", 10, "S");
        request(2, 1, 1, "2024-03-05 14:00:00", 5, "P"); // later that same day still counts
        request(3, 1, 1, "2024-03-06 00:00:00", 7, "S"); // after the date
        request(4, 1, 1, "2024-02-01 00:00:00", 8, "N"); // not approved
        request(5, 1, 1, "2024-02-01 00:00:00", 9, "S");
        // Request 5 is approved but tied to purchase item 1, which keeps it out of every total.
        f->exec("UPDATE SOLICITACAO_COMPRA SET ID_ITEM_COMPRA = 1 WHERE NUMERO_SOLICITACAO = 5"); // already in a purchase item
        request(6, 2, 2, "2024-02-01 00:00:00", 4, "S");
        request(7, 1, 3, "2024-02-01 00:00:00", 6, "S");
        request(8, 1, 1, "2024-02-01 00:00:00", 12, "S");
        // Request 8 is written off entirely on the 2nd, so it counts only when asked as of a date
        // before that.
        f->exec("UPDATE SOLICITACAO_COMPRA SET DATA_BAIXA = '2024-03-02 00:00:00', QUANTIDADE_BAIXADA = 12 WHERE NUMERO_SOLICITACAO = 8");
        request(9, 1, 1, "2024-02-01 00:00:00", 20, "S");
        // Request 9 is written off by 5 of its 20 on the 3rd, so it counts 15 on the 5th but all
        // 20 on the 1st.
        f->exec("UPDATE SOLICITACAO_COMPRA SET DATA_BAIXA = '2024-03-03 00:00:00', QUANTIDADE_BAIXADA = 5 WHERE NUMERO_SOLICITACAO = 9");
    }
    static void TearDownTestSuite() {
        on.reset();
        delete f;
        f = nullptr;
    }
    void SetUp() override {
        if (!on.open(GetParam(), *f))
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
    }
    static Fixture* f;
    static Backends on;
};
Fixture* PurchaseRoutines::f = nullptr;
Backends PurchaseRoutines::on;

struct Case {
    const char* expression;
    std::optional<double> expected;
};

TEST_P(PurchaseRoutines, KnownAnswers) {
    // Pending on orders: 70 (item 1) plus 40 (item 3) is 110, since item 2 gives nothing and
    // orders 3 and 4 are excluded by state; company 1 gives 70 and company 2 gives 40. For
    // requests on the 5th: 10 + 5 + 15 is 30; all companies and warehouses add 4 and 6 to make 40;
    // leaving out request 2024/1 gives 20; on the 1st it is 10 + 12 + 20 = 42.
    const Case cases[] = {
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(10)", 110},
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(10, 0)", 110},
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(10, 1)", 70},
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(10, 2)", 40},
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(11)", 0},
        {"ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(10, NULL)", std::nullopt},
        // 10 + 5 + 15 (partly written off); 12 fully written off on the 2nd
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 1, 1, '2024-03-05 00:00:00', 0, 0)", 30},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 0, 0, '2024-03-05 00:00:00', 0, 0)", 40},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 1, 1, '2024-03-05 00:00:00', 2024, 1)", 20},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 1, 1, '2024-03-01 00:00:00', 0, 0)", 42},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 2, 0, '2024-03-05 00:00:00', 0, 0)", 4},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 0, 2, '2024-03-05 00:00:00', 0, 0)", 4},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 3, 1, '2024-03-05 00:00:00', 0, 0)", 6},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 0, 0, '2024-01-31 00:00:00', 0, 0)", 0},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(11, 0, 0, '2024-03-05 00:00:00', 0, 0)", 0},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(10, 0, 0, NULL, 0, 0)", std::nullopt},
    };
    // Each case's expected value is passed unchanged to the backend's check, and an empty one
    // means the routine returns NULL.
    for (const auto& c : cases)
        on.expectNumber(c.expression, c.expected);
}

// The backend name function labels each instantiation, so a failure shows which backend gave the
// wrong answer.
INSTANTIATE_TEST_SUITE_P(Backends, PurchaseRoutines, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         zavra::server::test::backendName);

} // namespace

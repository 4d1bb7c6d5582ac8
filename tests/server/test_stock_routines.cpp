// The stock routines against a small ledger whose answers are worked out by hand, on the file
// and on PostgreSQL with the same rows.
#include "BackendSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using zavra::server::Fixture;
using zavra::server::test::Backend;
using zavra::server::test::Backends;

namespace {

// Parameterized over Backend, so each TEST_P runs once on the file and once on PostgreSQL. The
// ledger lives in the static Fixture f, built once for the suite. The static Backends on opens it
// for whichever backend the current instance asks for.
class StockRoutines : public ::testing::TestWithParam<Backend> {
protected:
    // Runs once before the suite's first test, so every test and both backends read these same
    // rows. A test that wrote to the ledger would change the answers of the tests that run after
    // it.
    static void SetUpTestSuite() {
        f = new Fixture(Fixture::Options{.inMemory = true});
        f->basics();
        // Company 3 gets no warehouse, which is why ESTOQUE_ATUAL for company 3 is 0. Warehouse 2
        // belongs to company 2 and the inactive warehouse 3 to company 1, so company 1's figures
        // sum warehouses 1 and 3.
        f->insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA S.A."}});
        f->insert("EMPRESA", {{"CODIGO_EMPRESA", 3}, {"RAZAO_SOCIAL", "EMPRESA SEM ALMOXARIFADO"}});
        f->insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "ALMOX. OUTRA"}, {"CODIGO_EMPRESA", 2}});
        f->insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 3}, {"NOME", "ALMOX. DESATIVADO"}, {"CODIGO_EMPRESA", 1}, {"ATIVO", 0}});
        // Materials 10 to 13 exist in every case; 11 never gets a movement and stands for the
        // empty ledger.
        for (long long m : {10, 11, 12, 13})
            f->material(m, "MATERIAL " + std::to_string(m));
        // An inactive stock row does not hide the ledger from the routines.
        f->insert("ESTOQUE", {{"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", 1}, {"ESTOQUE_MINIMO", 5}, {"ATIVO", 0}});
        // Material 10, warehouse 1 (company 1)       balance  unit cost
        f->movement(10, 1, "2023-12-15", 100, 0, 2.0); // 100      2.00
        // From here each call is an exit: the fourth argument is 0 and the fifth is the quantity
        // taken out, by which the balance column falls.
        f->movement(10, 1, "2023-12-31", 0, 2);        //  98
        f->movement(10, 1, "2024-01-10", 0, 10);       //  88
        f->movement(10, 1, "2024-01-31", 0, 5);        //  83
        f->movement(10, 1, "2024-02-01", 0, 7);        //  76
        f->movement(10, 1, "2024-02-29", 0, 3);        //  73 (leap day)
        f->movement(10, 1, "2024-03-05", 0, 4);        //  69
        // Receiving 50 at 3.20 on top of the 69 lifts the unit cost to 298 / 119, about 2.504,
        // which CUSTO_MEDIO later weighs against the other warehouses.
        f->movement(10, 1, "2024-03-06", 50, 0, 3.2);  // 119      (69*2 + 160) / 119
        // Material 10, warehouse 2 (company 2) and the inactive warehouse 3 (company 1)
        f->movement(10, 2, "2024-02-10", 20, 0, 5.0); // 20  5.00
        f->movement(10, 2, "2024-03-01", 0, 2);       // 18
        f->movement(10, 3, "2024-01-05", 10, 0, 1.0); // 10  1.00
        // Material 12: bought and used up; material 13: two receipts on one day; 11: no ledger.
        f->movement(12, 1, "2024-01-02", 5, 0, 4.0);
        f->movement(12, 1, "2024-01-03", 0, 5);
        // Both receipts of material 13 fall on 2024-01-05 in warehouses of company 1, so the last
        // purchase value of that day blends them: (10*2 + 30*4) / 40 = 3.5.
        f->movement(13, 1, "2024-01-05", 10, 0, 2.0);
        f->movement(13, 3, "2024-01-05", 30, 0, 4.0);
    }
    // The backends are reset before the fixture they were opened on is deleted, and f is set back
    // to null after the delete.
    static void TearDownTestSuite() {
        on.reset();
        delete f;
        f = nullptr;
    }
    // on.open selects this instance's backend. When it cannot be opened, the test is skipped with
    // the no-PostgreSQL message instead of failing, so runs without a server still pass on the
    // file.
    void SetUp() override {
        if (!on.open(GetParam(), *f))
            GTEST_SKIP() << zavra::server::test::kNoPostgres;
    }
    static Fixture* f;
    static Backends on;
};
Fixture* StockRoutines::f = nullptr;
Backends StockRoutines::on;

// One routine call as SQL text, with its answer worked out by hand.
struct Case {
    const char* expression;
    std::optional<double> expected; // nothing: NULL
};

// One expectNumber check per case, in the listed order, on the backend the fixture opened.
void expectCases(const Backends& on, const std::vector<Case>& cases) {
    for (const auto& c : cases)
        on.expectNumber(c.expression, c.expected);
}

// Warehouse 1 first. The exits of 2024-03-05 count at any time of that day, giving 69. A day
// earlier only the leap-day balance of 73 applies, and before the first receipt the answer is 0.
// Warehouse 0 sums all three: 69 + 18 + 10 = 97. The text '10' and the real 1.0 are read as the
// same keys. A NULL material or date yields NULL.
TEST_P(StockRoutines, BalanceOfWarehouseIsTheLastBalanceUpToTheDay) {
    expectCases(on, {
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2024-03-05 00:00:00')", 69}, // the whole day counts
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2024-03-05 10:30:00')", 69},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2024-03-04')", 73},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2024-03-06 00:00:00')", 119},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2025-01-01 00:00:00')", 119},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, '2023-12-14 23:59:59')", 0},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 2, '2024-03-05 00:00:00')", 18},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 3, '2024-03-05 00:00:00')", 10}, // inactive warehouse
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 0, '2024-03-05 00:00:00')", 97}, // 0 = every warehouse
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(11, 1, '2024-03-05 00:00:00')", 0},  // empty ledger
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO('10', 1.0, '2024-03-05 00:00:00')", 69},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(NULL, 1, '2024-03-05 00:00:00')", std::nullopt},
        {"ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(10, 1, NULL)", std::nullopt},
    });
}

// The last argument is the company. Company 1 owns warehouses 1 and 3, giving 69 + 10 = 79;
// company 0 takes every warehouse; company 3, with no warehouse, has nothing. On 2024-01-04 only
// warehouse 1 has rows, standing at 98 after the 2023-12-31 exit.
TEST_P(StockRoutines, StockOfCompanySumsItsWarehouses) {
    expectCases(on, {
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-03-05 00:00:00', 1)", 79}, // 69 + 10 in the inactive warehouse
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-03-05 00:00:00', 2)", 18},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-03-05 00:00:00', 0)", 97},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-03-05 00:00:00', 3)", 0},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-01-04 00:00:00', 0)", 98},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(11, '2024-03-05 00:00:00', 0)", 0},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2024-03-05 00:00:00', NULL)", std::nullopt},
    });
}

// The first argument is the warehouse, 'AT' the date's month up to its day and 'AN' the whole
// month before. On 2024-03-05 warehouse 1 has the exit of 4, and warehouse 0 adds warehouse 2's 2
// of March 1st for 6. 'AN' from a February date reaches January's 10 + 5 = 15, and from a January
// date December's 2. On 2024-02-28 only the 7 of February 1st counts; the 29th adds 3.
TEST_P(StockRoutines, AccumulatedConsumptionOfTheMonthAndTheMonthBefore) {
    expectCases(on, {
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-03-05 00:00:00', 'AT')", 4},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-03-04 00:00:00', 'AT')", 0},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-03-05 00:00:00', 'AN')", 10}, // February with its 29th
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(0, 10, '2024-03-05 00:00:00', 'AT')", 6},  // every warehouse
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-02-29 00:00:00', 'AT')", 10},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-02-28 00:00:00', 'AT')", 7},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-02-15 00:00:00', 'AN')", 15}, // January's 31st included
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-01-20 00:00:00', 'AN')", 2},  // December of the year before
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-01-20 00:00:00', 'AT')", 10},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(2, 10, '2024-03-31 00:00:00', 'AT')", 2},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 11, '2024-03-05 00:00:00', 'AN')", 0},
        {"ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-03-05 00:00:00', NULL)", std::nullopt},
    });
    // The unknown mode 'XX' is not answered with a number: the call fails with an error whose text
    // begins with ORA-20001.
    auto bad = on.evaluate("ZAVRA_MAT.CONSUMO_ACUMULADO(1, 10, '2024-03-05 00:00:00', 'XX')");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.rfind("ORA-20001: ", 0), 0u) << bad.error;
}

// Warehouse 1 from January 1st to March 31st leaves out December's 2: 10 + 5 + 7 + 3 + 4 = 29, and
// warehouse 2's 2 makes 31. Times are cut to whole days, so 12:00 on January 31st to 08:00 on
// February 1st still takes 5 + 7 = 12. Warehouse 2's receipt of 20 falls in February, not March.
// February's exits in warehouse 1 are 7 + 3 = 10, the figure CONSUMO_MEDIO_PERIODO must give.
TEST_P(StockRoutines, ReceiptsAndExitsOfAPeriod) {
    expectCases(on, {
        {"ZAVRA_MAT.SAIDAS(10, '2024-01-01 00:00:00', '2024-03-31 00:00:00', 1)", 29},
        {"ZAVRA_MAT.SAIDAS(10, '2024-01-01 00:00:00', '2024-03-31 00:00:00', 2)", 2},
        {"ZAVRA_MAT.SAIDAS(10, '2024-01-01 00:00:00', '2024-03-31 00:00:00', 0)", 31},
        {"ZAVRA_MAT.SAIDAS(10, '2024-01-31 12:00:00', '2024-02-01 08:00:00', 0)", 12}, // whole days at both ends
        {"ZAVRA_MAT.SAIDAS(10, '2024-03-31 00:00:00', '2024-01-01 00:00:00', 0)", 0},  // reversed period
        {"ZAVRA_MAT.ENTRADAS(10, '2024-03-01 00:00:00', '2024-03-31 00:00:00', 0)", 50},
        {"ZAVRA_MAT.ENTRADAS(10, '2024-03-01 00:00:00', '2024-03-31 00:00:00', 2)", 0},
        {"ZAVRA_MAT.ENTRADAS(10, '2024-02-01 00:00:00', '2024-02-29 00:00:00', 2)", 20},
        {"ZAVRA_MAT.ENTRADAS(11, '2024-02-01 00:00:00', '2024-02-29 00:00:00', 0)", 0},
        {"ZAVRA_MAT.CONSUMO_MEDIO_PERIODO(10, '2024-02-01 00:00:00', '2024-02-29 00:00:00', 1)", 10},
        {"ZAVRA_MAT.SAIDAS(10, NULL, '2024-02-29 00:00:00', 1)", std::nullopt},
    });
}

// CONSUMO_MEDIO looks back 91 days ending on the date's day. From 2024-03-30, March's 30,
// February's 29 and January's 31 make 90 days, so 2023-12-31 is the 91st. From 2024-03-31 those
// months fill 91 alone, and December's 2 drops out. The monthly average divides the period's 31 by
// the month count and is NULL for 0 months. For 2024-02-10 over every warehouse, the trimester
// takes February's 7, January's 15 and December's 2: 24 / 3 = 8.
TEST_P(StockRoutines, AverageConsumptions) {
    expectCases(on, {
        // 13 weeks = the 91 days 2023-12-06 .. 2024-03-05, every warehouse: 2+10+5+7+3+4+2
        {"ZAVRA_MAT.CONSUMO_MEDIO(10, '2024-03-05 00:00:00')", 33.0 / 13},
        {"ZAVRA_MAT.CONSUMO_MEDIO(10, '2024-03-30 00:00:00')", 33.0 / 13}, // 2023-12-31 still inside
        {"ZAVRA_MAT.CONSUMO_MEDIO(10, '2024-03-31 00:00:00')", 31.0 / 13}, // ... and now outside
        {"ZAVRA_MAT.CONSUMO_MEDIO(11, '2024-03-31 00:00:00')", 0},
        {"ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES(10, '2024-01-01 00:00:00', '2024-03-31 00:00:00', 3)", 31.0 / 3},
        {"ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES(10, '2024-01-01 00:00:00', '2024-03-31 00:00:00', 0)", std::nullopt},
        // the date's month so far and the two months before, over three
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(10, '2024-03-05 00:00:00', 1)", 29.0 / 3},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(10, '2024-02-10 00:00:00', 0)", 8},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(11, '2024-02-10 00:00:00', 0)", 0},
    });
}

// The third argument is the company, and the average cost weighs each warehouse's unit cost by its
// balance. On 2024-03-06 for company 0 that is warehouse 1's 298, warehouse 3's 10 and warehouse
// 2's 18 * 5 = 90, over 119 + 10 + 18 = 147. The last purchase value takes the company's latest
// receipt up to the day. For company 1 on 2024-03-05 that is warehouse 3's January 5th receipt at
// 1.00, later than December's 2.00. Before any receipt it is 0.
TEST_P(StockRoutines, WeightedAverageCostAndLastPurchasePrice) {
    expectCases(on, {
        {"ZAVRA_MAT.CUSTO_MEDIO(10, '2024-03-05 00:00:00', 1)", (69 * 2.0 + 10 * 1.0) / 79},
        {"ZAVRA_MAT.CUSTO_MEDIO(10, '2024-03-06 00:00:00', 1)", (69 * 2.0 + 160 + 10) / 129},
        {"ZAVRA_MAT.CUSTO_MEDIO(10, '2024-03-05 00:00:00', 2)", 5},
        {"ZAVRA_MAT.CUSTO_MEDIO(10, '2024-03-06 00:00:00', 0)", (298.0 + 10 + 90) / 147},
        {"ZAVRA_MAT.CUSTO_MEDIO(12, '2024-02-01 00:00:00', 1)", 4}, // no stock left: the last cost
        {"ZAVRA_MAT.CUSTO_MEDIO(11, '2024-02-01 00:00:00', 1)", 0},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(10, '2024-03-05 00:00:00', 1)", 1.0}, // warehouse 3, Jan 5th
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(10, '2024-03-06 00:00:00', 1)", 3.2},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(10, '2024-03-05 00:00:00', 0)", 5.0},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(10, '2023-12-01 00:00:00', 0)", 0},
        {"ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(13, '2024-01-05 00:00:00', 1)", 3.5}, // 140 / 40
    });
}

TEST_P(StockRoutines, TextThatIsNotADateOrANumberIsRefused) {
    // The file reads its own date text only; PostgreSQL reads a date literal in its input forms and
    // refuses an impossible one with SQLSTATE 22008, a number with 22P02 (which the data layer
    // reports as ORA-01847 / ORA-01722).
    struct Case {
        const char* expression;
        // The prefix the file's error text must start with.
        const char* fileError;
        const char* postgresState; // null: PostgreSQL reads it
    } cases[] = {
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '05/03/2024 x', 1)", "ORA-01861: ", "22007"},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '2023-02-29 00:00:00', 1)", "ORA-01861: ", "22008"},
        {"ZAVRA_MAT.ESTOQUE_ATUAL('dez', '2024-03-05 00:00:00', 1)", "ORA-01722: ", "22P02"},
        {"ZAVRA_MAT.ESTOQUE_ATUAL(10, '05/03/2024', 1)", "ORA-01861: ", nullptr},
    };
    for (const auto& c : cases) {
        auto r = on.evaluate(c.expression);
        // On the file only the leading ORA code of the message is compared. On PostgreSQL the call
        // must fail with the listed SQLSTATE, and a case whose state is null is not checked there.
        // '2023-02-29' is impossible because 2023 is not a leap year.
        if (GetParam() == Backend::Sqlite) {
            EXPECT_EQ(r.error.rfind(c.fileError, 0), 0u) << c.expression << ": " << r.error;
        } else if (c.postgresState) {
            EXPECT_FALSE(r.ok) << c.expression;
            EXPECT_EQ(r.sqlstate, c.postgresState) << c.expression << ": " << r.error;
        }
    }
}

// The routines' statements sum with ROUTINE_TOTAL: row by row in the rows' order, as the routines'
// tables add, whatever the engine's own TOTAL does (SQLite's compensates from 3.43 on).
TEST(RoutineTotal, AddsInRowOrderWithoutCompensation) {
    // A fixture of its own, apart from the suite's ledger, since only the engine function is
    // exercised.
    Fixture f(Fixture::Options{.inMemory = true});
    struct Case {
        const char* rows;
        double expected;
    };
    const Case cases[] = {
        {"(1e16), (1), (1)", 1e16},                   // each 1 is lost against 1e16; compensated: 1e16 + 2
        {"(1), (1), (1e16)", 10000000000000002.0},    // the ones first: 2 survives
        {"(0.1), (0.2), (0.3)", (0.1 + 0.2) + 0.3},  // 0.6000000000000001, not 0.6
        {"(2), (NULL), (3)", 5.0},
        {"(NULL)", 0.0},
    };
    // Each row list becomes a VALUES subquery whose single column SQLite names column1. Results
    // are compared for exact equality because the order of the additions decides the last bits.
    for (const Case& c : cases) {
        const auto out = zavra::server::test::evaluate(
            f.db(), std::string("ROUTINE_TOTAL(column1) FROM (VALUES ") + c.rows + ")");
        ASSERT_TRUE(out.ok) << c.rows << ": " << out.error;
        ASSERT_TRUE(out.number) << c.rows;
        EXPECT_EQ(*out.number, c.expected) << c.rows;
    }
    // WHERE 0 leaves no rows, and ROUTINE_TOTAL must still return a value of type real rather than
    // NULL.
    const auto none = zavra::server::test::evaluate(f.db(), "typeof(ROUTINE_TOTAL(1)) FROM EMPRESA WHERE 0");
    ASSERT_TRUE(none.ok) << none.error;
    EXPECT_EQ(none.text, "real");
}

// Runs every TEST_P on both backends; backendName turns each value into the instance's name in the
// test output.
INSTANTIATE_TEST_SUITE_P(Backends, StockRoutines, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         zavra::server::test::backendName);

} // namespace

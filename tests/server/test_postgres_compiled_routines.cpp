// The compiled routines on PostgreSQL (zavra_pg.so) give the PL/pgSQL routines' answers to the
// last digit and scale, whether a call is answered from the statement's tables or passed on; a
// write shows in the next statement; the newest balances follow every write to the ledger.
#include "BackendSupport.h"
#include "server/DemoData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zavra::server::test;
using zavra::server::CalendarDay;
using zavra::server::DemoData;
using zavra::server::DemoOptions;
using zavra::server::Fixture;
namespace pg = zavra::server::postgres;

namespace {

constexpr int kMaterials = 400;

// A count of the session's compiled routines ("respondidas" = answered from the tables).
long long routineCount(pg_conn* c, const std::string& name) {
    const auto text = evaluate(c, "\"ROTINAS_COMPILADAS$LEITURAS\"()").text.value_or("");
    const size_t at = text.find(name + "=");
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + name.size() + 1);
}

// The expression with the compiled routine and with the PL/pgSQL one: "@" stands for the name.
std::string withRoutine(const std::string& expression, const std::string& routine, bool plpgsql) {
    std::string out = expression;
    const std::string name = "\"" + routine + (plpgsql ? "$PLPGSQL" : "") + "\"";
    for (size_t at; (at = out.find('@')) != std::string::npos;)
        out.replace(at, 1, name);
    return out;
}

// The materials whose two answers differ as text (value and scale), and the first of them.
struct Difference {
    long long count = -1;
    std::string first;
};
Difference differences(pg_conn* c, const std::string& compiled, const std::string& plpgsql) {
    PGresult* r = PQexec(c, ("SELECT \"CODIGO_MATERIAL\", a, b FROM (SELECT \"CODIGO_MATERIAL\", (" + compiled +
                             ")::text a, (" + plpgsql + ")::text b FROM \"MATERIAL\") x WHERE a IS DISTINCT FROM b")
                                .c_str());
    Difference d;
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        d.first = PQresultErrorMessage(r);
    } else {
        d.count = PQntuples(r);
        if (d.count > 0)
            d.first = std::string("material ") + PQgetvalue(r, 0, 0) + ": " + (PQgetisnull(r, 0, 1) ? "NULL" : PQgetvalue(r, 0, 1)) +
                      " against " + (PQgetisnull(r, 0, 2) ? "NULL" : PQgetvalue(r, 0, 2));
    }
    PQclear(r);
    return d;
}

class CompiledRoutines : public ::testing::Test {
protected:
    // The demo data of a small company (several warehouses per company, receipts on shared days,
    // written-off and partly received purchases) on a database of its own per test.
    void SetUp() override {
        if (postgresConninfo().empty())
            GTEST_SKIP() << kNoPostgres;
        file = std::make_unique<Fixture>(Fixture::Options{.inMemory = true});
        DemoOptions options;
        options.materials = kMaterials;
        options.seed = 7;
        options.today = CalendarDay(2024, 6, 15);
        DemoData::generate(file->db(), options);
        database = std::make_unique<ScratchDatabase>();
        connection = database->installed();
        file->copyTo(connection);
    }
    std::unique_ptr<Fixture> file;
    std::unique_ptr<ScratchDatabase> database;
    pg_conn* connection = nullptr;
};

TEST_F(CompiledRoutines, AnswerAsThePlpgsqlRoutinesToTheLastDigitForEveryMaterial) {
    struct Case {
        const char* routine;
        const char* expression; // "@": the routine; {M} the material, {W} its warehouse
        // who answers the calls after a statement's first ones (Some: the tables, or the tables
        // and PL/pgSQL, as the files earlier cases left allow; Restarts: the tables, the first
        // calls from the file a statement before left, and after the 64th, once read again for
        // the earlier days the first ones asked, every call)
        enum { Tables, Passed, Both, Some, Restarts } answers;
    };
    constexpr auto Tables = Case::Tables, Passed = Case::Passed, Both = Case::Both, Some = Case::Some,
                   Restarts = Case::Restarts;
    const Case cases[] = {
        {"ESTOQUE_ATUAL", "@({M}, '2024-06-15', 0)", Tables},
        {"ESTOQUE_ATUAL", "@({M}, '2024-06-15 18:30:00', 1)", Tables},
        {"ESTOQUE_ATUAL", "@({M}, '2024-06-15', 2)", Tables},
        {"ESTOQUE_ATUAL", "@({M}, '2024-06-15', 99)", Tables},       // a company without warehouses
        {"ESTOQUE_ATUAL", "@({M}, '2023-11-30', 1)", Both}, // a material with newer rows: passed on
        {"ESTOQUE_ATUAL", "@({M}, NULL, 1)", Passed},
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "@({M}, {W}, '2024-06-15')", Tables},
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "@({M}, 0, '2024-06-15')", Tables}, // (the PL/pgSQL one calls ESTOQUE_ATUAL)
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "@({M}, 999, '2024-06-15')", Tables}, // no such warehouse
        {"ESTOQUE_ATUAL_ALMOXARIFADO", "@({M}, {W}, '2024-02-29')", Both},
        {"CUSTO_MEDIO", "@({M}, '2024-06-15', 0)", Tables},
        {"CUSTO_MEDIO", "@({M}, '2024-06-15', 1)", Tables},
        {"CUSTO_MEDIO", "@({M}, '2024-06-15', 2)", Tables},
        {"CUSTO_MEDIO", "@({M}, '2023-12-31', 1)", Both},
        {"CONSUMO_ACUMULADO", "@({W}, {M}, '2024-06-15', 'AT')", Tables},
        {"CONSUMO_ACUMULADO", "@({W}, {M}, '2024-06-15', 'AN')", Tables},
        {"CONSUMO_ACUMULADO", "@(0, {M}, '2024-03-01', 'AN')", Tables}, // February of a leap year
        {"CONSUMO_ACUMULADO", "@(0, {M}, '2024-02-29 23:59:59', 'AT')", Tables},
        {"CONSUMO_ACUMULADO", "@(999, {M}, '2024-06-15', 'AT')", Tables},
        {"SAIDAS", "@({M}, '2024-05-01', '2024-06-15', 1)", Tables},
        {"SAIDAS", "@({M}, '2024-06-15', '2024-05-01', 0)", Tables}, // an empty period
        {"ENTRADAS", "@({M}, '2024-06-01', '2024-06-30', 0)", Tables},
        {"ENTRADAS", "@({M}, '2024-01-01 12:00:00', '2024-06-15', 2)", Tables},
        {"CONSUMO_MEDIO_PERIODO", "@({M}, '2024-04-01', '2024-06-15', 2)", Tables},
        {"CONSUMO_MEDIO", "@({M}, '2024-06-15')", Tables},
        {"CONSUMO_MEDIO", "@({M}, '2024-03-01')", Tables},
        {"CONSUMO_MEDIO_PERIODO_MES", "@({M}, '2024-04-01', '2024-06-30', 3)", Tables},
        {"CONSUMO_MEDIO_PERIODO_MES", "@({M}, '2024-04-01', '2024-06-30', 0.7)", Tables},
        {"CONSUMO_MEDIO_PERIODO_MES", "@({M}, '2024-04-01', '2024-06-30', 0)", Passed},
        // Half the calls ask for days before the rows the first ones had read.
        {"CONSUMO_MEDIO_PERIODO_MES",
         "@({M}, CASE WHEN {M} > (SELECT min(\"CODIGO_MATERIAL\") + 200 FROM \"MATERIAL\") THEN '2023-01-01'"
         " ELSE '2024-05-01' END::timestamp, '2024-06-30', 2)",
         Some},
        // Each material asks three first days, the latest first: the ledger from June comes from
        // the file the statement before left, at the first call; the 65th call (May) drops it and
        // reads from April, which the calls had asked for meanwhile.
        {"CONSUMO_MEDIO_PERIODO_MES",
         "@({M}, '2024-06-01', '2024-06-30', 1) + @({M}, '2024-05-01', '2024-06-30', 2) + @({M}, '2024-04-01', '2024-06-30', 3)",
         Restarts},
        {"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", "@({M})", Tables},
        {"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", "@({M}, 1)", Tables},
        {"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE", "@({M}, 2)", Tables},
        {"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO", "@({M}, {W}, 1, '2024-06-15', 0, 0)", Tables},
        {"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO", "@({M}, 0, 0, '2024-06-15', 0, 0)", Tables},
        {"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO", "@({M}, 0, 2, '2024-03-31', 0, 0)", Tables},
        {"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO",
         "@({M}, 0, 0, '2024-06-15', (SELECT min(\"ANO_SOLICITACAO\") FROM \"SOLICITACAO_COMPRA\"),"
         " (SELECT min(\"NUMERO_SOLICITACAO\") FROM \"SOLICITACAO_COMPRA\"))",
         Tables},
    };
    // More warehouses than a small company has, so no count of them is assumed.
    ASSERT_EQ(run(connection, "INSERT INTO \"ALMOXARIFADO\" (\"CODIGO_ALMOXARIFADO\", \"NOME\", \"CODIGO_EMPRESA\")"
                              " SELECT 100 + g, 'ALMOXARIFADO ' || g, 1 + g % 3 FROM generate_series(1, 70) g"),
              "");
    // A few materials whose warehouses' newest rows share a day with no positive balance: their
    // cost is that of the lowest warehouse code (the last materials: the first calls of a statement
    // go to the PL/pgSQL routines).
    ASSERT_EQ(run(connection,
                  "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\","
                  " \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                  " SELECT M.\"CODIGO_MATERIAL\", '2024-06-15 09:00:00', A.\"CODIGO_ALMOXARIFADO\", 1,"
                  " CASE WHEN M.\"CODIGO_MATERIAL\" % 2 = 0 THEN 0 ELSE -2 END, 10 - A.\"CODIGO_ALMOXARIFADO\" * 1.5"
                  " FROM (SELECT \"CODIGO_MATERIAL\" FROM \"MATERIAL\" ORDER BY 1 DESC LIMIT 6) M CROSS JOIN \"ALMOXARIFADO\" A"
                  " ON CONFLICT DO NOTHING"),
              "");
    // Some figures must be other than zero, or the comparison would prove little.
    ASSERT_GT(evaluate(connection, "count(*) FROM \"SOLICITACAO_COMPRA\"").number.value_or(0), 0.0);
    for (const auto& c : cases) {
        std::string expression = c.expression;
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"{M}", "\"MATERIAL\".\"CODIGO_MATERIAL\""},
                                       {"{W}", "\"MATERIAL\".\"CODIGO_ALMOXARIFADO\""}})
            for (size_t at; (at = expression.find(from)) != std::string::npos;)
                expression.replace(at, from.size(), to);
        const std::string compiled = withRoutine(expression, c.routine, false);
        const std::string plpgsql = withRoutine(expression, c.routine, true);
        if (c.answers == Restarts) { // the ledger from June read, and so in a file
            ASSERT_EQ(run(connection, "DELETE FROM \"ALMOXARIFADO\" WHERE false"), "");
            ASSERT_TRUE(evaluate(connection, "sum(\"CONSUMO_MEDIO_PERIODO_MES\"(\"CODIGO_MATERIAL\", '2024-06-01', '2024-06-30', 1))"
                                             " FROM \"MATERIAL\"").ok);
        }
        // A change (of no row) of the warehouses between the cases: each statement reads its own tables.
        ASSERT_EQ(run(connection, "DELETE FROM \"ALMOXARIFADO\" WHERE false"), "");
        const long long answeredBefore = routineCount(connection, "respondidas");
        const long long passedBefore = routineCount(connection, "repassadas");
        const Difference d = differences(connection, compiled, plpgsql);
        const long long answered = routineCount(connection, "respondidas") - answeredBefore;
        // (the first calls pass on, unless the tables come from the files an earlier case left)
        const long long passed = routineCount(connection, "repassadas") - passedBefore;
        EXPECT_EQ(d.count, 0) << c.expression << ": " << d.first;
        if (c.answers == Tables)
            EXPECT_TRUE(answered >= kMaterials - 64 && passed <= 64) << c.expression << ": " << answered << ", " << passed;
        else if (c.answers == Passed)
            EXPECT_TRUE(answered == 0 && passed == kMaterials) << c.expression << ": " << answered << ", " << passed;
        else if (c.answers == Both)
            EXPECT_TRUE(answered > 0 && passed > 0) << c.expression << ": " << answered << ", " << passed;
        else if (c.answers == Some)
            EXPECT_TRUE(answered > 0) << c.expression << ": " << answered << ", " << passed;
        else // only the May and April calls among the first 64 passed on
            EXPECT_TRUE(answered + passed == 3 * kMaterials && passed > 0 && passed < 64)
                << c.expression << ": " << answered << ", " << passed;
    }
    // The figures compared are not all zero.
    EXPECT_GT(evaluate(connection, "sum(abs(\"ESTOQUE_ATUAL\"(\"CODIGO_MATERIAL\", '2024-06-15', 0))) FROM \"MATERIAL\"")
                  .number.value_or(0),
              0.0);
    EXPECT_GT(evaluate(connection, "sum(\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-06-15')) FROM \"MATERIAL\"").number.value_or(0),
              0.0);
    EXPECT_GT(evaluate(connection, "sum(\"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE\"(\"CODIGO_MATERIAL\")) FROM \"MATERIAL\"")
                  .number.value_or(0),
              0.0);
}

// The sum over every material of an expression, as text.
std::string total(pg_conn* c, const std::string& expression) {
    return evaluate(c, "sum(" + expression + ")::text FROM \"MATERIAL\"").text.value_or("NULL");
}

TEST_F(CompiledRoutines, AWriteShowsInTheNextStatementAndASnapshotKeepsItsOwn) {
    const std::string stock = "\"ESTOQUE_ATUAL\"(\"CODIGO_MATERIAL\", '2024-06-15', 0)";
    const std::string pending = "\"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE\"(\"CODIGO_MATERIAL\")";
    const std::string consumption = "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-06-15')";
    const std::string last = "(SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    auto samePerMaterial = [&](const std::string& expression, const std::string& step) {
        const std::string plpgsql = expression.substr(0, expression.find('(') - 1) + "$PLPGSQL\"" + expression.substr(expression.find('('));
        const Difference d = differences(connection, expression, plpgsql);
        EXPECT_EQ(d.count, 0) << step << ": " << expression << ": " << d.first;
    };
    const std::string stockBefore = total(connection, stock);

    // This session's own write, inside its transaction after a statement that read the tables,
    // then undone.
    ASSERT_EQ(run(connection, "BEGIN"), "");
    EXPECT_EQ(total(connection, stock), stockBefore);
    ASSERT_EQ(run(connection, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                              " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_ENTRADA\", \"SALDO\", \"CUSTO_MEDIO\")"
                              " SELECT " + last + ", '2024-06-15 10:00:00', 11, 1000, 1000.5, 2"),
              "");
    EXPECT_NE(total(connection, stock), stockBefore);
    samePerMaterial(stock, "own write");
    ASSERT_EQ(run(connection, "ROLLBACK"), "");
    EXPECT_EQ(total(connection, stock), stockBefore);

    // Another session's committed write.
    pg_conn* other = database->connect();
    const double pendingBefore = std::stod(total(connection, pending));
    ASSERT_EQ(run(other, "UPDATE \"ITEM_ORDEM_COMPRA\" SET \"QUANTIDADE\" = \"QUANTIDADE\" + 5 WHERE \"ID_ITEM_COMPRA\" ="
                         " (SELECT min(I.\"ID_ITEM_COMPRA\") FROM \"ITEM_ORDEM_COMPRA\" I JOIN \"ORDEM_COMPRA\" O"
                         " ON O.\"ANO_ORDEM_COMPRA\" = I.\"ANO_ORDEM_COMPRA\" AND O.\"NUMERO_ORDEM_COMPRA\" = I.\"NUMERO_ORDEM_COMPRA\""
                         " WHERE O.\"SITUACAO\" = 'A' AND I.\"QUANTIDADE\" >= I.\"QUANTIDADE_RECEBIDA\")"),
              "");
    EXPECT_EQ(std::stod(total(connection, pending)) - pendingBefore, 5.0);
    samePerMaterial(pending, "another session's write");

    // A repeatable-read transaction keeps its snapshot across statements; the next one sees the commit.
    ASSERT_EQ(run(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ"), "");
    const std::string consumptionBefore = total(connection, consumption);
    ASSERT_EQ(run(other, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                         " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                         " SELECT " + last + ", '2024-06-15 11:00:00', 12, 26, 0, 2"),
              "");
    EXPECT_EQ(total(connection, consumption), consumptionBefore);
    ASSERT_EQ(run(connection, "COMMIT"), "");
    EXPECT_EQ(std::stod(total(connection, consumption)) - std::stod(consumptionBefore), 2.0);
    samePerMaterial(consumption, "after the commit");
}

// Tables a statement read answer the next statements from their first call while the server's
// change counter stands still: across transactions, never after anyone's change, never when read
// by a transaction that had written; a statement asking for earlier days or another day's
// requests reads its own.
TEST_F(CompiledRoutines, TablesAnswerLaterStatementsWhileNothingChanges) {
    const std::string consumption = "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-06-15')";
    const std::string requests =
        "\"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO\"(\"CODIGO_MATERIAL\", 0, 0, '2024-06-15', 0, 0)";
    auto same = [&](const std::string& expression, const std::string& step) {
        const std::string plpgsql = expression.substr(0, expression.find('(') - 1) + "$PLPGSQL\"" + expression.substr(expression.find('('));
        const Difference d = differences(connection, expression, plpgsql);
        EXPECT_EQ(d.count, 0) << step << ": " << expression << ": " << d.first;
    };
    auto kept = [&] { return routineCount(connection, "mantidas"); };
    auto ledgerReads = [&] { return routineCount(connection, "razao"); };

    const std::string before = total(connection, consumption);
    long long k = kept(), reads = ledgerReads();
    const long long passed = routineCount(connection, "repassadas");
    EXPECT_EQ(total(connection, consumption), before);
    EXPECT_EQ(kept(), k + 1) << "the second statement answered by the first one's tables";
    EXPECT_EQ(ledgerReads(), reads);
    EXPECT_EQ(routineCount(connection, "repassadas"), passed) << "not even its first calls passed on";

    // Another session's committed change: read again, new figure.
    pg_conn* other = database->connect();
    const std::string last = "(SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    ASSERT_EQ(run(other, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                         " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                         " SELECT " + last + ", '2024-06-14 11:00:00', 12, 26, 0, 2"),
              "");
    k = kept();
    reads = ledgerReads();
    EXPECT_EQ(std::stod(total(connection, consumption)) - std::stod(before), 2.0);
    EXPECT_EQ(kept(), k);
    EXPECT_EQ(ledgerReads(), reads + 1);

    // Tables read after the transaction's own write are its own: rolled back, the figure is the
    // committed one, even when another session brings the ledger's count to where it was.
    auto version = [](pg_conn* c) {
        return evaluate(c, "(\"ZAVRA\".\"VERSAO_DADOS\"(ARRAY['\"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\"'::regclass::oid]))[1]")
            .number.value_or(-1);
    };
    const std::string committed = total(connection, consumption);
    ASSERT_EQ(run(connection, "BEGIN"), "");
    const double unchanged = version(connection);
    ASSERT_EQ(run(connection, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                              " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                              " SELECT " + last + ", '2024-06-14 12:00:00', 12, 1300, 0, 2"),
              "");
    const int ownChanges = static_cast<int>(version(connection) - unchanged);
    ASSERT_GT(ownChanges, 0);
    EXPECT_EQ(std::stod(total(connection, consumption)) - std::stod(committed), 100.0);
    ASSERT_EQ(run(connection, "ROLLBACK"), "");
    for (int i = 0; i < ownChanges; ++i) // the ledger's count where the rolled-back write had it
        ASSERT_EQ(run(other, "DELETE FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE false"), "");
    EXPECT_EQ(version(connection), unchanged + ownChanges);
    EXPECT_EQ(total(connection, consumption), committed);
    same(consumption, "after the rollback");

    // Another role (one that may not read the ledger) is not answered from them.
    ASSERT_EQ(run(connection, "DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('zavra-test-login-roles'));"
                              " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'SEM_RAZAO') THEN"
                              " CREATE ROLE \"SEM_RAZAO\"; END IF; END $$;"
                              " GRANT USAGE ON SCHEMA \"ZAVRA\", \"ZAVRA_MAT\" TO \"SEM_RAZAO\";"
                              " GRANT SELECT ON \"MATERIAL\" TO \"SEM_RAZAO\""),
              "");
    total(connection, consumption);
    ASSERT_EQ(run(connection, "SET ROLE \"SEM_RAZAO\""), "");
    EXPECT_NE(run(connection, "SELECT sum(" + consumption + ") FROM \"MATERIAL\""), "");
    ASSERT_EQ(run(connection, "RESET ROLE"), "");
    EXPECT_EQ(total(connection, consumption), committed);

    // Earlier days, and another day's requests, than the kept tables hold: read again, right figures.
    total(connection, consumption);
    const std::string earlier = "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-01-15')";
    k = kept();
    reads = ledgerReads();
    same(earlier, "earlier days");
    EXPECT_EQ(kept(), k + 1);
    EXPECT_EQ(ledgerReads(), reads + 1);
    total(connection, requests);
    same("\"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO\"(\"CODIGO_MATERIAL\", 0, 0, '2024-03-01', 0, 0)",
         "another day's requests");
    same(requests, "the first day again");
}

// A routine reading each of the four tables the compiled routines keep (the ledger, the open
// requests, the newest balances, the open orders), and their sum.
const std::vector<std::string> kFourTables = {
    "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-06-15')",
    "\"PKG_SOLICITACAO_COMPRA__QUANTIDADE_SOLICITACAO\"(\"CODIGO_MATERIAL\", 0, 0, '2024-06-15', 0, 0)",
    "\"ESTOQUE_ATUAL\"(\"CODIGO_MATERIAL\", '2024-06-15', 0)",
    "\"PKG_ORDEM_COMPRA__QUANTIDADE_PENDENTE\"(\"CODIGO_MATERIAL\")"};

std::string sumOf(const std::vector<std::string>& expressions) {
    std::string sum;
    for (const auto& e : expressions)
        sum += (sum.empty() ? "" : " + ") + e;
    return sum;
}

// A change read again only what it touched: another session's request, its ledger row (and so its
// newest balance), a warehouse; every figure still the PL/pgSQL routines'.
TEST_F(CompiledRoutines, OnlyTheTablesAChangeTouchedAreReadAgain) {
    const std::vector<std::string>& routines = kFourTables;
    const std::string all = sumOf(routines);
    struct Reads {
        long long kept, newest, ledger, orders, requests, caught;
    };
    auto reads = [&] {
        return Reads{routineCount(connection, "mantidas"), routineCount(connection, "saldos"), routineCount(connection, "razao"),
                     routineCount(connection, "ordens"), routineCount(connection, "solicitacoes"),
                     routineCount(connection, "alcancadas")};
    };
    auto same = [&](const std::string& step) {
        for (const auto& r : routines) {
            const std::string plpgsql = r.substr(0, r.find('(') - 1) + "$PLPGSQL\"" + r.substr(r.find('('));
            const Difference d = differences(connection, r, plpgsql);
            EXPECT_EQ(d.count, 0) << step << ": " << r << ": " << d.first;
        }
    };
    pg_conn* other = database->connect();
    const std::string request = "(SELECT min(\"NUMERO_SOLICITACAO\") FROM \"SOLICITACAO_COMPRA\" WHERE \"DATA\" < '2024-06-15'"
                                " AND \"APROVADO\" IN ('S', 'P') AND \"ID_ITEM_COMPRA\" IS NULL)";
    ASSERT_GT(evaluate(connection, request).number.value_or(0), 0.0);
    struct Step {
        const char* name;
        std::string write;
        int newest, ledger, requests; // tables read again
        int caught;                   // tables that caught up with the materials changed
        bool kept;
        bool shows; // the figures move
    };
    const Step steps[] = {
        {"a request", "UPDATE \"SOLICITACAO_COMPRA\" SET \"QUANTIDADE\" = \"QUANTIDADE\" + 7 WHERE \"NUMERO_SOLICITACAO\" = " + request,
         0, 0, 1, 0, true, true},
        {"a ledger row", "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\","
                         " \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\") SELECT max(\"CODIGO_MATERIAL\"), '2024-06-14 10:00:00', 12, 3, 1, 2"
                         " FROM \"MATERIAL\"",
         0, 0, 0, 2, true, true}, // the ledger and the newest balances: the row's material
        // (the ledger and the newest balances from the files read before the ledger row, caught up)
        {"a warehouse", "UPDATE \"ALMOXARIFADO\" SET \"NOME\" = \"NOME\" WHERE false", 1, 1, 1, 2, false, false},
        {"nothing of theirs", "DELETE FROM \"ZAVRA\".\"ERRO_MENSAGEM\" WHERE false", 0, 0, 0, 0, true, false},
    };
    total(connection, all);
    for (const auto& step : steps) {
        const std::string before = total(connection, all);
        ASSERT_EQ(run(other, step.write), "") << step.name;
        const Reads r0 = reads();
        const std::string after = total(connection, all);
        const Reads r1 = reads();
        EXPECT_EQ(r1.kept - r0.kept, step.kept ? 1 : 0) << step.name;
        EXPECT_EQ(r1.newest - r0.newest, step.newest) << step.name;
        EXPECT_EQ(r1.ledger - r0.ledger, step.ledger) << step.name;
        EXPECT_EQ(r1.requests - r0.requests, step.requests) << step.name;
        EXPECT_EQ(r1.caught - r0.caught, step.caught) << step.name;
        EXPECT_EQ(r1.orders, r0.orders + (step.kept ? 0 : 1)) << step.name;
        if (step.shows) {
            EXPECT_NE(after, before) << step.name << ": the change shows";
        }
        same(step.name);
    }

    // A statement about one material after a ledger write catches up with the material written:
    // it neither reads the whole ledger nor drops the tables still kept.
    const std::string one = "SELECT " + routines[0] + "::text, " + routines[0].substr(0, routines[0].find('(') - 1) +
                            "$PLPGSQL\"" + routines[0].substr(routines[0].find('(')) + "::text FROM \"MATERIAL\""
                            " WHERE \"CODIGO_MATERIAL\" = (SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    total(connection, all);
    ASSERT_EQ(run(other, steps[1].write.substr(0, steps[1].write.find("'2024-06-14 10:00:00'")) + "'2024-06-14 10:30:00'" +
                             steps[1].write.substr(steps[1].write.find("'2024-06-14 10:00:00'") + 21)),
              "");
    const Reads r0 = reads();
    PGresult* r = PQexec(connection, one.c_str());
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    ASSERT_EQ(PQntuples(r), 1);
    EXPECT_EQ(std::string(PQgetvalue(r, 0, 0)), std::string(PQgetvalue(r, 0, 1)));
    PQclear(r);
    EXPECT_EQ(reads().ledger, r0.ledger);
    EXPECT_EQ(reads().caught, r0.caught + 2);
    total(connection, all);
    EXPECT_EQ(reads().kept, r0.kept + 2);
    EXPECT_EQ(reads().requests, r0.requests) << "the requests still kept";
    same("one material first");

    // The counter made again starts its sums again: tables' counts brought back where they were
    // when the rows were read are no longer taken for "nothing changed".
    const std::string tableOids = "ARRAY['\"ZAVRA_MAT\".\"ALMOXARIFADO\"', '\"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\"',"
                                  " '\"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\"', '\"ZAVRA_MAT\".\"ITEM_ORDEM_COMPRA\"',"
                                  " '\"ZAVRA_MAT\".\"ORDEM_COMPRA\"', '\"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\"']::regclass[]::oid[]";
    auto tableCounts = [&](pg_conn* c) {
        return evaluate(c, "\"ZAVRA\".\"VERSAO_DADOS\"(" + tableOids + ")::text").text.value_or("");
    };
    const std::string kept = total(connection, all);
    const std::string counts = tableCounts(connection);
    ASSERT_EQ(run(other, "DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS\"; DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS_DROP\";"
                         " DROP FUNCTION \"ZAVRA\".\"ALTERACAO_DADOS$\"() CASCADE; DROP FUNCTION \"ZAVRA\".\"ALTERACAO_DADOS$DDL\"(),"
                         " \"ZAVRA\".\"ALTERACAO_DADOS$INSTALA\"(), \"ZAVRA\".\"VERSAO_DADOS\"(),"
                         " \"ZAVRA\".\"VERSAO_DADOS\"(oid[]); DROP TABLE \"ZAVRA\".\"ALTERACAO_DADOS\""),
              "");
    ASSERT_FALSE(pg::upgrade(other).empty());
    ASSERT_EQ(run(other, steps[1].write.substr(0, steps[1].write.find("'2024-06-14 10:00:00'")) + "'2024-06-14 11:15:00'" +
                             steps[1].write.substr(steps[1].write.find("'2024-06-14 10:00:00'") + 21)),
              "");
    ASSERT_EQ(run(other, "DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS\"; DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS_DROP\";"
                         " INSERT INTO \"ZAVRA\".\"ALTERACAO_DADOS\" (\"TABELA\", \"PESO\")"
                         " SELECT t, was - now FROM unnest(" + tableOids + ", '" + counts + "'::bigint[], \"ZAVRA\".\"VERSAO_DADOS\"(" +
                             tableOids + ")) u(t, was, now) WHERE was > now"),
              "");
    ASSERT_EQ(tableCounts(connection), counts) << "every count where it was";
    EXPECT_NE(total(connection, all), kept);
    same("the counter made again");
}

// Kept tables catch up with another session's writes of the ledger by reading again only the
// materials the log of changes names, while the log names every write the counter counted: rows
// added, changed, deleted and moved to another material, a transaction that committed after one
// that began later; a write the log missed (its trigger off) or rows pruned from it read the
// table whole. Every figure stays the PL/pgSQL routines'.
TEST_F(CompiledRoutines, KeptTablesCatchUpWithTheMaterialsOtherSessionsWrote) {
    const std::vector<std::string>& routines = kFourTables;
    const std::string all = sumOf(routines);
    auto same = [&](const std::string& step) {
        for (const auto& r : routines) {
            const std::string plpgsql = r.substr(0, r.find('(') - 1) + "$PLPGSQL\"" + r.substr(r.find('('));
            const Difference d = differences(connection, r, plpgsql);
            EXPECT_EQ(d.count, 0) << step << ": " << r << ": " << d.first;
        }
    };
    auto nth = [](int n) { // the n-th material with ledger rows
        return "(SELECT DISTINCT \"CODIGO_MATERIAL\" FROM \"CONTA_CORRENTE_ESTOQUE\" ORDER BY 1 OFFSET " + std::to_string(n) +
               " LIMIT 1)";
    };
    auto newestRowOf = [](const std::string& material) {
        return "(SELECT ctid FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = " + material +
               " ORDER BY \"DATA_SALDO\" DESC LIMIT 1)";
    };
    auto added = [](const std::string& material, const char* day) {
        return "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\","
               " \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\") SELECT " + material + ", '" + day + "', 12, 3, 5, 2";
    };
    pg_conn* other = database->connect();
    pg_conn* later = database->connect();
    // A statement after the writes: how many ledger reads and catch-ups it made.
    struct Counts {
        long long ledger, newest, caught;
    };
    auto statement = [&](const std::string& step) {
        const long long ledger = routineCount(connection, "razao"), newest = routineCount(connection, "saldos"),
                        caught = routineCount(connection, "alcancadas");
        total(connection, all);
        Counts c{routineCount(connection, "razao") - ledger, routineCount(connection, "saldos") - newest,
                 routineCount(connection, "alcancadas") - caught};
        same(step);
        return c;
    };
    statement("the tables read");

    // Rows added, changed, deleted and moved to another material, in one transaction.
    const std::string before = total(connection, all);
    ASSERT_EQ(run(other, "BEGIN; " + added(nth(1), "2024-06-14 09:00:00") + "; UPDATE \"CONTA_CORRENTE_ESTOQUE\""
                         " SET \"QUANTIDADE_SAIDA\" = \"QUANTIDADE_SAIDA\" + 4 WHERE ctid = " + newestRowOf(nth(2)) +
                         "; DELETE FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE ctid = " + newestRowOf(nth(3)) +
                         "; UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"CODIGO_MATERIAL\" = " + nth(5) + " WHERE ctid = " +
                         newestRowOf(nth(4)) + "; COMMIT"),
              "");
    Counts c = statement("four kinds of write");
    EXPECT_NE(total(connection, all), before) << "the writes show";
    EXPECT_EQ(c.ledger, 0);
    EXPECT_EQ(c.newest, 0);
    EXPECT_EQ(c.caught, 2) << "the ledger and the newest balances";

    // A transaction that began first and commits after one that began later: each statement
    // catches up with what committed since the one before.
    ASSERT_EQ(run(other, "BEGIN; " + added(nth(6), "2024-06-14 10:00:00")), "");
    ASSERT_EQ(run(later, added(nth(7), "2024-06-14 10:30:00")), "");
    c = statement("the later one committed");
    EXPECT_EQ(c.ledger + c.newest, 0);
    EXPECT_EQ(c.caught, 2);
    ASSERT_EQ(run(other, "COMMIT"), "");
    c = statement("the earlier one committed after it");
    EXPECT_EQ(c.ledger + c.newest, 0);
    EXPECT_EQ(c.caught, 2);

    // A write the log missed: the ledger is read whole.
    ASSERT_EQ(run(other, "ALTER TABLE \"CONTA_CORRENTE_ESTOQUE\" DISABLE TRIGGER \"ALTERACAO_MATERIAIS_INS\"; " +
                             added(nth(8), "2024-06-14 11:00:00") +
                             "; ALTER TABLE \"CONTA_CORRENTE_ESTOQUE\" ENABLE ALWAYS TRIGGER \"ALTERACAO_MATERIAIS_INS\""),
              "");
    c = statement("a write the log missed");
    EXPECT_EQ(c.ledger, 1);
    // (the newest balances, whose write the log has, catch up; where the server counts a change of
    // a definition for every table, the ALTER TABLEs made their count move more: read whole)
    EXPECT_EQ(c.caught + c.newest, 1);

    // A reload the counter missed (the ledger's triggers off, on a server without the event
    // triggers, by a login that may not write the counter) gives the ledger new storage: the next
    // counted write reads it whole, not only its own material.
    ASSERT_EQ(run(other, "DROP EVENT TRIGGER IF EXISTS \"ZAVRA_ALTERACAO_DADOS\";"
                         " DROP EVENT TRIGGER IF EXISTS \"ZAVRA_ALTERACAO_DADOS_DROP\""),
              "");
    statement("the event triggers dropped");
    ASSERT_EQ(run(other, "BEGIN; ALTER TABLE \"CONTA_CORRENTE_ESTOQUE\" DISABLE TRIGGER USER;"
                         " CREATE TEMP TABLE antes AS SELECT * FROM \"CONTA_CORRENTE_ESTOQUE\";"
                         " TRUNCATE \"CONTA_CORRENTE_ESTOQUE\";"
                         " INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" SELECT * FROM antes;"
                         " UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"QUANTIDADE_SAIDA\" = \"QUANTIDADE_SAIDA\" + 6"
                         " WHERE \"CODIGO_MATERIAL\" = " + nth(10) + ";"
                         " ALTER TABLE \"CONTA_CORRENTE_ESTOQUE\" ENABLE TRIGGER USER; COMMIT"),
              "");
    ASSERT_EQ(run(other, pg::kInstallChangeCounterTriggers), "");
    ASSERT_EQ(run(other, added(nth(11), "2024-06-14 11:30:00")), "");
    c = statement("a reload the counter missed, then a counted write");
    EXPECT_EQ(c.ledger, 1);

    // Rows pruned from the log: the tables are read whole.
    ASSERT_EQ(run(other, added(nth(9), "2024-06-14 12:00:00") + "; DELETE FROM \"ZAVRA\".\"ALTERACAO_MATERIAIS\""), "");
    c = statement("the log pruned");
    EXPECT_EQ(c.ledger, 1);
    EXPECT_EQ(c.newest, 1);
    EXPECT_EQ(c.caught, 0);
}

// What one session read answers another session's statement through the server's files, as long
// as the tables' counts are the same; a changed table, a transaction with its own writes, a
// serializable one, a role that may not read a table and a damaged file all read the tables.
TEST_F(CompiledRoutines, AnotherSessionTakesTheTablesFromTheServersFilesWhileTheyHaveNotChanged) {
    const std::vector<std::string>& routines = kFourTables;
    const std::string all = sumOf(routines);
    auto same = [&](pg_conn* c, const std::string& step) {
        for (const auto& r : routines) {
            const std::string plpgsql = r.substr(0, r.find('(') - 1) + "$PLPGSQL\"" + r.substr(r.find('('));
            const Difference d = differences(c, r, plpgsql);
            EXPECT_EQ(d.count, 0) << step << ": " << r << ": " << d.first;
        }
    };
    // A new session runs the statement: how many tables it took from files, how many of them it
    // caught up with the materials written since, how many calls it passed on to the PL/pgSQL
    // routines, and its total.
    struct Session {
        long long shared;
        long long caught;
        long long passed;
        std::string total;
    };
    auto newSession = [&](const std::string& before = "") {
        pg_conn* c = database->connect();
        if (!before.empty()) {
            EXPECT_EQ(run(c, before), "") << before;
        }
        const std::string sum = total(c, all);
        return std::make_pair(c, Session{routineCount(c, "compartilhadas"), routineCount(c, "alcancadas"),
                                         routineCount(c, "repassadas"), sum});
    };

    const std::string first = total(connection, all);
    EXPECT_EQ(routineCount(connection, "compartilhadas"), 0);
    auto [second, taken] = newSession();
    EXPECT_EQ(taken.shared, 4) << "the ledger, the newest balances, the orders and the requests";
    EXPECT_EQ(taken.passed, 0) << "small files are taken at the first calls";
    EXPECT_EQ(taken.total, first);
    same(second, "from the files");

    // Another session's committed ledger row: every table still comes from the files, the ledger
    // and the newest balances caught up with the row's material from the snapshot their files
    // were read in.
    const std::string last = "(SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    ASSERT_EQ(run(second, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                          " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                          " SELECT " + last + ", '2024-06-14 11:00:00', 12, 26, 0, 2"),
              "");
    auto [third, afterWrite] = newSession();
    EXPECT_EQ(afterWrite.shared, 4);
    EXPECT_EQ(afterWrite.caught, 2);
    EXPECT_EQ(afterWrite.passed, 0);
    EXPECT_NE(afterWrite.total, first) << "the write shows";
    same(third, "after a ledger write");
    EXPECT_EQ(newSession().second.caught, 2) << "(a table caught up is not written to a file)";

    // A session whose first tables are the orders' (no warehouses read yet) still finds every
    // warehouse registered when its balances and consumption come from the files after them.
    {
        pg_conn* c = database->connect();
        total(c, routines[3]);
        EXPECT_EQ(routineCount(c, "compartilhadas"), 1);
        same(c, "the orders first");
    }

    // Another first day of the ledger than the file's: the ledger is read.
    {
        pg_conn* c = database->connect();
        const std::string earlier = "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-03-01')";
        const Difference d = differences(c, earlier, "\"CONSUMO_MEDIO$PLPGSQL\"(\"CODIGO_MATERIAL\", '2024-03-01')");
        EXPECT_EQ(d.count, 0) << d.first;
        EXPECT_EQ(routineCount(c, "compartilhadas"), 0);
        EXPECT_EQ(routineCount(c, "razao"), 1);
    }

    // Its own writes, or SERIALIZABLE: nothing from the files (and the own write shows); the
    // rolled-back write left no file, even once another session brings the requests' count to
    // where the write had it.
    const std::string request = "(SELECT min(\"NUMERO_SOLICITACAO\") FROM \"SOLICITACAO_COMPRA\" WHERE \"DATA\" < '2024-06-15'"
                                " AND \"APROVADO\" IN ('S', 'P') AND \"ID_ITEM_COMPRA\" IS NULL)";
    const std::string requestsCount =
        "(\"ZAVRA\".\"VERSAO_DADOS\"(ARRAY['\"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\"'::regclass::oid]))[1]";
    const double committedCount = evaluate(connection, requestsCount).number.value_or(-1);
    auto [writer, own] = newSession("BEGIN; UPDATE \"SOLICITACAO_COMPRA\" SET \"QUANTIDADE\" = \"QUANTIDADE\" + 7"
                                    " WHERE \"NUMERO_SOLICITACAO\" = " + request);
    EXPECT_EQ(own.shared, 0);
    EXPECT_NE(own.total, afterWrite.total);
    same(writer, "own write");
    const double ownCount = evaluate(writer, requestsCount).number.value_or(-1);
    ASSERT_GT(ownCount, committedCount);
    ASSERT_EQ(run(writer, "ROLLBACK"), "");
    for (double n = committedCount; n < ownCount; ++n)
        ASSERT_EQ(run(connection, "DELETE FROM \"SOLICITACAO_COMPRA\" WHERE false"), "");
    auto [afterRollback, rolledBack] = newSession();
    EXPECT_EQ(rolledBack.total, afterWrite.total) << "the rolled-back write wrote no file";
    EXPECT_EQ(rolledBack.shared, 3) << "the requests read";
    same(afterRollback, "after the rollback");
    EXPECT_EQ(newSession("BEGIN ISOLATION LEVEL SERIALIZABLE").second.shared, 0);

    // A snapshot older than another session's write and than the files written after it reads
    // the tables as its snapshot has them (the log of changed materials emptied, so that the
    // newer session reads the ledger and the newest balances whole and writes their files).
    pg_conn* older = database->connect();
    ASSERT_EQ(run(older, "BEGIN ISOLATION LEVEL REPEATABLE READ; SELECT 1"), "");
    ASSERT_EQ(run(second, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                          " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_SAIDA\", \"SALDO\", \"CUSTO_MEDIO\")"
                          " SELECT " + last + ", '2024-06-14 12:00:00', 12, 13, 0, 2"),
              "");
    ASSERT_EQ(run(connection, "DELETE FROM \"ZAVRA\".\"ALTERACAO_MATERIAIS\""), "");
    const auto [newer, newest] = newSession();
    EXPECT_EQ(newest.caught, 0);
    same(newer, "after the log was emptied");
    EXPECT_NE(newest.total, afterWrite.total);
    EXPECT_EQ(total(older, all), afterWrite.total);
    EXPECT_EQ(routineCount(older, "compartilhadas"), 2) << "the orders and requests, not the ledger";
    ASSERT_EQ(run(older, "COMMIT"), "");
    EXPECT_EQ(newSession().second.total, newest.total);

    // A role that may read the orders but not the ledger: its first calls, answered from the
    // orders, do not open the ledger's file to it.
    ASSERT_EQ(run(connection, "DO $$ BEGIN PERFORM pg_advisory_xact_lock(hashtext('zavra-test-login-roles'));"
                              " IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'SO_ORDENS') THEN"
                              " CREATE ROLE \"SO_ORDENS\"; END IF; END $$;"
                              " GRANT USAGE ON SCHEMA \"ZAVRA\", \"ZAVRA_MAT\" TO \"SO_ORDENS\";"
                              " GRANT SELECT ON \"MATERIAL\", \"ALMOXARIFADO\", \"ITEM_ORDEM_COMPRA\", \"ORDEM_COMPRA\""
                              " TO \"SO_ORDENS\""),
              "");
    pg_conn* limited = database->connect();
    ASSERT_EQ(run(limited, "SET ROLE \"SO_ORDENS\""), "");
    const PgOutcome refused = evaluate(limited, "sum(CASE WHEN n <= 100 THEN " + routines[3] + " ELSE " + routines[0] +
                                                    " END) FROM (SELECT \"CODIGO_MATERIAL\", row_number() OVER"
                                                    " (ORDER BY \"CODIGO_MATERIAL\") n FROM \"MATERIAL\") m");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.sqlstate, "42501") << refused.error;

    // Damaged files are read past: cut short, changed, or garbage with a right checksum.
    const std::string file =
        evaluate(connection, "current_setting('data_directory') || '/pg_stat_tmp/' || f FROM pg_ls_dir('pg_stat_tmp') f"
                             " WHERE f LIKE 'zavra-' || (SELECT oid FROM pg_database WHERE datname = current_database()) ||"
                             " '-CONTA_CORRENTE_ESTOQUE-%.rows' ORDER BY f DESC LIMIT 1") // the latest first day: the statement's
            .text.value_or("");
    ASSERT_FALSE(file.empty());
    const std::string bytes = "pg_read_binary_file('" + file + "')";
    const std::string damages[] = {
        "substring(" + bytes + " FROM 1 FOR length(" + bytes + ") - 5)",
        "overlay(" + bytes + " PLACING '\\xffffffffffffffff'::bytea FROM length(" + bytes + ") / 2)",
        "substring(" + bytes + " FROM 1 FOR 100) || substring(" + bytes + " FROM length(" + bytes + ") - 15)",
    };
    auto exportBytes = [&](const std::string& bytea) {
        return run(connection, "DO $$ DECLARE o oid := lo_from_bytea(0, " + bytea + "); BEGIN PERFORM lo_export(o, '" + file +
                                   "'); PERFORM lo_unlink(o); END $$");
    };
    for (const auto& damage : damages) {
        ASSERT_EQ(exportBytes(damage), "");
        auto [reader, damaged] = newSession();
        EXPECT_EQ(damaged.shared, 3) << damage;
        EXPECT_EQ(damaged.total, newest.total) << damage;
        same(reader, damage);
        EXPECT_EQ(newSession().second.shared, 4) << damage << ": written again by the session that read the table";
    }
    // The second half of the file all ones, its last four bytes the CRC-32C of the rest again.
    std::string hex = evaluate(connection, "encode(" + bytes + ", 'hex')").text.value_or("");
    ASSERT_GT(hex.size(), 200u);
    for (size_t i = hex.size() / 2; i < hex.size() - 8; ++i)
        hex[i] = 'f';
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16)); };
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < hex.size() / 2 - 4; ++i) {
        crc ^= byteAt(i);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    char trailer[9];
    std::snprintf(trailer, sizeof(trailer), "%02x%02x%02x%02x", crc & 0xFF, (crc >> 8) & 0xFF, (crc >> 16) & 0xFF, crc >> 24);
    hex.replace(hex.size() - 8, 8, trailer);
    ASSERT_EQ(exportBytes("decode('" + hex + "', 'hex')"), "");
    auto [reader, forged] = newSession();
    EXPECT_EQ(forged.shared, 3) << "a file whose offsets name nothing is read past";
    EXPECT_EQ(forged.total, newest.total);
    same(reader, "garbage with a right checksum");
}

// Under a parallel plan the calls stay in the session's own process, where the tables are kept:
// a parallel worker would read the ledger again for every statement and keep nothing. An older
// server whose compiled routines were parallel safe gets them restricted from the upgrade.
TEST_F(CompiledRoutines, CallsStayInTheSessionsProcessUnderAParallelPlan) {
    const std::string consumption = "\"CONSUMO_MEDIO\"(\"CODIGO_MATERIAL\", '2024-06-15')";
    const std::string statement = "SELECT sum(" + consumption + ") FROM \"MATERIAL\"";
    const double materials = evaluate(connection, "count(*) FROM \"MATERIAL\"").number.value_or(0);
    ASSERT_EQ(run(connection, "SET parallel_setup_cost = 0; SET parallel_tuple_cost = 0;"
                              " SET min_parallel_table_scan_size = 0; SET max_parallel_workers_per_gather = 2;"
                              " SET parallel_leader_participation = off"), // the workers scan every row
              "");
    auto parallel = [&] {
        PGresult* r = PQexec(connection, ("EXPLAIN " + statement).c_str());
        std::string plan;
        for (int i = 0; PQresultStatus(r) == PGRES_TUPLES_OK && i < PQntuples(r); ++i)
            plan += PQgetvalue(r, i, 0);
        PQclear(r);
        return plan.find("Gather") != std::string::npos;
    };
    auto checkKeptInTheSession = [&](const std::string& step) {
        const std::string first = total(connection, consumption);
        const long long kept = routineCount(connection, "mantidas"), answered = routineCount(connection, "respondidas"),
                        reads = routineCount(connection, "razao");
        EXPECT_EQ(total(connection, consumption), first) << step;
        EXPECT_EQ(routineCount(connection, "mantidas"), kept + 1) << step;
        EXPECT_EQ(routineCount(connection, "razao"), reads) << step;
        EXPECT_EQ(routineCount(connection, "respondidas"), answered + static_cast<long long>(materials))
            << step << ": every call answered in the session's process";
    };
    ASSERT_TRUE(parallel()) << "the table is scanned in parallel";
    checkKeptInTheSession("installed");

    ASSERT_EQ(run(connection, "DO $$ DECLARE f regprocedure; BEGIN FOR f IN SELECT p.oid::regprocedure FROM pg_proc p"
                              " JOIN pg_language l ON l.oid = p.prolang WHERE l.lanname = 'c' AND p.proparallel = 'r'"
                              " LOOP EXECUTE format('ALTER FUNCTION %s PARALLEL SAFE', f); END LOOP; END $$"),
              "");
    EXPECT_EQ(pg::upgrade(connection),
              std::vector<std::string>{"rotinas compiladas declaradas PARALLEL RESTRICTED (lidas pelo processo da sessão)"});
    EXPECT_EQ(pg::upgrade(connection), std::vector<std::string>{});
    ASSERT_TRUE(parallel());
    checkKeptInTheSession("upgraded");
}

// The newest ledger row of every material and warehouse, as the trigger keeps it, against the
// ledger itself, after each kind of write.
TEST_F(CompiledRoutines, NewestBalancesFollowEveryWriteToTheLedger) {
    ASSERT_EQ(pg::checkData(connection), std::vector<std::string>{});
    const std::string m = "(SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    const std::string other = "(SELECT min(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    const std::string insert = "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                               " \"CODIGO_ALMOXARIFADO\", \"SALDO\", \"CUSTO_MEDIO\") SELECT " + m + ", ";
    const std::string writes[] = {
        insert + "'2020-01-01', 11, 99, 9",  // older than the newest: nothing changes
        insert + "'2025-01-01', 11, 5, 3",   // newer
        insert + "'2025-01-01', 11, 6, 3.5 ON CONFLICT (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\")"
                 " DO UPDATE SET \"SALDO\" = EXCLUDED.\"SALDO\"", // the newest row replaced
        insert + "'2025-02-01', 53, 1, 1",   // a warehouse of its own
        "UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"SALDO\" = \"SALDO\" + 1 WHERE \"CODIGO_MATERIAL\" = " + m,
        "UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"DATA_SALDO\" = '2019-01-01' WHERE \"CODIGO_MATERIAL\" = " + m +
            " AND \"DATA_SALDO\" = '2025-01-01'", // the newest moved back in time
        "UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"CODIGO_ALMOXARIFADO\" = 52 WHERE \"CODIGO_MATERIAL\" = " + m +
            " AND \"CODIGO_ALMOXARIFADO\" = 53", // to another warehouse
        "UPDATE \"CONTA_CORRENTE_ESTOQUE\" SET \"CODIGO_MATERIAL\" = " + other + " WHERE \"CODIGO_MATERIAL\" = " + m +
            " AND \"CODIGO_ALMOXARIFADO\" = 52", // to another material
        "DELETE FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = " + m + " AND \"DATA_SALDO\" ="
            " (SELECT max(\"DATA_SALDO\") FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = " + m + ")",
        "DELETE FROM \"CONTA_CORRENTE_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = " + m, // no row left
    };
    for (const std::string& write : writes) {
        ASSERT_EQ(run(connection, write), "") << write;
        EXPECT_EQ(pg::checkData(connection), std::vector<std::string>{}) << write;
    }
    EXPECT_EQ(evaluate(connection, "count(*) FROM \"ULTIMO_SALDO_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = " + m).number, 0.0);
    // The check finds a table out of step.
    ASSERT_EQ(run(connection, "UPDATE \"ULTIMO_SALDO_ESTOQUE\" SET \"SALDO\" = \"SALDO\" + 1 WHERE \"CODIGO_MATERIAL\" = " + other), "");
    EXPECT_EQ(pg::checkData(connection).size(), 1u);
}

// Two sessions writing rows of one material and warehouse at once: the second waits for the
// first, neither fails, and the newer row stays whatever the order of the commits.
TEST_F(CompiledRoutines, TwoWritersOfOnePairWaitForEachOtherAndTheNewestRowStays) {
    const std::string m = "(SELECT max(\"CODIGO_MATERIAL\") FROM \"MATERIAL\")";
    auto insert = [&](const char* day, int balance) {
        return "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\","
               " \"SALDO\", \"CUSTO_MEDIO\") SELECT " + m + ", '" + day + "', 11, " + std::to_string(balance) + ", 1";
    };
    for (const bool newerFirst : {true, false}) {
        SCOPED_TRACE(newerFirst ? "the newer row first" : "the older row first");
        const char* first = newerFirst ? "2025-03-01" : "2025-05-01";
        const char* second = newerFirst ? "2025-02-01" : "2025-06-01";
        pg_conn* a = database->connect();
        pg_conn* b = database->connect();
        ASSERT_EQ(run(a, "BEGIN"), "");
        ASSERT_EQ(run(a, insert(first, 1)), "");
        ASSERT_EQ(run(b, "BEGIN"), "");
        ASSERT_EQ(PQsendQuery(b, insert(second, 2).c_str()), 1); // waits for a's row of the pair
        ASSERT_EQ(run(a, "COMMIT"), "");
        std::string error;
        while (PGresult* r = PQgetResult(b)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                error = PQresultErrorMessage(r);
            PQclear(r);
        }
        EXPECT_EQ(error, "");
        ASSERT_EQ(run(b, "COMMIT"), "");
        EXPECT_EQ(pg::checkData(connection), std::vector<std::string>{});
        EXPECT_EQ(evaluate(connection, "to_char(\"DATA_SALDO\", 'YYYY-MM-DD') FROM \"ULTIMO_SALDO_ESTOQUE\""
                                       " WHERE \"CODIGO_MATERIAL\" = " + m + " AND \"CODIGO_ALMOXARIFADO\" = 11")
                      .text.value_or(""),
                  newerFirst ? first : second);
    }
}

} // namespace

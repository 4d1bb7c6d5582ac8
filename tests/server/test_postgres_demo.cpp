// The routines give the same figures on PostgreSQL as on the file, material by material, over a
// small demo data set (several warehouses per company, receipts on shared days, written-off and
// partly received purchases): the file's figure is the expectation.
#include "BackendSupport.h"
#include "server/DemoData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace zavra::server::test;
using zavra::server::CalendarDay;
using zavra::server::DemoData;
using zavra::server::DemoOptions;
using zavra::server::Fixture;

namespace {

// Runs the expression once per row of MATERIAL on the SQLite file, after forBackend rewrites it
// for that backend, and keys each figure by material code; a NULL result is stored as nullopt, so
// "no figure" stays distinct from 0. EXPECT_EQ is used because gtest's ASSERT macros cannot sit in
// a function that returns a value.
std::map<long long, std::optional<double>> figuresOnFile(sqlite3* db, const std::string& expression) {
    std::map<long long, std::optional<double>> out;
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT \"CODIGO_MATERIAL\", " + forBackend(Backend::Sqlite, expression) + " FROM \"MATERIAL\"";
    EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out[sqlite3_column_int64(stmt, 0)] =
            sqlite3_column_type(stmt, 1) == SQLITE_NULL ? std::nullopt : std::optional<double>(sqlite3_column_double(stmt, 1));
    sqlite3_finalize(stmt);
    return out;
}

// PostgreSQL counterpart of figuresOnFile with the same keys and NULL handling; libpq returns
// every cell as text, so the code and the figure are parsed back with atoll and strtod.
std::map<long long, std::optional<double>> figuresOnPostgres(pg_conn* c, const std::string& expression) {
    std::map<long long, std::optional<double>> out;
    const std::string sql = "SELECT \"CODIGO_MATERIAL\", " + forBackend(Backend::Postgres, expression) + " FROM \"MATERIAL\"";
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQresultErrorMessage(r);
    for (int i = 0; i < PQntuples(r); ++i)
        out[std::atoll(PQgetvalue(r, i, 0))] =
            PQgetisnull(r, i, 1) ? std::nullopt : std::optional<double>(std::strtod(PQgetvalue(r, i, 1), nullptr));
    PQclear(r);
    return out;
}

// The two databases are built once for the whole suite and shared by every test through the static
// members.
class DemoOnBothBackends : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Without a PostgreSQL connection string nothing is built and the pointers stay null;
        // SetUp then skips each test, so they are never dereferenced.
        if (postgresConninfo().empty())
            return;
        // The in-memory file uses a fixed seed and a fixed "today", so the date-relative figures
        // come out the same on every run.
        file = new Fixture(Fixture::Options{.inMemory = true});
        DemoOptions options;
        options.materials = 400;
        options.seed = 7;
        options.today = CalendarDay(2024, 6, 15);
        DemoData::generate(file->db(), options);
        // The scratch database is installed first, and then the file's rows are copied into it, so
        // both backends hold identical data.
        postgres = new ScratchDatabase();
        connection = postgres->installed();
        file->copyTo(connection);
    }
    // Deleting null pointers does nothing, so this also works when SetUpTestSuite returned early.
    static void TearDownTestSuite() {
        delete postgres;
        delete file;
        postgres = nullptr;
        file = nullptr;
    }
    void SetUp() override {
        if (postgresConninfo().empty())
            GTEST_SKIP() << kNoPostgres;
    }
    static Fixture* file;
    static ScratchDatabase* postgres;
    static pg_conn* connection;
};
Fixture* DemoOnBothBackends::file = nullptr;
ScratchDatabase* DemoOnBothBackends::postgres = nullptr;
pg_conn* DemoOnBothBackends::connection = nullptr;

TEST_F(DemoOnBothBackends, EveryRoutineGivesTheFilesFigureForEveryMaterial) {
    // Each routine appears with varied arguments: warehouse 0 or the column, flags 0 or 1, and
    // dates inside and outside the recent period.
    const char* const expressions[] = {
        "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(\"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", '2024-06-15')",
        "ZAVRA_MAT.ESTOQUE_ATUAL_ALMOXARIFADO(\"CODIGO_MATERIAL\", 0, '2023-11-30 10:00:00')",
        "ZAVRA_MAT.ESTOQUE_ATUAL(\"CODIGO_MATERIAL\", '2024-06-15', 1)",
        "ZAVRA_MAT.ESTOQUE_ATUAL(\"CODIGO_MATERIAL\", '2024-02-29', 0)",
        "ZAVRA_MAT.CONSUMO_MEDIO(\"CODIGO_MATERIAL\", '2024-06-15')",
        "ZAVRA_MAT.CONSUMO_ACUMULADO(\"CODIGO_ALMOXARIFADO\", \"CODIGO_MATERIAL\", '2024-06-15', 'AT')",
        "ZAVRA_MAT.CONSUMO_ACUMULADO(0, \"CODIGO_MATERIAL\", '2024-03-10', 'AN')",
        "ZAVRA_MAT.ENTRADAS(\"CODIGO_MATERIAL\", '2024-01-01', '2024-06-15', 4)",
        "ZAVRA_MAT.SAIDAS(\"CODIGO_MATERIAL\", '2023-07-01', '2024-06-15', 0)",
        "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO(\"CODIGO_MATERIAL\", '2024-01-01', '2024-06-15', 1)",
        "ZAVRA_MAT.CONSUMO_MEDIO_PERIODO_MES(\"CODIGO_MATERIAL\", '2024-04-01', '2024-06-15', 3)",
        "ZAVRA_MAT.CUSTO_MEDIO(\"CODIGO_MATERIAL\", '2024-06-15', 1)",
        "ZAVRA_MAT.CUSTO_MEDIO(\"CODIGO_MATERIAL\", '2023-09-15', 0)",
        "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(\"CODIGO_MATERIAL\", 1)",
        "ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(\"CODIGO_MATERIAL\")",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(\"CODIGO_MATERIAL\", 0, 0, '2024-06-15', 0, 0)",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.QUANTIDADE_SOLICITACAO(\"CODIGO_MATERIAL\", \"CODIGO_ALMOXARIFADO\", 1, '2024-05-01', 0, 0)",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.CONSUMO_MEDIO_TRIMESTRE(\"CODIGO_MATERIAL\", '2024-06-15', 4)",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(\"CODIGO_MATERIAL\", '2024-06-15', 1)",
        "ZAVRA_MAT.PKG_SOLICITACAO_COMPRA.VALOR_ULTIMA_COMPRA(\"CODIGO_MATERIAL\", '2024-01-20', 0)",
    };
    for (const char* expression : expressions) {
        const auto expected = figuresOnFile(file->db(), expression);
        const auto got = figuresOnPostgres(connection, expression);
        // ASSERT ends the test on a row-count mismatch before any got.at lookup.
        ASSERT_EQ(got.size(), expected.size()) << expression;
        int differences = 0;
        bool someNonZero = false;
        for (const auto& [material, figure] : expected) {
            const auto& other = got.at(material);
            someNonZero = someNonZero || (figure && *figure != 0);
            // The tolerance is relative, with a floor of 1: a figure of 250000 allows 0.00025, and
            // 0.5 allows 1e-9. When either side is null, both must be null to count as the same.
            const bool same = figure && other ? std::fabs(*figure - *other) <= 1e-9 * std::max(1.0, std::fabs(*figure))
                                              : figure.has_value() == other.has_value();
            // Every difference is counted, but only the first three per expression are reported,
            // which keeps the output short.
            if (!same && ++differences <= 3)
                ADD_FAILURE() << expression << ", material " << material << ": file " << figure.value_or(NAN)
                              << ", PostgreSQL " << other.value_or(NAN);
        }
        EXPECT_EQ(differences, 0) << expression;
        // An expression that gives 0 or null for all materials would pass without testing
        // anything, so it fails here.
        EXPECT_TRUE(someNonZero) << expression << " is 0 for every material: the case shows nothing";
    }
}

} // namespace

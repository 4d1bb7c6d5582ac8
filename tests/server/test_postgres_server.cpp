// The server on PostgreSQL: the installer, the check, the session state private to each
// connection, the role's password and the on-line posting check.
#include "PostgresTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zavra::server::test;
namespace pg = zavra::server::postgres;

namespace {

class PostgresServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (postgresConninfo().empty())
            GTEST_SKIP() << kNoPostgres;
        db = std::make_unique<ScratchDatabase>();
        admin = db->installed();
    }
    std::unique_ptr<ScratchDatabase> db;
    pg_conn* admin = nullptr;
};

TEST_F(PostgresServer, InstallsACompleteServerAndTheCheckSeesWhatIsMissing) {
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA_MAT\".\"MATERIAL\" DROP COLUMN \"LEAD_TIME\";"
                         " DROP FUNCTION \"ZAVRA_MAT\".\"CUSTO_MEDIO\"; DROP VIEW \"ZAVRA_MAT\".\"V_ALMOXARIFADO\""), "");
    const auto problems = pg::check(admin);
    for (const char* wanted : {"tabela ZAVRA_MAT.MATERIAL: coluna LEAD_TIME ausente", "rotina ZAVRA_MAT.CUSTO_MEDIO ausente",
                               "visão ZAVRA_MAT.V_ALMOXARIFADO ausente"})
        EXPECT_NE(std::find(problems.begin(), problems.end(), wanted), problems.end()) << wanted;
}

} // namespace

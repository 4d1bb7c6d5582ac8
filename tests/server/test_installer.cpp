// The installer: the registry names exactly the functions it installs, a handle with cached
// statements still closes cleanly, and installing again starts a fresh session.
#include "ServerTestSupport.h"
#include "platform/db/SqliteExtension.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::test::evaluate;
using zavra::server::test::run;

namespace {

TEST(Installer, RegistryNamesEveryInstalledRoutine) {
    zavra::server::install();
    Fixture f(Fixture::Options{.inMemory = true});
    for (const auto& name : zavra::server::routineNames()) {
        EXPECT_TRUE(zavra::db::isRegisteredRoutine(name)) << name;
        std::string function = zavra::db::sqliteRoutineName(name);
        for (char& c : function)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(evaluate(f.db(), "COUNT(*) FROM pragma_function_list WHERE name = '" + function + "'").number.value_or(0) > 0, true)
            << name;
    }
    EXPECT_FALSE(zavra::db::isRegisteredRoutine("ZAVRA_MAT.NAO_EXISTE"));
}

TEST(Installer, HandleWithCachedStatementsClosesCleanly) {
    Fixture f;
    f.basics();
    f.material(1, "PARAFUSO");
    f.movement(1, 1, "2024-01-10", 10, 2, 1.5);
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(f.path().c_str(), &h), SQLITE_OK);
    zavra::server::installOn(h, {f.path(), "ZAVRA"});
    EXPECT_EQ(evaluate(h, "ZAVRA_MAT__ESTOQUE_ATUAL(1, '2024-02-01', 0)").number, 8.0);
    EXPECT_EQ(evaluate(h, "ZAVRA_MAT__CUSTO_MEDIO(1, '2024-02-01', 1)").number, 1.5);
    EXPECT_TRUE(evaluate(h, "NEXTVAL('SQ_SOLICITACAO_COMPRA')").ok);
    // sqlite3_close refuses a handle with unfinalized statements: the routines' cache must go first.
    EXPECT_EQ(sqlite3_close(h), SQLITE_OK);
}

TEST(Installer, InstallingAgainStartsAFreshSession) {
    Fixture f(Fixture::Options{.inMemory = true});
    f.basics();
    f.setCompany(1);
    ASSERT_EQ(run(f.db(), "INSERT INTO ZAVRA_SESSION (NAME) VALUES ('x')"), "");
    zavra::server::installOn(f.db(), {"", "OUTRO"});
    EXPECT_EQ(evaluate(f.db(), "ZAVRA__PKG_ZAVRA__GET_EMPRESA()").number, 0.0);
    EXPECT_EQ(evaluate(f.db(), "USER()").text, "OUTRO");
    EXPECT_EQ(evaluate(f.db(), "COUNT(*) FROM ZAVRA_SESSION").number, 1.0); // the session's rows stay with the handle
    EXPECT_EQ(evaluate(f.db(), "ZAVRA_MAT__ESTOQUE_ATUAL(1, '2024-02-01', 0)").number, 0.0);
}

} // namespace

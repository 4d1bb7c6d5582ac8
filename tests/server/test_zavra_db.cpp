// The zavra-db program: init, check, stats and sql as a user runs them.
#include "ServerTestSupport.h"
#include "platform/db/SqliteExtension.h"
#include "server/Server.h"
#include "server/SqlCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int code = -1;
    std::string out, err;
};

class ZavraDb : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zavra-db-test-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    Outcome zavraDb(const std::string& args, const std::string& input = "", const std::string& environment = "") {
        const fs::path in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
        std::ofstream(in) << input;
        const std::string command = environment + " " + std::string(ZAVRA_BIN_DIR) + "/zavra-db " + args + " < " + in.string() + " > "
                                    + out.string() + " 2> " + err.string();
        Outcome r;
        const int status = std::system(command.c_str());
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        auto read = [](const fs::path& p) {
            std::stringstream s;
            s << std::ifstream(p).rdbuf();
            return s.str();
        };
        r.out = read(out);
        r.err = read(err);
        return r;
    }
    std::string file(const char* name) { return (dir / name).string(); }

    fs::path dir;
};

TEST_F(ZavraDb, InitThenCheckAFreshFile) {
    const std::string db = file("novo.db");
    Outcome init = zavraDb("init " + db);
    ASSERT_EQ(init.code, 0) << init.err;
    Outcome check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("Verificação concluída sem erros"), std::string::npos) << check.out;
    EXPECT_EQ(check.err, "");
    Outcome stats = zavraDb("stats " + db);
    EXPECT_EQ(stats.code, 0);
    EXPECT_NE(stats.out.find("ZAVRA_MAT.SOLICITACAO_COMPRA"), std::string::npos);
}

TEST_F(ZavraDb, InitNeverOverwritesAnExistingFileUnlessAsked) {
    const std::string db = file("existente.db");
    std::ofstream(db) << "dados de alguém";
    Outcome again = zavraDb("init " + db);
    EXPECT_NE(again.code, 0);
    EXPECT_NE(again.err.find("já existe"), std::string::npos) << again.err;
    std::stringstream kept;
    kept << std::ifstream(db).rdbuf();
    EXPECT_EQ(kept.str(), "dados de alguém");
    EXPECT_EQ(zavraDb("init " + db + " --force").code, 0);
    EXPECT_EQ(zavraDb("check " + db).code, 0);
    EXPECT_NE(zavraDb("init " + file("x.db") + " --materials muitos").code, 0);
}

TEST_F(ZavraDb, CheckReportsAMissingTableAndAMissingFile) {
    const std::string db = file("quebrado.db");
    ASSERT_EQ(zavraDb("init " + db).code, 0);
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    ASSERT_EQ(zavra::server::test::run(h, "DROP VIEW V_HISTORICO_CONSUMO_COMPRA"), "");
    sqlite3_close(h);
    Outcome check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find("V_HISTORICO_CONSUMO_COMPRA"), std::string::npos) << check.err;
    EXPECT_EQ(zavraDb("check " + file("nao-existe.db")).code, 1);
}

TEST_F(ZavraDb, CheckMigratesDatesOfAnOlderFileAndReportsImpossibleOnes) {
    const std::string db = file("antigo.db");
    ASSERT_EQ(zavraDb("init " + db).code, 0);
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    // A version 1 file as other tools wrote it: a date without time, one with a 'T' and seconds'
    // fractions, a Julian day number.
    ASSERT_EQ(zavra::server::test::run(h, "PRAGMA user_version = 1;"
                                          "INSERT INTO EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL) VALUES (1, 'A');"
                                          "INSERT INTO ORDEM_SERVICO (SEQUENCIAL_ORDEM_SERVICO, CODIGO_EMPRESA, DATA_ABERTURA,"
                                          " DESCRICAO_ORDEM_SERVICO, DATA_PRE_ENCERRAMENTO, DATA_ENCERRAMENTO) VALUES"
                                          " (1, 1, '2024-01-15', 'OS', '2024-02-01T08:30:00.250', 2460355.5)"),
              "");
    sqlite3_close(h);
    Outcome check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("migração do esquema 1 para 2: 3 data(s) convertida(s)"), std::string::npos) << check.out;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT DATA_ABERTURA || '|' || DATA_PRE_ENCERRAMENTO || '|' || DATA_ENCERRAMENTO FROM ORDEM_SERVICO",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                 "2024-01-15 00:00:00|2024-02-01 08:30:00|2024-02-15 00:00:00");
    sqlite3_finalize(st);
    // An impossible date in the stored shape is not guessed at: check names it.
    ASSERT_EQ(zavra::server::test::run(h, "UPDATE ORDEM_SERVICO SET DATA_ABERTURA = '2024-02-30 00:00:00'"), "");
    sqlite3_close(h);
    check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find("coluna DATA_ABERTURA com 1 data(s) fora do formato"), std::string::npos) << check.err;
    EXPECT_EQ(check.out.find("migração"), std::string::npos) << "migrated once";
}

TEST_F(ZavraDb, RolePasswordComesFromTheEnvironmentAndOnlyItsHashIsStored) {
    const std::string db = file("papel.db");
    const std::string password = "OUTRA0SENHA0DE0TESTE000000001";
    ASSERT_EQ(zavraDb("init " + db, "", "ZAVRA_ROLE_PASSWORD=" + password).code, 0);
    std::stringstream raw;
    raw << std::ifstream(db, std::ios::binary).rdbuf();
    EXPECT_EQ(raw.str().find(password), std::string::npos);

    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    zavra::server::installOn(h, {db, "ZAVRA"});
    EXPECT_EQ(zavra::server::test::run(h, "SELECT SET_ROLE('ZAVRA_USER', 'ZAVRAUSER2024ROLEPASSWORD0001')").rfind("ORA-01979", 0), 0u);
    EXPECT_EQ(zavra::server::test::run(h, "SELECT SET_ROLE('ZAVRA_USER', '" + password + "')"), "");
    sqlite3_close(h);
}

TEST_F(ZavraDb, SqlPrintsCsvAndStopsAtTheFirstError) {
    const std::string db = file("sql.db");
    ASSERT_EQ(zavraDb("init " + db + " --materials 30 --seed 2 --date 2024-06-15").code, 0);
    Outcome ok = zavraDb("sql " + db + " --company 1 --param a=f:1.5 --param b=i:7 --param c=s:x,y --param d=d:05/03/2024",
                     "select :a a, :b b, :c c, :d d from dual\n"
                     "select zavra.pkg_zavra.get_empresa empresa, user usuario from dual\n");
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "A,B,C,D\n1.5,7,\"x,y\",05/03/2024 00:00:00\n\nEMPRESA,USUARIO\n1,ZAVRA\n");

    Outcome blocks = zavraDb("sql " + db + " --user consulta",
                         "select codigo_empresa\n  from zavra_fis.empresa\n where zavra.permissao_empresa(codigo_empresa) = 1\n"
                         " order by 1\n/\n");
    EXPECT_EQ(blocks.code, 0) << blocks.err;
    EXPECT_EQ(blocks.out, "CODIGO_EMPRESA\n1\n2\n");

    Outcome bad = zavraDb("sql " + db, "select 1 um from dual\nselect * from zavra_mat.nao_existe\nselect 2 dois from dual\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "UM\n1\n");
    EXPECT_EQ(bad.err.rfind("ORA-00942", 0), 0u) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    EXPECT_EQ(zavraDb("sql " + db + " --param n=f:abc", "select 1 from dual\n").code, 2);
}

TEST_F(ZavraDb, TwoProcessesDrawDistinctRequestNumbers) {
    const std::string db = file("seq.db");
    ASSERT_EQ(zavraDb("init " + db).code, 0);
    std::string input;
    for (int i = 0; i < 40; ++i)
        input += "SELECT /*PRG# 2075*/ ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL \"NUMERO\" FROM DUAL\n";
    std::ofstream(dir / "seq.sql") << input;
    const std::string bin = std::string(ZAVRA_BIN_DIR) + "/zavra-db sql " + db + " < " + (dir / "seq.sql").string();
    const std::string both = "(" + bin + " > " + (dir / "a.csv").string() + " & " + bin + " > " + (dir / "b.csv").string() + " & wait)";
    ASSERT_EQ(std::system(both.c_str()), 0);
    std::set<long> numbers;
    int lines = 0;
    for (const char* name : {"a.csv", "b.csv"}) {
        std::ifstream in(dir / name);
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line == "NUMERO")
                continue;
            ++lines;
            numbers.insert(std::stol(line));
        }
    }
    EXPECT_EQ(lines, 80);
    EXPECT_EQ(numbers.size(), 80u) << "every number drawn once";
    EXPECT_EQ(*numbers.rbegin(), 80);
}

TEST(SqlCommandInput, StatementsAreLinesOrBlocksBetweenSlashes) {
    using zavra::server::SqlCommand;
    EXPECT_EQ(SqlCommand::split("select 1 from dual\n\n  \nselect 2 from dual\r\n"),
              (std::vector<std::string>{"select 1 from dual", "select 2 from dual"}));
    EXPECT_EQ(SqlCommand::split("BEGIN\n  p;\nEND;\n/\nselect 2\nfrom dual\n /\n"),
              (std::vector<std::string>{"BEGIN\n  p;\nEND;", "select 2\nfrom dual"}));
    EXPECT_TRUE(SqlCommand::split("\n\n").empty());
}

} // namespace

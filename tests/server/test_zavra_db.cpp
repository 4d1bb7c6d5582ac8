// The zavra-db program: init, check, stats and sql as a user runs them.
#include "PostgresTestSupport.h"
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

// What one run of zavra-db left behind: the exit code (-1 when the process did not exit normally)
// and the full text written to stdout and stderr.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Each test gets a directory named after the process id and the test's name, so concurrent runs of
// the suite and different tests never share files. It is emptied before the test and removed after
// it.
class ZavraDb : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("zavra-db-test-" + std::to_string(::getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears whatever an earlier run with the same process id and test name left behind.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the built program through the shell, with input fed from a file on stdin and both
    // outputs sent to files that are read back once it ends. environment goes in front of the
    // command, so an assignment such as VAR=value holds for this run only. args are pasted
    // unquoted, so an argument with spaces must bring its own shell quotes, as the PostgreSQL
    // connection strings below do.
    Outcome zavraDb(const std::string& args, const std::string& input = "", const std::string& environment = "") {
        const fs::path in = dir / "in.txt", out = dir / "out.txt", err = dir / "err.txt";
        // The temporary stream is destroyed at the end of this statement, so the input is flushed
        // and closed before the program reads it.
        std::ofstream(in) << input;
        const std::string command = environment + " " + std::string(ZAVRA_BIN_DIR) + "/zavra-db " + args + " < " + in.string() + " > "
                                    + out.string() + " 2> " + err.string();
        Outcome r;
        const int status = std::system(command.c_str());
        // std::system returns a wait status; a run ended by a signal is reported as -1, which no
        // case expects.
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

// A file just made by init passes check with nothing on stderr, and stats lists its tables by
// their qualified names.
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

// init refuses an existing file and leaves its bytes untouched; only --force replaces it, and the
// result then passes check. A --materials value that is not a number is refused.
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

// The file is changed behind the program's back with plain SQLite. Dropping one view makes check
// exit with 1 and name the view on stderr; a file that does not exist also gives 1.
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

// user_version 1 marks the old layout, so check migrates it to 4 and reports the three dates it
// rewrote. '2024-01-15' gets midnight, the 'T' form loses the 'T' and the fraction, and the Julian
// day 2460355.5 becomes 2024-02-15 00:00:00. A second check finds the version current and prints
// no migration. An impossible date already in the stored shape is reported with exit 1 rather than
// changed.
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
    EXPECT_NE(check.out.find("migração do esquema 1 para 4: 3 data(s) convertida(s)"), std::string::npos) << check.out;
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

// Dropping the balance triggers, ULTIMO_SALDO_ESTOQUE, the ledger's date index and
// ALTERACAO_ESTOQUE, then setting user_version to 2, leaves the file in the version 2 layout.
// stats must still work on it before check migrates it.
TEST_F(ZavraDb, CheckGivesAVersion2FileTheLedgerDayIndexAndNewestBalances) {
    const std::string db = file("versao2.db");
    ASSERT_EQ(zavraDb("init " + db + " --demo --materials 30").code, 0);
    sqlite3* h = nullptr;
    sqlite3_open(db.c_str(), &h);
    ASSERT_EQ(zavra::server::test::run(h, "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_SALDO_INS;"
                                          "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_SALDO_DEL;"
                                          "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_SALDO_UPD;"
                                          "DROP TABLE ULTIMO_SALDO_ESTOQUE; DROP INDEX CONTA_CORRENTE_ESTOQUE_DATA;"
                                          "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_INS;"
                                          "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_DEL;"
                                          "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_UPD; DROP TABLE ALTERACAO_ESTOQUE;"
                                          "PRAGMA user_version = 2;"),
              "");
    sqlite3_close(h);
    // A version 2 file opens and works as it is.
    Outcome stats = zavraDb("stats " + db);
    EXPECT_EQ(stats.code, 0) << stats.err;
    Outcome check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("migração do esquema 2 para 4"), std::string::npos) << check.out;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* st = nullptr;
    // The first column counts the rebuilt newest balances. The second counts ledger rows, one per
    // material and warehouse taken at its latest DATA_SALDO, that have no identical row in
    // ULTIMO_SALDO_ESTOQUE. SQLite fills the bare SALDO and CUSTO_MEDIO columns from the row
    // holding the MAX, so 0 means every pair's newest balance and cost match.
    sqlite3_prepare_v2(h,
                       "SELECT (SELECT COUNT(*) FROM ULTIMO_SALDO_ESTOQUE),"
                       "       (SELECT COUNT(*) FROM (SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, MAX(DATA_SALDO), SALDO,"
                       "               CUSTO_MEDIO FROM CONTA_CORRENTE_ESTOQUE GROUP BY 1, 2"
                       "        EXCEPT SELECT * FROM ULTIMO_SALDO_ESTOQUE))",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_int(st, 0), 0);
    EXPECT_EQ(sqlite3_column_int(st, 1), 0);
    sqlite3_finalize(st);
    EXPECT_NE(check.out.find("OK    saldos mais recentes conferem com o razão de estoque"), std::string::npos) << check.out;
    // The ledger's changes are listed from then on: the migration lists the whole ledger (NULL),
    // each later change its material.
    ASSERT_EQ(zavra::server::test::run(h, "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO WHERE CODIGO_MATERIAL ="
                                          " (SELECT MIN(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE)"),
              "");
    sqlite3_prepare_v2(h,
                       "SELECT group_concat(IFNULL(CODIGO_MATERIAL, 'todos'), ' ') FROM (SELECT DISTINCT CODIGO_MATERIAL"
                       "  FROM ALTERACAO_ESTOQUE ORDER BY SEQUENCIA)"
                       " UNION ALL SELECT MIN(CODIGO_MATERIAL) FROM CONTA_CORRENTE_ESTOQUE",
                       -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const std::string listed = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(listed, "todos " + std::to_string(sqlite3_column_int64(st, 0)));
    sqlite3_finalize(st);
    // A newest balance written around the triggers is reported.
    ASSERT_EQ(zavra::server::test::run(h, "UPDATE ULTIMO_SALDO_ESTOQUE SET SALDO = SALDO + 1 WHERE CODIGO_MATERIAL ="
                                          " (SELECT MIN(CODIGO_MATERIAL) FROM ULTIMO_SALDO_ESTOQUE)"),
              "");
    // The newest balance was raised by 1 directly, without touching the ledger, so check must find
    // the mismatch, exit with 1 and print the ERRO line.
    sqlite3_close(h);
    check = zavraDb("check " + db);
    EXPECT_EQ(check.code, 1);
    EXPECT_NE(check.err.find("ERRO  saldos mais recentes conferem com o razão de estoque: "), std::string::npos)
        << check.err;
}

// ZAVRA_ROLE_PASSWORD reaches init through the environment only, and the raw bytes of the file
// must not contain it. Opened again with the routines installed, SET_ROLE refuses another password
// with ORA-01979 and accepts this one; run reports success as an empty error text.
TEST_F(ZavraDb, RolePasswordComesFromTheEnvironmentAndOnlyItsHashIsStored) {
    const std::string db = file("papel.db");
    const std::string password = "OUSJI6UYNAK7IY4YDOBR854124383";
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
    // Each --param is name=type:value, with f, i, s and d read as a real, an integer, text and a
    // dd/mm/yyyy date. The CSV output upper-cases the column names, quotes a field holding a
    // comma, prints a date with its time and leaves an empty line between result sets. GET_EMPRESA
    // answers the --company given, and USER the default ZAVRA.
    Outcome ok = zavraDb("sql " + db + " --company 1 --param a=f:1.5 --param b=i:7 --param c=s:x,y --param d=d:05/03/2024",
                     "select :a a, :b b, :c c, :d d from dual\n"
                     "select zavra.pkg_zavra.get_empresa empresa, user usuario from dual\n");
    EXPECT_EQ(ok.code, 0) << ok.err;
    EXPECT_EQ(ok.out, "A,B,C,D\n1.5,7,\"x,y\",05/03/2024 00:00:00\n\nEMPRESA,USUARIO\n1,ZAVRA\n");

    // The lines up to a line holding only '/' form one statement; with --user consulta,
    // PERMISSAO_EMPRESA lets both companies through.
    Outcome blocks = zavraDb("sql " + db + " --user consulta",
                         "select codigo_empresa\n  from zavra_fis.empresa\n where zavra.permissao_empresa(codigo_empresa) = 1\n"
                         " order by 1\n/\n");
    EXPECT_EQ(blocks.code, 0) << blocks.err;
    EXPECT_EQ(blocks.out, "CODIGO_EMPRESA\n1\n2\n");

    // The first statement's rows are already printed when the second fails. The third never runs,
    // stderr holds a single ORA-00942 line, and the exit code is 1.
    Outcome bad = zavraDb("sql " + db, "select 1 um from dual\nselect * from zavra_mat.nao_existe\nselect 2 dois from dual\n");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "UM\n1\n");
    EXPECT_EQ(bad.err.rfind("ORA-00942", 0), 0u) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

    // A --param whose value does not fit its type is refused with exit code 2.
    EXPECT_EQ(zavraDb("sql " + db + " --param n=f:abc", "select 1 from dual\n").code, 2);
}

// Two runs draw 40 numbers each from the same sequence at the same time; 80 lines, 80 distinct
// values and a largest value of 80 are all checked.
TEST_F(ZavraDb, TwoProcessesDrawDistinctRequestNumbers) {
    const std::string db = file("seq.db");
    ASSERT_EQ(zavraDb("init " + db).code, 0);
    std::string input;
    for (int i = 0; i < 40; ++i)
        input += "SELECT /*PRG# 2075*/ ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL \"NUMERO\" FROM DUAL\n";
    std::ofstream(dir / "seq.sql") << input;
    const std::string bin = std::string(ZAVRA_BIN_DIR) + "/zavra-db sql " + db + " < " + (dir / "seq.sql").string();
    const std::string both = "(" + bin + " > " + (dir / "a.csv").string() + " & " + bin + " > " + (dir / "b.csv").string() + " & wait)";
    // The subshell's exit status comes from wait, so it is the line counts below that show both
    // runs wrote their output.
    ASSERT_EQ(std::system(both.c_str()), 0);
    std::set<long> numbers;
    int lines = 0;
    for (const char* name : {"a.csv", "b.csv"}) {
        std::ifstream in(dir / name);
        std::string line;
        while (std::getline(in, line)) {
            // Each run prints a header and separates result sets with empty lines; only the
            // numbers are counted.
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

// Each bad command gives one clear line and its exit code, and the database it was given (or
// any other one nearby) still passes check and SQLite's integrity check afterwards.
TEST_F(ZavraDb, BadCommandsAreRefusedWithOneLineAndHarmNothing) {
    // base.db is a valid file that must survive every case. vazio.db is empty and texto.db holds
    // one line of plain text, so neither is a database.
    const std::string db = file("base.db");
    ASSERT_EQ(zavraDb("init " + db + " --materials 20 --date 2024-06-15").code, 0);
    std::ofstream(file("vazio.db")).flush();
    std::ofstream(file("texto.db")) << "texto comum\n";
    // In these cases exit code 2 goes with options or commands that cannot be read, and 1 with
    // what the files, the environment or the running statement refuse. The timeout case runs a
    // recursive query that never ends, which is cancelled after 0.5 s with ORA-01013.
    const struct {
        std::string args;
        std::string input;
        std::string environment;
        int code;
        std::string message;
    } cases[] = {
        {"init " + file("x.db") + " --demo --date 0001-01-01", "", "", 2, "--date deve estar entre 1900-01-01 e 9990-12-31"},
        {"init " + file("x.db") + " --demo --date 2024-02-30", "", "", 2, "--date precisa de uma data"},
        {"init " + file("x.db") + " --materials -5", "", "", 2, "--materials precisa de um número"},
        {"init " + file("x.db") + " --seed", "", "", 2, "a opção --seed precisa de um valor"},
        {"init ''", "", "", 2, "o nome do arquivo do banco de dados está vazio"},
        {"init " + file("x.db") + " --compiled-routines /usr/lib/zavra_pg.so", "", "", 1,
         "--compiled-routines é só para um servidor PostgreSQL"},
        {"init " + file("x.db") + " --compiled-routines zavra_pg.so", "", "", 2, "precisa do caminho absoluto"},
        {"init " + file("nao/x.db"), "", "", 1, "a pasta " + file("nao") + " de " + file("nao/x.db") + " não existe"},
        {"init " + db, "", "", 1, "já existe"},
        {"init " + file("y.db"), "", "ZAVRA_ROLE_PASSWORD=", 1, "está vazia"},
        {"init " + file("y.db"), "", "ZAVRA_ROLE_PASSWORD='duas palavras'", 1, "só pode ter letras"},
        {"init " + file("y.db"), "", "ZAVRA_ROLE_PASSWORD=com-hifen", 1, "só pode ter letras"},
        {"check " + file("texto.db"), "", "", 1, "texto.db não é um banco de dados"},
        {"stats " + dir.string(), "", "", 1, "é uma pasta"},
        {"stats " + file("vazio.db"), "", "", 1, "está vazio"},
        {"sql " + file("vazio.db"), "select 1 from dual\n", "", 2, "está vazio"},
        {"sql " + db + " --company nan", "", "", 2, "empresa inválida: nan"},
        {"sql " + db + " --company 1.5", "", "", 2, "empresa inválida: 1.5"},
        {"sql " + db + " --timeout 0", "", "", 2, "--timeout precisa de um número de segundos"},
        {"sql " + db + " --timeout 0.5",
         "with recursive r(n) as (select 1 from dual union all select n + 1 from r) select count(*) from r\n", "", 1,
         "ORA-01013: o usuário solicitou o cancelamento da operação atual (tempo limite de 0.5 s)"},
        {"frobnicate " + db, "", "", 2, "comando desconhecido: frobnicate"},
        {"", "", "", 2, "informe um comando"},
    };
    // SCOPED_TRACE labels every failure with the command line. The message must be on stderr's
    // first line, and after each case base.db must still pass check and SQLite's integrity check.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment + " zavra-db " + c.args);
        const Outcome r = zavraDb(c.args, c.input, c.environment);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        const std::string first = r.err.substr(0, r.err.find('\n'));
        EXPECT_NE(first.find(c.message), std::string::npos) << "the message is the first line: " << r.err;
        const Outcome check = zavraDb("check " + db);
        EXPECT_EQ(check.code, 0) << check.err;
        const Outcome integrity = zavraDb("sql " + db, "select integrity_check resultado from pragma_integrity_check\n");
        EXPECT_EQ(integrity.out, "RESULTADO\nok\n") << integrity.err;
    }
    // "texto comum\n" is 12 bytes, so neither odd file has grown into a database. A refused init
    // never created x.db or y.db.
    for (const char* name : {"vazio.db", "texto.db"})
        EXPECT_LE(fs::file_size(dir / name), 12u) << name << " never rewritten";
    EXPECT_FALSE(fs::exists(file("x.db")) || fs::exists(file("y.db")));
    // Top-level help exits with 0 and lists both the sql usage and the --timeout option.
    const Outcome help = zavraDb("--help");
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("zavra-db sql ARQUIVO"), std::string::npos);
    EXPECT_NE(help.out.find("--timeout S"), std::string::npos);
    // Each subcommand's --help prints that subcommand's usage only, and runs nothing.
    const struct {
        const char* args;
        const char* shows;
        const char* notShown;
    } topics[] = {
        {"sql --help", "zavra-db sql ARQUIVO", "zavra-db init"},
        {"sql nada.db --help", "--timeout S", "zavra-db check"},
        {"init -h", "zavra-db init ARQUIVO", "zavra-db sql"},
        {"check --help", "zavra-db check ARQUIVO", "zavra-db init"},
        {"stats --help", "zavra-db stats ARQUIVO", "zavra-db sql"},
    };
    for (const auto& t : topics) {
        const Outcome r = zavraDb(t.args);
        EXPECT_EQ(r.code, 0) << t.args << ": " << r.err;
        EXPECT_NE(r.out.find(t.shows), std::string::npos) << t.args << ": " << r.out;
        EXPECT_EQ(r.out.find(t.notShown), std::string::npos) << t.args << ": " << r.out;
    }
    // "sql nada.db --help" named a file that must still not exist, so help ran nothing.
    EXPECT_FALSE(fs::exists(file("nada.db")));
}

// COMMIT, ROLLBACK, SAVEPOINT and ROLLBACK TO as Oracle runs them; the exit code says whether the
// rows asked for were stored.
TEST_F(ZavraDb, SqlTransactionStatementsWorkAsOraclesOrAreRefusedBeforeRunning) {
    // next starts at 1000, and insert() turns it into ids 100000, 100100 and so on, so every
    // statement built here inserts a row of its own. Each call advances next, including the calls
    // inside the Case initializers.
    const std::string db = file("tx.db");
    ASSERT_EQ(zavraDb("init " + db + " --materials 5 --date 2024-06-15").code, 0);
    int next = 1000;
    auto insert = [&] {
        return "insert into zavra_mat.observacao_material (id_observacao_material, codigo_material, observacao) values ("
               + std::to_string(next++) + "00, 1, 'x')\n";
    };
    // Reads the number on the line after the header that sql prints.
    auto count = [&] {
        const Outcome r = zavraDb("sql " + db, "select count(*) n from zavra_mat.observacao_material\n");
        return std::stoi(r.out.substr(r.out.find('\n') + 1));
    };
    struct Case {
        const char* name;
        std::string input;
        int code;
        int stored;
        const char* message;
    };
    // The ten statements are built first, each with its own id, so cases can name them; the
    // insert() calls inside the table take the ids after them.
    const std::string a = insert(), b = insert(), c = insert(), d = insert(), e = insert(), f = insert(), g = insert(),
                      h = insert(), i = insert(), j = insert();
    // stored is how many rows the input leaves behind, measured by count before and after. Without
    // a final COMMIT what ran is kept, as the first case shows. A transaction statement inside
    // BEGIN ... END refuses the whole input before any statement runs, so d adds nothing although
    // it comes first. A failing statement undoes only what came after the last commit, so one of
    // its two inserts stays.
    const Case cases[] = {
        {"a savepoint, then an insert, kept at the end", "savepoint a\n" + a, 0, 1, ""},
        {"an insert, then commit", b + "commit\n", 0, 1, ""},
        {"commit in a block is refused before anything runs", "BEGIN\n" + c + ";\ncommit;\nEND;\n/\n", 2, 0,
         "dentro de um bloco BEGIN ... END"},
        {"refused even after statements that would run", d + "/\nBEGIN\n" + e + ";\nrollback;\nEND;\n/\n", 2, 0, "recusada, nada foi executado"},
        {"rollback undoes since the last commit", f + "commit\n" + g + "rollback work\n", 0, 1, ""},
        {"rollback to a savepoint keeps what came before it", h + "savepoint s1\n" + i + "rollback to savepoint s1\n", 0, 1, ""},
        {"an unknown savepoint undoes the transaction", j + "rollback to nenhum\n", 1, 0, "ORA-01086"},
        {"a failing statement undoes since the last commit", insert() + "commit\n" + insert() + "insert into zavra_mat.nao_existe values (1)\n", 1,
         1, "as alterações desde o último COMMIT foram desfeitas"},
        {"SQLite's own transaction statements are refused", "begin transaction\n" + insert(), 2, 0, "use COMMIT, ROLLBACK e SAVEPOINT"},
        {"end is refused", insert() + "end\n", 2, 0, "use COMMIT, ROLLBACK e SAVEPOINT"},
        {"a block without transaction statements runs whole", "BEGIN\n" + insert() + ";\n" + insert() + ";\nEND;\n/\n", 0, 2, ""},
        {"savepoint without a name", "savepoint\n", 2, 0, "SAVEPOINT precisa de um nome"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        const int before = count();
        const Outcome r = zavraDb("sql " + db, t.input);
        EXPECT_EQ(r.code, t.code) << r.err;
        EXPECT_EQ(count() - before, t.stored);
        // An empty message means stderr must stay empty.
        if (*t.message)
            EXPECT_NE(r.err.find(t.message), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
    // After every case the file still passes check.
    EXPECT_EQ(zavraDb("check " + db).code, 0);
}

// By these cases, without a slash each non-blank line is one statement and a trailing \r is
// dropped. Lines followed by a line holding only '/', spaces allowed, are joined with their
// newlines into one statement. Input made only of empty lines gives none.
TEST(SqlCommandInput, StatementsAreLinesOrBlocksBetweenSlashes) {
    using zavra::server::SqlCommand;
    EXPECT_EQ(SqlCommand::split("select 1 from dual\n\n  \nselect 2 from dual\r\n"),
              (std::vector<std::string>{"select 1 from dual", "select 2 from dual"}));
    EXPECT_EQ(SqlCommand::split("BEGIN\n  p;\nEND;\n/\nselect 2\nfrom dual\n /\n"),
              (std::vector<std::string>{"BEGIN\n  p;\nEND;", "select 2\nfrom dual"}));
    EXPECT_TRUE(SqlCommand::split("\n\n").empty());
}

} // namespace

// The destination already holds a different demo, 20 materials with seed 7, so identical figures
// afterwards show its rows were replaced rather than added to.
TEST_F(ZavraDb, CopyMovesEveryRowToAnotherFileAndChecksIt) {
    const std::string from = file("origem.db"), to = file("destino.db");
    ASSERT_EQ(zavraDb("init " + from + " --demo --materials 60 --date 2024-06-28").code, 0);
    ASSERT_EQ(zavraDb("init " + to + " --demo --materials 20 --seed 7 --date 2024-06-28").code, 0);
    Outcome copy = zavraDb("copy " + from + " " + to);
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_NE(copy.out.find("Copiado e conferido"), std::string::npos) << copy.out;
    EXPECT_EQ(zavraDb("check " + to).code, 0);

    // Independent of the copy's own check: the same figures read from both files.
    const char* figures[] = {
        "(SELECT COUNT(*) || '/' || TOTAL(SALDO) || '/' || TOTAL(VALOR_ENTRADA) FROM CONTA_CORRENTE_ESTOQUE)",
        "(SELECT COUNT(*) || '/' || TOTAL(QUANTIDADE) || '/' || MAX(DATA) FROM SOLICITACAO_COMPRA)",
        "(SELECT GROUP_CONCAT(CODIGO_MATERIAL || NOME, ',') FROM (SELECT * FROM MATERIAL ORDER BY 1))",
        "(SELECT ULTIMO_VALOR FROM SEQUENCIA)",
        "(SELECT COUNT(*) || '/' || TOTAL(SALDO) FROM ULTIMO_SALDO_ESTOQUE)",
        "(SELECT HASH_SENHA FROM PAPEL)",
        "(SELECT HEX(LOGOTIPO) FROM EMPRESA ORDER BY CODIGO_EMPRESA LIMIT 1)",
    };
    // Both files are opened directly and each figure is read from both. Counts, totals, the
    // sequence value, the password hash and the logo bytes must match as text.
    sqlite3 *a = nullptr, *b = nullptr;
    sqlite3_open(from.c_str(), &a);
    sqlite3_open(to.c_str(), &b);
    for (const char* f : figures) {
        const auto x = zavra::server::test::evaluate(a, f), y = zavra::server::test::evaluate(b, f);
        ASSERT_TRUE(x.ok && y.ok) << f << ": " << x.error << y.error;
        EXPECT_EQ(x.text, y.text) << f;
    }
    sqlite3_close(a);
    sqlite3_close(b);
}

// A BEFORE INSERT trigger added to the destination aborts every insert into SOLICITACAO_COMPRA, so
// the copy fails when it reaches that table. Exit 1, the trigger's message, "nada foi gravado" and
// an unchanged MATERIAL count show none of the copy stayed.
TEST_F(ZavraDb, CopyThatFailsLeavesTheDestinationAsItWas) {
    const std::string from = file("origem.db"), to = file("destino.db"), plain = file("vazio.db");
    ASSERT_EQ(zavraDb("init " + from + " --demo --materials 30 --date 2024-06-28").code, 0);
    ASSERT_EQ(zavraDb("init " + to + " --demo --materials 12 --seed 3 --date 2024-06-28").code, 0);
    sqlite3* h = nullptr;
    sqlite3_open(to.c_str(), &h);
    ASSERT_EQ(zavra::server::test::run(h, "CREATE TRIGGER RECUSA BEFORE INSERT ON SOLICITACAO_COMPRA "
                                          "BEGIN SELECT RAISE(ABORT, 'recusado pelo destino'); END"),
              "");
    // Read through the same open connection before and after the copy.
    const std::string before = *zavra::server::test::evaluate(h, "(SELECT COUNT(*) FROM MATERIAL)").text;
    Outcome copy = zavraDb("copy " + from + " " + to);
    EXPECT_EQ(copy.code, 1);
    EXPECT_NE(copy.err.find("recusado pelo destino"), std::string::npos) << copy.err;
    EXPECT_NE(copy.err.find("nada foi gravado"), std::string::npos) << copy.err;
    EXPECT_EQ(*zavra::server::test::evaluate(h, "(SELECT COUNT(*) FROM MATERIAL)").text, before);
    sqlite3_close(h);

    // Refused before anything is read: the same database twice, a missing one, one without the schema.
    sqlite3_open(plain.c_str(), &h);
    // vazio.db becomes a SQLite file with one unrelated table, so it exists but lacks the schema.
    zavra::server::test::run(h, "CREATE TABLE X (A)");
    sqlite3_close(h);
    const struct {
        std::string args, message;
    } refused[] = {
        {from + " " + from, "mesmo banco"},
        {from + " " + file("nao-existe.db"), "nao-existe.db"},
        {from + " " + plain, "não tem o esquema"},
        {from, "destino"},
    };
    // Each refusal needs a non-zero exit and a message naming its problem: the same file twice, a
    // missing destination, a destination without the schema, and no destination argument at all.
    for (const auto& r : refused) {
        Outcome o = zavraDb("copy " + r.args);
        EXPECT_NE(o.code, 0) << r.args;
        EXPECT_NE(o.err.find(r.message), std::string::npos) << r.args << ": " << o.err;
    }
}

// The figures a buyer's work rests on, read straight from a file.
std::vector<std::optional<std::string>> fileFigures(const std::string& path) {
    // Wider than the copy test's figures: it adds the requests' DATA_BAIXA, the materials'
    // DATA_VISTO, the observations and every company's logo, each read as text.
    const char* figures[] = {
        "(SELECT COUNT(*) || '/' || TOTAL(SALDO) || '/' || TOTAL(VALOR_ENTRADA) FROM CONTA_CORRENTE_ESTOQUE)",
        "(SELECT COUNT(*) || '/' || TOTAL(QUANTIDADE) || '/' || MAX(DATA) || '/' || MIN(DATA_BAIXA) FROM SOLICITACAO_COMPRA)",
        "(SELECT GROUP_CONCAT(CODIGO_MATERIAL || NOME || IFNULL(DATA_VISTO, '-'), ',') FROM (SELECT * FROM MATERIAL ORDER BY 1))",
        "(SELECT GROUP_CONCAT(OBSERVACAO, '|') FROM (SELECT * FROM OBSERVACAO_MATERIAL ORDER BY 1))",
        "(SELECT ULTIMO_VALOR FROM SEQUENCIA)",
        "(SELECT HASH_SENHA FROM PAPEL)",
        "(SELECT GROUP_CONCAT(HEX(LOGOTIPO), ',') FROM EMPRESA)",
    };
    std::vector<std::optional<std::string>> out;
    sqlite3* h = nullptr;
    sqlite3_open(path.c_str(), &h);
    for (const char* f : figures) {
        const auto v = zavra::server::test::evaluate(h, f);
        // A failing figure is marked, but the loop goes on and its text is still pushed.
        EXPECT_TRUE(v.ok) << f << ": " << v.error;
        out.push_back(v.text);
    }
    sqlite3_close(h);
    return out;
}

TEST_F(ZavraDb, CopyMovesTheDemoFileToPostgresqlAndBackUnchanged) {
    if (zavra::server::test::postgresConninfo().empty())
        GTEST_SKIP() << zavra::server::test::kNoPostgres;
    zavra::server::test::ScratchDatabase server;
    // The connection string is wrapped in single quotes so the shell passes it, spaces included,
    // as one argument to zavra-db.
    const std::string target = "'" + zavra::server::test::postgresConninfo() + " dbname=" + server.name() + "'";
    const std::string from = file("origem.db"), back = file("volta.db");
    ASSERT_EQ(zavraDb("init " + from + " --demo --materials 80 --date 2024-06-28").code, 0);
    Outcome init = zavraDb("init " + target + " --compiled-routines " +
                           zavra::server::test::ScratchDatabase::compiledRoutines());
    ASSERT_EQ(init.code, 0) << init.err;
    // An existing server database is refused with 1 when --force is not given.
    EXPECT_EQ(zavraDb("init " + target).code, 1) << "a server is never replaced unasked";

    Outcome there = zavraDb("copy " + from + " " + target);
    ASSERT_EQ(there.code, 0) << there.err;
    EXPECT_NE(there.out.find("CONTA_CORRENTE_ESTOQUE: "), std::string::npos) << there.out;
    Outcome check = zavraDb("check " + target); // the newest balances refilled after the load too
    EXPECT_EQ(check.code, 0) << check.err;
    EXPECT_NE(check.out.find("saldos mais recentes conferem"), std::string::npos) << check.out;

    // The round trip ends in a fresh file, whose figures must equal the source's after file to
    // PostgreSQL to file.
    ASSERT_EQ(zavraDb("init " + back).code, 0);
    Outcome home = zavraDb("copy " + target + " " + back);
    ASSERT_EQ(home.code, 0) << home.err;
    EXPECT_EQ(zavraDb("check " + back).code, 0);
    EXPECT_EQ(fileFigures(back), fileFigures(from));
}

TEST_F(ZavraDb, InitOfTheDemoOnPostgresqlGivesTheDemoUsersTheirLogins) {
    if (zavra::server::test::postgresConninfo().empty())
        GTEST_SKIP() << zavra::server::test::kNoPostgres;
    zavra::server::test::ScratchDatabase server;
    const std::string target = "'" + zavra::server::test::postgresConninfo() + " dbname=" + server.name() + "'";
    // Options may come before the database, as "init --demo postgresql://..."; the compiled
    // routines are the server's, not those of the file the demo is built in.
    Outcome init = zavraDb("init --demo --materials 40 --date 2024-06-28 --compiled-routines " +
                           zavra::server::test::ScratchDatabase::compiledRoutines() + " " + target);
    ASSERT_EQ(init.code, 0) << init.err;
    EXPECT_NE(init.out.find("Base criada"), std::string::npos) << init.out;
    EXPECT_EQ(zavraDb("check " + target).code, 0);
    Outcome stats = zavraDb("stats " + target);
    EXPECT_NE(stats.out.find("ZAVRA_MAT.MATERIAL"), std::string::npos) << stats.out;
    // The main demo user logs in as itself and sees its companies.
    pg_conn* buyer = server.connect("ZAVRA");
    const auto companies = zavra::server::test::evaluate(
        buyer, "count(*) FROM \"ZAVRA_FIS\".\"EMPRESA\" WHERE \"ZAVRA\".\"PERMISSAO_EMPRESA\"(\"CODIGO_EMPRESA\") = 1");
    ASSERT_TRUE(companies.ok) << companies.error;
    EXPECT_GT(*companies.number, 0);
    // sql runs as on a file, as the login: a change rolled back is gone, an error ends the run.
    const std::string asBuyer = "'" + zavra::server::test::postgresConninfo() + " dbname=" + server.name() + " user=ZAVRA'";
    // The insert is rolled back, so the count is 0, while USER and GET_EMPRESA answer ZAVRA and 1.
    // The 1/0 ends the run with ORA-01476 and exit 1, after the earlier result was printed.
    Outcome sql = zavraDb("sql " + asBuyer + " --company 1",
                          "INSERT INTO ZAVRA.ZAVRA_SESSION (NAME, C_VALUE) VALUES ('A', 'B')\nROLLBACK\n"
                          "SELECT COUNT(*) N, USER U, ZAVRA.PKG_ZAVRA.GET_EMPRESA E FROM ZAVRA.ZAVRA_SESSION\nSELECT 1/0 FROM DUAL\n");
    EXPECT_EQ(sql.code, 1);
    EXPECT_EQ(sql.out, "N,U,E\n0,ZAVRA,1\n") << sql.err;
    EXPECT_NE(sql.err.find("ORA-01476"), std::string::npos) << sql.err;
    // A --user other than the login's is refused with exit code 2.
    EXPECT_EQ(zavraDb("sql " + asBuyer + " --user OUTRO", "SELECT 1 FROM DUAL\n").code, 2);
    // --force replaces it whole, in one go.
    Outcome again = zavraDb("init " + target + " --force");
    ASSERT_EQ(again.code, 0) << again.err;
    // The connection opened before the replacement still works and sees no materials, since this
    // init has no --demo.
    const auto materials = zavra::server::test::evaluate(buyer, "count(*) FROM \"ZAVRA_MAT\".\"MATERIAL\"");
    EXPECT_TRUE(materials.ok && *materials.number == 0) << materials.error;
}

TEST_F(ZavraDb, CopyByTheDatabasesOwnerChecksTheForeignKeysAtTheEnd) {
    using zavra::server::test::postgresConninfo;
    using zavra::server::test::kNoPostgres;
    using zavra::server::test::ScratchDatabase;
    using zavra::server::test::evaluate;
    using zavra::server::test::run;
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    ScratchDatabase server;
    // The scratch database belongs to ZAVRA_DONO, who runs init and copy; the superuser connection
    // only reads the results.
    server.ownedBy("ZAVRA_DONO");
    pg_conn* superuser = server.connect();
    const std::string owner = "'" + postgresConninfo() + " dbname=" + server.name() + " user=ZAVRA_DONO'";
    Outcome init = zavraDb("init " + owner);
    ASSERT_EQ(init.code, 0) << init.err;

    const std::string from = file("origem.db");
    ASSERT_EQ(zavraDb("init " + from + " --demo --materials 30 --date 2024-06-28").code, 0);
    Outcome copy = zavraDb("copy " + from + " " + owner);
    ASSERT_EQ(copy.code, 0) << copy.err;
    const auto requests = evaluate(superuser, "count(*) FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\"");
    EXPECT_GT(requests.number.value_or(0), 0);
    // After the copy, exactly two triggers named SOLICITACAO_COMPRA_CTB_ONLINE... must be in
    // PostgreSQL's 'O' state, in which a trigger fires normally.
    EXPECT_EQ(evaluate(superuser, "count(*) FROM pg_trigger WHERE tgname LIKE 'SOLICITACAO_COMPRA_CTB_ONLINE%'"
                                  " AND tgenabled = 'O'").number, 2.0) << "the server's triggers are on again";

    // A row whose parent is missing fails the copy at its end; the server keeps what it had.
    sqlite3* h = nullptr;
    sqlite3_open(from.c_str(), &h);
    // Foreign keys are turned off on this connection only, so the source can store an ESTOQUE row
    // for material 999999, which has no parent.
    ASSERT_EQ(run(h, "PRAGMA foreign_keys = OFF; INSERT INTO ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (999999, 1)"), "");
    sqlite3_close(h);
    // The orphan fails the copy at its end: exit 1, "nada foi gravado", the same request count as
    // before, and no row for material 999999 on the server.
    Outcome orphan = zavraDb("copy " + from + " " + owner);
    EXPECT_EQ(orphan.code, 1);
    EXPECT_NE(orphan.err.find("nada foi gravado"), std::string::npos) << orphan.err;
    EXPECT_EQ(evaluate(superuser, "count(*) FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\"").number, requests.number);
    EXPECT_EQ(evaluate(superuser, "count(*) FROM \"ZAVRA_MAT\".\"ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = 999999").number, 0.0);
}

// The server on PostgreSQL: the installer, the check, the session state private to each
// connection, the role's password and the on-line posting check.
#include "PostgresTestSupport.h"

#include <gtest/gtest.h>

#include "platform/db/DatabaseError.h"
#include "server/DatabaseCopy.h"
#include "server/Fixture.h"

#include <algorithm>
#include <sstream>
#include <cstdio>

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

// A server installed before the newest balances existed: the host still opens it, zavra-db check
// adds them filled from the ledger; with the compiled routines they are required.
TEST_F(PostgresServer, AServerWithoutTheNewestBalancesGetsThemFromTheUpgrade) {
    zavra::server::Fixture rows(zavra::server::Fixture::Options{.inMemory = true});
    rows.basics();
    rows.material(10, "PARAFUSO").material(11, "PORCA");
    rows.movement(10, 1, "2024-03-01", 10, 0, 2.5).movement(10, 1, "2024-03-05", 0, 4).movement(11, 1, "2024-01-10", 7, 1, 1.25);
    rows.copyTo(admin);
    const char* older = "DROP TABLE \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE\";"
                        " DROP TRIGGER \"CONTA_CORRENTE_ESTOQUE_SALDO\" ON \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\";"
                        " DROP FUNCTION \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE$\"(), \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE$RELE\"(numeric, numeric),"
                        " \"ZAVRA_MAT\".\"ULTIMO_SALDO_ESTOQUE$RECALCULA\"()";

    // With the compiled routines, which read the table, its absence is a problem.
    ASSERT_EQ(run(admin, older), "");
    const auto problems = pg::check(admin);
    EXPECT_NE(std::find(problems.begin(), problems.end(), "tabela ZAVRA_MAT.ULTIMO_SALDO_ESTOQUE ausente"), problems.end());

    // Without them (a server of an earlier version), it is not.
    ScratchDatabase earlier;
    pg_conn* c = earlier.connect();
    pg::install(c, {"SENHA0DE0TESTE", 1000, {}});
    rows.copyTo(c);
    ASSERT_EQ(run(c, older), "");
    EXPECT_EQ(pg::check(c), std::vector<std::string>{});
    EXPECT_EQ(pg::checkData(c), std::vector<std::string>{});
    EXPECT_EQ(pg::upgrade(c).size(), 1u);
    EXPECT_EQ(pg::check(c), std::vector<std::string>{});
    EXPECT_EQ(pg::checkData(c), std::vector<std::string>{});
    EXPECT_EQ(evaluate(c, "count(*) FROM \"ULTIMO_SALDO_ESTOQUE\"").number, 2.0);
    EXPECT_EQ(pg::upgrade(c), std::vector<std::string>{}); // once only
    // The trigger keeps it from then on.
    ASSERT_EQ(run(c, "INSERT INTO \"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\", \"CODIGO_ALMOXARIFADO\","
                     " \"SALDO\", \"CUSTO_MEDIO\") VALUES (11, '2024-04-01', 1, 3, 1.5)"),
              "");
    EXPECT_EQ(pg::checkData(c), std::vector<std::string>{});
    EXPECT_EQ(evaluate(c, "\"SALDO\" FROM \"ULTIMO_SALDO_ESTOQUE\" WHERE \"CODIGO_MATERIAL\" = 11").number, 3.0);
}

// LAST_DAY of an Oracle date, as the data layer writes it: orafce's answer without its time zone,
// folded to a constant for a statement's parameter; an earlier server gets it from the upgrade.
TEST_F(PostgresServer, LastDayOfAnOracleDateAnswersAsOrafceAndFoldsAParameter) {
    ASSERT_EQ(run(admin, kSessionSearchPath), "");
    const struct {
        const char* day;
        const char* expected;
    } cases[] = {
        {"2024-02-10 08:00:00", "2024-02-29 08:00:00"}, {"2023-02-10 00:00:00", "2023-02-28 00:00:00"},
        {"1900-02-01 00:00:00", "1900-02-28 00:00:00"}, {"2000-02-01 00:00:00", "2000-02-29 00:00:00"},
        {"2024-12-31 23:59:59", "2024-12-31 23:59:59"}, {"2024-01-31 12:30:00", "2024-01-31 12:30:00"},
        {"2026-11-01 00:00:01", "2026-11-30 00:00:01"},
    };
    for (const auto& c : cases) {
        const std::string day = std::string("'") + c.day + "'::timestamp";
        EXPECT_EQ(evaluate(admin, "last_day(" + day + "::oracle.date)::oracle.date::text").text, c.expected) << c.day;
        EXPECT_EQ(evaluate(admin, "last_day(" + day + "::oracle.date) = oracle.last_day(" + day + "::timestamptz)").text, "t")
            << c.day;
    }
    EXPECT_FALSE(evaluate(admin, "last_day(NULL::oracle.date)").text.has_value());

    // A parameter's month end is computed once, when the statement is planned.
    ASSERT_EQ(run(admin, "PREPARE month_end(timestamp) AS SELECT last_day($1::oracle.date)::oracle.date"
                         " FROM \"ZAVRA_MAT\".\"MATERIAL\""),
              "");
    PGresult* plan = PQexec(admin, "EXPLAIN (VERBOSE) EXECUTE month_end('2024-02-10 08:00:00')");
    ASSERT_EQ(PQresultStatus(plan), PGRES_TUPLES_OK);
    std::string text;
    for (int i = 0; i < PQntuples(plan); ++i)
        text += std::string(PQgetvalue(plan, i, 0)) + "\n";
    PQclear(plan);
    EXPECT_EQ(text.find("last_day"), std::string::npos) << text;
    EXPECT_NE(text.find("2024-02-29 08:00:00"), std::string::npos) << text;

    ASSERT_EQ(run(admin, "DROP FUNCTION \"ZAVRA\".last_day(oracle.date)"), "");
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{"função ZAVRA.last_day(oracle.date) criada"});
    EXPECT_EQ(evaluate(admin, "last_day('2024-02-10'::timestamp::oracle.date)::text").text, "2024-02-29 00:00:00");
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{});
}

// The change counter: every committed write of a counted table moves it, a rolled-back one and
// a session's temporary objects do not, folding its rows keeps the sum; a buyer reads it and
// cannot write it; the check names a table that does not count; an earlier server gets it from
// the upgrade.
TEST_F(PostgresServer, TheChangeCounterMovesWithEveryCommittedChange) {
    auto version = [](pg_conn* c) { return evaluate(c, "\"ZAVRA\".\"VERSAO_DADOS\"()").number.value_or(-1); };
    const double v0 = version(admin);
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA\".\"ERRO_MENSAGEM\" (\"CODIGO_ERRO\", \"MENSAGEM\") VALUES ('T1', 'um')"), "");
    EXPECT_EQ(version(admin), v0 + 1);
    ASSERT_EQ(run(admin, "BEGIN; UPDATE \"ZAVRA\".\"ERRO_MENSAGEM\" SET \"MENSAGEM\" = 'x'; ROLLBACK"), "");
    EXPECT_EQ(version(admin), v0 + 1);
    ASSERT_EQ(run(admin, "TRUNCATE \"ZAVRA_MAT\".\"OBSERVACAO_MATERIAL\""), "");
    EXPECT_EQ(version(admin), v0 + 2);
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA\".\"ERRO_MENSAGEM\" ADD COLUMN \"NOVA\" numeric"), "");
    EXPECT_GT(version(admin), v0 + 2) << "a change of a definition";
    const double v1 = version(admin);
    db->connect(); // a new session: its rows and temporary sequences
    ASSERT_EQ(run(admin, "CREATE TEMP TABLE rascunho (x int); INSERT INTO rascunho VALUES (1)"), "");
    EXPECT_EQ(version(admin), v1);

    // Every 1000th row folds the rows before it into one.
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA\".\"ALTERACAO_DADOS\" ALTER COLUMN \"ID\" RESTART WITH 995"), "");
    const double v2 = version(admin);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(admin, "UPDATE \"ZAVRA\".\"ERRO_MENSAGEM\" SET \"MENSAGEM\" = 'dois' WHERE \"CODIGO_ERRO\" = 'T1'"), "");
    EXPECT_EQ(version(admin), v2 + 10);
    EXPECT_EQ(evaluate(admin, "count(*) FROM \"ZAVRA\".\"ALTERACAO_DADOS\" WHERE \"ID\" < 1000").number, 0.0);

    ScratchDatabase::ensureLogin(admin, "comprador_contador");
    pg_conn* buyer = db->connect("comprador_contador");
    EXPECT_EQ(version(buyer), v2 + 10);
    EXPECT_NE(run(buyer, "INSERT INTO \"ZAVRA\".\"ALTERACAO_DADOS\" (\"PESO\") VALUES (-5)"), "");
    EXPECT_NE(run(buyer, "DELETE FROM \"ZAVRA\".\"ALTERACAO_DADOS\""), "");
    ASSERT_EQ(run(buyer, "DELETE FROM \"ZAVRA\".\"ERRO_MENSAGEM\" WHERE \"CODIGO_ERRO\" = 'T1'"), "");
    EXPECT_EQ(version(admin), v2 + 11);

    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA_MAT\".\"MATERIAL\" DISABLE TRIGGER \"ALTERACAO_DADOS\""), "");
    EXPECT_EQ(pg::check(admin),
              std::vector<std::string>{"gatilho ALTERACAO_DADOS ausente ou desligado na tabela ZAVRA_MAT.MATERIAL"});

    ASSERT_EQ(run(admin, "DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS\"; DROP EVENT TRIGGER \"ZAVRA_ALTERACAO_DADOS_DROP\";"
                         " DROP FUNCTION \"ZAVRA\".\"ALTERACAO_DADOS$\"() CASCADE; DROP FUNCTION \"ZAVRA\".\"ALTERACAO_DADOS$DDL\"(),"
                         " \"ZAVRA\".\"ALTERACAO_DADOS$INSTALA\"(), \"ZAVRA\".\"VERSAO_DADOS\"();"
                         " DROP TABLE \"ZAVRA\".\"ALTERACAO_DADOS\""),
              "");
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{
        "contador de alterações ZAVRA.ALTERACAO_DADOS criado, com o seu gatilho em cada tabela"});
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{});
    const double v3 = version(buyer);
    ASSERT_EQ(run(buyer, "INSERT INTO \"ZAVRA\".\"ERRO_MENSAGEM\" (\"CODIGO_ERRO\", \"MENSAGEM\") VALUES ('T2', 'dois')"), "");
    EXPECT_EQ(version(buyer), v3 + 1);

    // Per table: a write moves its table's count alone; a change of a definition (or a row of a
    // counter from before the tables were named) moves every table's; the fold keeps each table's.
    // A counter made without the tables gets them from the upgrade.
    ASSERT_EQ(run(admin, "DROP FUNCTION \"ZAVRA\".\"VERSAO_DADOS\"(oid[]);"
                         " ALTER TABLE \"ZAVRA\".\"ALTERACAO_DADOS\" DROP COLUMN \"TABELA\""),
              "");
    EXPECT_EQ(pg::upgrade(admin),
              std::vector<std::string>{"contador de alterações ZAVRA.ALTERACAO_DADOS passa a contar por tabela"});
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{});
    auto counts = [](pg_conn* c) {
        const auto text = evaluate(c, "\"ZAVRA\".\"VERSAO_DADOS\"(ARRAY['\"ZAVRA\".\"ERRO_MENSAGEM\"'::regclass::oid,"
                                      " '\"ZAVRA_MAT\".\"MATERIAL\"'::regclass::oid])::text").text.value_or("");
        long long a = -1, b = -1;
        std::sscanf(text.c_str(), "{%lld,%lld}", &a, &b);
        return std::pair<long long, long long>(a, b);
    };
    const auto c0 = counts(buyer);
    ASSERT_EQ(run(buyer, "UPDATE \"ZAVRA\".\"ERRO_MENSAGEM\" SET \"MENSAGEM\" = 'tres' WHERE \"CODIGO_ERRO\" = 'T2'"), "");
    EXPECT_EQ(counts(buyer), std::make_pair(c0.first + 1, c0.second));
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA\".\"ERRO_MENSAGEM\" ADD COLUMN \"OUTRA\" numeric"), "");
    const auto c1 = counts(buyer);
    EXPECT_GT(c1.first, c0.first + 1);
    EXPECT_GT(c1.second, c0.second);
    ASSERT_EQ(run(admin, "ALTER TABLE \"ZAVRA\".\"ALTERACAO_DADOS\" ALTER COLUMN \"ID\" RESTART WITH 1995"), "");
    const auto c2 = counts(buyer);
    const double t2 = version(buyer);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(run(admin, "UPDATE \"ZAVRA_MAT\".\"MATERIAL\" SET \"NOME\" = \"NOME\" WHERE false"), "");
    EXPECT_EQ(counts(buyer), std::make_pair(c2.first, c2.second + 10));
    EXPECT_EQ(evaluate(admin, "count(*) FROM \"ZAVRA\".\"ALTERACAO_DADOS\" WHERE \"ID\" < 2000").number, 0.0);
    EXPECT_EQ(version(buyer), t2 + 10);
}

// The log of changed materials: each writing statement of the ledger and the newest balances names
// the materials it changed (both sides of an update; none, meaning every one, for a truncation),
// MATERIAIS_ALTERADOS answers from a snapshot given as text what was written since it, a buyer
// may ask it but not read the log; an earlier server gets it from the upgrade, and the counter's
// triggers leave it out.
TEST_F(PostgresServer, TheLogOfChangedMaterialsNamesEveryWriteSinceASnapshot) {
    zavra::server::Fixture rows(zavra::server::Fixture::Options{.inMemory = true});
    rows.basics();
    rows.material(10, "PARAFUSO").material(11, "PORCA").material(12, "ARRUELA");
    rows.movement(10, 1, "2024-03-01", 10, 0, 2.5).movement(11, 1, "2024-01-10", 7, 1, 1.25);
    rows.copyTo(admin);
    const std::string ledger = "'\"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\"'::regclass::oid";
    const std::string seen = evaluate(admin, "pg_current_snapshot()::text").text.value_or("");
    auto since = [&](pg_conn* c, const std::string& snapshot) {
        return evaluate(c, "(SELECT escritas || ' ' || tudo || ' ' || materiais::text FROM \"ZAVRA\".\"MATERIAIS_ALTERADOS\"(" +
                               ledger + ", '" + snapshot + "'))")
            .text.value_or("");
    };
    EXPECT_EQ(since(admin, seen), "0 false {}");
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                         " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_ENTRADA\", \"SALDO\", \"CUSTO_MEDIO\")"
                         " VALUES (12, '2024-03-02', 1, 4, 4, 1)"),
              "");
    ASSERT_EQ(run(admin, "UPDATE \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" SET \"CODIGO_MATERIAL\" = 11"
                         " WHERE \"CODIGO_MATERIAL\" = 10"),
              "");
    ASSERT_EQ(run(admin, "DELETE FROM \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" WHERE false"), "");
    EXPECT_EQ(since(admin, seen), "3 false {10,11,12}") << "an empty delete is a write the counter counts too";
    const std::string after = evaluate(admin, "pg_current_snapshot()::text").text.value_or("");
    EXPECT_EQ(since(admin, after), "0 false {}");

    // A buyer asks the function; the table is the owner's.
    ScratchDatabase::ensureLogin(admin, "comprador_registro");
    pg_conn* buyer = db->connect("comprador_registro");
    EXPECT_EQ(since(buyer, seen), "3 false {10,11,12}");
    EXPECT_NE(run(buyer, "SELECT * FROM \"ZAVRA\".\"ALTERACAO_MATERIAIS\""), "");

    ASSERT_EQ(run(admin, "TRUNCATE \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" CASCADE"), "");
    EXPECT_EQ(since(admin, after).substr(0, 7), "1 true ") << since(admin, after);

    // An earlier server: no complaint from the check, the log from the upgrade, the counter's
    // triggers put in place again without it.
    ASSERT_EQ(run(admin, "DROP FUNCTION \"ZAVRA\".\"ALTERACAO_MATERIAIS$\"() CASCADE;"
                         " DROP FUNCTION \"ZAVRA\".\"ALTERACAO_MATERIAIS$INSTALA\"(),"
                         " \"ZAVRA\".\"MATERIAIS_ALTERADOS\"(oid, text); DROP TABLE \"ZAVRA\".\"ALTERACAO_MATERIAIS\""),
              "");
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{
        "registro ZAVRA.ALTERACAO_MATERIAIS dos materiais alterados no razão e nos últimos saldos criado"});
    EXPECT_EQ(pg::upgrade(admin), std::vector<std::string>{});
    ASSERT_EQ(run(admin, pg::kInstallChangeCounterTriggers), "");
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
    EXPECT_EQ(evaluate(admin, "count(*) FROM pg_trigger WHERE tgrelid = '\"ZAVRA\".\"ALTERACAO_MATERIAIS\"'::regclass"
                              " AND tgname = 'ALTERACAO_DADOS'")
                  .number,
              0.0);
    const std::string fresh = evaluate(admin, "pg_current_snapshot()::text").text.value_or("");
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA_MAT\".\"CONTA_CORRENTE_ESTOQUE\" (\"CODIGO_MATERIAL\", \"DATA_SALDO\","
                         " \"CODIGO_ALMOXARIFADO\", \"QUANTIDADE_ENTRADA\", \"SALDO\", \"CUSTO_MEDIO\")"
                         " VALUES (10, '2024-03-03', 1, 1, 1, 1)"),
              "");
    EXPECT_EQ(since(buyer, fresh), "1 false {10}");
}

// Error field of the last failed statement.
std::string failure(pg_conn* c, const std::string& sql, int field) {
    PGresult* r = PQexec(c, sql.c_str());
    const char* v = PQresultStatus(r) == PGRES_FATAL_ERROR ? PQresultErrorField(r, field) : nullptr;
    std::string out = v ? v : "";
    PQclear(r);
    return out;
}

TEST_F(PostgresServer, TablesRefuseWhatTheFileRefuses) {
    struct Case {
        const char* statement;
        int field;
        const char* expected; // empty: accepted
    } cases[] = {
        {"INSERT INTO \"ZAVRA\".\"CONFIG_ZAVRA\" DEFAULT VALUES", PG_DIAG_MESSAGE_PRIMARY,
         "ORA-20004: a configuração ZAVRA.CONFIG_ZAVRA tem uma única linha"},
        {"INSERT INTO \"ZAVRA_MAT\".\"PARAMETRO_MATERIAIS\" DEFAULT VALUES", PG_DIAG_MESSAGE_PRIMARY,
         "ORA-20004: a configuração ZAVRA_MAT.PARAMETRO_MATERIAIS tem uma única linha"},
        // Limits count characters: three accented letters fit in three.
        {"INSERT INTO \"UNIDADE_MEDIDA\" VALUES ('ÀÉÎ', 'ACENTOS')", PG_DIAG_CONSTRAINT_NAME, ""},
        {"INSERT INTO \"UNIDADE_MEDIDA\" VALUES ('ABCD', 'LONGA')", PG_DIAG_CONSTRAINT_NAME, "LEN$CODIGO_UNIDADE_MEDIDA$3"},
        {"INSERT INTO \"MATERIAL\" (\"CODIGO_MATERIAL\", \"NOME\", \"CODIGO_UNIDADE_MEDIDA\", \"CODIGO_FAMILIA\","
         " \"CODIGO_GRUPO\", \"CODIGO_ALMOXARIFADO\") VALUES (1, 'SEM GRUPO', 'ÀÉÎ', 1, 1, 1)",
         PG_DIAG_SQLSTATE, "23503"},
        {"INSERT INTO \"EMPRESA\" (\"CODIGO_EMPRESA\", \"RAZAO_SOCIAL\") VALUES (1, NULL)", PG_DIAG_SQLSTATE, "23502"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(admin, c.statement, c.field), c.expected) << c.statement;
    // The generated column follows its source.
    ASSERT_EQ(run(admin, "INSERT INTO \"EMPRESA\" (\"CODIGO_EMPRESA\", \"RAZAO_SOCIAL\") VALUES (1, 'UM')"), "");
    EXPECT_EQ(pg::check(admin), std::vector<std::string>{});
}

TEST_F(PostgresServer, BuyersReachTheDataButNotTheRoleHashes) {
    ScratchDatabase::ensureLogin(admin, "COMPRADOR");
    pg_conn* buyer = db->connect("COMPRADOR");
    EXPECT_EQ(run(buyer, "SELECT count(*) FROM \"MATERIAL\""), "");
    EXPECT_EQ(run(buyer, "SELECT nextval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"')"), "");
    EXPECT_NE(run(buyer, "SELECT * FROM \"ZAVRA\".\"PAPEL\""), "");
    EXPECT_NE(run(buyer, "SELECT * FROM \"ZAVRA\".\"ZAVRA_SESSION_LINHAS\""), "");
    EXPECT_EQ(evaluate(buyer, "upper(session_user)").text, "COMPRADOR");
}

TEST_F(PostgresServer, ANewSessionStartsWithoutRowsLeftUnderItsProcess) {
    pg_conn* session = db->connect();
    const std::string pid = std::to_string(PQbackendPID(session));
    // Rows a dead backend of the same process id left behind.
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA\".\"ZAVRA_SESSION_LINHAS\" (\"PID\", \"NAME\") VALUES (" + pid + ", 'VELHA')"), "");
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA_FIS\".\"INCONSISTENCIA_CONTABILIZACAO_LINHAS\" (\"PID\", \"CHAVE\") VALUES (" +
                             pid + ", 1)"), "");
    // ... and rows of a backend that is gone, whatever its process id.
    ASSERT_EQ(run(admin, "INSERT INTO \"ZAVRA\".\"ZAVRA_SESSION_LINHAS\" (\"PID\", \"NAME\")"
                         " SELECT max(pid) + 100000, 'ORFA' FROM pg_stat_activity"), "");
    EXPECT_EQ(evaluate(session, "count(*) FROM \"ZAVRA_SESSION\"").number, 1.0);
    pg::prepareSession(session, {});
    EXPECT_EQ(evaluate(session, "count(*) FROM \"ZAVRA_SESSION\"").number, 0.0);
    EXPECT_EQ(evaluate(session, "count(*) FROM \"INCONSISTENCIA_CONTABILIZACAO\"").number, 0.0);
    EXPECT_EQ(evaluate(admin, "count(*) FROM \"ZAVRA\".\"ZAVRA_SESSION_LINHAS\"").number, 0.0);
    // A live session's rows stay whoever starts.
    ASSERT_EQ(run(session, "INSERT INTO \"ZAVRA_SESSION\" (\"NAME\") VALUES ('VIVA')"), "");
    db->connect();
    EXPECT_EQ(evaluate(session, "count(*) FROM \"ZAVRA_SESSION\"").number, 1.0);
}

TEST(PostgresServerSession, ADatabaseWithoutTheServerCanBeConnectedToAndInstalledOn) {
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    ScratchDatabase db;
    pg_conn* c = db.connect(); // runs the session preparation on an empty database
    EXPECT_FALSE(pg::check(c).empty());
    EXPECT_THROW(pg::install(c, {"", 1000, {}}), zavra::db::DatabaseError); // no password: nothing made
    EXPECT_EQ(evaluate(c, "count(*) FROM pg_namespace WHERE nspname = 'ZAVRA'").number, 0.0);
    pg::install(c, {"SENHA0DE0TESTE", 1000, {}});
    EXPECT_EQ(pg::check(c), std::vector<std::string>{});
    // A second install fails whole and leaves the first as it was.
    EXPECT_THROW(pg::install(c, {"SENHA0DE0TESTE", 1000, {}}), zavra::db::DatabaseError);
    EXPECT_EQ(pg::check(c), std::vector<std::string>{});
}

// The server installed on `db` by a login that owns the database, not a superuser: its session.
pg_conn* installedByTheOwner(ScratchDatabase& db) {
    db.ownedBy("ZAVRA_DONO");
    pg_conn* owner = db.connect("ZAVRA_DONO");
    pg::install(owner, {"SENHA0DE0TESTE", 1000, {}});
    return owner;
}

// A company's server gives the installer a login that owns the database, not a superuser.
TEST(PostgresServerSession, TheDatabasesOwnerInstallsAndLoadsRowsWithForeignKeysChecked) {
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    ScratchDatabase db;
    pg_conn* owner = installedByTheOwner(db);
    EXPECT_EQ(pg::check(owner), std::vector<std::string>{});

    zavra::server::Fixture rows(zavra::server::Fixture::Options{.inMemory = true});
    rows.basics();
    rows.material(10, "PARAFUSO");
    rows.exec("UPDATE PARAMETRO_SERVIDOR SET VALOR = '1' WHERE NOME = 'CTB_ONLINE'");
    rows.exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL, DATA,"
              " QUANTIDADE, APROVADO) VALUES (2024, 7, 1, 10, '2024-03-05 00:00:00', 2, 'S')");
    rows.exec("UPDATE SEQUENCIA SET ULTIMO_VALOR = 7");
    rows.copyTo(owner);
    EXPECT_EQ(evaluate(owner, "count(*) FROM \"SOLICITACAO_COMPRA\"").number, 1.0);
    EXPECT_EQ(evaluate(owner, "nextval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"')").number, 8.0);
    // The server's triggers are on again after the load.
    EXPECT_EQ(evaluate(owner, "count(*) FROM pg_trigger WHERE tgname LIKE 'SOLICITACAO_COMPRA_CTB_ONLINE%'"
                              " AND tgenabled = 'O'").number, 2.0);
    // A row whose parent is missing fails the whole load at its end and leaves the rows as they were.
    rows.exec("PRAGMA foreign_keys = OFF");
    rows.exec("INSERT INTO ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (99, 1)");
    EXPECT_THROW(rows.copyTo(owner), zavra::db::DatabaseError);
    EXPECT_EQ(evaluate(owner, "count(*) FROM \"SOLICITACAO_COMPRA\"").number, 1.0);
    EXPECT_EQ(evaluate(owner, "count(*) FROM \"ESTOQUE\"").number, 0.0);
}

// zavra-db copy as the tables' owner switches their triggers off for the load: afterwards the
// change counter's trigger and the log of changed materials' fire for every session again
// (replica mode too), and the load itself counts as a change of every table.
TEST(PostgresServerSession, TheOwnersCopyLeavesTheChangeCounterCountingEverywhere) {
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    ScratchDatabase db;
    pg_conn* owner = installedByTheOwner(db);
    const double before = evaluate(owner, "\"ZAVRA\".\"VERSAO_DADOS\"()").number.value_or(-1);

    zavra::server::Fixture rows;
    rows.basics();
    rows.material(10, "PARAFUSO");
    std::ostringstream out, err;
    ASSERT_EQ(zavra::server::DatabaseCopy::copy(rows.path(), postgresConninfo() + " dbname=" + db.name() + " user=ZAVRA_DONO",
                                                out, err),
              0)
        << err.str();
    EXPECT_GT(evaluate(owner, "\"ZAVRA\".\"VERSAO_DADOS\"()").number.value_or(-1), before);
    EXPECT_EQ(evaluate(owner, "count(*) FROM pg_trigger WHERE (tgname = 'ALTERACAO_DADOS' OR tgname LIKE 'ALTERACAO\\_MATERIAIS\\_%')"
                              " AND tgenabled <> 'A'")
                  .number,
              0.0);
    EXPECT_EQ(evaluate(owner, "count(*) FROM pg_trigger WHERE tgname LIKE 'ALTERACAO\\_MATERIAIS\\_%'").number, 8.0);
    EXPECT_EQ(pg::check(owner), std::vector<std::string>{});
}

} // namespace

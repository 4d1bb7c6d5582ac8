// What only the PostgreSQL connection does: its errors, choosing the server from a connection
// string, preparing each session, the routines it reads from the server, values by column type,
// a lost connection, another session's lock, and the server's session rows private to each
// connection.
#include "DbTestSupport.h"

#include "platform/db/Connections.h"
#include "platform/db/PostgresConnection.h"
#include "platform/db/PostgresErrors.h"
#include "platform/db/PostgresExtension.h"
#include "platform/db/UnitOfWork.h"
#include "server/postgres/PostgresServer.h"

#include <libpq-fe.h>

#include <cmath>

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;
using zavra::test::ScratchDatabase;

namespace {

std::string errorOf(Connection& c, const QString& text, const Params& params = Params()) {
    try {
        c.execute(text, params);
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

// Runs sql on the cluster's maintenance database.
std::string admin(const std::string& sql) { return zavra::test::detail::Admin(*zavra::test::postgresCluster()).run(sql); }

} // namespace

TEST(PostgresErrors, MappedToOracleCodes) {
    using K = SqliteStatementKind;
    struct Case {
        PostgresFailure failure;
        K kind;
        const char* expected;
    };
    const Case cases[] = {
        {{"P0001", "ORA-20002: Empresa 9 não cadastrada.", "", "", ""}, K::Query, "ORA-20002: Empresa 9 não cadastrada."},
        {{"23505", "duplicate key value violates unique constraint \"GRUPO_pkey\"", "", "", "GRUPO_pkey"}, K::Insert,
         "ORA-00001: restrição exclusiva violada"},
        {{"23503", "insert or update on table \"MATERIAL\" violates foreign key constraint", "", "", "fk"}, K::Update,
         "ORA-02291: restrição de integridade violada - chave mãe não localizada"},
        {{"23503", "update or delete on table \"GRUPO\" violates foreign key constraint", "", "", "fk"}, K::Update,
         "ORA-02292: restrição de integridade violada - registro filho localizado"},
        {{"23503", "viola a chave estrangeira", "", "", "fk"}, K::Delete,
         "ORA-02292: restrição de integridade violada - registro filho localizado"},
        {{"23502", "null value in column \"NOME\"", "", "NOME", ""}, K::Insert,
         "ORA-01400: não é possível inserir NULL em (\"NOME\")"},
        {{"23502", "null value in column \"NOME\"", "", "NOME", ""}, K::Update,
         "ORA-01407: não é possível atualizar (\"NOME\") para NULL"},
        {{"23514", "new row violates check constraint", "", "", "LEN$NOME$40"}, K::Insert,
         "ORA-12899: valor muito grande para a coluna \"NOME\" (máximo: 40)"},
        {{"23514", "new row violates check constraint", "", "", "LEN$COD$ITEM$8"}, K::Update,
         "ORA-12899: valor muito grande para a coluna \"COD$ITEM\" (máximo: 8)"},
        {{"23514", "new row violates check constraint", "", "", "ck_status"}, K::Insert,
         "ORA-02290: restrição de verificação (CK_STATUS) violada"},
        {{"22001", "value too long for type character varying(3)", "", "", ""}, K::Insert,
         "ORA-12899: valor muito grande para a coluna"},
        {{"22012", "division by zero", "", "", ""}, K::Query, "ORA-01476: o divisor é igual a zero"},
        {{"21000", "more than one row returned by a subquery used as an expression", "", "", ""}, K::Query,
         "ORA-01427: a subconsulta de uma única linha retorna mais de uma linha"},
        {{"42P01", "relation \"NAO_EXISTE\" does not exist", "", "", ""}, K::Query, "ORA-00942: a tabela ou visão não existe"},
        {{"42703", "column M.NAO_EXISTE does not exist", "", "", ""}, K::Query,
         "ORA-00904: \"M\".\"NAO_EXISTE\": identificador inválido"},
        {{"42703", "column \"Nome\" does not exist", "", "", ""}, K::Query, "ORA-00904: \"NOME\": identificador inválido"},
        {{"42703", "a coluna não existe", "", "", ""}, K::Query, "ORA-00904: identificador inválido"},
        {{"42883", "function nvl3(integer) does not exist", "", "", ""}, K::Query,
         "ORA-00904: \"NVL3\": identificador inválido"},
        {{"42883", "operator does not exist: oracle.date = numeric", "", "", ""}, K::Query,
         "ORA-00932: tipos de dados inconsistentes"},
        {{"42601", "syntax error at or near \"FORM\"", "", "", ""}, K::Query,
         "ORA-00933: o comando SQL não foi encerrado adequadamente"},
        {{"42601", "INSERT has more target columns than expressions", "", "", ""}, K::Insert,
         "ORA-00947: não há valores suficientes"},
        {{"42601", "INSERT has more expressions than target columns", "", "", ""}, K::Insert, "ORA-00913: valores demais"},
        {{"22P02", "invalid input syntax for type numeric: \"12a\"", "", "", ""}, K::Query, "ORA-01722: número inválido"},
        {{"22007", "invalid input syntax for type timestamp", "", "", ""}, K::Query,
         "ORA-01861: literal não corresponde à string de formato"},
        {{"22008", "date/time field value out of range: \"2023-02-29\"", "", "", ""}, K::Query,
         "ORA-01839: data inválida para o mês especificado"},
        {{"55P03", "canceling statement due to lock timeout", "", "", ""}, K::Update,
         "ORA-00054: o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou"},
        {{"40P01", "deadlock detected", "", "", ""}, K::Update, "ORA-00060: conflito detectado ao aguardar recurso"},
        {{"55000", "currval of sequence \"SQ_SOLICITACAO_COMPRA\" is not yet defined in this session", "", "", ""},
         K::Query, "ORA-08002: a seqüência SQ_SOLICITACAO_COMPRA.CURRVAL ainda não foi definida nesta sessão"},
        {{"08006", "server closed the connection unexpectedly", "", "", ""}, K::Query,
         "ORA-03113: fim de arquivo no canal de comunicação"},
        {{"57P01", "terminating connection due to administrator command", "", "", ""}, K::Query,
         "ORA-03113: fim de arquivo no canal de comunicação"},
        {{"28P01", "password authentication failed for user \"X\"", "", "", ""}, K::Other,
         "ORA-01017: nome do usuário/senha inválido; logon negado"},
        {{"25006", "cannot execute INSERT in a read-only transaction", "", "", ""}, K::Insert,
         "ORA-16000: banco de dados aberto para acesso somente leitura"},
        {{"XX001", "could not read block", "", "", ""}, K::Query,
         "ORA-00600: código de erro interno, argumentos: [XX001], [could not read block]"},
    };
    for (const Case& c : cases) {
        const DatabaseError e = postgresError(c.failure, c.kind);
        EXPECT_STREQ(e.what(), c.expected) << c.failure.sqlState << " " << c.failure.message;
        EXPECT_EQ(e.code(), std::atoi(c.expected + 4)) << c.failure.message;
    }
}

TEST(PostgresErrors, SecretsNeverShown) {
    const PostgresFailure raised{"P0001", "ORA-01979: senha S3GR3D0 inválida (S3GR3D0)", "", "", ""};
    EXPECT_STREQ(postgresError(raised, SqliteStatementKind::Query, {"S3GR3D0"}).what(), "ORA-01979: senha *** inválida (***)");
    const PostgresFailure other{"XX000", "falhou com S3GR3D0", "", "", ""};
    EXPECT_EQ(std::string(postgresError(other, SqliteStatementKind::Query, {"S3GR3D0"}).what()).find("S3GR3D0"),
              std::string::npos);
}

TEST(Connections, TheSpecNamesTheServer) {
    const std::pair<const char*, bool> cases[] = {
        {"postgresql://maria@servidor/zavra", true},
        {"postgres://servidor:5433/zavra?sslmode=require", true},
        {"  postgresql:///zavra", true},
        {"host=/tmp/pg port=54329 dbname=zavra", true},
        {"dbname = zavra user=maria", true},
        {"service=zavra", true},
        {"/var/lib/zavra/zavra.db", false},
        {"zavra.db", false},
        {"C:\\dados\\hostel=1.db", false},
        {":memory:", false},
        {"postgresql.db", false},
    };
    for (const auto& [spec, postgres] : cases)
        EXPECT_EQ(isPostgresSpec(spec), postgres) << spec;
}

class PostgresTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!zavra::test::postgresCluster())
            GTEST_SKIP() << zavra::test::kNoClusterMessage;
        scratch = std::make_unique<ScratchDatabase>(zavra::test::Backend::Postgres);
    }

    std::unique_ptr<PostgresConnection> open(const std::string& conninfo = {}, int lockTimeoutMs = 2000) {
        PostgresConnection::Options o;
        o.conninfo = conninfo.empty() ? scratch->spec() : conninfo;
        o.lockTimeoutMs = lockTimeoutMs;
        return std::make_unique<PostgresConnection>(o);
    }

    // The system's server in the scratch database, and its session preparation for every
    // connection opened after.
    void installServer() {
        PGconn* raw = PQconnectdb(scratch->spec().c_str());
        ASSERT_EQ(PQstatus(raw), CONNECTION_OK);
        server::postgres::InstallOptions options;
        options.rolePassword = "senha de teste";
        options.passwordIterations = 10;
        try {
            server::postgres::install(raw, options);
        } catch (...) {
            PQfinish(raw);
            throw;
        }
        PQfinish(raw);
        server::postgres::registerSessionHook();
    }

    // A login role of the cluster (roles are the cluster's: created once, kept for later runs).
    static void loginRole(const std::string& name) {
        admin("DO $$ BEGIN PERFORM pg_advisory_xact_lock(4711021); "
              "IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '" + name + "') THEN "
              "CREATE ROLE \"" + name + "\" LOGIN; END IF; END $$");
    }

    std::unique_ptr<ScratchDatabase> scratch;
};

TEST_F(PostgresTest, EachSessionIsPreparedByTheRegisteredHooks) {
    struct Seen {
        int runs = 0;
        std::string user;
    };
    static Seen seen;
    PostgresExtension hook;
    hook.name = "tests-postgres";
    hook.prepareSession = [](pg_conn* conn, const PostgresSessionInfo& info) {
        ++seen.runs;
        seen.user = info.userName;
        PQclear(PQexec(conn, "SELECT set_config('zavra.preparada', 'sim', false)"));
    };
    registerPostgresExtension(hook);
    loginRole("maria_teste");
    const int before = seen.runs;
    auto c = open(scratch->conninfoAs("maria_teste"));
    EXPECT_EQ(seen.runs, before + 1);
    EXPECT_EQ(seen.user, "MARIA_TESTE"); // USER is the login, upper case
    EXPECT_EQ(c->userName(), QStringLiteral("MARIA_TESTE"));
    EXPECT_EQ(c->backendName(), QStringLiteral("postgresql"));

    auto setting = [&](const char* name) {
        PGresult* r = PQexec(c->handle(), (std::string("SELECT current_setting('") + name + "')").c_str());
        const std::string v = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?";
        PQclear(r);
        return v;
    };
    EXPECT_EQ(setting("zavra.preparada"), "sim");
    EXPECT_EQ(setting("search_path"),
              "\"ZAVRA_MAT\", \"ZAVRA\", \"ZAVRA_FIS\", \"ZAVRA_GER\", \"ZAVRA_RH\", \"ZAVRA_MAN\", oracle, pg_catalog, public");
    EXPECT_EQ(setting("client_encoding"), "UTF8");
    EXPECT_EQ(setting("DateStyle"), "ISO, YMD");
    // A login that may not choose its messages' language keeps the server's (without trying); a
    // superuser's session reads them in English.
    EXPECT_EQ(setting("lc_messages"), [&] {
        PGresult* r = PQexec(c->handle(), "SELECT reset_val FROM pg_settings WHERE name = 'lc_messages'");
        const std::string v = PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "!";
        PQclear(r);
        return v;
    }());
    {
        auto superuser = open();
        PGresult* r = PQexec(superuser->handle(), "SELECT current_setting('lc_messages')");
        EXPECT_EQ(std::string(PQresultStatus(r) == PGRES_TUPLES_OK ? PQgetvalue(r, 0, 0) : "?"), "C");
        PQclear(r);
    }

    hook.prepareSession = [](pg_conn*, const PostgresSessionInfo&) { throw DatabaseError(20002, "preparação falhou"); };
    registerPostgresExtension(hook);
    try {
        open();
        ADD_FAILURE() << "connected despite a failing hook";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-20002: preparação falhou");
    }
    hook.prepareSession = nullptr;
    registerPostgresExtension(hook); // replaces it: later tests connect again
    EXPECT_NO_THROW(open());
}

TEST_F(PostgresTest, OpeningFailuresNameTheServerNeverThePassword) {
    struct Case {
        std::string conninfo;
        int code;
        const char* named; // what the message must mention
    };
    const Case cases[] = {
        {"host=/nao/existe port=1 dbname=zavra password=S3GR3D0", 12154, "/nao/existe"},
        {zavra::test::detail::withKeywords(scratch->spec(), {{"dbname", "nao_existe_db"}, {"password", "S3GR3D0"}}),
         12154, "banco nao_existe_db"},
        {zavra::test::detail::withKeywords(scratch->spec(), {{"user", "ninguem_zz"}, {"password", "S3GR3D0"}}), 1017,
         "ORA-01017"},
        {"host=x password=S3GR3D0 sobrando", 12154, "cadeia de conexão"},
        {"postgresql://maria:S3GR3D0@servidor/zavra?nao_existe=S3GR3D0", 12154, "cadeia de conexão"},
    };
    for (const Case& c : cases) {
        try {
            open(c.conninfo);
            ADD_FAILURE() << "connected: " << c.named;
        } catch (const DatabaseError& e) {
            const std::string message = e.what();
            EXPECT_EQ(e.code(), c.code) << message;
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_EQ(message.find("S3GR3D0"), std::string::npos) << message;
        }
    }
}

TEST_F(PostgresTest, ValuesByColumnType) {
    auto c = open();
    zavra::test::execNative(*c, R"(
        CREATE TABLE "T" ("N" numeric, "D" oracle.date, "S" varchar CONSTRAINT "LEN$S$10" CHECK (char_length("S") <= 10),
                          "C" char(2), "V" varchar(5), "B" bytea, "TS" timestamp, "DT" pg_catalog.date, "F" float8, "I" integer,
                          "X" text, "L" boolean);
    )");
    const QDateTime when(QDate(2024, 2, 29), QTime(13, 14, 15));
    const QByteArray bytes("\x00\x01\xff\\x", 5);
    Params p;
    p.param(QStringLiteral("N")).setAsFloat(0.1);
    p.param(QStringLiteral("D")).setAsDateTime(when);
    p.param(QStringLiteral("S")).setAsText(QStringLiteral("ação"));
    p.param(QStringLiteral("B")).setAsBlob(bytes);
    p.param(QStringLiteral("X")).setAsText(QStringLiteral("texto livre"));
    // one date parameter in three columns of different types
    c->execute(QStringLiteral("INSERT INTO T (N, D, S, C, V, B, TS, DT, F, I, X, L) "
                              "VALUES (:N, :D, :S, 'UN', 'ABC', :B, :D, :D, 2.5, 7, :X, NULL)"),
               p);
    // decimal arithmetic: 0.1 + 0.2 is 0.3, not 0.30000000000000004
    Params add;
    add.param(QStringLiteral("A")).setAsFloat(0.2);
    EXPECT_EQ(c->execute(QStringLiteral("UPDATE T SET N = N + :A"), add).rowsAffected, 1);

    const StatementResult r = c->execute(QStringLiteral("SELECT N, D, S, C, V, B, TS, DT, F, I, X, L FROM T"), Params());
    struct Column {
        const char* name;
        Variant::Type type;
        int size;
        Variant value;
    };
    const Column expected[] = {
        {"N", Variant::Type::Float, 0, Variant(0.3)},
        {"D", Variant::Type::DateTime, 0, Variant(when)},
        {"S", Variant::Type::Text, 10, Variant(QStringLiteral("ação"))},
        {"C", Variant::Type::Text, 2, Variant(QStringLiteral("UN"))},
        {"V", Variant::Type::Text, 5, Variant(QStringLiteral("ABC"))},
        {"B", Variant::Type::Blob, 0, Variant(bytes)},
        {"TS", Variant::Type::DateTime, 0, Variant(when)},
        {"DT", Variant::Type::DateTime, 0, Variant(when.date())},
        {"F", Variant::Type::Float, 0, Variant(2.5)},
        {"I", Variant::Type::Float, 0, Variant(7.0)},
        {"X", Variant::Type::Text, 11, Variant(QStringLiteral("texto livre"))},
        {"L", Variant::Type::Float, 0, Variant()},
    };
    ASSERT_EQ(r.columns.size(), std::size(expected));
    ASSERT_EQ(r.rows.rowCount(), 1);
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(r.columns[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(r.columns[i].type, expected[i].type);
        EXPECT_EQ(r.columns[i].size, expected[i].size);
        EXPECT_EQ(r.rows.value(0, static_cast<int>(i)), expected[i].value) << r.rows.value(0, static_cast<int>(i)).toText().toStdString();
    }

    // numbers travel in their shortest exact form and come back the same double
    const double numbers[] = {1e-7, 123456789.123, -0.5, 1e20, 9007199254740993.0, 1.0 / 3, 6.02214076e23};
    for (double n : numbers) {
        Params q;
        q.param(QStringLiteral("N")).setAsFloat(n);
        c->execute(QStringLiteral("UPDATE T SET N = :N"), q);
        EXPECT_EQ(c->execute(QStringLiteral("SELECT N FROM T"), Params()).rows.value(0, 0).toFloat(), n);
    }
}

TEST_F(PostgresTest, RoutinesAreReadFromTheServer) {
    // Made before connecting: the connection reads them when it connects.
    zavra::test::detail::Admin(scratch->spec()).run(R"(
        CREATE SCHEMA "ZAVRA_MAT";
        CREATE TABLE "ZAVRA_MAT"."GRAVADOS" ("V" numeric);
        CREATE FUNCTION "ZAVRA_MAT"."PKG_TESTE__DOBRO"(n numeric) RETURNS numeric LANGUAGE sql AS 'SELECT n * 2';
        CREATE FUNCTION "ZAVRA_MAT"."CONTA"() RETURNS numeric LANGUAGE sql AS 'SELECT count(*) FROM "ZAVRA_MAT"."GRAVADOS"';
        CREATE FUNCTION "ZAVRA_MAT"."PKG_TESTE__GRAVA"(v numeric) RETURNS void LANGUAGE plpgsql AS $$
        BEGIN
            IF v < 0 THEN
                RAISE EXCEPTION USING MESSAGE = 'ORA-20010: valor negativo', ERRCODE = 'P0001';
            END IF;
            INSERT INTO "ZAVRA_MAT"."GRAVADOS" VALUES (v);
        END $$;
        CREATE FUNCTION public.fora_das_seis() RETURNS numeric LANGUAGE sql AS 'SELECT 1';
    )");
    auto c = open();
    EXPECT_TRUE(c->isRoutine("ZAVRA_MAT.PKG_TESTE.DOBRO"));
    EXPECT_TRUE(c->isRoutine("ZAVRA_MAT.CONTA"));
    EXPECT_FALSE(c->isRoutine("ZAVRA_MAT.PKG_TESTE"));
    EXPECT_FALSE(c->isRoutine("PUBLIC.FORA_DAS_SEIS"));

    Params p;
    p.param(QStringLiteral("N")).setAsFloat(21);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT ZAVRA_MAT.PKG_TESTE.DOBRO(:N) X FROM DUAL"), p).rows.value(0, 0),
              Variant(42.0));

    const QString block = QStringLiteral("BEGIN ZAVRA_MAT.PKG_TESTE.GRAVA(:A); ZAVRA_MAT.PKG_TESTE.GRAVA(:B); END;");
    Params ok;
    ok.param(QStringLiteral("A")).setAsFloat(1);
    ok.param(QStringLiteral("B")).setAsFloat(2);
    c->execute(block, ok);
    const QString count = QStringLiteral("SELECT ZAVRA_MAT.CONTA X FROM DUAL");
    EXPECT_EQ(c->execute(count, Params()).rows.value(0, 0), Variant(2.0));
    Params bad = ok;
    bad.param(QStringLiteral("B")).setAsFloat(-1);
    EXPECT_EQ(errorOf(*c, block, bad), "ORA-20010: valor negativo");
    EXPECT_EQ(c->execute(count, Params()).rows.value(0, 0), Variant(2.0)); // the block as a whole or nothing
    EXPECT_EQ(c->unitDepth(), 0);

    // one created later is seen after refreshCatalog
    PQclear(PQexec(c->handle(),
                   "CREATE FUNCTION \"ZAVRA_MAT\".\"TRIPLO\"(n numeric) RETURNS numeric LANGUAGE sql AS 'SELECT n * 3'"));
    EXPECT_FALSE(c->isRoutine("ZAVRA_MAT.TRIPLO"));
    c->refreshCatalog();
    EXPECT_TRUE(c->isRoutine("ZAVRA_MAT.TRIPLO"));
}

TEST_F(PostgresTest, RolePasswordNeverInMessagesOrCache) {
    zavra::test::detail::Admin(scratch->spec()).run(R"(
        CREATE SCHEMA "ZAVRA";
        CREATE FUNCTION "ZAVRA"."SET_ROLE"(r text, p text) RETURNS void LANGUAGE plpgsql AS $$
        BEGIN
            RAISE EXCEPTION USING MESSAGE = 'ORA-01979: senha ' || p || ' inválida para a função ' || r, ERRCODE = 'P0001';
        END $$;
    )");
    auto c = open();
    auto prepared = [&] {
        PGresult* r = PQexec(c->handle(), "SELECT count(*) FROM pg_prepared_statements");
        const int n = std::atoi(PQgetvalue(r, 0, 0));
        PQclear(r);
        return n;
    };
    const int cached = c->cachedTranslations();
    const int statements = prepared();
    const std::string message = errorOf(*c, QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY S3GR3D0X"));
    EXPECT_EQ(message.rfind("ORA-01979", 0), 0u) << message;
    EXPECT_EQ(message.find("S3GR3D0X"), std::string::npos) << message;
    EXPECT_EQ(c->cachedTranslations(), cached);
    EXPECT_EQ(prepared(), statements); // nothing of it stays on the server either
}

TEST_F(PostgresTest, ATableChangedUnderAPreparedStatement) {
    auto c = open();
    zavra::test::execNative(*c, R"(CREATE TABLE "GRUPO" ("CODIGO" numeric, "NOME" varchar);
                                   INSERT INTO "GRUPO" VALUES (1, 'UM');)");
    const QString all = QStringLiteral("SELECT * FROM GRUPO");
    EXPECT_EQ(c->execute(all, Params()).columns.size(), 2u);
    // changed behind the connection's back: the prepared statement's result no longer fits
    PQclear(PQexec(c->handle(), "ALTER TABLE \"GRUPO\" ADD COLUMN \"PRECO\" numeric DEFAULT 2.5"));
    StatementResult r = c->execute(all, Params());
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.columns[2].name, QStringLiteral("PRECO"));
    EXPECT_EQ(r.rows.value(0, 2), Variant(2.5));
    // and again inside a unit, which goes on
    PQclear(PQexec(c->handle(), "ALTER TABLE \"GRUPO\" ALTER COLUMN \"PRECO\" TYPE text"));
    UnitOfWork unit(*c);
    r = c->execute(all, Params());
    ASSERT_EQ(r.columns.size(), 3u);
    EXPECT_EQ(r.rows.value(0, 2), Variant(QStringLiteral("2.5")));
    c->execute(QStringLiteral("UPDATE GRUPO SET NOME = 'UNO'"), Params());
    unit.commit();
    EXPECT_EQ(c->execute(QStringLiteral("SELECT NOME FROM GRUPO"), Params()).rows.value(0, 0),
              Variant(QStringLiteral("UNO")));
    // a streamed query prepared again the same way
    PQclear(PQexec(c->handle(), "ALTER TABLE \"GRUPO\" ADD COLUMN \"PESO\" numeric DEFAULT 7"));
    struct Last : RowBatchSink {
        std::vector<ResultColumn> heading;
        RowStore got;
        void columns(const std::vector<ResultColumn>& c) override { heading = c; }
        void rows(RowStore&& batch) override { got = std::move(batch); }
    } streamed;
    c->stream(all, Params(), 10, streamed);
    ASSERT_EQ(streamed.heading.size(), 4u);
    EXPECT_EQ(streamed.got.value(0, 3), Variant(7.0));
}

TEST_F(PostgresTest, ALostConnectionFailsCleanly) {
    auto c = open();
    {
        UnitOfWork unit(*c);
        admin("SELECT pg_terminate_backend(" + std::to_string(PQbackendPID(c->handle())) + ", 10000)");
        EXPECT_EQ(errorOf(*c, QStringLiteral("SELECT 1 X FROM DUAL")), "ORA-03113: fim de arquivo no canal de comunicação");
        EXPECT_TRUE(c->isConnectionLost());
        EXPECT_EQ(errorOf(*c, QStringLiteral("SELECT 2 X FROM DUAL")), "ORA-03114: não conectado ao ORACLE");
        try {
            unit.commit();
            ADD_FAILURE() << "committed on a lost connection";
        } catch (const DatabaseError& e) {
            EXPECT_EQ(e.code(), 3114);
        }
    } // the unit goes without throwing
    EXPECT_EQ(c->unitDepth(), 0);
    EXPECT_THROW(c->beginUnit(), DatabaseError);
    EXPECT_EQ(c->unitDepth(), 0);
    c.reset(); // closes without trouble
}

TEST_F(PostgresTest, AnotherSessionsLockTimesOut) {
    auto a = open();
    zavra::test::execNative(*a, R"(CREATE TABLE "GRUPO" ("CODIGO" numeric PRIMARY KEY, "NOME" varchar);
                                   INSERT INTO "GRUPO" VALUES (1, 'UM'), (2, 'DOIS');)");
    auto b = open({}, 50); // waits only briefly for a lock
    const QString update = QStringLiteral("UPDATE GRUPO SET NOME = :N WHERE CODIGO = 1");
    Params p;
    p.param(QStringLiteral("N")).setAsText(QStringLiteral("B"));
    {
        UnitOfWork unit(*a);
        a->execute(QStringLiteral("UPDATE GRUPO SET NOME = 'A' WHERE CODIGO = 1"), Params());
        EXPECT_EQ(errorOf(*b, update, p),
                  "ORA-00054: o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou");
        // another row is free, and b's session is still usable after its failure
        EXPECT_EQ(b->execute(QStringLiteral("UPDATE GRUPO SET NOME = 'B2' WHERE CODIGO = 2"), Params()).rowsAffected, 1);
        unit.commit();
    }
    EXPECT_EQ(b->execute(update, p).rowsAffected, 1);
    EXPECT_EQ(a->execute(QStringLiteral("SELECT NOME FROM GRUPO WHERE CODIGO = 1"), Params()).rows.value(0, 0),
              Variant(QStringLiteral("B")));

    // a read-only session refuses to write
    ConnectionOptions readOnly;
    readOnly.readOnly = true;
    auto r = openConnection(scratch->spec(), readOnly);
    EXPECT_EQ(errorOf(*r, update, p), "ORA-16000: banco de dados aberto para acesso somente leitura");
}

// The server's session rows: ZAVRA.ZAVRA_SESSION and ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO are
// views over rows keyed by the server process, so a schema-qualified name reaches only the
// connection's own rows; the server's session hook clears what an earlier process left.
TEST_F(PostgresTest, SessionRowsArePrivateToEachConnection) {
    installServer();
    auto first = open();
    auto second = open();
    const QString insert = QStringLiteral("INSERT INTO ZAVRA.ZAVRA_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:N, :C, :V)");
    const QString read = QStringLiteral("SELECT NAME, C_VALUE, N_VALUE FROM ZAVRA.ZAVRA_SESSION ORDER BY NAME");
    auto put = [&](Connection& c, const char* name, const char* text, double value) {
        Params p;
        p.param(QStringLiteral("N")).setAsText(QString::fromLatin1(name));
        p.param(QStringLiteral("C")).setAsText(QString::fromLatin1(text));
        p.param(QStringLiteral("V")).setAsFloat(value);
        c.execute(insert, p);
    };
    put(*first, "EMPRESA", "PRIMEIRA", 1);
    put(*second, "EMPRESA", "SEGUNDA", 2);
    put(*second, "IDIOMA", "PT", 1);
    Params finding;
    finding.param(QStringLiteral("D")).setAsText(QStringLiteral("lançamento sem conta"));
    first->execute(QStringLiteral("INSERT INTO ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO (CODIGO_EMPRESA, DESCRICAO_ERRO) "
                                  "VALUES (1, :D)"),
                   finding);

    const StatementResult mine = first->execute(read, Params());
    ASSERT_EQ(mine.rows.rowCount(), 1);
    EXPECT_EQ(mine.rows.value(0, 1), Variant(QStringLiteral("PRIMEIRA")));
    const StatementResult theirs = second->execute(read, Params());
    ASSERT_EQ(theirs.rows.rowCount(), 2);
    EXPECT_EQ(theirs.rows.value(0, 2), Variant(2.0));
    const QString findings = QStringLiteral("SELECT COUNT(*) N FROM ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO");
    EXPECT_EQ(first->execute(findings, Params()).rows.value(0, 0), Variant(1.0));
    EXPECT_EQ(second->execute(findings, Params()).rows.value(0, 0), Variant(0.0));
    EXPECT_EQ(open()->execute(read, Params()).rows.rowCount(), 0); // a new session starts with none
    // a change through the view touches only the session's own rows
    EXPECT_EQ(first->execute(QStringLiteral("DELETE FROM ZAVRA.ZAVRA_SESSION"), Params()).rowsAffected, 1);
    EXPECT_EQ(second->execute(read, Params()).rows.rowCount(), 2);
}

// On a server with its change counter, a repeated query is answered from the connection's kept
// results until anyone's committed change, a change of definitions or the session's own change;
// queries reading the clock or the session, and anything inside a unit, are never kept.
TEST_F(PostgresTest, RepeatedQueriesAreKeptUntilTheDatabaseChanges) {
    installServer();
    auto reader = open();
    auto writer = open();
    const QString query = QStringLiteral(
        "SELECT CODIGO_ERRO, MENSAGEM, ZAVRA_MAT.PKG_ORDEM_COMPRA.QUANTIDADE_PENDENTE(1, 0) P FROM ZAVRA.ERRO_MENSAGEM "
        "WHERE CODIGO_ERRO >= :C ORDER BY CODIGO_ERRO");
    Params from;
    from.param(QStringLiteral("C")).setAsText(QStringLiteral("Z"));
    auto codes = [&](const StatementResult& r) {
        std::vector<std::string> out;
        for (int i = 0; i < r.rows.rowCount(); ++i)
            out.push_back(r.rows.value(i, 0).toText().toStdString());
        return out;
    };
    auto write = [&](const char* sql) { writer->execute(QString::fromUtf8(sql), Params()); };

    EXPECT_EQ(codes(reader->execute(query, from)), std::vector<std::string>{});
    EXPECT_EQ(codes(reader->execute(query, from)), std::vector<std::string>{});
    EXPECT_EQ(reader->resultCacheHits(), 1);
    Params other;
    other.param(QStringLiteral("C")).setAsText(QStringLiteral("Y"));
    reader->execute(query, other);
    EXPECT_EQ(reader->resultCacheHits(), 1) << "other values run the query";

    // Another session's change: seen once committed, not before.
    write("INSERT INTO ZAVRA.ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM) VALUES ('Z1', 'um')");
    EXPECT_EQ(codes(reader->execute(query, from)), std::vector<std::string>{"Z1"});
    writer->beginUnit();
    write("INSERT INTO ZAVRA.ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM) VALUES ('Z2', 'dois')");
    EXPECT_EQ(codes(reader->execute(query, from)), std::vector<std::string>{"Z1"});
    const int hits = reader->resultCacheHits();
    writer->commitUnit();
    EXPECT_EQ(codes(reader->execute(query, from)), (std::vector<std::string>{"Z1", "Z2"}));
    EXPECT_EQ(reader->resultCacheHits(), hits);
    write("UPDATE ZAVRA.ERRO_MENSAGEM SET CODIGO_ERRO = 'Z3' WHERE CODIGO_ERRO = 'Z2'");
    EXPECT_EQ(codes(reader->execute(query, from)), (std::vector<std::string>{"Z1", "Z3"}));
    write("DELETE FROM ZAVRA.ERRO_MENSAGEM WHERE CODIGO_ERRO = 'Z1'");
    EXPECT_EQ(codes(reader->execute(query, from)), std::vector<std::string>{"Z3"});

    // A change of definitions: a query of every column sees the new one.
    const QString all = QStringLiteral("SELECT * FROM ZAVRA.ERRO_MENSAGEM WHERE CODIGO_ERRO = 'Z3'");
    EXPECT_EQ(reader->execute(all, Params()).columns.size(), 3u);
    reader->execute(all, Params());
    PGresult* added = PQexec(writer->handle(), "ALTER TABLE \"ZAVRA\".\"ERRO_MENSAGEM\" ADD COLUMN \"NOVA\" numeric DEFAULT 7");
    ASSERT_EQ(PQresultStatus(added), PGRES_COMMAND_OK) << PQresultErrorMessage(added);
    PQclear(added);
    EXPECT_EQ(reader->execute(all, Params()).columns.size(), 4u);

    // The reader's own change, and a call that may change its session, drop what it kept.
    reader->execute(query, from);
    const int before = reader->resultCacheHits();
    reader->execute(QStringLiteral("SELECT ZAVRA.PKG_ZAVRA.SET_EMPRESA(0) X FROM DUAL"), Params());
    reader->execute(query, from);
    EXPECT_EQ(reader->resultCacheHits(), before);
    reader->execute(query, from);
    EXPECT_EQ(reader->resultCacheHits(), before + 1);

    // Never kept: the clock, the session's own rows, a sequence, and anything inside a unit.
    for (const char* text : {"SELECT SYSDATE D FROM DUAL", "SELECT NAME FROM ZAVRA.ZAVRA_SESSION",
                             "SELECT * FROM ZAVRA_MAT.SQ_SOLICITACAO_COMPRA"}) {
        reader->execute(QString::fromUtf8(text), Params());
        reader->execute(QString::fromUtf8(text), Params());
        EXPECT_EQ(reader->resultCacheHits(), before + 1) << text;
    }
    reader->beginUnit();
    reader->execute(query, from);
    reader->execute(query, from);
    reader->rollbackUnit();
    EXPECT_EQ(reader->resultCacheHits(), before + 1);

    // The counter gone from under the connection: nothing is kept any more, and nothing fails.
    PGresult* dropped = PQexec(writer->handle(), "DROP FUNCTION \"ZAVRA\".\"VERSAO_DADOS\"()");
    ASSERT_EQ(PQresultStatus(dropped), PGRES_COMMAND_OK) << PQresultErrorMessage(dropped);
    PQclear(dropped);
    write("INSERT INTO ZAVRA.ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM) VALUES ('Z4', 'quatro')");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(codes(reader->execute(query, from)), (std::vector<std::string>{"Z3", "Z4"}));
    EXPECT_EQ(reader->resultCacheHits(), before + 1);
}

// The PostgreSQL dialect of the translator: the text it writes where the text matters, and,
// above all, what the statements give when they run on a scratch PostgreSQL database with orafce
// (Oracle's answers). The cases that need a server skip when ZAVRA_TEST_PG is unset.
#include "tests/support/OracleProbeTable.h"
#include "sql_postgres_support.h"
#include "sql_support.h"

#include "server/SchemaCatalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

std::string pg(const std::string& oracle, const Catalog& catalog = serverCatalog()) {
    Translation t = translate(oracle, catalog, Dialect::PostgreSQL);
    std::string out;
    for (const TranslatedStatement& s : t.statements)
        out += (out.empty() ? "" : "\n;\n") + s.sql;
    return out;
}

struct TextCase {
    const char* oracle;
    const char* postgres;
};

TEST(PostgresDialect, WritesNamesRoutinesAndBindsAsTheServerHasThem) {
    const TextCase cases[] = {
        // Names quoted upper case, schemas kept, keywords and functions as PostgreSQL reads them.
        {"select m.codigo_material, nvl(m.nome, 'x') from zavra_mat.material m where m.ativo = :ativo",
         "SELECT \"M\".\"CODIGO_MATERIAL\" AS \"CODIGO_MATERIAL\", coalesce(\"M\".\"NOME\", 'x') AS "
         "\"NVL(M.NOME,'X')\" FROM \"ZAVRA_MAT\".\"MATERIAL\" \"M\" WHERE \"M\".\"ATIVO\" = $1"},
        {"SELECT ZAVRA_MAT.MATERIAL.NOME FROM ZAVRA_MAT.MATERIAL",
         "SELECT \"ZAVRA_MAT\".\"MATERIAL\".\"NOME\" AS \"NOME\" FROM \"ZAVRA_MAT\".\"MATERIAL\""},
        {"SELECT \"Código\" FROM T", "SELECT \"Código\" AS \"Código\" FROM \"T\""},
        // One number per bind name, in the order of first appearance.
        {"SELECT 1 FROM DUAL WHERE :B = 1 AND :A = :B", "SELECT 1 AS \"1\" WHERE $1 = 1 AND $2 = $1"},
        // Routines: a package joined to its routine, brackets added where Oracle leaves them out.
        {"SELECT ZAVRA.PKG_ZAVRA.GET_EMPRESA, ZAVRA_MAT.Entradas(1, :D) E FROM DUAL",
         "SELECT \"ZAVRA\".\"PKG_ZAVRA__GET_EMPRESA\"() AS \"GET_EMPRESA\", "
         "\"ZAVRA_MAT\".\"ENTRADAS\"(1, $1) AS \"E\""},
        {"BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:EMPRESA); ZAVRA.SET_NLS_PARAMETERS; END;",
         "SELECT \"ZAVRA\".\"PKG_ZAVRA__SET_EMPRESA\"($1)\n;\nSELECT \"ZAVRA\".\"SET_NLS_PARAMETERS\"()"},
        // Sequences: the second mention in a statement reads the value the first drew.
        {"INSERT INTO ZAVRA_MAT.SOLICITACAO_COMPRA (NUMERO, COPIA) VALUES "
         "(ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL, ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL)",
         "INSERT INTO \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\" (\"NUMERO\", \"COPIA\") VALUES "
         "(nextval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"'), "
         "currval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"'))"},
        // Pseudo-columns.
        {"SELECT USER, SYSDATE FROM DUAL",
         "SELECT upper(session_user) AS \"USER\", localtimestamp(0)::oracle.date AS \"SYSDATE\""},
        // DELETE without FROM; a subquery in FROM gets a name.
        {"DELETE ZAVRA.ZAVRA_SESSION WHERE NAME = 'X'",
         "DELETE FROM \"ZAVRA\".\"ZAVRA_SESSION\" WHERE \"NAME\" = 'X'"},
        {"SELECT COUNT(*) FROM (SELECT 1 X FROM DUAL)",
         "SELECT count(*) AS \"COUNT(*)\" FROM (SELECT 1 AS \"X\") \"SUBCONSULTA$1\""},
        // Division as decimals; || keeps Oracle's NULL as ''.
        {"SELECT A / 2, 'a' || B FROM T",
         "SELECT \"A\"::numeric / 2 AS \"A/2\", nullif(concat('a', \"B\"), '') AS \"'A'||B\" FROM \"T\""},
        // Rows read for update stay locked (SQLite drops the clause).
        {"SELECT NOME FROM ZAVRA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :C FOR UPDATE OF NOME NOWAIT",
         "SELECT \"NOME\" AS \"NOME\" FROM \"ZAVRA_MAT\".\"MATERIAL\" WHERE \"CODIGO_MATERIAL\" = $1 FOR "
         "UPDATE "
         "NOWAIT"},
        // ORDER BY is left alone: PostgreSQL puts NULLs where Oracle does.
        {"SELECT A FROM T ORDER BY A DESC", "SELECT \"A\" AS \"A\" FROM \"T\" ORDER BY \"A\" DESC"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(pg(c.oracle), c.postgres) << c.oracle;
}

TEST(PostgresDialect, RoleAndItsPasswordTravelApart) {
    Translation t = translate("SET ROLE ZAVRA_USER IDENTIFIED BY segredo1", Catalog(), Dialect::PostgreSQL);
    ASSERT_EQ(t.statements.size(), 1u);
    const TranslatedStatement& s = t.statements.front();
    EXPECT_EQ(s.sql, "SELECT \"ZAVRA\".\"SET_ROLE\"('ZAVRA_USER', $1)");
    ASSERT_EQ(s.params.size(), 1u);
    EXPECT_EQ(s.params[0].literal.value_or(""), "segredo1");
    EXPECT_TRUE(s.secret);
}

TEST(PostgresDialect, SqliteTextIsUnchanged) {
    // The dialect argument defaults to SQLite, whose text keeps its own helpers.
    const std::string oracle = "SELECT A / 2, 'a' || B FROM ZAVRA_MAT.T ORDER BY A";
    EXPECT_EQ(translate(oracle).statements.front().sql,
              translate(oracle, Catalog(), Dialect::Sqlite).statements.front().sql);
    EXPECT_NE(translate(oracle).statements.front().sql.find("ORA_CONCAT"), std::string::npos);
}

TEST(PostgresDialect, RoutineCatalogIsTheCallersOwn) {
    ListCatalog only{"ZAVRA_MAT.SALDO"};
    EXPECT_EQ(pg("SELECT ZAVRA_MAT.SALDO(1) S FROM DUAL", only),
              "SELECT \"ZAVRA_MAT\".\"SALDO\"(1) AS \"S\"");
    try {
        pg("SELECT ZAVRA_MAT.ENTRADAS(1) S FROM DUAL", only);
        ADD_FAILURE() << "an unknown routine translated";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("ORA-00904"), std::string::npos) << e.what();
    }
}

// The SQLSTATEs PostgreSQL gives for each Oracle error of the probes (the data layer maps them).
bool sameError(const std::string& oracleCode, const std::string& sqlState) {
    static const std::map<std::string, std::set<std::string>> states{
        {"ORA-01476", {"22012"}},          {"ORA-01427", {"21000"}}, {"ORA-01722", {"22P02"}},
        {"ORA-01847", {"22008", "22007"}}, {"ORA-08002", {"55000"}},
    };
    auto it = states.find(oracleCode);
    return it != states.end() && it->second.count(sqlState) > 0;
}

class PostgresProbes : public ::testing::Test {
protected:
    void SetUp() override {
        if (testClusterConninfo().empty()) GTEST_SKIP() << skipWithoutCluster();
        db = std::make_unique<PgScratch>();
    }
    std::unique_ptr<PgScratch> db;
};

TEST_F(PostgresProbes, GiveOraclesAnswers) {
    for (const OracleProbe& p : oracleProbes()) {
        const std::string expected = p.expected;
        try {
            EXPECT_EQ(db->run(p.statement), expected) << p.statement;
        } catch (const PgFailure& f) {
            EXPECT_TRUE(expected.rfind("ORA-", 0) == 0 && sameError(expected, f.sqlState))
                << p.statement << "\nexpected " << expected << ", got " << f.sqlState << ": " << f.what();
        } catch (const std::exception& e) {
            ADD_FAILURE() << p.statement << ": " << e.what();
        }
    }
}

// The same table on the embedded server's dialect (an in-memory SQLite database with the Oracle
// functions), whose dates are stored as text 'Y-M-D h:m:s'.
TEST(SqliteProbes, GiveOraclesAnswers) {
    for (const OracleProbe& p : oracleProbes()) {
        std::string expected = p.expected;
        for (size_t at = expected.find("date "); at != std::string::npos; at = expected.find("date ", at))
            expected.erase(at, 5);
        SqlTestDb db;
        std::string got;
        try {
            const std::vector<Row> rows = db.run(p.statement);
            for (size_t r = 0; r < rows.size(); ++r) {
                got += r > 0 ? ";" : "";
                for (size_t c = 0; c < rows[r].size(); ++c)
                    got += (c > 0 ? "|" : "") + rows[r][c];
            }
        } catch (const std::exception& e) {
            got = std::string(e.what()).substr(0, 9);
        }
        EXPECT_EQ(got, expected) << p.statement;
    }
}

TEST_F(PostgresProbes, ResultColumnsCarryOraclesNames) {
    db->exec("CREATE TABLE \"ZAVRA_MAT\".\"GRUPO\" (\"CODIGO_GRUPO\" numeric, \"NOME\" varchar)");
    EXPECT_EQ(db->columnNames("select g.codigo_grupo, g.nome \"Nome\", count(*) from zavra_mat.grupo g "
                              "group by g.codigo_grupo, g.nome"),
              (std::vector<std::string>{"CODIGO_GRUPO", "Nome", "COUNT(*)"}));
    EXPECT_EQ(db->columnNames("SELECT * FROM ZAVRA_MAT.GRUPO"),
              (std::vector<std::string>{"CODIGO_GRUPO", "NOME"}));
}

// The shapes of the module's statements on a few tables of the server's layout.
class PostgresStatements : public PostgresProbes {
protected:
    void SetUp() override {
        PostgresProbes::SetUp();
        if (!db) return;
        db->exec("CREATE TABLE \"ZAVRA_MAT\".\"MATERIAL\" (\"CODIGO_MATERIAL\" numeric PRIMARY KEY, "
                 "\"NOME\" varchar, \"CODIGO_GRUPO\" numeric, \"DATA_VISTO\" oracle.date)");
        db->exec("CREATE TABLE \"ZAVRA_MAT\".\"ESTOQUE\" (\"CODIGO_MATERIAL\" numeric, "
                 "\"CODIGO_ALMOXARIFADO\" numeric, \"ESTOQUE_ATUAL\" numeric)");
        db->exec("INSERT INTO \"ZAVRA_MAT\".\"MATERIAL\" VALUES (1, 'Parafuso', 10, '2024-03-01'), "
                 "(2, 'Porca', 10, NULL), (3, 'Arruela', 20, '2024-01-15')");
        db->exec("INSERT INTO \"ZAVRA_MAT\".\"ESTOQUE\" VALUES (1, 1, 5), (1, 2, 7.5), (3, 1, 0)");
        db->exec("CREATE SEQUENCE \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"");
    }
};

TEST_F(PostgresStatements, OuterJoinHavingAndDecodeOfABind) {
    // (+) keeps the material without stock; HAVING written before GROUP BY filters the groups;
    // DECODE(:X, 0, col, :X) is "every row" for 0.
    const char* const statement =
        "SELECT M.CODIGO_MATERIAL, NVL(SUM(E.ESTOQUE_ATUAL), 0) ESTOQUE FROM ZAVRA_MAT.MATERIAL M, "
        "ZAVRA_MAT.ESTOQUE E WHERE M.CODIGO_MATERIAL = E.CODIGO_MATERIAL(+) "
        "AND M.CODIGO_GRUPO = DECODE(:GRUPO, 0, M.CODIGO_GRUPO, :GRUPO) "
        "HAVING NVL(SUM(E.ESTOQUE_ATUAL), 0) < :LIMITE GROUP BY M.CODIGO_MATERIAL ORDER BY M.CODIGO_MATERIAL";
    EXPECT_EQ(db->run(statement, {{"GRUPO", "0"}, {"LIMITE", "100"}}), "1|12.5;2|0;3|0");
    EXPECT_EQ(db->run(statement, {{"GRUPO", "10"}, {"LIMITE", "100"}}), "1|12.5;2|0");
    EXPECT_EQ(db->run(statement, {{"GRUPO", "0"}, {"LIMITE", "1"}}), "2|0;3|0");
}

TEST_F(PostgresStatements, DatesOfTheTablesAndOfTheBinds) {
    EXPECT_EQ(
        db->run(
            "SELECT CODIGO_MATERIAL FROM ZAVRA_MAT.MATERIAL WHERE DATA_VISTO >= TO_DATE(:D, 'DD/MM/YYYY') "
            "ORDER BY 1",
            {{"D", "01/02/2024"}}),
        "1");
    EXPECT_EQ(db->run("SELECT DATA_VISTO + 1 D, DATA_VISTO - TO_DATE('01/01/2024','DD/MM/YYYY') N "
                      "FROM ZAVRA_MAT.MATERIAL WHERE CODIGO_MATERIAL = 3"),
              "date 2024-01-16 00:00:00|14");
    EXPECT_EQ(db->run("SELECT NVL(DATA_VISTO, TO_DATE('31/12/2023','DD/MM/YYYY')) D FROM ZAVRA_MAT.MATERIAL "
                      "WHERE CODIGO_MATERIAL = 2"),
              "date 2023-12-31 00:00:00");
    // A date bind sent as text, given to a date function and compared with a column.
    const PgBinds march{{"D", "2024-03-15 10:30:00"}};
    EXPECT_EQ(db->run("SELECT LAST_DAY(:D) L, TRUNC(:D, 'MM') T, MONTHS_BETWEEN(:D, DATA_VISTO) M "
                      "FROM ZAVRA_MAT.MATERIAL WHERE DATA_VISTO <= :D AND CODIGO_MATERIAL = 1",
                      march),
              "date 2024-03-31 10:30:00|date 2024-03-01 00:00:00|" +
                  db->run("SELECT MONTHS_BETWEEN(TO_DATE('15/03/2024 10:30','DD/MM/YYYY HH24:MI'), "
                          "TO_DATE('01/03/2024','DD/MM/YYYY')) M FROM DUAL"));
    EXPECT_EQ(db->run("SELECT ADD_MONTHS(:D, -1) - 1 D FROM DUAL", march), "date 2024-02-14 10:30:00");
}

TEST_F(PostgresStatements, WritesAsOracleDoes) {
    db->run("UPDATE ZAVRA_MAT.MATERIAL M SET M.NOME = M.NOME || '' || NULL WHERE M.CODIGO_MATERIAL = :C",
            {{"C", "1"}});
    db->run("UPDATE ZAVRA_MAT.MATERIAL SET NOME = '' WHERE CODIGO_MATERIAL = 2");
    EXPECT_EQ(
        db->run("SELECT NOME FROM ZAVRA_MAT.MATERIAL WHERE NOME IS NULL OR CODIGO_MATERIAL = 1 ORDER BY 1"),
        "Parafuso;NULL");
    db->run("DELETE ZAVRA_MAT.ESTOQUE WHERE ESTOQUE_ATUAL = 0");
    EXPECT_EQ(db->run("SELECT COUNT(*) FROM ZAVRA_MAT.ESTOQUE"), "2");
    db->run("INSERT INTO ZAVRA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ESTOQUE_ATUAL) "
            "VALUES (ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL, ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL, 1)");
    db->run("INSERT INTO ZAVRA_MAT.ESTOQUE (CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, ESTOQUE_ATUAL) "
            "VALUES (ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL, 9, 2)");
    EXPECT_EQ(
        db->run("SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO FROM ZAVRA_MAT.ESTOQUE WHERE ESTOQUE_ATUAL >= 1 "
                "AND ESTOQUE_ATUAL <= 2 ORDER BY 1"),
        "1|1;2|9");
    EXPECT_EQ(db->run("SELECT ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.CURRVAL FROM DUAL"), "2");
}

TEST_F(PostgresStatements, RowsReadForUpdateStayLockedAgainstAnotherSession) {
    db->exec("BEGIN");
    EXPECT_EQ(
        db->run("SELECT NOME FROM ZAVRA_MAT.MATERIAL WHERE CODIGO_MATERIAL = :C FOR UPDATE", {{"C", "1"}}),
        "Parafuso");
    PgConn other(db->conninfo());
    const std::string nowait =
        translate("SELECT NOME FROM ZAVRA_MAT.MATERIAL WHERE CODIGO_MATERIAL = 1 FOR UPDATE "
                  "NOWAIT",
                  Catalog(), Dialect::PostgreSQL)
            .statements.front()
            .sql;
    PGresult* r = PQexec(other.handle(), nowait.c_str());
    const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
    EXPECT_EQ(std::string(state ? state : "none"), "55P03")
        << "the row was not locked: " << nowait; // ORA-00054
    PQclear(r);
    db->exec("COMMIT");
}

TEST_F(PostgresProbes, CurrvalBeforeNextvalFailsAsOracle) {
    db->exec("CREATE SEQUENCE \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"");
    try {
        db->run("SELECT ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.CURRVAL N FROM DUAL");
        ADD_FAILURE() << "CURRVAL before NEXTVAL gave a value";
    } catch (const PgFailure& f) {
        EXPECT_TRUE(sameError("ORA-08002", f.sqlState)) << f.sqlState;
    }
}

// Every statement of the module's corpus is text PostgreSQL can read: each is compiled into a
// PL/pgSQL function, whose validator parses every statement of its body (names and types are
// resolved only when it runs, so the server's tables are not needed).
TEST_F(PostgresProbes, EveryCorpusStatementIsPostgresSyntax) {
    for (const CorpusEntry& e : loadCorpus(std::string(ZAVRA_TEST_FIXTURES) + "/corpus")) {
        SCOPED_TRACE(e.file);
        Translation t;
        try {
            t = translate(e.text, serverCatalog(), Dialect::PostgreSQL);
        } catch (const std::exception& ex) {
            ADD_FAILURE() << ex.what();
            continue;
        }
        for (const TranslatedStatement& s : t.statements) {
            std::string params;
            for (size_t i = 0; i < s.params.size(); ++i)
                params += (i > 0 ? ", text" : "text");
            const bool query = s.returnsRows || s.sql.rfind("SELECT", 0) == 0;
            const std::string function = "CREATE OR REPLACE FUNCTION pg_temp.corpus_check(" + params +
                                         ") RETURNS void LANGUAGE plpgsql AS $corpus$ BEGIN " +
                                         (query ? "PERFORM * FROM (" + s.sql + ") q" : s.sql) +
                                         "; END $corpus$";
            try {
                db->exec(function);
            } catch (const std::exception& ex) {
                ADD_FAILURE() << ex.what();
            }
        }
    }
}

// The corpus statements that read and write tables only (no server routine, no view) run on the
// server's tables, empty, with the parameters their windows set, sent as text: the names resolve,
// the parameters take types, the statement runs. (Those calling routines wait for the server's.)
TEST_F(PostgresProbes, CorpusStatementsOfTablesRunOnTheServersTables) {
    for (const zavra::server::TableSpec& t : zavra::server::schemaTables()) {
        std::string ddl = "CREATE TABLE \"" + t.schema + "\".\"" + t.name + "\" (";
        for (size_t i = 0; i < t.columns.size(); ++i) {
            const zavra::server::ColumnSpec& c = t.columns[i];
            const std::string type = c.type == "DATE"       ? "oracle.date"
                                     : c.type == "VARCHAR2" ? "varchar"
                                     : c.type == "BLOB"     ? "bytea"
                                                            : "numeric";
            ddl += (i > 0 ? ", \"" : "\"") + c.name + "\" " + type;
        }
        db->exec(ddl + ")");
    }
    db->exec("CREATE SEQUENCE \"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"");
    // The session's own tables (the server keeps them per connection).
    db->exec("CREATE TABLE \"ZAVRA\".\"ZAVRA_SESSION\" (\"NAME\" varchar, \"C_VALUE\" varchar, \"N_VALUE\" "
             "numeric)");
    db->exec("CREATE TABLE \"ZAVRA_FIS\".\"INCONSISTENCIA_CONTABILIZACAO\" (\"CODIGO_EMPRESA\" numeric, "
             "\"DATA\" oracle.date, \"CHAVE\" numeric, \"ESPECIE\" varchar, \"DOCUMENTO\" varchar, "
             "\"DESCRICAO_ERRO\" varchar)");
    std::set<std::string> views;
    for (const zavra::server::ViewSpec& v : zavra::server::schemaViews())
        views.insert(v.name);

    int ran = 0;
    std::vector<std::string> waiting; // statements that need the server's routines or views
    for (const CorpusEntry& e : loadCorpus(std::string(ZAVRA_TEST_FIXTURES) + "/corpus")) {
        SCOPED_TRACE(e.file);
        const Translation t = translate(e.text, serverCatalog(), Dialect::PostgreSQL);
        bool needsServer = false;
        for (const TranslatedStatement& s : t.statements) {
            needsServer = needsServer || s.sql.find("\"(") != std::string::npos;
            for (const std::string& v : views)
                needsServer = needsServer || s.sql.find("\"" + v + "\"") != std::string::npos;
        }
        if (needsServer) {
            waiting.push_back(e.file);
            continue;
        }
        PgBinds binds;
        for (const auto& [name, value] : e.binds) {
            if (const auto* i = std::get_if<long long>(&value))
                binds[name] = std::to_string(*i);
            else if (const auto* d = std::get_if<double>(&value)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.15g", *d);
                binds[name] = buf;
            } else if (const auto* text = std::get_if<std::string>(&value))
                binds[name] = *text;
            else
                binds[name] = std::nullopt;
        }
        try {
            db->run(e.text, binds, serverCatalog());
            ++ran;
        } catch (const std::exception& ex) {
            ADD_FAILURE() << ex.what();
        }
    }
    EXPECT_GT(ran, 0) << "no statement of the corpus ran";
    std::string list;
    for (const std::string& f : waiting)
        list += " " + f;
    RecordProperty("waiting_for_the_server", list);
}

} // namespace

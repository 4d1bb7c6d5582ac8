// Translated statements run on a small SQLite database: the rewrites must keep Oracle's results,
// not just produce text SQLite accepts.
#include "sql_support.h"

#include <gtest/gtest.h>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

// gtest builds a new fixture for each test, so each test works on its own SqlTestDb object. The
// rows are picked so that every outer-join case shows up. Material 3 has no stock row, although
// its warehouse 20 and that warehouse's company 12 exist. Company 5 has no warehouse and is hidden
// by the permission function.
class SqlResults : public ::testing::Test {
protected:
    // serverCatalog() must list ZAVRA.PERMISSAO_EMPRESA, or the company query in
    // CompanyListEntries would not translate to a call of the function registered below.
    SqlResults() : db(serverCatalog()) {
        // The schema is written in SQLite's own syntax and under bare table names. The translated
        // Oracle text drops the zavra_mat and zavra_fis prefixes, so zavra_mat.material lands on
        // MATERIAL here. The function below is registered under the translated name, with schema
        // and routine joined by two underscores; it reads its one argument as an int.
        db.exec(R"(
            CREATE TABLE MATERIAL (CODIGO_MATERIAL INTEGER, NOME TEXT, CODIGO_ALMOXARIFADO INTEGER);
            CREATE TABLE ESTOQUE (CODIGO_MATERIAL INTEGER, CODIGO_ALMOXARIFADO INTEGER, ESTOQUE_MINIMO REAL, ATIVO INTEGER);
            CREATE TABLE ALMOXARIFADO (CODIGO_ALMOXARIFADO INTEGER, NOME TEXT, CODIGO_EMPRESA INTEGER);
            CREATE TABLE EMPRESA (CODIGO_EMPRESA INTEGER, RAZAO_SOCIAL TEXT);
            INSERT INTO MATERIAL VALUES (1, 'ARRUELA', 10), (2, 'BUCHA', 10), (3, 'CORREIA', 20);
            -- 1 has an active stock row, 2 an inactive one, 3 none.
            INSERT INTO ESTOQUE VALUES (1, 10, 5, 1), (2, 10, 7, 0);
            INSERT INTO ALMOXARIFADO VALUES (10, 'CENTRAL', 1), (20, 'FILIAL', 12);
            INSERT INTO EMPRESA VALUES (1, 'ALFA'), (12, 'BETA'), (5, 'GAMA');
        )");
        // The server's right to see a company: here every company but 5.
        sqlite3_create_function_v2(db.handle(), "ZAVRA__PERMISSAO_EMPRESA", 1, SQLITE_UTF8, nullptr,
            [](sqlite3_context* c, int, sqlite3_value** v) { sqlite3_result_int(c, sqlite3_value_int(v[0]) == 5 ? 0 : 1); },
            nullptr, nullptr, nullptr);
    }

    // Runs an Oracle statement through db.run() and keeps only the first cell of each row, as
    // text, with NULL cells spelled "NULL". An empty result gives an empty vector. r.at(0) throws
    // if a row has no cells.
    std::vector<std::string> firstColumn(const std::string& oracle, const Binds& binds = {}) {
        std::vector<std::string> out;
        for (const Row& r : db.run(oracle, binds))
            out.push_back(r.at(0));
        return out;
    }

    // Its handle() is the raw sqlite3 connection, used to register functions and to prepare
    // translated text without running it.
    SqlTestDb db;
};

using Strings = std::vector<std::string>;

// Materials 1 and 2 find stock rows with minimums 5 and 7, while 3 finds none and gets NULL. In
// the second query, ativo(+) = 1 goes into ON. Material 2's stock row has ativo 0, so it no longer
// matches: 2 keeps its row with NULL instead of vanishing.
TEST_F(SqlResults, OuterJoinKeepsTheRowsWithoutMatch) {
    EXPECT_EQ(db.run("select m.codigo_material, e.estoque_minimo from zavra_mat.estoque e, zavra_mat.material m"
                     " where m.codigo_material = e.codigo_material(+) order by 1"),
              (std::vector<Row>{{"1", "5"}, {"2", "7"}, {"3", "NULL"}}));
    // A marked condition on the optional table belongs to the join: the rows stay, without match.
    EXPECT_EQ(db.run("select m.codigo_material, e.estoque_minimo from zavra_mat.estoque e, zavra_mat.material m"
                     " where m.codigo_material = e.codigo_material(+) and e.ativo(+) = 1 order by 1"),
              (std::vector<Row>{{"1", "5"}, {"2", "NULL"}, {"3", "NULL"}}));
}

// Unmarked, e.ativo = 1 stays in WHERE. There it fails for material 2 (ativo 0) and for material 3
// (ativo NULL), leaving only 1, which is Oracle's result for this shape.
TEST_F(SqlResults, AnUnmarkedConditionOnTheOptionalTableDropsRows) {
    EXPECT_EQ(firstColumn("select m.codigo_material from zavra_mat.estoque e, zavra_mat.material m"
                          " where m.codigo_material = e.codigo_material(+) and e.ativo = 1"),
              Strings{"1"});
}

// Only ARRUELA starts with A. The brackets group the join with the filter, and taking them apart
// must still leave the filter in WHERE.
TEST_F(SqlResults, AFilterOnTheKeptTableInsideAGroupStaysAFilter) {
    // Put into ON it would keep every material; in WHERE it keeps the ones named A...
    EXPECT_EQ(firstColumn("select m.codigo_material from zavra_mat.estoque e, zavra_mat.material m"
                          " where (m.codigo_material = e.codigo_material (+) and m.nome like 'A%')"),
              Strings{"1"});
}

// The FROM list names the tables in reverse order of the joins, so the translator must order the
// LEFT JOINs outward from MATERIAL. Materials 1 and 2 reach warehouse 10 and company 1. Material 3
// has no stock row, so its warehouse and company come out NULL even though warehouse 20 and
// company 12 exist.
TEST_F(SqlResults, ChainedOuterJoinsWrittenInAnyOrder) {
    EXPECT_EQ(db.run("select m.codigo_material, a.nome, p.razao_social from zavra_fis.empresa p, zavra_mat.almoxarifado a,"
                     " zavra_mat.material m, zavra_mat.estoque e"
                     " where p.codigo_empresa(+) = a.codigo_empresa and a.codigo_almoxarifado(+) = e.codigo_almoxarifado"
                     " and e.codigo_material(+) = m.codigo_material order by 1"),
              (std::vector<Row>{{"1", "CENTRAL", "ALFA"}, {"2", "CENTRAL", "ALFA"}, {"3", "NULL", "NULL"}}));
}

// With 0 bound, decode returns the row's own code, so the condition holds for every row. Any other
// value is compared as is: a real 2.0 and an integer 2 both find material 2, so the bind's type
// does not change the match, and 9 finds nothing.
TEST_F(SqlResults, DecodeZeroMeansEveryCode) {
    const std::string q = "select codigo_material from zavra_mat.material"
                          " where codigo_material = decode(:codigo, 0, codigo_material, :codigo) order by 1";
    EXPECT_EQ(firstColumn(q, {{"CODIGO", 0.0}}), (Strings{"1", "2", "3"}));
    EXPECT_EQ(firstColumn(q, {{"CODIGO", 2.0}}), Strings{"2"});
    EXPECT_EQ(firstColumn(q, {{"CODIGO", 2LL}}), Strings{"2"});
    EXPECT_EQ(firstColumn(q, {{"CODIGO", 9.0}}), Strings{});
}

// Warehouse 10 has two materials and warehouse 20 has one, so with a minimum of 1 only 10 remains.
// HAVING is moved after GROUP BY and the bind still reaches it.
TEST_F(SqlResults, HavingWrittenBeforeGroupBy) {
    EXPECT_EQ(db.run("select codigo_almoxarifado, count(*) n from zavra_mat.material"
                     " having count(*) > :minimo group by codigo_almoxarifado",
                     {{"MINIMO", 1LL}}),
              (std::vector<Row>{{"10", "2"}}));
}

// Company 5 is dropped because the permission function returns 0 for it. to_char with '09' leaves
// a blank for the sign, which gives "( 01)". The sort is text order: "(" sorts before "<", so both
// companies come before "<Todas>".
TEST_F(SqlResults, CompanyListEntries) {
    const std::string companies = "select /*PRG# 2075*/ * from(\n"
                                  "select codigo_empresa,\n"
                                  "       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social\n"
                                  "from zavra_fis.empresa\n"
                                  "where zavra.permissao_empresa(empresa.codigo_empresa) = 1\n"
                                  "union all\n"
                                  "select 0, '<Todas>' from dual\n"
                                  ")order by razao_social";
    EXPECT_EQ(db.run(companies), (std::vector<Row>{{"1", "( 01) ALFA"}, {"12", "( 12) BETA"}, {"0", "<Todas>"}}));
}

// A NULL inside || is skipped rather than making the whole result NULL, as in Oracle. LIKE is
// case-sensitive: 'a%' matches none of the upper-case names, while upper() on both sides lets
// 'arru%' find ARRUELA.
TEST_F(SqlResults, ConcatenationAndLikeOnRows) {
    EXPECT_EQ(firstColumn("select nome || null || '-' || codigo_material from zavra_mat.material where codigo_material = 1"),
              Strings{"ARRUELA-1"});
    EXPECT_EQ(firstColumn("select codigo_material from zavra_mat.material where nome like 'a%'"), Strings{});
    EXPECT_EQ(firstColumn("select codigo_material from zavra_mat.material where upper(nome) like upper(:p)",
                          {{"P", std::string("arru%")}}),
              Strings{"1"});
    // An empty text bound is NULL: nothing is LIKE it.
    EXPECT_EQ(firstColumn("select codigo_material from zavra_mat.material where nome like :p", {{"P", std::string()}}),
              Strings{});
}

// Prepares the translated text on SQLite without running it and compares the names SQLite reports
// with t.columnNames and with Oracle's names. Unquoted items come out in upper case, quoted
// aliases keep their case, and count(*) is named by its upper-case text.
TEST_F(SqlResults, SqliteReportsTheNamesOracleWould) {
    Translation t = translate("select m.codigo_material, m.nome \"Nome\", count(*), user, sysdate \"Data\""
                              " from zavra_mat.material m group by m.codigo_material, m.nome",
                              serverCatalog());
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), t.statements.at(0).sql.c_str(), -1, &st, nullptr), SQLITE_OK);
    std::vector<std::string> names;
    for (int i = 0; i < sqlite3_column_count(st); ++i)
        names.push_back(sqlite3_column_name(st, i));
    sqlite3_finalize(st);
    EXPECT_EQ(names, t.columnNames);
    EXPECT_EQ(names, (Strings{"CODIGO_MATERIAL", "Nome", "COUNT(*)", "USER", "Data"}));
}

// The first step deletes material 2's inactive stock row, leaving one row. The second appends '*'
// to the name of the material whose code matches the bound 1.0, which is ARRUELA. Both checks show
// that the steps ran in the order written.
TEST_F(SqlResults, BlocksRunTheirStatementsInOrder) {
    db.run("BEGIN DELETE zavra_mat.estoque WHERE ativo = 0; UPDATE zavra_mat.material SET nome = nome || '*'"
           " WHERE codigo_material = :m; END;",
           {{"M", 1.0}});
    EXPECT_EQ(firstColumn("select count(*) from zavra_mat.estoque"), Strings{"1"});
    EXPECT_EQ(firstColumn("select nome from zavra_mat.material where codigo_material = 1"), Strings{"ARRUELA*"});
}

// db.roles() records each role set through the translated call as role/password. The password only
// travels as a bound parameter, never inside the SQL text.
TEST_F(SqlResults, RoleStatementBindsThePassword) {
    db.run("SET ROLE ZAVRA_USER IDENTIFIED BY 3XYZ9");
    EXPECT_EQ(db.roles(), Strings{"ZAVRA_USER/3XYZ9"});
}

} // namespace

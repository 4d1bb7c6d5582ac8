// Each rewrite step of the Oracle dialect, through translate(), with the inputs that trip other
// translators up.
#include "sql_support.h"

#include <gtest/gtest.h>

using namespace zavra::db::sql;
using namespace zavra::db::sql::test;

namespace {

// These are the routines translate() may turn into function calls. The list is built on first use
// and shared by every test. A schema-qualified routine missing from it fails with 904, while an
// unqualified call such as my_function(1) passes through unchanged.
const ListCatalog& catalog() {
    static const ListCatalog c{"ZAVRA.PKG_ZAVRA.GET_EMPRESA", "ZAVRA.PKG_ZAVRA.SET_EMPRESA", "ZAVRA.PERMISSAO_EMPRESA",
                               "ZAVRA.SET_NLS_PARAMETERS", "ZAVRA_MAT.CONSUMO_MEDIO"};
    return c;
}

// Joins the SQLite text of every translated statement with " ; ", so a block's steps compare as
// one string. A translation error leaves this function as an exception, which check() turns into a
// failure.
std::string sql(const std::string& oracle) {
    Translation t = translate(oracle, catalog());
    std::string out;
    for (const TranslatedStatement& s : t.statements)
        out += (out.empty() ? "" : " ; ") + s.sql;
    return out;
}

// Returns the Oracle error number of the DatabaseError that translate() throws, or 0 when
// translation succeeds. Other exception types are not caught here.
int code(const std::string& oracle) {
    try {
        translate(oracle, catalog());
    } catch (const zavra::db::DatabaseError& e) {
        return e.code();
    }
    return 0;
}

// Works like code() but returns the full message. The result is empty when translation succeeds,
// so a non-empty message shows that the input failed.
std::string message(const std::string& oracle) {
    try {
        translate(oracle, catalog());
    } catch (const zavra::db::DatabaseError& e) {
        return e.what();
    }
    return {};
}

// An Oracle input and the exact SQLite text expected for it. They are compared verbatim, so
// spacing, line breaks and case are all part of the expectation.
struct Case {
    const char* oracle;
    const char* sqlite;
};

// Keeps going after a failing case. SCOPED_TRACE puts the Oracle text into each failure message.
// An exception from translate() counts as a failure for that case only, instead of ending the
// test.
void check(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.oracle);
        try {
            EXPECT_EQ(sql(c.oracle), c.sqlite);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// ---- binds and the emitted text ----

TEST(SqlBinds, NumberedOncePerNameInUpperCase) {
    Translation t = translate("select :a x from t where b = :A or c = :1 or d = ':b' /* :c */ -- :d\n and e = :a",
                              catalog());
    const TranslatedStatement& s = t.statements.at(0);
    EXPECT_EQ(s.sql, "SELECT ?1 AS \"X\" FROM T WHERE B = ?1 OR C = ?2 OR D = ':b'\nAND E = ?1");
    ASSERT_EQ(s.params.size(), 2u);
    EXPECT_EQ(s.params[0].name, "A");
    EXPECT_EQ(s.params[1].name, "1");
    // literal stays empty for binds the caller supplies; only values taken from the statement
    // text, such as role passwords, fill it.
    EXPECT_FALSE(s.params[0].literal);
}

TEST(SqlBinds, NumberedInTheOrderOfTheSqliteText) {
    // HAVING moves after GROUP BY, so its bind comes after the one of GROUP BY.
    Translation t = translate("select a from t having count(*) > :h group by a, :g", catalog());
    // params follow the order of ?N in the output text, not the order of names in the Oracle text,
    // so callers must bind through params.
    ASSERT_EQ(t.statements.at(0).params.size(), 2u);
    EXPECT_EQ(t.statements[0].params[0].name, "G");
    EXPECT_EQ(t.statements[0].params[1].name, "H");
}

TEST(SqlStatements, WhatOracleRejectsSqliteNeverSees) {
    EXPECT_EQ(code("select 1 from dual;"), 911);
    EXPECT_EQ(code("select 1 from dual; drop table t"), 911);
    EXPECT_EQ(code(""), 900);
    EXPECT_EQ(code("  -- only a comment\n"), 900);
    EXPECT_EQ(code("PRAGMA writable_schema = 1"), 900);
    EXPECT_EQ(code("ATTACH DATABASE 'x' AS y"), 900);
    EXPECT_EQ(code("select from t"), 936);
    EXPECT_EQ(code("select a from t where"), 936);
    EXPECT_EQ(code("select a into b from t"), 933);
}

// The leading "--virtual" line is dropped like any line comment. returnsRows is set for a select,
// even one wrapped in brackets, and cleared for a delete.
TEST(SqlStatements, VirtualFirstLineAndKinds) {
    Translation t = translate("--virtual\nSELECT a FROM t", catalog());
    EXPECT_EQ(t.statements.at(0).sql, "SELECT A AS \"A\" FROM T");
    EXPECT_TRUE(t.statements[0].returnsRows);
    EXPECT_FALSE(translate("delete t", catalog()).statements.at(0).returnsRows);
    EXPECT_TRUE(translate("(select 1 from dual)", catalog()).statements.at(0).returnsRows);
}

// ---- literals ----

TEST(SqlLiterals, EmptyStringIsNullAndDatesBecomeText) {
    // Oracle treats '' as NULL, so it becomes NULL. DATE and TIMESTAMP literals become 'YYYY-MM-DD
    // HH:MM:SS' text, and fractional seconds are cut: 10:11:12.5 becomes 10:11:12. ^= and ~=
    // become <>, != passes as is, a doubled quote stays, and FROM dual disappears when nothing
    // reads from it.
    check({
        {"select nvl(a, '') x from t", "SELECT NVL(A, NULL) AS \"X\" FROM T"},
        {"select 1 x from t where d = DATE '2024-02-29'", "SELECT 1 AS \"X\" FROM T WHERE D = '2024-02-29 00:00:00'"},
        {"select 1 x from t where d = TIMESTAMP '2024-02-29 10:11:12.5'",
         "SELECT 1 AS \"X\" FROM T WHERE D = '2024-02-29 10:11:12'"},
        {"select 1 x from t where a ^= 1 and b ~= 2 and c != 3", "SELECT 1 AS \"X\" FROM T WHERE A <> 1 AND B <> 2 AND C != 3"},
        {"select 'it''s' x from dual", "SELECT 'it''s' AS \"X\""},
    });
    // '24-02-29' does not have the YYYY-MM-DD form and is refused with 1861.
    EXPECT_EQ(code("select DATE '24-02-29' from dual"), 1861);
}

// ---- names ----

TEST(SqlNames, SchemasFoldAndRoutinesBecomeFunctions) {
    // Schema prefixes are dropped from tables and from column qualifiers, so
    // zavra_mat.material.nome becomes MATERIAL.NOME. Cataloged routines become one function with
    // each dot replaced by two underscores, and empty brackets are added when there are no
    // arguments. NEXTVAL and CURRVAL become calls that take the sequence name as text, and unlike
    // tables that name keeps its schema.
    check({
        {"select m.nome from zavra_mat.material m", "SELECT M.NOME AS \"NOME\" FROM MATERIAL M"},
        {"select solicitacao_compra.data from zavra_mat.solicitacao_compra",
         "SELECT SOLICITACAO_COMPRA.DATA AS \"DATA\" FROM SOLICITACAO_COMPRA"},
        {"select zavra_mat.material.nome from zavra_mat.material", "SELECT MATERIAL.NOME AS \"NOME\" FROM MATERIAL"},
        {"select zavra_mat.material.* from zavra_mat.material", "SELECT MATERIAL.* FROM MATERIAL"},
        {"select 1 x from zavra_fis.empresa where zavra.permissao_empresa(empresa.codigo_empresa) = 1",
         "SELECT 1 AS \"X\" FROM EMPRESA WHERE ZAVRA__PERMISSAO_EMPRESA(EMPRESA.CODIGO_EMPRESA) = 1"},
        {"select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA from dual", "SELECT ZAVRA__PKG_ZAVRA__GET_EMPRESA() AS \"EMPRESA\""},
        {"select zavra_mat.consumo_medio(1, sysdate) c from dual", "SELECT ZAVRA_MAT__CONSUMO_MEDIO(1, SYSDATE()) AS \"C\""},
        {"select trim(x) y, my_function(1) z from t", "SELECT TRIM(X) AS \"Y\", MY_FUNCTION(1) AS \"Z\" FROM T"},
        {"select ZAVRA_MAT.SQ_SOLICITACAO_COMPRA.NEXTVAL \"NUMERO\" from dual",
         "SELECT NEXTVAL('ZAVRA_MAT.SQ_SOLICITACAO_COMPRA') AS \"NUMERO\""},
        {"select sq.currval from dual", "SELECT CURRVAL('SQ') AS \"CURRVAL\""},
    });
    // The message names the unknown routine in upper case, in Oracle's wording. A four-part column
    // name gives 904, and a three-part table name gives 903.
    EXPECT_EQ(message("select zavra.nao_existe(1) from dual"), "ORA-00904: \"ZAVRA.NAO_EXISTE\": identificador inválido");
    EXPECT_EQ(code("select a.b.c.d from t"), 904);
    EXPECT_EQ(code("select 1 from a.b.c"), 903);
}

// user, sysdate and current_date become calls only as bare words. t.user, t."USER", user_id and
// quoted aliases stay names. An item without an alias is named after the Oracle word, such as
// SYSDATE, not after the call.
TEST(SqlNames, PseudoColumnsButNotTheirQuotedAliases) {
    check({
        {"select user \"USER\" from dual", "SELECT USER() AS \"USER\""},
        {"select sysdate \"Data\" from dual", "SELECT SYSDATE() AS \"Data\""},
        {"select user, sysdate from dual", "SELECT USER() AS \"USER\", SYSDATE() AS \"SYSDATE\""},
        {"select 1 x from t where u.usuario = trim(user) and t.user_id = 1 and t.\"USER\" = 2 and t.user = 3",
         "SELECT 1 AS \"X\" FROM T WHERE U.USUARIO = TRIM(USER()) AND T.USER_ID = 1 AND T.\"USER\" = 2 AND T.USER = 3"},
        {"select current_date d from dual", "SELECT SYSDATE() AS \"D\""},
    });
}

// ---- concatenation ----

TEST(SqlConcat, ChainsFollowOraclePrecedence) {
    // A whole || chain becomes one ORA_CONCAT. || sits at the same level as binary + and -, read
    // left to right: a + b || c adds first, while a || b + c concatenates first. * binds tighter,
    // and = and LIKE bind looser, so each side of a comparison gets its own call.
    check({
        {"select a || b x from t", "SELECT ORA_CONCAT(A, B) AS \"X\" FROM T"},
        {"select a||b||c x from t", "SELECT ORA_CONCAT(A, B, C) AS \"X\" FROM T"},
        {"select a + b || c x from t", "SELECT ORA_CONCAT(ORA_ADD(A, B), C) AS \"X\" FROM T"},
        {"select a || b + c x from t", "SELECT ORA_ADD(ORA_CONCAT(A, B), C) AS \"X\" FROM T"},
        {"select a * b || c x from t", "SELECT ORA_CONCAT(ORA_MUL(A, B), C) AS \"X\" FROM T"},
        {"select a || - b x from t", "SELECT ORA_CONCAT(A, - B) AS \"X\" FROM T"},
        {"select f(a || b) x from t", "SELECT F(ORA_CONCAT(A, B)) AS \"X\" FROM T"},
        {"select x.a || case when b = 1 then 'u' end || f(1) y from t",
         "SELECT ORA_CONCAT(X.A, CASE WHEN B = 1 THEN 'u' END, F(1)) AS \"Y\" FROM T"},
        {"select 1 x from t where a like b || '%' and c = 'x' || d",
         "SELECT 1 AS \"X\" FROM T WHERE A LIKE ORA_CONCAT(B, '%') AND C = ORA_CONCAT('x', D)"},
        {"select 1 x from t where a || b is null", "SELECT 1 AS \"X\" FROM T WHERE ORA_CONCAT(A, B) IS NULL"},
    });
}

// ---- clause order ----

TEST(SqlClauses, HavingBeforeGroupByAndForUpdate) {
    // HAVING written before GROUP BY moves after it, subqueries included. FOR UPDATE is dropped.
    // An ORDER BY item without a NULLS clause gets NULLS LAST, Oracle's placement for ascending
    // order.
    check({
        {"select a, count(*) n from t having count(*) > 1 group by a order by a",
         "SELECT A AS \"A\", COUNT(*) AS \"N\" FROM T GROUP BY A HAVING COUNT(*) > 1 ORDER BY A NULLS LAST"},
        {"select a from t where b = 1 for update", "SELECT A AS \"A\" FROM T WHERE B = 1"},
        {"select a from t where b in (select c from u having count(*) > 0 group by c)",
         "SELECT A AS \"A\" FROM T WHERE B IN (SELECT C AS \"C\" FROM U GROUP BY C HAVING COUNT(*) > 0)"},
    });
    // A second WHERE gives 933, and a GROUP BY with nothing after it gives 936.
    EXPECT_EQ(code("select a from t where b = 1 where c = 2"), 933);
    EXPECT_EQ(code("select a from t group by"), 936);
}

// MINUS becomes EXCEPT. A bracketed member of a set operation is rewritten as SELECT * FROM (...),
// with the outer ORDER BY following the last member. A select from dual inside a union loses its
// FROM and still gets an alias, "0". A WITH body drops its schema like any query.
TEST(SqlClauses, SetOperatorsAndBracketedMembers) {
    check({
        {"select a from t minus select a from u", "SELECT A AS \"A\" FROM T EXCEPT SELECT A AS \"A\" FROM U"},
        {"(select a from t) union (select b from u) order by 1",
         "SELECT * FROM (SELECT A AS \"A\" FROM T) UNION SELECT * FROM (SELECT B AS \"B\" FROM U) ORDER BY 1 NULLS LAST"},
        {"select * from (select a from t union all select 0 from dual)",
         "SELECT * FROM (SELECT A AS \"A\" FROM T UNION ALL SELECT 0 AS \"0\")"},
        {"with w as (select a from zavra_mat.t) select w.a from w", "WITH W AS (SELECT A AS \"A\" FROM T) SELECT W.A AS \"A\" FROM W"},
    });
}

// ---- select list ----

TEST(SqlSelectList, EveryItemGetsOraclesName) {
    // Every item gets an explicit AS with Oracle's name: an unquoted alias or column in upper
    // case, and a quoted alias as written. An expression is named by its text in upper case with
    // blanks removed, so NVL(A , 0) becomes "NVL(A,0)" and 'x' becomes "'X'". T.* gets no alias.
    Translation t = translate("select m.nome, nome2, m.nome n3, m.nome as n4, m.nome \"Nome 5\", count(*), nvl(a , 0),"
                              " case when a = 1 then 2 end c8, null n9, t.*, 'x' from zavra_mat.material m, t",
                              catalog());
    EXPECT_EQ(t.statements.at(0).sql,
              "SELECT M.NOME AS \"NOME\", NOME2 AS \"NOME2\", M.NOME AS \"N3\", M.NOME AS \"N4\", M.NOME AS \"Nome 5\", "
              "COUNT(*) AS \"COUNT(*)\", NVL(A , 0) AS \"NVL(A,0)\", CASE WHEN A = 1 THEN 2 END AS \"C8\", NULL AS \"N9\", "
              "T.*, 'x' AS \"'X'\" FROM MATERIAL M, T");
    EXPECT_TRUE(t.columnNames.empty()); // a * over a table: SQLite's names serve
    // A * over a subquery takes its names from that subquery's items, so columnNames can be
    // filled: A, and b with its quoted case.
    EXPECT_EQ(translate("select * from (select a, b \"b\" from t)", catalog()).columnNames,
              (std::vector<std::string>{"A", "b"}));
    // x.* is expanded from its subquery, giving A, and y.c adds C, in select-list order.
    EXPECT_EQ(translate("select x.*, y.c from (select a from t) x, (select c from u) y", catalog()).columnNames,
              (std::vector<std::string>{"A", "C"}));
}

// UNIQUE becomes DISTINCT, and DISTINCT inside count() stays.
TEST(SqlSelectList, DistinctAndUnique) {
    check({
        {"select distinct a from t", "SELECT DISTINCT A AS \"A\" FROM T"},
        {"select unique a from t", "SELECT DISTINCT A AS \"A\" FROM T"},
        {"select count(distinct a) n from t", "SELECT COUNT(DISTINCT A) AS \"N\" FROM T"},
    });
}

// ---- outer joins ----

TEST(SqlOuterJoin, MarkOnEitherSideWithOrWithoutBlank) {
    // The (+) mark, with or without a blank before it and on either side of =, makes its table the
    // optional side of a LEFT JOIN. The condition keeps its written order in ON. The kept table
    // moves to the front of FROM even when it was written second.
    check({
        {"select 1 x from a, b where a.id = b.id(+)", "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID"},
        {"select 1 x from a, b where a.id = b.id (+)", "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID"},
        {"select 1 x from a, b where b.id(+) = a.id", "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON B.ID = A.ID"},
        // The optional table written first still joins after the tables it needs.
        {"select 1 x from zavra_mat.estoque e, zavra_mat.material m where m.c = e.c(+)",
         "SELECT 1 AS \"X\" FROM MATERIAL M\nLEFT JOIN ESTOQUE E ON M.C = E.C"},
    });
}

// Brackets around the join are opened. Each condition goes into ON only if it carries a mark and
// into WHERE otherwise. A bracketed OR group stays bracketed in WHERE.
TEST(SqlOuterJoin, GroupsFlattenFiltersStayInWhere) {
    check({
        // A filter on the kept table inside the bracket stays a filter.
        {"select 1 x from a, b where (a.id = b.id(+) and a.k = 1)", "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID WHERE A.K = 1"},
        // A marked constant condition belongs to the join.
        {"select 1 x from a, b where a.id = b.id(+) and b.k(+) = 5", "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID AND B.K = 5"},
        // An unmarked condition on the optional table stays in WHERE (Oracle makes the join inner).
        {"select 1 x from a, b where a.id = b.id(+) and b.ativo = 1",
         "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID WHERE B.ATIVO = 1"},
        {"select 1 x from a, b where ((a.id = b.id(+)) and a.d between 1 and 2) and (a.e = 1 or a.f = 2)",
         "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON A.ID = B.ID WHERE A.D BETWEEN 1 AND 2 AND (A.E = 1 OR A.F = 2)"},
    });
}

// Joins are placed so that each ON names only earlier tables: C needs B and B needs A, so the
// order is A, B, C whatever the FROM order. A table with no mark, such as D, stays in the comma
// list before the joins, and its plain condition stays in WHERE. An inline view keeps its alias T.
TEST(SqlOuterJoin, JoinsOrderedSoEveryOnNamesEarlierTables) {
    check({
        {"select 1 x from a, b, c where c.id(+) = b.id and b.id(+) = a.id",
         "SELECT 1 AS \"X\" FROM A\nLEFT JOIN B ON B.ID = A.ID\nLEFT JOIN C ON C.ID = B.ID"},
        {"select 1 x from c, b, a, d where b.id(+) = a.id and c.id(+) = b.id and a.k = d.k",
         "SELECT 1 AS \"X\" FROM A, D\nLEFT JOIN B ON B.ID = A.ID\nLEFT JOIN C ON C.ID = B.ID WHERE A.K = D.K"},
        {"select t.a, o.d from (select a, c from x) t, zavra_ger.oc o where t.c = o.c (+)",
         "SELECT T.A AS \"A\", O.D AS \"D\" FROM (SELECT A AS \"A\", C AS \"C\" FROM X) T\nLEFT JOIN OC O ON T.C = O.C"},
    });
}

// Marks are resolved per query block. A subquery's join is built inside that subquery, and its
// correlated condition on the outer table stays in the subquery's WHERE.
TEST(SqlOuterJoin, MarksInsideSubqueriesBelongToThem) {
    check({
        {"select 1 x from a where exists (select 1 from b, c where b.id = c.id(+) and b.a = a.id)",
         "SELECT 1 AS \"X\" FROM A WHERE EXISTS (SELECT 1 AS \"1\" FROM B\nLEFT JOIN C ON B.ID = C.ID WHERE B.A = A.ID)"},
        {"select * from (select * from (select b.x from b, c where b.id = c.id(+)))",
         "SELECT * FROM (SELECT * FROM (SELECT B.X AS \"X\" FROM B\nLEFT JOIN C ON B.ID = C.ID))"},
    });
}

// Shapes that Oracle refuses get its numbers. 1719 is a marked condition under OR or in IN. 1468
// is one condition marking two tables. 1416 is two tables each marked against the other. 918 is a
// marked column with no table name, and 904 a marked column whose qualifier names no table in
// FROM. 30563 is a mark in the select list or in a DELETE, and 25156 is a mark mixed with ANSI
// JOIN.
TEST(SqlOuterJoin, WhatOracleRejects) {
    EXPECT_EQ(code("select 1 from a, b where a.id = b.id(+) or a.k = 1"), 1719);
    EXPECT_EQ(code("select 1 from a, b where (a.id = b.id(+) or a.k = 1) and a.z = 1"), 1719);
    EXPECT_EQ(code("select 1 from a, b where b.id(+) in (1, 2)"), 1719);
    EXPECT_EQ(code("select 1 from a, b, c where a.id = b.id(+) + c.id(+)"), 1468);
    EXPECT_EQ(code("select 1 from a, b where a.id(+) = b.id(+)"), 1468);
    EXPECT_EQ(code("select 1 from a, b where a.id(+) = b.id and b.k(+) = a.k"), 1416);
    EXPECT_EQ(code("select 1 from a, b where a.id = id(+)"), 918);
    EXPECT_EQ(code("select 1 from a, b where a.id = z.id(+)"), 904);
    EXPECT_EQ(code("select a.id(+) from a"), 30563);
    EXPECT_EQ(code("select 1 from a join b on a.id = b.id where a.k = b.k(+)"), 25156);
    EXPECT_EQ(code("delete from a where a.id = b.id(+)"), 30563);
}

// ANSI joins stay as written apart from the dropped schemas and user becoming USER().
TEST(SqlOuterJoin, AnsiJoinsPassWithFoldedNames) {
    check({
        {"select 1 x from zavra_mat.a a left join zavra_mat.b b on b.id = a.id and b.s = user",
         "SELECT 1 AS \"X\" FROM A A LEFT JOIN B B ON B.ID = A.ID AND B.S = USER()"},
    });
}

// ---- DML ----

TEST(SqlDml, DeleteUpdateInsert) {
    check({
        {"delete zavra.zavra_session where name like '*BDE*%'", "DELETE FROM ZAVRA_SESSION WHERE NAME LIKE '*BDE*%'"},
        {"DELETE /*PRG# 2075*/ FROM ZAVRA_MAT.Solicitacao_Compra WHERE Numero_Solicitacao = :n",
         "DELETE FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = ?1"},
        {"delete zavra_mat.t x where x.a = 1", "DELETE FROM T AS X WHERE X.A = 1"},
        {"update zavra_mat.t x set x.a = :v || 'b', b = sysdate where x.c = 1",
         "UPDATE T AS X SET A = ORA_CONCAT(?1, 'b'), B = SYSDATE() WHERE X.C = 1"},
        {"insert into /*PRG# 1599*/ zavra_mat.t (a, b) values (:a, '')", "INSERT INTO T (A, B) VALUES (?1, NULL)"},
        {"insert into zavra_mat.t (a) select b from zavra_mat.u", "INSERT INTO T (A) SELECT B AS \"B\" FROM U"},
    });
    // INSERT without INTO gives 925, and UPDATE without SET gives 971.
    EXPECT_EQ(code("insert zavra_mat.t values (1)"), 925);
    EXPECT_EQ(code("update t where a = 1"), 971);
}

// ---- blocks ----

TEST(SqlBlocks, StatementsInOrder) {
    // A block becomes one statement per step, in order. A routine call becomes a SELECT of its
    // function. A null; step is dropped. A semicolon inside a quoted string does not split steps.
    check({
        {"BEGIN ZAVRA.SET_NLS_PARAMETERS; END;", "SELECT ZAVRA__SET_NLS_PARAMETERS()"},
        {"BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;", "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(?1)"},
        {"begin zavra.set_nls_parameters;  delete zavra_fis.x where a = 'a;b';null; end;",
         "SELECT ZAVRA__SET_NLS_PARAMETERS() ; DELETE FROM X WHERE A = 'a;b'"},
        {"BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(f(1, 2) || 'x'); UPDATE t SET a = 1; END;",
         "SELECT ZAVRA__PKG_ZAVRA__SET_EMPRESA(ORA_CONCAT(F(1, 2), 'x')) ; UPDATE T SET A = 1"},
    });
    // In a block, even the SELECT built from a call reports no rows. Each step carries only its
    // own params, so the step without binds has none, and columnNames stays empty.
    Translation t = translate("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:e); ZAVRA.SET_NLS_PARAMETERS; END;", catalog());
    ASSERT_EQ(t.statements.size(), 2u);
    EXPECT_FALSE(t.statements[0].returnsRows);
    EXPECT_EQ(t.statements[0].params.at(0).name, "E");
    EXPECT_TRUE(t.statements[1].params.empty());
    EXPECT_TRUE(t.columnNames.empty());
}

// Only calls, DML and null; each ended by a semicolon, closed by END;, are accepted. A missing
// semicolon, a missing final semicolon, an empty body, a SELECT, a nested block, IF, DECLARE or an
// empty step all give 6550. An unknown routine gives 6550 with PLS-00201 in the message.
TEST(SqlBlocks, WhatCannotRun) {
    EXPECT_EQ(code("BEGIN ZAVRA.SET_NLS_PARAMETERS END;"), 6550);
    EXPECT_EQ(code("BEGIN ZAVRA.SET_NLS_PARAMETERS; END"), 6550);
    EXPECT_EQ(code("BEGIN END;"), 6550);
    EXPECT_EQ(code("BEGIN SELECT 1 FROM dual; END;"), 6550);
    EXPECT_EQ(code("BEGIN BEGIN NULL; END; END;"), 6550);
    EXPECT_EQ(code("BEGIN IF 1 = 1 THEN NULL; END IF; END;"), 6550);
    EXPECT_EQ(code("DECLARE x NUMBER; BEGIN NULL; END;"), 6550);
    EXPECT_EQ(message("BEGIN ZAVRA.NAO_EXISTE(1); END;"),
              "ORA-06550: PLS-00201: o identificador 'ZAVRA.NAO_EXISTE' deve ser declarado");
    EXPECT_EQ(code("BEGIN ;; END;"), 6550);
}

// ---- roles ----

TEST(SqlRoles, PasswordTravelsHidden) {
    struct Role {
        const char* oracle;
        const char* role;
        const char* password; // nullptr: none
    };
    // An unquoted role folds to upper case. A quoted role keeps its case and blanks, and a quoted
    // password loses its quotes.
    const Role cases[] = {
        {"SET ROLE ZAVRA_USER IDENTIFIED BY ABC123", "ZAVRA_USER", "ABC123"},
        {"set role zavra_user identified by 9Z8Y7X", "ZAVRA_USER", "9Z8Y7X"},
        {"SET ROLE \"Papel\" IDENTIFIED BY \"senha com espaço\"", "Papel", "senha com espaço"},
        {"SET ROLE ZAVRA_USER", "ZAVRA_USER", nullptr},
    };
    for (const Role& c : cases) {
        SCOPED_TRACE(c.oracle);
        Translation t = translate(c.oracle, catalog());
        ASSERT_EQ(t.statements.size(), 1u);
        const TranslatedStatement& s = t.statements[0];
        EXPECT_FALSE(s.returnsRows);
        // With a password, the text holds ?1 and the password travels as the literal of the single
        // param. The statement is marked secret, and find() confirms the text never contains the
        // password. Without a password, NULL is written in the text and secret stays false.
        if (c.password) {
            EXPECT_EQ(s.sql, std::string("SELECT SET_ROLE('") + c.role + "', ?1)");
            EXPECT_TRUE(s.secret);
            ASSERT_EQ(s.params.size(), 1u);
            EXPECT_EQ(s.params[0].literal.value_or(""), c.password);
            EXPECT_EQ(s.sql.find(c.password), std::string::npos);
        } else {
            EXPECT_EQ(s.sql, std::string("SELECT SET_ROLE('") + c.role + "', NULL)");
            EXPECT_FALSE(s.secret);
        }
    }
}

TEST(SqlRoles, ErrorsNeverQuoteThePassword) {
    // Each input is malformed in a different way: two words after BY, a missing BY, a quoted
    // password, a trailing semicolon, a ? inside, or SET with no ROLE.
    for (const char* bad : {"SET ROLE ZAVRA_USER IDENTIFIED BY SEGREDO1 SEGREDO2", "SET ROLE ZAVRA_USER IDENTIFIED SEGREDO",
                            "SET ROLE ZAVRA_USER IDENTIFIED BY 'SEGREDO'", "SET ROLE ZAVRA_USER IDENTIFIED BY SEGREDO;",
                            "SET ROLE ZAVRA_USER IDENTIFIED BY SEG?REDO", "SET SEGREDO"}) {
        SCOPED_TRACE(bad);
        std::string m = message(bad);
        EXPECT_FALSE(m.empty());
        EXPECT_EQ(m.find("SEGREDO"), std::string::npos) << m;
        // Looking for "SEG" as well catches a message that quotes only part of the password, such
        // as the part before the ?.
        EXPECT_EQ(m.find("SEG"), std::string::npos) << m;
    }
}

// ---- a nested statement through every step ----

TEST(SqlPipeline, NestedSubqueriesAllRewritten) {
    // One statement takes every step at several levels: a scalar subquery with an outer join, an
    // inline view with HAVING before GROUP BY and user, and an IN subquery with '' and ||. :n
    // becomes ?1 and :p ?2, in output order. The MAX subquery gets no ORA_SINGLE wrapper.
    EXPECT_EQ(sql("select x.a, (select max(c.v) from zavra_mat.c c, zavra_mat.d d where c.k = d.k(+) and c.a = x.a) m"
                  " from (select a, user u from zavra_mat.t having count(*) > :n group by a) x"
                  " where x.a in (select a from zavra_mat.u where b = '' or b like :p || '%')"),
              "SELECT X.A AS \"A\", (SELECT MAX(C.V) AS \"MAX(C.V)\" FROM C C\nLEFT JOIN D D ON C.K = D.K WHERE C.A = X.A) AS \"M\""
              " FROM (SELECT A AS \"A\", USER() AS \"U\" FROM T GROUP BY A HAVING COUNT(*) > ?1) X"
              " WHERE X.A IN (SELECT A AS \"A\" FROM U WHERE B = NULL OR B LIKE ORA_CONCAT(?2, '%'))");
}

} // namespace

// ---- Oracle's arithmetic, ordering, rows and keyword arguments ----

TEST(SqlArithmetic, OperatorsBecomeOracleFunctionsWithOraclePrecedence) {
    // Binary + - * / become ORA_ADD, ORA_SUB, ORA_MUL and ORA_DIV, nested by precedence and left
    // to right: a - b - c becomes ORA_SUB(ORA_SUB(A, B), C). Written brackets stay inside the
    // call, and a unary minus stays an operator. Text in arithmetic gets TO_NUMBER, and a date
    // literal becomes its text first.
    check({
        {"select a / b x from t", "SELECT ORA_DIV(A, B) AS \"X\" FROM T"},
        {"select a + b * c x from t", "SELECT ORA_ADD(A, ORA_MUL(B, C)) AS \"X\" FROM T"},
        {"select a - b - c x from t", "SELECT ORA_SUB(ORA_SUB(A, B), C) AS \"X\" FROM T"},
        {"select (a + b) / 2 x from t", "SELECT ORA_DIV((ORA_ADD(A, B)), 2) AS \"X\" FROM T"},
        {"select f(a) * -1 x from t", "SELECT ORA_MUL(F(A), -1) AS \"X\" FROM T"},
        {"select -a x from t", "SELECT -A AS \"X\" FROM T"},
        {"select count(*) n from t", "SELECT COUNT(*) AS \"N\" FROM T"},
        {"select t.* from t where d <= :d + 1", "SELECT T.* FROM T WHERE D <= ORA_ADD(?1, 1)"},
        {"select 'x' + 1 x from t", "SELECT ORA_ADD(TO_NUMBER('x'), 1) AS \"X\" FROM T"},
        {"select date '2024-03-01' - 1 x from t", "SELECT ORA_SUB('2024-03-01 00:00:00', 1) AS \"X\" FROM T"},
        {"select case when a > 0 then b / a else 0 end x from t",
         "SELECT CASE WHEN A > 0 THEN ORA_DIV(B, A) ELSE 0 END AS \"X\" FROM T"},
    });
}

// Text compared with a number or a numeric expression gets TO_NUMBER, so 10 > '9' compares
// numbers. Text compared with text or with a column stays as is, so '10' > '9' remains a text
// comparison.
TEST(SqlArithmetic, TextComparedWithANumberIsReadAsANumber) {
    check({
        {"select 1 x from t where 10 > '9'", "SELECT 1 AS \"X\" FROM T WHERE 10 > TO_NUMBER('9')"},
        {"select 1 x from t where '9' < count(*)", "SELECT 1 AS \"X\" FROM T WHERE TO_NUMBER('9') < COUNT(*)"},
        {"select 1 x from t where a = 'S' and '10' > '9'", "SELECT 1 AS \"X\" FROM T WHERE A = 'S' AND '10' > '9'"},
    });
}

// Oracle puts NULLs last when ascending and first when descending. Each item without a NULLS
// clause gets that clause written out, and a written NULLS clause is kept.
TEST(SqlOrdering, NullsWhereOraclePutsThem) {
    check({
        {"select a from t order by a, b desc", "SELECT A AS \"A\" FROM T ORDER BY A NULLS LAST, B DESC NULLS FIRST"},
        {"select a from t order by a desc nulls last", "SELECT A AS \"A\" FROM T ORDER BY A DESC NULLS LAST"},
        {"select a from t order by a asc", "SELECT A AS \"A\" FROM T ORDER BY A ASC NULLS LAST"},
    });
}

// rownum in WHERE becomes LIMIT: <= 3 gives 3, < :n gives ORA_SUB(?1, 1), and 1 >= rownum is read
// from the other side as LIMIT 1. In the select list it becomes ROW_NUMBER() OVER (). Only select
// * from dual gets a one-row DUAL. A repeated NEXTVAL of sequence S becomes CURRVAL, matching
// Oracle's one value per row. A scalar subquery without an aggregate is wrapped in ORA_SINGLE.
TEST(SqlRows, RownumDualAndNextVal) {
    check({
        {"select a from (select a from t order by a) where rownum <= 3",
         "SELECT A AS \"A\" FROM (SELECT A AS \"A\" FROM T ORDER BY A NULLS LAST) LIMIT 3"},
        {"select a from t where b = 1 and rownum < :n", "SELECT A AS \"A\" FROM T WHERE B = 1 LIMIT ORA_SUB(?1, 1)"},
        {"select a from t where 1 >= rownum", "SELECT A AS \"A\" FROM T LIMIT 1"},
        {"select rownum r from t", "SELECT ROW_NUMBER() OVER () AS \"R\" FROM T"},
        {"select * from dual", "SELECT * FROM (SELECT 'X' AS DUMMY) DUAL"},
        {"select 1 x from dual", "SELECT 1 AS \"X\""},
        {"select s.nextval a, zavra_mat.s.nextval b, q.nextval c from dual",
         "SELECT NEXTVAL('S') AS \"A\", CURRVAL('ZAVRA_MAT.S') AS \"B\", NEXTVAL('Q') AS \"C\""},
        {"select (select b from u where u.a = t.a) x from t",
         "SELECT (SELECT ORA_SINGLE(\"B\") FROM (SELECT B AS \"B\" FROM U WHERE U.A = T.A)) AS \"X\" FROM T"},
        {"select (select max(b) from u) x from t", "SELECT (SELECT MAX(B) AS \"MAX(B)\" FROM U) AS \"X\" FROM T"},
    });
}

// Keyword arguments become text arguments of ORA_EXTRACT and ORA_TRIM. ORA_TRIM's side defaults to
// BOTH and its character to a blank. A plain trim(a) stays TRIM, and sum becomes ORA_SUM.
TEST(SqlFunctionForms, ExtractTrimAndSum) {
    check({
        {"select extract(year from d) y from t", "SELECT ORA_EXTRACT('YEAR', D) AS \"Y\" FROM T"},
        {"select trim(leading '0' from a) x from t", "SELECT ORA_TRIM(A, '0', 'LEADING') AS \"X\" FROM T"},
        {"select trim('x' from a) x from t", "SELECT ORA_TRIM(A, 'x', 'BOTH') AS \"X\" FROM T"},
        {"select trim(trailing from a) x from t", "SELECT ORA_TRIM(A, ' ', 'TRAILING') AS \"X\" FROM T"},
        {"select trim(a) x from t", "SELECT TRIM(A) AS \"X\" FROM T"},
        {"select sum(a) s from t", "SELECT ORA_SUM(A) AS \"S\" FROM T"},
    });
    // WEEK is not accepted as an extract field and gives 907.
    EXPECT_EQ(code("select extract(week from d) from t"), 907);
}

// The schema: complete on creation, Oracle-like text limits, views, foreign keys, and every
// statement of the routines reaching its rows through an index.
#include "ServerTestSupport.h"
#include "server/Fixture.h"
#include "server/RoutineStatements.h"
#include "server/Schema.h"

#include <gtest/gtest.h>

using zavra::server::Fixture;
using zavra::server::Schema;
using zavra::server::test::evaluate;
using zavra::server::test::run;

namespace {

TEST(Schema, FreshDatabaseIsComplete) {
    Fixture f(Fixture::Options{.inMemory = true});
    EXPECT_TRUE(Schema::problems(f.db()).empty());
    EXPECT_EQ(f.number("PRAGMA user_version"), Schema::kVersion);
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM CONFIG_ZAVRA"), 1.0);
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM PARAMETRO_MATERIAIS"), 1.0);
    // The one-row tables stay one row.
    std::string second = run(f.db(), "INSERT INTO CONFIG_ZAVRA DEFAULT VALUES");
    // rfind with start position 0 can only match at index 0, so a result of 0 means the error text
    // begins with the code; an empty success string gives npos, the check fails and the text is
    // printed.
    EXPECT_EQ(second.rfind("ORA-20004: ", 0), 0u) << second;
}

TEST(Schema, ProblemsNameWhatIsMissing) {
    Fixture f(Fixture::Options{.inMemory = true});
    // One exec removes three things, but the test only checks that the view and the trigger are
    // named; it asserts nothing about the message for the emptied PAPEL table.
    f.exec("DROP VIEW V_ALMOXARIFADO; DROP TRIGGER MATERIAL_TAMANHO_INS; DELETE FROM PAPEL");
    auto problems = Schema::problems(f.db());
    // Matches by substring, so the test holds whatever wording surrounds each missing object's
    // name.
    auto has = [&](const std::string& text) {
        for (const auto& p : problems)
            if (p.find(text) != std::string::npos)
                return true;
        return false;
    };
    // On failure the stream prints how many problems were reported, which helps tell "none found"
    // apart from "found but worded differently".
    EXPECT_TRUE(has("V_ALMOXARIFADO")) << problems.size();
    EXPECT_TRUE(has("MATERIAL_TAMANHO_INS"));
}

// Names of exactly 250 characters are accepted and 251 are refused, both on insert and on update.
// A 4-character unit code is also refused. None of the refused statements may leave a row behind
// or change one.
TEST(Schema, TextLongerThanItsColumnIsRefusedAndNothingStored) {
    Fixture f(Fixture::Options{.inMemory = true});
    f.basics();
    const std::string fits(250, 'A');
    std::string accented;
    for (int i = 0; i < 250; ++i)
        accented += "Ç"; // characters count, not bytes
    f.material(1, fits);
    f.material(2, accented);
    // tooLong is 251 characters, one past the 250 that fits was shown to accept.
    const std::string tooLong = fits + "B";
    struct Case {
        std::string sql;
        std::string column;
    } cases[] = {
        {"INSERT INTO MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, CODIGO_FAMILIA, CODIGO_GRUPO, CODIGO_ALMOXARIFADO)"
         " VALUES (3, '" + tooLong + "', 'UN', 1, 1, 1)",
         "NOME"},
        {"UPDATE MATERIAL SET NOME = '" + tooLong + "' WHERE CODIGO_MATERIAL = 1", "NOME"},
        {"INSERT INTO UNIDADE_MEDIDA (CODIGO_UNIDADE_MEDIDA, DESCRICAO) VALUES ('ABCD', 'QUATRO')", "CODIGO_UNIDADE_MEDIDA"},
    };
    for (const auto& c : cases) {
        std::string error = run(f.db(), c.sql);
        // The message must begin with the Oracle code and the quoted column name; anything after
        // the column name is left unchecked.
        EXPECT_EQ(error.rfind("ORA-12899: valor muito grande para a coluna \"" + c.column + "\"", 0), 0u) << error;
    }
    // Two rows means none of the refused inserts stored anything; material 3 never appears.
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM MATERIAL"), 2.0);
    // The refused UPDATE left material 1's name at the 250 'A's it was given.
    EXPECT_EQ(f.text("SELECT NOME FROM MATERIAL WHERE CODIGO_MATERIAL = 1"), fits);
    // Only the unit inserted by basics() remains, so the 4-character 'ABCD' row was never stored.
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM UNIDADE_MEDIDA"), 1.0);
}

TEST(Schema, ForeignKeysAndChecksHold) {
    Fixture f(Fixture::Options{.inMemory = true});
    f.basics();
    // Company 99 is never inserted, so the warehouse row references nothing and must fail a
    // foreign-key check.
    std::string orphan = run(f.db(), "INSERT INTO ALMOXARIFADO (CODIGO_ALMOXARIFADO, NOME, CODIGO_EMPRESA) VALUES (5, 'X', 99)");
    EXPECT_NE(orphan.find("FOREIGN KEY"), std::string::npos) << orphan;
    // XYZ 'W' must be refused by a CHECK constraint; the next statement shows that NULL for the
    // same column is accepted.
    std::string xyz = run(f.db(), "INSERT INTO MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, CODIGO_FAMILIA, CODIGO_GRUPO,"
                                  " CODIGO_ALMOXARIFADO, XYZ) VALUES (1, 'M', 'UN', 1, 1, 1, 'W')");
    EXPECT_NE(xyz.find("CHECK"), std::string::npos) << xyz;
    // A material may carry no class, and an identification code with no row behind it.
    EXPECT_EQ(run(f.db(), "INSERT INTO MATERIAL (CODIGO_MATERIAL, NOME, CODIGO_UNIDADE_MEDIDA, CODIGO_FAMILIA, CODIGO_GRUPO,"
                          " CODIGO_ALMOXARIFADO, XYZ, CODIGO_IDENTIFICACAO) VALUES (2, 'M', 'UN', 1, 1, 1, NULL, 77)"),
              "");
}

TEST(Schema, ViewsDeliverTheirColumns) {
    Fixture f(Fixture::Options{.inMemory = true});
    f.basics();
    // Warehouse 2 is inactive, so it is the row the active-only view must leave out.
    f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "INATIVO"}, {"CODIGO_EMPRESA", 1}, {"ATIVO", 0}});
    f.material(10, "LUVA DE RASPA");
    f.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 4}, {"NOME", "JOÃO DA SILVA"}, {"USERNAME", "JSILVA"}});
    f.insert("SOLICITACAO_COMPRA", {{"ANO_SOLICITACAO", 2024}, {"NUMERO_SOLICITACAO", 7}, {"CODIGO_EMPRESA", 1}, {"CODIGO_MATERIAL", 10},
                                    {"CODIGO_FUNCIONARIO", 4}, {"DATA", "2024-03-05 00:00:00"}, {"QUANTIDADE", 3}, {"APROVADO", "S"},
                                    {"OBSERVACAO", "URGENTE"}});
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM V_ALMOXARIFADO"), 1.0); // active warehouses only
    // The view resolves the request's employee, material, family and group codes to their names;
    // the family and group names are those inserted by basics().
    EXPECT_EQ(f.text("SELECT SOLICITANTE || '|' || MATERIAL || '|' || FAMILIA || '|' || GRUPO || '|' || OBSERVACAO"
                     " FROM V_HISTORICO_CONSUMO_COMPRA WHERE NUMERO_SOLICITACAO = 7"),
              "JOÃO DA SILVA|LUVA DE RASPA|FAMÍLIA DE TESTE|GRUPO DE TESTE|URGENTE");
    // The purchase process year is also offered under the request list's name.
    f.exec("UPDATE SOLICITACAO_COMPRA SET ANO_PROCESSO = 2024, NUMERO_PROCESSO = 12");
    // This reads the table, not a view, so setting ANO_PROCESSO must also make the value visible
    // under ANO_PROCESSO_COMPRA.
    EXPECT_EQ(f.number("SELECT ANO_PROCESSO_COMPRA FROM SOLICITACAO_COMPRA"), 2024.0);
}

// Each statement in kAll is prepared under EXPLAIN QUERY PLAN, and its detail column is read from
// column 3. A detail starting with "SCAN " counts as a failure. SQLite also reports a full pass
// over an index as SCAN, so only SEARCH lines pass.
TEST(Schema, EveryRoutineStatementSearchesAnIndex) {
    Fixture f(Fixture::Options{.inMemory = true});
    for (const char* statement : zavra::server::sql::kAll) {
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = std::string("EXPLAIN QUERY PLAN ") + statement;
        // A statement that fails to prepare, for example one naming a column the schema lacks,
        // stops the test here and prints SQLite's error.
        ASSERT_EQ(sqlite3_prepare_v2(f.db(), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(f.db());
        std::string plan;
        bool scans = false;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            plan += detail + "\n";
            // Later plan rows keep being appended to plan even after a scan is found, so the
            // failure message shows the whole plan.
            scans = scans || detail.rfind("SCAN ", 0) == 0;
        }
        // Each prepared statement is finalized before the next one is prepared.
        sqlite3_finalize(stmt);
        EXPECT_FALSE(scans) << statement << "\n" << plan;
    }
}

// The newest ledger row of every material and warehouse, as the triggers keep it, against the
// ledger itself.
std::string newestDifferences(Fixture& f) {
    // With a single MAX() aggregate, SQLite takes SALDO and CUSTO_MEDIO from the row holding the
    // maximum DATA_SALDO. Each group therefore yields its whole newest row.
    const char* newest = "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, MAX(DATA_SALDO), SALDO, CUSTO_MEDIO"
                         "  FROM CONTA_CORRENTE_ESTOQUE GROUP BY CODIGO_MATERIAL, CODIGO_ALMOXARIFADO";
    const char* kept = "SELECT CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA_SALDO, SALDO, CUSTO_MEDIO FROM ULTIMO_SALDO_ESTOQUE";
    // Two EXCEPTs joined by UNION ALL give the rows found on only one side. The result is their
    // count, then the material/warehouse pairs involved. Equal sets give "0 ", because IFNULL
    // turns the empty GROUP_CONCAT into ''. A missing 11/2 row would give "1 11/2". A query that
    // returns no text gives "?".
    return f.text(std::string("SELECT COUNT(*) || ' ' || IFNULL(GROUP_CONCAT(CODIGO_MATERIAL || '/' || CODIGO_ALMOXARIFADO), '')"
                              "  FROM (SELECT * FROM (") + newest + " EXCEPT " + kept + ") UNION ALL SELECT * FROM (" + kept +
                              " EXCEPT " + newest + "))")
        .value_or("?");
}

TEST(Schema, NewestBalancesFollowEveryWriteToTheLedger) {
    Fixture f(Fixture::Options{.inMemory = true});
    f.basics();
    f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"CODIGO_EMPRESA", 1}, {"NOME", "SEGUNDO"}, {"ATIVO", 1}});
    f.material(10, "PARAFUSO").material(11, "PORCA");
    f.movement(10, 1, "2026-03-01", 10, 0, 2.5).movement(10, 1, "2026-03-05", 0, 4).movement(10, 2, "2026-02-01", 3, 0, 4);
    f.movement(11, 1, "2026-01-10", 7, 1, 1.25);
    EXPECT_EQ(newestDifferences(f), "0 ");
    // The four movements cover three pairs: 10/1, 10/2 and 11/1.
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM ULTIMO_SALDO_ESTOQUE"), 3.0);

    // Each write, whatever conflict clause it carries, leaves the table equal to the ledger's newest rows.
    const char* writes[] = {
        "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, SALDO, CUSTO_MEDIO)"
        " VALUES (10, '2026-01-01 00:00:00', 1, 99, 9)", // older than the newest: nothing changes
        "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, SALDO, CUSTO_MEDIO)"
        " VALUES (10, '2026-04-01 00:00:00', 1, 5, 3)", // newer
        "INSERT OR REPLACE INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, SALDO,"
        " CUSTO_MEDIO) VALUES (10, '2026-04-01 00:00:00', 1, 6, 3.5)", // the newest row replaced
        "INSERT OR IGNORE INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO, SALDO,"
        " CUSTO_MEDIO) VALUES (11, '2026-05-01 00:00:00', 2, 1, 1)", // a new warehouse
        "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO + 1 WHERE CODIGO_MATERIAL = 10",
        "UPDATE OR REPLACE CONTA_CORRENTE_ESTOQUE SET DATA_SALDO = '2027-01-01 00:00:00'"
        " WHERE CODIGO_MATERIAL = 10 AND CODIGO_ALMOXARIFADO = 2", // moved in time
        "UPDATE CONTA_CORRENTE_ESTOQUE SET CODIGO_ALMOXARIFADO = 1 WHERE CODIGO_MATERIAL = 11"
        " AND CODIGO_ALMOXARIFADO = 2", // moved to another warehouse
        "DELETE FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL = 10 AND DATA_SALDO = '2026-04-01 00:00:00'",
        "DELETE FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL = 11", // no row left
    };
    // The comparison runs after every single write, so a trigger that fails on one conflict clause
    // is caught by that write's own message.
    for (const char* write : writes) {
        f.exec(write);
        EXPECT_EQ(newestDifferences(f), "0 ") << write;
    }
    // Deleting every ledger row of material 11 must delete its kept row rather than leave a stale
    // one.
    EXPECT_EQ(f.number("SELECT COUNT(*) FROM ULTIMO_SALDO_ESTOQUE WHERE CODIGO_MATERIAL = 11"), 0.0);
    // After the 2026-04-01 row is deleted, the newest remaining row for 10/1 is 2026-03-05. It is
    // not the 2026-01-01 row inserted later. The kept table must therefore be recomputed from the
    // ledger, not just cleared.
    EXPECT_EQ(f.text("SELECT DATA_SALDO FROM ULTIMO_SALDO_ESTOQUE WHERE CODIGO_MATERIAL = 10 AND CODIGO_ALMOXARIFADO = 1"),
              "2026-03-05 00:00:00");
}

TEST(Schema, LedgerSumsOfOneMaterialReadItsRowsByDayThenWarehouse) {
    // The routines' tables add a material's rows up in this order; a call reading them through
    // another index could round differently.
    Fixture f(Fixture::Options{.inMemory = true});
    // Only the two statements that sum a single material's ledger rows are checked here.
    for (const char* statement : {zavra::server::sql::kMovementsOfCompany, zavra::server::sql::kExitsOfWarehouse}) {
        sqlite3_stmt* stmt = nullptr;
        const std::string explain = std::string("EXPLAIN QUERY PLAN ") + statement;
        ASSERT_EQ(sqlite3_prepare_v2(f.db(), explain.c_str(), -1, &stmt, nullptr), SQLITE_OK);
        std::string ledger;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const std::string detail = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 3));
            // Keeps only plan lines about the ledger, named either by its table or by the alias C,
            // so other tables' lines cannot satisfy the check.
            if (detail.find(" C ") != std::string::npos || detail.find("CONTA_CORRENTE_ESTOQUE") != std::string::npos)
                ledger += detail;
        }
        sqlite3_finalize(stmt);
        // The ledger must be searched through its primary key, with equality on the material and a
        // range on DATA_SALDO, so rows arrive in key order.
        EXPECT_NE(ledger.find("PRIMARY KEY (CODIGO_MATERIAL=? AND DATA_SALDO>? AND DATA_SALDO<?)"), std::string::npos)
            << statement << "\n" << ledger;
    }
}

} // namespace

// A change to the ledger, the open orders or the requests shows in the next analysis whatever the
// way the routines are evaluated: written on the same connection (through the data layer or on
// its handle), committed by another connection, inside an open transaction and undone by a
// rollback of it or of a savepoint. Each result is also compared, cell by cell, with the same
// analysis evaluated one call at a time on a connection of its own.
#include "RoutineModesSupport.h"

#include "platform/db/Params.h"
#include "server/Schema.h"

#include <sqlite3.h>

#include <functional>

using namespace zavra::server::test;
using zavra::server::Fixture;
using zavra::server::RoutineEvaluation;
using zavra::compras::analise::FiltroAnalise;

namespace {

class RoutineModesWriters : public ::testing::TestWithParam<RoutineEvaluation> {
protected:
    void SetUp() override {
        data = edgeDatabase(classification, 200);
        reader = connectWith(*data, GetParam(), true); // as in the program: a kept result must not hide a write
        reference = connectWith(*data, RoutineEvaluation::OneCallAtATime);
        writer = connectWith(*data, RoutineEvaluation::OneCallAtATime);
        filter.hoje = QDate(2024, 3, 15);
        filter.dataBase = filter.hoje;
        filter.codigoEmpresa = kCompanyA;
    }
    void TearDown() override {
        reader.reset();
        reference.reset();
        writer.reset();
        data.reset();
    }

    // The analysis on the connection under test, checked against the reference (committed data
    // only: the reference cannot see a transaction still open on the reader).
    AnalysisResult analyse(const std::string& step, bool compare = true) {
        AnalysisResult r = runAnalysis(*reader, filter);
        if (compare)
            expectSameResult(runAnalysis(*reference, filter), r, step);
        return r;
    }
    static void run(sqlite3* db, const std::string& sql) {
        char* message = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        ASSERT_EQ(rc, SQLITE_OK) << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    }

    struct Figures {
        double stock, monthExits, entries, pendingAll, pendingCompany, requested, cost, position;
    };
    static void expectFigures(const AnalysisResult& r, const Figures& f, const std::string& step) {
        const std::pair<const char*, double> expected[] = {
            {"ESTOQUE_ATUAL", f.stock},         {"CONSUMO_MES_ATUAL", f.monthExits},
            {"ENTRADA_MES", f.entries},         {"QUANTIDADE_PENDENTE", f.pendingAll},
            {"OC_PENDENTE", f.pendingCompany},  {"QUANTIDADE_SOLICITACAO", f.requested},
            {"CUSTO_MEDIO", f.cost},            {"POSICAO", f.position},
        };
        ASSERT_NE(rowOf(r, kWriter), nullptr) << step;
        for (const auto& [field, value] : expected)
            EXPECT_EQ(cell(r, kWriter, field).toFloat(), value) << step << ": " << field;
    }

    Classification classification;
    std::unique_ptr<Fixture> data;
    std::unique_ptr<zavra::db::SqliteConnection> reader, reference, writer;
    FiltroAnalise filter;
};

// The material's history: 10 received at 2.00 on 10/01/2024, 3 out on 05/02; minimum 2.5.
// Every figure asserted is exact in binary, so equality is the right test.
TEST_P(RoutineModesWriters, EveryWriteShowsInTheNextAnalysis) {
    // Twice, so an evaluation that waits for repeated calls has engaged.
    expectFigures(analyse("before"), {7, 0, 0, 0, 0, 0, 2, 4.5}, "before");
    expectFigures(analyse("before, again"), {7, 0, 0, 0, 0, 0, 2, 4.5}, "before, again");
    EXPECT_EQ(cell(analyse("previous month"), kWriter, "CONSUMO_MES_ANTERIOR").toFloat(), 3);

    // The same connection: a ledger row through the data layer, an order and a request on the
    // handle.
    {
        zavra::db::Params p;
        p.param(QStringLiteral("MATERIAL")).setAsFloat(kWriter);
        p.param(QStringLiteral("ALMOXARIFADO")).setAsFloat(kWarehouseA1);
        p.param(QStringLiteral("DIA")).setAsDate(QDate(2024, 3, 5));
        reader->execute(QStringLiteral("INSERT INTO ZAVRA_MAT.CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, "
                                       "CODIGO_ALMOXARIFADO, QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, "
                                       "CUSTO_MEDIO) VALUES (:MATERIAL, :DIA, :ALMOXARIFADO, 0, 0, 1.25, 5.75, 2)"),
                        p);
    }
    run(reader->handle(), "INSERT INTO ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA, SITUACAO)"
                          " VALUES (2099, 6, 1, '2024-03-01 00:00:00', 'A');"
                          "INSERT INTO ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA, SITUACAO)"
                          " VALUES (2099, 7, 2, '2024-03-01 00:00:00', 'A');"
                          "INSERT INTO ITEM_ORDEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,"
                          " CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA)"
                          " VALUES (990020, 2099, 6, 9006, 901, 4.5, 1), (990021, 2099, 7, 9006, 903, 0.5, 0);"
                          "INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA,"
                          " CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO)"
                          " VALUES (2099, 30, 1, 9006, 901, '2024-03-01 00:00:00', 2.25, 'S')");
    expectFigures(analyse("written on the same connection"), {5.75, 1.25, 0, 4, 3.5, 2.25, 2, 3.25},
                  "written on the same connection");

    // Another connection, in a transaction it commits: the newest row updated, the order item
    // received in full, the request partly written off.
    run(writer->handle(), "BEGIN;"
                          "UPDATE CONTA_CORRENTE_ESTOQUE SET QUANTIDADE_SAIDA = 2.5, SALDO = 4.5"
                          " WHERE CODIGO_MATERIAL = 9006 AND CODIGO_ALMOXARIFADO = 901 AND DATA_SALDO = '2024-03-05 00:00:00';"
                          "UPDATE ITEM_ORDEM_COMPRA SET QUANTIDADE_RECEBIDA = 4.5 WHERE ID_ITEM_COMPRA = 990020;"
                          "UPDATE SOLICITACAO_COMPRA SET DATA_BAIXA = '2024-03-02 00:00:00', QUANTIDADE_BAIXADA = 2"
                          " WHERE ANO_SOLICITACAO = 2099 AND NUMERO_SOLICITACAO = 30;"
                          "COMMIT");
    expectFigures(analyse("committed by another connection"), {4.5, 2.5, 0, 0.5, 0, 0.25, 2, 2}, "committed by another connection");

    // Another connection without a transaction: the newest row deleted (the balance falls back to
    // February's), a receipt on 08/03 at a new cost, a row of the next month, after the base date, that must not count.
    run(writer->handle(), "DELETE FROM CONTA_CORRENTE_ESTOQUE"
                          " WHERE CODIGO_MATERIAL = 9006 AND CODIGO_ALMOXARIFADO = 901 AND DATA_SALDO = '2024-03-05 00:00:00'");
    expectFigures(analyse("deleted by another connection"), {7, 0, 0, 0.5, 0, 0.25, 2, 4.5}, "deleted by another connection");
    run(writer->handle(), "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                          " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO) VALUES"
                          " (9006, '2024-03-08 00:00:00', 901, 3, 9.75, 0, 10, 2.25),"
                          " (9006, '2024-04-02 00:00:00', 901, 90, 180, 0, 100, 2)");
    expectFigures(analyse("inserted by another connection"), {10, 0, 3, 0.5, 0, 0.25, 2.25, 7.5}, "inserted by another connection");

    // A transaction on the reader: its own writes show inside it; a savepoint rolled back takes
    // its writes away; the rollback of the transaction takes everything back.
    reader->beginUnit();
    run(reader->handle(), "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = 6.5, QUANTIDADE_SAIDA = 3.5"
                          " WHERE CODIGO_MATERIAL = 9006 AND CODIGO_ALMOXARIFADO = 901 AND DATA_SALDO = '2024-03-08 00:00:00';"
                          "INSERT INTO ITEM_ORDEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,"
                          " CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA)"
                          " VALUES (990022, 2099, 6, 9006, 901, 1.5, 0)");
    expectFigures(analyse("inside a transaction", false), {6.5, 3.5, 3, 2, 1.5, 0.25, 2.25, 4}, "inside a transaction");
    reader->beginUnit();
    run(reader->handle(), "DELETE FROM CONTA_CORRENTE_ESTOQUE"
                          " WHERE CODIGO_MATERIAL = 9006 AND CODIGO_ALMOXARIFADO = 901 AND DATA_SALDO = '2024-03-08 00:00:00';"
                          "UPDATE SOLICITACAO_COMPRA SET DATA_BAIXA = NULL WHERE ANO_SOLICITACAO = 2099 AND NUMERO_SOLICITACAO = 30");
    expectFigures(analyse("inside a savepoint", false), {7, 0, 0, 2, 1.5, 2.25, 2, 4.5}, "inside a savepoint");
    reader->rollbackUnit();
    expectFigures(analyse("savepoint rolled back", false), {6.5, 3.5, 3, 2, 1.5, 0.25, 2.25, 4}, "savepoint rolled back");
    reader->rollbackUnit();
    expectFigures(analyse("transaction rolled back"), {10, 0, 3, 0.5, 0, 0.25, 2.25, 7.5}, "transaction rolled back");

    // And a transaction committed on the reader is seen by every later analysis.
    reader->beginUnit();
    run(reader->handle(), "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = 8.75"
                          " WHERE CODIGO_MATERIAL = 9006 AND CODIGO_ALMOXARIFADO = 901 AND DATA_SALDO = '2024-03-08 00:00:00'");
    reader->commitUnit();
    expectFigures(analyse("committed on the reader"), {8.75, 0, 3, 0.5, 0, 0.25, 2.25, 6.25}, "committed on the reader");
}

// A read transaction on the reader keeps its snapshot: another connection's commit made while it
// is open stays unseen until it ends, and is seen by the first analysis after that.
TEST_P(RoutineModesWriters, AReadTransactionKeepsItsSnapshotAndSeesTheCommitAfterIt) {
    analyse("warming");
    run(reader->handle(), "BEGIN");
    const AnalysisResult snapshot = analyse("in the read transaction", false);
    expectFigures(snapshot, {7, 0, 0, 0, 0, 0, 2, 4.5}, "in the read transaction");
    run(writer->handle(), "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                          " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO)"
                          " VALUES (9006, '2024-03-05 00:00:00', 901, 0, 0, 1.25, 5.75, 2);"
                          "INSERT INTO ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA, SITUACAO)"
                          " VALUES (2099, 6, 1, '2024-03-01 00:00:00', 'A');"
                          "INSERT INTO ITEM_ORDEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA,"
                          " CODIGO_MATERIAL, CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA)"
                          " VALUES (990020, 2099, 6, 9006, 901, 0.75, 0)");
    expectSameResult(snapshot, analyse("in the read transaction, after the commit", false),
                     "in the read transaction, after another connection's commit");
    run(reader->handle(), "COMMIT");
    expectFigures(analyse("after the read transaction"), {5.75, 1.25, 0, 0.75, 0.75, 0, 2, 3.25}, "after the read transaction");
}

// A change to the newest balance of one warehouse moves that warehouse's figures only: listed by
// that warehouse, the material's stock is the new balance and nothing else moves; listed by each
// material's own warehouse (where the changed warehouse is not one), nothing moves at all.
TEST_P(RoutineModesWriters, AChangeInOneWarehouseMovesOnlyItsOwnBalance) {
    filter.codigoEmpresa = 0;
    auto newestOfB = [&] {
        return *data->number("SELECT SALDO FROM CONTA_CORRENTE_ESTOQUE WHERE CODIGO_MATERIAL = 9001"
                             " AND CODIGO_ALMOXARIFADO = 903 ORDER BY DATA_SALDO DESC LIMIT 1");
    };
    const AnalysisResult everyBefore = analyse("own warehouses, before");
    filter.codigoAlmoxarifado = kWarehouseB;
    const AnalysisResult before = analyse("warehouse B, before");
    analyse("warehouse B, before, again");
    // The statement's SUM reads its result as a decimal, so the balance arrives rounded to the
    // digits it was written with.
    EXPECT_NEAR(cell(before, kFractional, "ESTOQUE_ATUAL").toFloat(), newestOfB(), 1e-12);

    run(writer->handle(), "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO + 0.5 WHERE CODIGO_MATERIAL = 9001"
                          " AND CODIGO_ALMOXARIFADO = 903 AND DATA_SALDO = (SELECT MAX(DATA_SALDO) FROM CONTA_CORRENTE_ESTOQUE"
                          " WHERE CODIGO_MATERIAL = 9001 AND CODIGO_ALMOXARIFADO = 903)");
    const AnalysisResult after = analyse("warehouse B, after");
    EXPECT_NEAR(cell(after, kFractional, "ESTOQUE_ATUAL").toFloat(), newestOfB(), 1e-12);
    EXPECT_NEAR(cell(after, kFractional, "ESTOQUE_ATUAL").toFloat() - cell(before, kFractional, "ESTOQUE_ATUAL").toFloat(),
                0.5, 1e-12);
    ASSERT_EQ(before.rows.size(), after.rows.size());
    for (size_t r = 0; r < before.rows.size(); ++r) {
        const bool changed = before.rows[r][0].toFloat() == kFractional;
        for (size_t c = 0; c < before.fields.size(); ++c) {
            const std::string& field = before.fields[c];
            if (changed && (field == "ESTOQUE_ATUAL" || field == "DISPONIVEL" || field == "SUGESTAO_COMPRA"))
                continue;
            EXPECT_EQ(exact(before.rows[r][c]), exact(after.rows[r][c])) << "row " << r << ", " << field;
        }
    }
    filter.codigoAlmoxarifado = 0;
    expectSameResult(everyBefore, analyse("own warehouses, after"), "own warehouses, after the change in B");
}

// Each table the routines read has its own change counter: a write to one of them makes the next
// analysis read that table again (the ledger: the rows of the material written) and nothing else,
// and the figure it feeds moves; a write to any other table keeps everything.
TEST_P(RoutineModesWriters, AWriteReadsAgainOnlyTheTablesItChanged) {
    expectFigures(analyse("before"), {7, 0, 0, 0, 0, 0, 2, 4.5}, "before");
    struct Step {
        const char* what;
        const char* sql;
        zavra::server::RoutineTableReads more; // reads added by the next analysis (set at a time)
        Figures after;
    };
    const Step steps[] = {
        {"a request", "INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
                      " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO)"
                      " VALUES (2099, 40, 1, 9006, 901, '2024-03-01 00:00:00', 2.25, 'S')",
         {0, 0, 0, 1}, {7, 0, 0, 0, 0, 2.25, 2, 4.5}},
        {"an order", "INSERT INTO ORDEM_COMPRA (ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_EMPRESA, DATA, SITUACAO)"
                     " VALUES (2099, 8, 1, '2024-03-01 00:00:00', 'A');"
                     "INSERT INTO ITEM_ORDEM_COMPRA (ID_ITEM_COMPRA, ANO_ORDEM_COMPRA, NUMERO_ORDEM_COMPRA, CODIGO_MATERIAL,"
                     " CODIGO_ALMOXARIFADO, QUANTIDADE, QUANTIDADE_RECEBIDA) VALUES (990030, 2099, 8, 9006, 901, 4, 1)",
         {0, 0, 1, 0}, {7, 0, 0, 3, 3, 2.25, 2, 4.5}},
        // One material's rows are read again, not the ledger.
        {"the ledger", "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                       " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO)"
                       " VALUES (9006, '2024-03-05 00:00:00', 901, 0, 0, 1.25, 5.75, 2)",
         {0, 0, 0, 0, 1}, {5.75, 1.25, 0, 3, 3, 2.25, 2, 3.25}},
        {"another table", "INSERT INTO ERRO_MENSAGEM (CODIGO_ERRO, MENSAGEM) VALUES ('ORA-99999', 'teste')",
         {0, 0, 0, 0}, {5.75, 1.25, 0, 3, 3, 2.25, 2, 3.25}},
    };
    for (const Step& step : steps) {
        const auto before = zavra::server::routineTableReads(reader->handle());
        run(writer->handle(), step.sql);
        expectFigures(analyse(step.what), step.after, step.what);
        const auto after = zavra::server::routineTableReads(reader->handle());
        if (GetParam() != RoutineEvaluation::SetAtATime)
            continue; // one call at a time reads no tables; the adaptive way may not have engaged
        EXPECT_EQ(after.newest - before.newest, step.more.newest) << step.what;
        EXPECT_EQ(after.window - before.window, step.more.window) << step.what;
        EXPECT_EQ(after.orders - before.orders, step.more.orders) << step.what;
        EXPECT_EQ(after.requests - before.requests, step.more.requests) << step.what;
        EXPECT_EQ(after.caughtUp - before.caughtUp, step.more.caughtUp) << step.what;
    }
}

// A change to the ledger alone is caught up with: the rows of the materials it names are read
// again, whatever the change (a row moved to another material, a material of a code far from the
// others), and the figures are those of a full read. When the list of changes cannot say what
// changed (a gap in it, the ledger rewritten in bulk, a file without the list), everything is read
// again.
TEST_P(RoutineModesWriters, ALedgerChangeReadsAgainOnlyTheMaterialsItNames) {
    analyse("before");
    analyse("before, again");
    using Reads = zavra::server::RoutineTableReads;
    auto step = [&](const std::string& what, const std::function<void()>& write, Reads more) {
        const Reads before = zavra::server::routineTableReads(reader->handle());
        write();
        analyse(what);
        const Reads after = zavra::server::routineTableReads(reader->handle());
        if (GetParam() != RoutineEvaluation::SetAtATime)
            return;
        EXPECT_EQ(after.newest - before.newest, more.newest) << what;
        EXPECT_EQ(after.window - before.window, more.window) << what;
        EXPECT_EQ(after.orders - before.orders, more.orders) << what;
        EXPECT_EQ(after.requests - before.requests, more.requests) << what;
        EXPECT_EQ(after.caughtUp - before.caughtUp, more.caughtUp) << what;
    };
    auto sql = [&](const std::string& statements) { return [this, statements] { run(writer->handle(), statements); }; };
    const std::string insert = "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                               " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO) VALUES ";

    step("a new row", sql(insert + "(9006, '2024-03-07 12:00:00', 901, 0, 0, 0.5, 6.5, 2)"), {0, 0, 0, 0, 1});
    step("the row moved to another material",
         sql("UPDATE CONTA_CORRENTE_ESTOQUE SET CODIGO_MATERIAL = 9005"
             " WHERE CODIGO_MATERIAL = 9006 AND DATA_SALDO = '2024-03-07 12:00:00'"),
         {0, 0, 0, 0, 2});
    step("a material of a code far from the others",
         sql("CREATE TEMP TABLE NOVO_MATERIAL AS SELECT * FROM MATERIAL WHERE CODIGO_MATERIAL = 9006;"
             "UPDATE NOVO_MATERIAL SET CODIGO_MATERIAL = 5000000, NOME = 'MATERIAL DE CODIGO DISTANTE';"
             "INSERT INTO MATERIAL SELECT * FROM NOVO_MATERIAL;"
             "CREATE TEMP TABLE NOVO_ESTOQUE AS SELECT * FROM ESTOQUE WHERE CODIGO_MATERIAL = 9006;"
             "UPDATE NOVO_ESTOQUE SET CODIGO_MATERIAL = 5000000;"
             "INSERT INTO ESTOQUE SELECT * FROM NOVO_ESTOQUE;"
             "DROP TABLE NOVO_MATERIAL; DROP TABLE NOVO_ESTOQUE;" +
             insert + "(5000000, '2024-02-20 00:00:00', 901, 4, 8, 0, 4, 2), (5000000, '2024-03-04 00:00:00', 901, 0, 0, 1.5, 2.5, 2)"),
         {0, 0, 0, 0, 1});
    EXPECT_NE(rowOf(analyse("the far material is listed"), 5000000), nullptr);
    step("a gap in the list of changes",
         sql("UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO WHERE CODIGO_MATERIAL = 9006;"
             "UPDATE CONTA_CORRENTE_ESTOQUE SET SALDO = SALDO WHERE CODIGO_MATERIAL = 9005;"
             "DELETE FROM ALTERACAO_ESTOQUE WHERE SEQUENCIA = (SELECT MAX(SEQUENCIA) FROM ALTERACAO_ESTOQUE) - 1"),
         {1, 1, 0, 0, 0});
    step("the ledger rewritten in bulk",
         [&] {
             run(writer->handle(), "BEGIN");
             zavra::server::Schema::suspendLedgerUpkeep(writer->handle());
             run(writer->handle(), "UPDATE CONTA_CORRENTE_ESTOQUE SET QUANTIDADE_SAIDA = QUANTIDADE_SAIDA + 0.25,"
                                   " SALDO = SALDO - 0.25 WHERE CODIGO_MATERIAL = 9006 AND DATA_SALDO >= '2024-02-05'");
             zavra::server::Schema::resumeLedgerUpkeep(writer->handle());
             run(writer->handle(), "COMMIT");
         },
         {1, 1, 1, 1, 0}); // its triggers and index made again: a schema change, so everything
    // A file of version 3 has no list: taking it away changes the schema (everything is read
    // again), and then each change reads the ledger again.
    step("the list taken away",
         sql("DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_INS; DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_UPD;"
             "DROP TRIGGER CONTA_CORRENTE_ESTOQUE_ALTERACAO_DEL; DROP TABLE ALTERACAO_ESTOQUE"),
         {1, 1, 1, 1, 0});
    step("a change without the list", sql(insert + "(9006, '2024-03-09 00:00:00', 901, 2, 4, 0, 8.5, 2)"), {1, 1, 0, 0, 0});
}

// Within one execution of a statement the routines check the database's version once and then
// trust it; a write this connection makes while the statement is still running must still show in
// the rows after it.
TEST_P(RoutineModesWriters, AWriteOnTheConnectionInTheMiddleOfAStatementShowsInItsLaterRows) {
    sqlite3* db = reader->handle();
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 6000)"
                                 " SELECT ZAVRA_MAT__ESTOQUE_ATUAL_ALMOXARIFADO(9006, 901, ?1) FROM N",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_text(st, 1, "2024-03-15 00:00:00", -1, SQLITE_STATIC);
    for (int execution = 0; execution < 2; ++execution) { // the second sees the first's write from the start
        const double before = execution == 0 ? 7 : 5.75;
        int row = 0;
        for (; row < 5000; ++row) { // past the calls after which the tables answer
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW) << sqlite3_errmsg(db);
            ASSERT_EQ(sqlite3_column_double(st, 0), before) << "execution " << execution << ", row " << row;
        }
        if (execution == 0)
            run(db, "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                    " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO)"
                    " VALUES (9006, '2024-03-05 00:00:00', 901, 0, 0, 1.25, 5.75, 2)");
        for (; sqlite3_step(st) == SQLITE_ROW; ++row)
            ASSERT_EQ(sqlite3_column_double(st, 0), 5.75) << "execution " << execution << ", row " << row;
        EXPECT_EQ(row, 6000);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    expectFigures(analyse("after the statement"), {5.75, 1.25, 0, 0, 0, 0, 2, 3.25}, "after the statement");
}

// The ledger window read ahead on a second connection is taken when it is of the reader's
// snapshot, and refused when another program committed a change between the reader's snapshot
// and the read ahead: the figures stay those of the snapshot.
TEST_P(RoutineModesWriters, TheWindowReadAheadIsTakenOnlyWhenItIsOfTheSnapshot) {
    if (GetParam() != RoutineEvaluation::Adaptive)
        GTEST_SKIP() << "only the adaptive way reads ahead";
    using zavra::server::routineTableReads;
    const Figures before{7, 0, 0, 0, 0, 0, 2, 4.5};
    // Without kept results, a few analyses reach the calls after which the tables serve (the
    // first starts the read ahead).
    reader = connectWith(*data, GetParam());
    for (int i = 0; i < 3; ++i)
        expectFigures(analyse("before"), before, "before");
    auto reads = routineTableReads(reader->handle());
    EXPECT_EQ(reads.window, 1);
    EXPECT_EQ(reads.windowAhead, 1);
    EXPECT_EQ(reads.windowAheadRefused, 0);

    // A new connection, in a read transaction whose snapshot is taken before another program's write.
    reader = connectWith(*data, GetParam());
    run(reader->handle(), "BEGIN; SELECT COUNT(*) FROM CONTA_CORRENTE_ESTOQUE");
    run(writer->handle(), "INSERT INTO CONTA_CORRENTE_ESTOQUE (CODIGO_MATERIAL, DATA_SALDO, CODIGO_ALMOXARIFADO,"
                          " QUANTIDADE_ENTRADA, VALOR_ENTRADA, QUANTIDADE_SAIDA, SALDO, CUSTO_MEDIO)"
                          " VALUES (9006, '2024-03-05 00:00:00', 901, 0, 0, 1.25, 5.75, 2)");
    for (int i = 0; i < 3; ++i)
        expectFigures(analyse("in the snapshot", false), before, "in the snapshot");
    reads = routineTableReads(reader->handle());
    EXPECT_EQ(reads.window, 1);
    EXPECT_EQ(reads.windowAhead, 0);
    EXPECT_EQ(reads.windowAheadRefused, 1);
    run(reader->handle(), "COMMIT");
    expectFigures(analyse("after the snapshot"), {5.75, 1.25, 0, 0, 0, 0, 2, 3.25}, "after the snapshot");
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RoutineModesWriters,
                         ::testing::Values(RoutineEvaluation::Adaptive, RoutineEvaluation::SetAtATime,
                                           RoutineEvaluation::OneCallAtATime),
                         [](const auto& info) { return std::string(modeName(info.param)); });

} // namespace

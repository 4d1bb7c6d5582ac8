// The embedded server's connection: Oracle-style errors, the connection staying usable, caches,
// installers, units of work, and two programs on one file.
#include "DbTestSupport.h"

#include "platform/db/PostgresConnection.h"
#include "platform/db/PostgresErrors.h"
#include "platform/db/SqliteErrors.h"
#include "platform/db/SqliteExtension.h"
#include "platform/db/UnitOfWork.h"
#include "platform/db/sql/Translator.h"

#include <QFile>

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

// Raises what a server routine raises: "ORA-20001: ..." with its argument.
void failingRoutine(sqlite3_context* context, int, sqlite3_value** argv) {
    // A NULL argument gives a null text pointer, which becomes "nulo". sqlite3_result_error copies
    // the message, so the local string may go out of scope.
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string message = std::string("ORA-20001: falha pedida com ") + (text ? text : "nulo");
    sqlite3_result_error(context, message.c_str(), -1);
}

// Stands for the server's role routine: it refuses, naming the password it got.
void roleRoutine(sqlite3_context* context, int argc, sqlite3_value** argv) {
    // Registered with any argument count, it takes the last argument as the password and puts it
    // into its error, so tests can check whether the connection hides it.
    const char* secret = reinterpret_cast<const char*>(sqlite3_value_text(argv[argc - 1]));
    const std::string message = std::string("ORA-01979: senha inválida para a função ") + (secret ? secret : "");
    sqlite3_result_error(context, message.c_str(), -1);
}

// What the last installer call saw, plus how many times any installer has run.
struct Installed {
    std::string path;
    std::string user;
    int count = 0;
};
// A global that every test in the program shares; tests compare counts before and after instead of
// expecting absolute values.
Installed installed;

void registerTestExtension() {
    SqliteExtension e;
    e.name = "tests-platform-db";
    e.routines = {"TESTE_FALHA"};
    // Runs on every opening with that connection's path and user name. It registers TESTE_FALHA
    // with one argument and a variadic SET_ROLE.
    e.install = [](sqlite3* db, const SqliteConnectionInfo& info) {
        installed = {info.path, info.userName, installed.count + 1};
        sqlite3_create_function(db, "TESTE_FALHA", 1, SQLITE_UTF8, nullptr, failingRoutine, nullptr, nullptr);
        sqlite3_create_function(db, "SET_ROLE", -1, SQLITE_UTF8, nullptr, roleRoutine, nullptr, nullptr);
    };
    registerSqliteExtension(e);
}

// Keeps what a stream hands over: the columns, and each batch's size and values in order.
struct Collected : RowBatchSink {
    // The columns from the latest columns() call, how often it came, each batch's size and every
    // row value in the order delivered.
    std::vector<ResultColumn> heading;
    int columnCalls = 0;
    std::vector<int> batchSizes;
    std::vector<std::vector<Variant>> rowsSeen;
    void columns(const std::vector<ResultColumn>& c) override {
        // The columns must arrive before any batch.
        EXPECT_TRUE(batchSizes.empty()) << "columns after a batch";
        heading = c;
        ++columnCalls;
    }
    void rows(RowStore&& batch) override {
        batchSizes.push_back(batch.rowCount());
        for (int r = 0; r < batch.rowCount(); ++r) {
            std::vector<Variant> row;
            for (int c = 0; c < batch.columnCount(); ++c)
                row.push_back(batch.value(r, c));
            rowsSeen.push_back(row);
        }
    }
};

// Returns the DatabaseError's text, or "(no error)" when the statement succeeds; any other
// exception passes through to the test.
std::string errorOf(Connection& c, const QString& text, const Params& params = Params()) {
    try {
        c.execute(text, params);
    } catch (const DatabaseError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

// The engine the program runs is the one whose header it was compiled against: the project's own
// build when its source is there, Debian's library otherwise, never one's header with the other.
TEST(SqliteEngine, IsTheOneItsHeaderDescribes) {
    // Compares the linked library's version number and source id with the compiled header's.
    EXPECT_EQ(sqlite3_libversion_number(), SQLITE_VERSION_NUMBER);
    EXPECT_STREQ(sqlite3_sourceid(), SQLITE_SOURCE_ID);
}

TEST(SqliteErrors, MappedToOracleCodes) {
    struct Case {
        int code;
        const char* message;
        SqliteStatementKind kind;
        const char* expected;
    };
    const Case cases[] = {
        {SQLITE_ERROR, "no such table: MATERIAL", SqliteStatementKind::Query, "ORA-00942: a tabela ou visão não existe"},
        {SQLITE_ERROR, "no such column: m.codigo_x", SqliteStatementKind::Query,
         "ORA-00904: \"M\".\"CODIGO_X\": identificador inválido"},
        {SQLITE_ERROR, "no such function: NVL2", SqliteStatementKind::Query, "ORA-00904: \"NVL2\": identificador inválido"},
        {SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: GRUPO.NOME", SqliteStatementKind::Insert,
         "ORA-00001: restrição exclusiva violada"},
        {SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: GRUPO.CODIGO", SqliteStatementKind::Update,
         "ORA-00001: restrição exclusiva violada"},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: GRUPO.NOME", SqliteStatementKind::Insert,
         "ORA-01400: não é possível inserir NULL em (\"NOME\")"},
        {SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: GRUPO.NOME", SqliteStatementKind::Update,
         "ORA-01407: não é possível atualizar (\"NOME\") para NULL"},
        {SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed", SqliteStatementKind::Insert,
         "ORA-02291: restrição de integridade violada - chave mãe não localizada"},
        {SQLITE_CONSTRAINT_FOREIGNKEY, "FOREIGN KEY constraint failed", SqliteStatementKind::Delete,
         "ORA-02292: restrição de integridade violada - registro filho localizado"},
        {SQLITE_ERROR, "near \"FORM\": syntax error", SqliteStatementKind::Query,
         "ORA-00933: o comando SQL não foi encerrado adequadamente"},
        {SQLITE_ERROR, "incomplete input", SqliteStatementKind::Query, "ORA-00900: instrução SQL inválida"},
        {SQLITE_BUSY, "database is locked", SqliteStatementKind::Update,
         "ORA-00054: o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou"},
        {SQLITE_BUSY_SNAPSHOT, "database is locked", SqliteStatementKind::Update,
         "ORA-00054: o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou"},
        {SQLITE_ERROR, "2 values for 3 columns", SqliteStatementKind::Insert, "ORA-00947: não há valores suficientes"},
        {SQLITE_ERROR, "table T has 2 columns but 3 values were supplied", SqliteStatementKind::Insert,
         "ORA-00913: valores demais"},
        {SQLITE_CONSTRAINT_TRIGGER, "ORA-12899: valor muito grande para a coluna \"NOME\"", SqliteStatementKind::Insert,
         "ORA-12899: valor muito grande para a coluna \"NOME\""},
        {SQLITE_ERROR, "ORA-20001: regra violada", SqliteStatementKind::Query, "ORA-20001: regra violada"},
        {SQLITE_IOERR_WRITE, "disk I/O error", SqliteStatementKind::Insert,
         "ORA-00600: código de erro interno, argumentos: [disk I/O error]"},
    };
    for (const Case& c : cases) {
        const DatabaseError e = sqliteError(c.code, c.message, c.kind);
        EXPECT_STREQ(e.what(), c.expected) << c.message;
        // expected + 4 skips "ORA-", and atoi reads digits up to the colon, so "ORA-00942: ..."
        // expects code 942.
        EXPECT_EQ(e.code(), std::atoi(c.expected + 4)) << c.message;
    }
}

TEST(SqliteErrors, SecretsNeverShown) {
    const DatabaseError e =
        sqliteError(SQLITE_ERROR, "ORA-01979: senha S3GR3D0 inválida (S3GR3D0)", SqliteStatementKind::Other, {"S3GR3D0", ""});
    EXPECT_STREQ(e.what(), "ORA-01979: senha *** inválida (***)");
    EXPECT_EQ(hideSecrets("sem segredo", {"S3GR3D0"}), "sem segredo");
    // Matches do not overlap: "aa" fits twice in "aaaa", so each is masked and the result is
    // "******".
    EXPECT_EQ(hideSecrets("aaaa", {"aa"}), "******");
}

// The routines the tests call, on the file server through the test extension, on PostgreSQL as
// functions of the scratch database.
class ConnectionTest : public DbTest {
protected:
    // Registered once per suite, before any connection opens, so each opening installs
    // TESTE_FALHA.
    static void SetUpTestSuite() { registerTestExtension(); }
    void SetUp() override {
        DbTest::SetUp();
        // On PostgreSQL the same failing routine is created as a plpgsql function raising the same
        // text under ERRCODE P0001.
        if (IsSkipped() || !onPostgres())
            return;
        zavra::test::execNative(*connection, R"(
            CREATE FUNCTION teste_falha(x text) RETURNS numeric LANGUAGE plpgsql AS $$
            BEGIN
                RAISE EXCEPTION USING MESSAGE = 'ORA-20001: falha pedida com ' || coalesce(x, 'nulo'), ERRCODE = 'P0001';
            END $$;
        )");
    }
    // Picks the counter by the connection's concrete type; the reference dynamic_cast throws
    // std::bad_cast if the connection is neither type.
    int translationCount() const {
        if (auto* lite = dynamic_cast<SqliteConnection*>(connection.get()))
            return lite->translationCount();
        return dynamic_cast<PostgresConnection&>(*connection).translationCount();
    }
    int cachedTranslations() const {
        if (auto* lite = dynamic_cast<SqliteConnection*>(connection.get()))
            return lite->cachedTranslations();
        return dynamic_cast<PostgresConnection&>(*connection).cachedTranslations();
    }
};

class SqliteConnectionTest : public SqliteDbTest {
protected:
    static void SetUpTestSuite() { registerTestExtension(); }
};

TEST_P(ConnectionTest, ErrorsAreOracleStyleAndTheConnectionStaysUsable) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT CODIGO FROM NAO_EXISTE", "ORA-00942: a tabela ou visão não existe"},
        {"SELECT M.NAO_EXISTE FROM MATERIAL M", "ORA-00904: \"M\".\"NAO_EXISTE\": identificador inválido"},
        {"INSERT INTO GRUPO (CODIGO, NOME) VALUES (1, 'DE NOVO')", "ORA-00001: restrição exclusiva violada"},
        {"INSERT INTO MATERIAL (CODIGO, NOME, GRUPO) VALUES (60, 'SEM GRUPO', 9)",
         "ORA-02291: restrição de integridade violada - chave mãe não localizada"},
        {"DELETE FROM GRUPO WHERE CODIGO = 1", "ORA-02292: restrição de integridade violada - registro filho localizado"},
        {"SELECT CODIGO FORM MATERIAL", "ORA-00933: o comando SQL não foi encerrado adequadamente"},
        {"SELECT TESTE_FALHA('x') FROM GRUPO", "ORA-20001: falha pedida com x"},
        {"INSERT INTO GRUPO (CODIGO) VALUES (4)", "ORA-01400: não é possível inserir NULL em (\"NOME\")"},
        {"UPDATE GRUPO SET NOME = NULL WHERE CODIGO = 2", "ORA-01407: não é possível atualizar (\"NOME\") para NULL"},
        {"INSERT INTO GRUPO (CODIGO, NOME) VALUES (4, RPAD('X', 41, 'X'))",
         "ORA-12899: valor muito grande para a coluna \"NOME\" (máximo: 40)"},
        {"INSERT INTO GRUPO (CODIGO, NOME) VALUES (4)", "ORA-00947: não há valores suficientes"},
        {"INSERT INTO GRUPO (CODIGO) VALUES (4, 'A')", "ORA-00913: valores demais"},
        {"SELECT CODIGO / 0 X FROM GRUPO", "ORA-01476: o divisor é igual a zero"},
        {"SELECT (SELECT CODIGO FROM GRUPO) X FROM GRUPO",
         "ORA-01427: a subconsulta de uma única linha retorna mais de uma linha"},
        {"SELECT TO_NUMBER('12a') X FROM GRUPO", "ORA-01722: número inválido"},
        {"SELECT NVL3(CODIGO) X FROM GRUPO", "ORA-00904: \"NVL3\": identificador inválido"},
        {"SELECT NOME FROM GRUPO G, MATERIAL M", "ORA-00918: coluna definida de maneira ambígua"},
    };
    for (const Case& c : cases) {
        // Each failing statement yields exactly its Oracle-style message. A count query then runs
        // on the same connection and must return the three groups, as the number 3.0.
        EXPECT_EQ(errorOf(*connection, QString::fromUtf8(c.statement)), c.expected) << c.statement;
        // the connection goes on working, also with the statement that just failed being cached
        const StatementResult ok = connection->execute(QStringLiteral("SELECT COUNT(*) N FROM GRUPO"), Params());
        EXPECT_EQ(ok.rows.value(0, 0), Variant(3.0));
    }
    // None of the failed statements changed any data.
    EXPECT_EQ(countRows("MATERIAL"), 5);
    EXPECT_EQ(countRows("GRUPO"), 3);
}

// A streamed query hands over what execute() returns, in order, in batches of the size asked for,
// with the parameters bound the same way; inside a unit as well.
TEST_P(ConnectionTest, StreamHandsOverTheRowsExecuteReturns) {
    // A cross join of 5 materials, 5 materials and the 3 groups with CODIGO >= 1 gives 5 × 5 × 3 =
    // 75 rows.
    const QString text = QStringLiteral("SELECT M.CODIGO, M.NOME, G.NOME GRUPO, M.CODIGO * :F X"
                                        "  FROM MATERIAL M, MATERIAL N, GRUPO G WHERE G.CODIGO >= :G"
                                        " ORDER BY M.CODIGO, N.CODIGO, G.CODIGO");
    Params p;
    p.param(QStringLiteral("F")).setAsFloat(0.5);
    p.param(QStringLiteral("G")).setAsFloat(1);
    // Streaming before any execute means the column widths come from the tables' declarations
    // rather than from anything execute computed; they must still match.
    Collected first; // before anything read the tables' declared text widths
    connection->stream(text, p, 1000, first);
    const StatementResult whole = connection->execute(text, p);
    ASSERT_EQ(whole.rows.rowCount(), 75);
    EXPECT_EQ(first.rowsSeen.size(), 75u);
    ASSERT_EQ(first.heading.size(), whole.columns.size());
    for (size_t c = 0; c < whole.columns.size(); ++c)
        EXPECT_EQ(first.heading[c].size, whole.columns[c].size) << c;
    for (const int batch : {1, 7, 75, 1000}) {
        Collected got;
        connection->stream(text, p, batch, got);
        EXPECT_EQ(got.columnCalls, 1);
        ASSERT_EQ(got.heading.size(), whole.columns.size());
        for (size_t c = 0; c < whole.columns.size(); ++c)
            EXPECT_EQ(got.heading[c].name, whole.columns[c].name);
        ASSERT_EQ(got.rowsSeen.size(), 75u) << batch;
        for (int r = 0; r < 75; ++r)
            for (int c = 0; c < whole.rows.columnCount(); ++c)
                ASSERT_EQ(got.rowsSeen[r][c], whole.rows.value(r, c)) << "row " << r << " column " << c;
        // One batch per started block of rows: with a batch size of 7 that is (75 + 6) / 7 = 11,
        // ten of 7 and a last one of 5. Only the full batches are checked.
        const int expectedBatches = (75 + batch - 1) / batch;
        ASSERT_EQ(static_cast<int>(got.batchSizes.size()), expectedBatches) << batch;
        for (int b = 0; b + 1 < expectedBatches; ++b)
            EXPECT_EQ(got.batchSizes[b], batch);
    }
    // An empty result still reports its columns once and sends no batch.
    Collected none; // no row: the columns, no batch
    connection->stream(QStringLiteral("SELECT CODIGO FROM GRUPO WHERE CODIGO > 9"), Params(), 10, none);
    EXPECT_EQ(none.columnCalls, 1);
    EXPECT_TRUE(none.batchSizes.empty());
    {
        // Streaming inside an open unit must deliver the same 75 rows.
        UnitOfWork unit(*connection);
        Collected inUnit;
        connection->stream(text, p, 10, inUnit);
        EXPECT_EQ(inUnit.rowsSeen.size(), 75u);
        unit.commit();
    }
}

// A query that fails after some of its rows were read fails whole; the connection goes on, inside
// a unit as well (only the statement is undone).
TEST_P(ConnectionTest, ExecuteErrorAfterRowsLeavesTheConnectionUsable) {
    // no ORDER BY: both servers compute each row as they send it
    const QString failing = QStringLiteral("SELECT CODIGO, 60 / (3 - CODIGO) X FROM GRUPO");
    // The row with CODIGO 3 divides by zero, 60 / (3 - 3), after the earlier rows were computed.
    EXPECT_EQ(errorOf(*connection, failing), "ORA-01476: o divisor é igual a zero");
    EXPECT_EQ(connection->execute(QStringLiteral("SELECT CODIGO FROM GRUPO ORDER BY CODIGO"), Params()).rows.rowCount(), 3);
    {
        // Inside a unit, the failing query undoes only itself, so both updates survive the commit.
        UnitOfWork unit(*connection);
        connection->execute(QStringLiteral("UPDATE GRUPO SET NOME = 'UM' WHERE CODIGO = 1"), Params());
        EXPECT_EQ(errorOf(*connection, failing), "ORA-01476: o divisor é igual a zero");
        connection->execute(QStringLiteral("UPDATE GRUPO SET NOME = 'DOIS' WHERE CODIGO = 2"), Params());
        unit.commit();
    }
    const StatementResult names = connection->execute(QStringLiteral("SELECT NOME FROM GRUPO WHERE CODIGO <= 2 ORDER BY CODIGO"), Params());
    ASSERT_EQ(names.rows.rowCount(), 2);
    EXPECT_EQ(names.rows.value(0, 0), Variant(QStringLiteral("UM")));
    EXPECT_EQ(names.rows.value(1, 0), Variant(QStringLiteral("DOIS")));
}

// A sink that refuses the rows (a full disk) stops the statement with its own error; the
// connection then runs the next statement.
TEST_P(ConnectionTest, StreamStoppedByItsReceiverLeavesTheConnectionUsable) {
    // Stores each batch, then throws after the second, as a receiver whose disk filled up would.
    struct Refusing : Collected {
        void rows(RowStore&& batch) override {
            Collected::rows(std::move(batch));
            if (batchSizes.size() == 2)
                throw std::runtime_error("disco cheio");
        }
    } refusing;
    const QString text = QStringLiteral("SELECT M.CODIGO, N.CODIGO FROM MATERIAL M, MATERIAL N ORDER BY 1, 2");
    try {
        connection->stream(text, Params(), 3, refusing);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "disco cheio");
    }
    // With a batch size of 3, exactly two batches arrived before the throw stopped the statement.
    EXPECT_EQ(refusing.batchSizes, (std::vector<int>{3, 3}));
    Collected again;
    connection->stream(text, Params(), 100, again);
    // The same statement runs in full afterwards: 5 × 5 = 25 rows.
    EXPECT_EQ(again.rowsSeen.size(), 25u);
    EXPECT_EQ(connection->execute(QStringLiteral("SELECT COUNT(*) FROM GRUPO"), Params()).rows.value(0, 0).toFloat(), 3.0);
}

// An error after some batches went out reaches the caller as execute() raises it; the statement is
// ready again and the connection usable.
TEST_P(ConnectionTest, StreamErrorAfterBatchesLeavesTheConnectionUsable) {
    // no ORDER BY: both servers compute each row as they send it (a sort would compute them all first)
    const QString text = QStringLiteral("SELECT CODIGO, 60 / (3 - CODIGO) X FROM GRUPO");
    Collected got;
    try {
        connection->stream(text, Params(), 1, got);
        ADD_FAILURE() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-01476: o divisor é igual a zero");
    }
    // With a batch size of 1, the rows for CODIGO 1 and 2 go out before CODIGO 3 divides by zero.
    EXPECT_EQ(got.batchSizes, (std::vector<int>{1, 1}));
    Collected again;
    connection->stream(QStringLiteral("SELECT CODIGO FROM GRUPO ORDER BY CODIGO"), Params(), 2, again);
    // The statement runs again: three rows in batches of 2 arrive as {2, 1}.
    EXPECT_EQ(again.batchSizes, (std::vector<int>{2, 1}));
    EXPECT_EQ(countRows("GRUPO"), 3);
}

TEST_F(SqliteConnectionTest, InstallersRunOnEveryOpening) {
    const int before = installed.count;
    // Each opening runs the installer exactly once. The user name given comes back upper-cased,
    // accented letters included.
    auto c = open(2000, "joão");
    EXPECT_EQ(installed.count, before + 1);
    EXPECT_EQ(installed.path, path);
    EXPECT_EQ(installed.user, "JOÃO");
    EXPECT_EQ(c->userName(), QStringLiteral("JOÃO"));

    SqliteExtension broken;
    broken.name = "tests-broken";
    // An installer that throws makes the opening fail with its error, shown with the ORA- prefix
    // and code 20002.
    broken.install = [](sqlite3*, const SqliteConnectionInfo&) { throw DatabaseError(20002, "instalação falhou"); };
    registerSqliteExtension(broken);
    try {
        open();
        ADD_FAILURE() << "opened despite a failing installer";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-20002: instalação falhou");
    }
    // Registering again under the same name with no installer replaces the broken one, so later
    // openings succeed.
    broken.install = nullptr;
    registerSqliteExtension(broken); // replaces: the later tests open again
    EXPECT_NO_THROW(open());
}

TEST_F(SqliteConnectionTest, OpeningFailures) {
    // A missing file is reported as code 12154 and is not created by the attempt.
    SqliteConnection::Options missing;
    missing.path = dir.filePath(QStringLiteral("nao_existe.db")).toStdString();
    try {
        SqliteConnection c(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154);
    }
    EXPECT_FALSE(QFile::exists(QString::fromStdString(missing.path)));

    // 4096 bytes of 'x' are not a database, so opening the file fails with DatabaseError.
    const QString junk = dir.filePath(QStringLiteral("lixo.db"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    SqliteConnection::Options notADatabase;
    notADatabase.path = junk.toStdString();
    EXPECT_THROW(SqliteConnection c(notADatabase), DatabaseError);
}

TEST_P(ConnectionTest, SameTextIsTranslatedOnce) {
    const QString text = QStringLiteral("SELECT NOME FROM GRUPO WHERE CODIGO = :C");
    Params p;
    p.param(QStringLiteral("C")).setAsFloat(2);
    // The first execute translates the text; runs that change only parameter values, and
    // returnsRows, reuse that translation.
    connection->execute(text, p);
    const int translations = translationCount();
    for (int i = 1; i <= 3; ++i) {
        p.param(QStringLiteral("C")).setAsFloat(i);
        const StatementResult r = connection->execute(text, p);
        EXPECT_EQ(r.rows.rowCount(), 1);
    }
    EXPECT_EQ(translationCount(), translations);
    EXPECT_TRUE(connection->returnsRows(text));
    EXPECT_EQ(translationCount(), translations);

    // the cache stays bounded however many distinct texts run
    for (int i = 0; i < 400; ++i)
        connection->execute(QStringLiteral("SELECT %1 N FROM GRUPO WHERE CODIGO = 1").arg(i), Params());
    EXPECT_LE(cachedTranslations(), static_cast<int>(SqliteConnection::cacheLimit));
    EXPECT_EQ(connection->execute(text, p).rows.value(0, 0).toText(), QStringLiteral("VAZIO"));
}

TEST_P(ConnectionTest, UnitOfWorkCommitsOrRollsBack) {
    const QString insert = QStringLiteral("INSERT INTO GRUPO (CODIGO, NOME) VALUES (:C, :N)");
    auto add = [&](double code, const char* name) {
        Params p;
        p.param(QStringLiteral("C")).setAsFloat(code);
        p.param(QStringLiteral("N")).setAsText(QString::fromUtf8(name));
        connection->execute(insert, p);
    };
    {
        UnitOfWork unit(*connection);
        add(10, "A");
        add(11, "B");
        unit.commit();
        EXPECT_TRUE(unit.isCommitted());
    }
    // The two committed inserts bring the three groups up to 5.
    EXPECT_EQ(countRows("GRUPO"), 5);
    {
        UnitOfWork unit(*connection);
        // The unit's destructor rolls back the uncommitted insert.
        add(12, "C");
    } // destroyed without commit
    EXPECT_EQ(countRows("GRUPO"), 5);

    // recording: the delete and the failing insert take effect together, or not at all
    try {
        // The delete succeeds, but the duplicate key 11 fails with code 1. Unwinding destroys the
        // unit, the delete is undone with it, and no unit stays open.
        UnitOfWork unit(database);
        connection->execute(QStringLiteral("DELETE FROM GRUPO WHERE CODIGO = 10"), Params());
        add(11, "CHAVE REPETIDA");
        unit.commit();
        FAIL() << "the duplicate was stored";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1);
    }
    EXPECT_EQ(countRows("GRUPO"), 5);
    EXPECT_EQ(connection->unitDepth(), 0);

    // nested: the inner unit is undone, the outer one still commits
    {
        UnitOfWork outer(*connection);
        add(20, "EXTERNA");
        {
            // The inner unit ends without a commit, so only 21 is undone; the outer unit is still
            // open at depth 1 and commits 20.
            UnitOfWork inner(*connection);
            add(21, "INTERNA");
        }
        EXPECT_EQ(connection->unitDepth(), 1);
        outer.commit();
    }
    EXPECT_EQ(countRows("GRUPO"), 6);

    // a statement that fails inside a unit undoes only itself: the caller may go on in the unit
    {
        // 30 is stored, the duplicate 30 and the missing table fail on their own, and 31 is
        // stored, so the unit commits 6 + 2 = 8 groups.
        UnitOfWork unit(*connection);
        add(30, "ANTES");
        EXPECT_THROW(add(30, "REPETIDA"), DatabaseError);
        EXPECT_THROW(connection->execute(QStringLiteral("SELECT X FROM NAO_EXISTE"), Params()), DatabaseError);
        add(31, "DEPOIS");
        EXPECT_EQ(countRows("GRUPO"), 8);
        unit.commit();
    }
    EXPECT_EQ(countRows("GRUPO"), 8);
    EXPECT_EQ(connection->unitDepth(), 0);
}

TEST_F(SqliteConnectionTest, TwoConnectionsOnOneFile) {
    auto pragma = [](sqlite3* db) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
        sqlite3_step(st);
        const std::string mode = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return mode;
    };
    // The file is in WAL mode, which lets a reader see the last committed state while another
    // connection writes.
    EXPECT_EQ(pragma(connection->handle()), "wal");

    auto other = open(50); // waits only briefly for a lock
    const QString count = QStringLiteral("SELECT COUNT(*) N FROM GRUPO");
    const QString insert = QStringLiteral("INSERT INTO GRUPO (CODIGO, NOME) VALUES (:C, 'OUTRO')");
    Params p;
    p.param(QStringLiteral("C")).setAsFloat(40);
    {
        UnitOfWork unit(*connection);
        // The first connection's insert stays uncommitted while the unit is open, so the second
        // connection still counts 3 and cannot take the write lock before its short wait runs out.
        connection->execute(QStringLiteral("INSERT INTO GRUPO (CODIGO, NOME) VALUES (30, 'PRIMEIRO')"), Params());
        // the other program reads the last committed state while this one writes
        EXPECT_EQ(other->execute(count, Params()).rows.value(0, 0), Variant(3.0));
        // and cannot write until this unit ends
        EXPECT_EQ(errorOf(*other, insert, p),
                  "ORA-00054: o recurso está ocupado e foi obtido com NOWAIT especificado ou o tempo limite expirou");
        unit.commit();
    }
    // Once the unit commits, the second connection sees 4 and can insert code 40, so the first
    // connection then counts 5.
    EXPECT_EQ(other->execute(count, Params()).rows.value(0, 0), Variant(4.0));
    other->execute(insert, p);
    EXPECT_EQ(connection->execute(count, Params()).rows.value(0, 0), Variant(5.0));
}

TEST_P(ConnectionTest, BlocksAreAllOrNothing) {
    const QString block = QStringLiteral("BEGIN INSERT INTO GRUPO (CODIGO, NOME) VALUES (7, 'SETE'); "
                                         "INSERT INTO GRUPO (CODIGO, NOME) VALUES (1, 'REPETIDO'); END;");
    std::size_t steps = 0;
    try {
        // Skips unless the translator splits the block into at least two statements.
        steps = sql::translate(block.toStdString()).statements.size();
    } catch (const DatabaseError&) {
    }
    if (steps < 2)
        GTEST_SKIP() << "the translator does not split blocks yet";
    // The second insert repeats key 1, so the whole block is undone, including the first insert,
    // and no unit stays open.
    EXPECT_EQ(errorOf(*connection, block), "ORA-00001: restrição exclusiva violada");
    EXPECT_EQ(countRows("GRUPO"), 3);
    EXPECT_EQ(connection->unitDepth(), 0);
}

TEST_F(SqliteConnectionTest, RolePasswordNeverInMessagesOrCache) {
    const QString statement = QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY S3GR3D0X");
    bool hidden = false;
    try {
        // Runs only when the translator passes the password as a literal parameter rather than
        // inside the SQL text.
        const auto t = sql::translate(statement.toStdString());
        for (const auto& st : t.statements)
            for (const auto& p : st.params)
                hidden = hidden || (p.literal && *p.literal == "S3GR3D0X");
    } catch (const DatabaseError&) {
    }
    if (!hidden)
        GTEST_SKIP() << "the translator does not hand the role's password over yet";
    const int cached = connection->cachedTranslations();
    const std::string message = errorOf(*connection, statement);
    // The message must start with ORA-01979 (rfind at position 0) and must not contain the
    // password. The failed statement must also leave the translation cache count unchanged.
    EXPECT_EQ(message.rfind("ORA-01979", 0), 0u) << message;
    EXPECT_EQ(message.find("S3GR3D0X"), std::string::npos) << message;
    EXPECT_EQ(connection->cachedTranslations(), cached);
}

INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest, zavra::test::allBackends(), zavra::test::backendName);

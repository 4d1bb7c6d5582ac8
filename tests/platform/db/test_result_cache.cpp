// The connection's result cache: a repeated query on an unchanged database is answered from it,
// and nothing else ever is (other values, changes by anyone, functions that are not pure, units of
// work, secrets).
#include "DbTestSupport.h"

#include "platform/db/ResultCache.h"
#include "platform/db/SqliteExtension.h"
#include "platform/db/UnitOfWork.h"
#include "platform/db/sql/Translator.h"

#include <functional>

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

// How often the test functions ran: a query answered from the cache does not call them.
int pureCalls = 0;
// Tests the connection's result cache on SQLite, plus the ResultCache class, mayKeepResults and
// postgresCallEffect on their own. The SQL functions installed below count every call, so a result
// served from the cache shows up as a counter that did not move, next to the connection's hit and
// entry counters. registerPureRoutines tells the extension layer which function names are pure
// before the suite runs, and install adds the functions to each connection handle, because SQLite
// functions belong to a handle. Every fixture test starts with both counters at zero. The other
// tests cover parameter values, changes from any source, impure calls, units of work, statements
// marked secret, eviction and the byte budget. impureCalls counts every function left out of the
// pure list, and also SET_ROLE.
int impureCalls = 0;

// Returns its argument unchanged, so the query's rows are the same as without it; called once per
// row.
void countingPure(sqlite3_context* context, int, sqlite3_value** argv) {
    ++pureCalls;
    sqlite3_result_value(context, argv[0]);
}

void countingImpure(sqlite3_context* context, int, sqlite3_value** argv) {
    ++impureCalls;
    sqlite3_result_value(context, argv[0]);
}

// A fixed text with static storage, so SQLITE_STATIC needs no copy.
void constantText(sqlite3_context* context, int, sqlite3_value**) {
    ++impureCalls;
    sqlite3_result_text(context, "TESTER", -1, SQLITE_STATIC);
}

// The flag keeps repeated suite setups from registering the same extension twice.
void registerPureRoutines() {
    static bool done = false;
    if (done)
        return;
    done = true;
    SqliteExtension e;
    e.name = "tests-result-cache";
    // SET_ROLE is declared pure here although it is installed with the impure counter;
    // SetRoleIsNeverKept depends on that.
    e.pureRoutines = {"TESTE_PURA", "SET_ROLE"};
    registerSqliteExtension(e);
}

// Group 1 gives codes 10, 20 and 50, group 2 gives 30 and 40, so a full run costs 3 or 2 pure
// calls.
QString materialsOfGroup() {
    return QStringLiteral("SELECT TESTE_PURA(CODIGO) CODIGO, NOME FROM MATERIAL WHERE GRUPO = :G ORDER BY CODIGO");
}

// Column 0 of each row as a number, in row order.
std::vector<double> codes(const StatementResult& r) {
    std::vector<double> out;
    for (int i = 0; i < r.rows.rowCount(); ++i)
        out.push_back(r.rows.value(i, 0).toFloat());
    return out;
}

// Binds G as a float; an integer or text 1 counts as another value for the cache.
Params group(double g) {
    Params p;
    p.param(QStringLiteral("G")).setAsFloat(g);
    return p;
}

} // namespace

class ResultCacheTest : public SqliteDbTest {
protected:
    static void SetUpTestSuite() { registerPureRoutines(); }

    // Counters reset per test; install runs again because the fixture's connection, with its
    // handle, is new for each test.
    void SetUp() override {
        SqliteDbTest::SetUp();
        install(*connection);
        pureCalls = 0;
        impureCalls = 0;
    }

    // The test functions on a handle; USER and NEXTVAL stand for the server's session routines.
    static void install(SqliteConnection& c) {
        sqlite3* db = c.handle();
        sqlite3_create_function(db, "TESTE_PURA", 1, SQLITE_UTF8, nullptr, countingPure, nullptr, nullptr);
        sqlite3_create_function(db, "TESTE_IMPURA", 1, SQLITE_UTF8, nullptr, countingImpure, nullptr, nullptr);
        // An argument count of -1 lets SQLite accept any number of arguments.
        sqlite3_create_function(db, "SET_ROLE", -1, SQLITE_UTF8, nullptr, countingImpure, nullptr, nullptr);
        sqlite3_create_function(db, "USER", 0, SQLITE_UTF8, nullptr, constantText, nullptr, nullptr);
        sqlite3_create_function(db, "NEXTVAL", 1, SQLITE_UTF8, nullptr, countingImpure, nullptr, nullptr);
    }
};

TEST_F(ResultCacheTest, RepeatedQueryIsServedFromTheCache) {
    const StatementResult first = connection->execute(materialsOfGroup(), group(1));
    // One call per row of group 1, and the result is kept as a single entry.
    EXPECT_EQ(pureCalls, 3);
    EXPECT_EQ(connection->resultCacheHits(), 0);
    EXPECT_EQ(connection->cachedResults(), 1);
    EXPECT_GT(connection->cachedResultBytes(), 0u);

    const StatementResult second = connection->execute(materialsOfGroup(), group(1));
    // The same text with the same float gives a hit with no function call; rows and column
    // metadata match the first run.
    EXPECT_EQ(pureCalls, 3) << "the statement ran again";
    EXPECT_EQ(connection->resultCacheHits(), 1);
    EXPECT_EQ(codes(second), (std::vector<double>{10, 20, 50}));
    EXPECT_EQ(codes(second), codes(first));
    ASSERT_EQ(second.columns.size(), first.columns.size());
    EXPECT_EQ(second.columns[1].name, QStringLiteral("NOME"));
    EXPECT_EQ(second.columns[1].size, first.columns[1].size);
    EXPECT_EQ(second.rows.value(2, 1).toText(), QStringLiteral("ARRUELA"));

    // The caller owns its copy: editing it does not reach the kept result.
    StatementResult edited = connection->execute(materialsOfGroup(), group(1));
    edited.rows.setValue(0, 1, Variant(QStringLiteral("MUDADO")));
    // Another hit, still showing the stored name despite the edit to the copy.
    EXPECT_EQ(connection->execute(materialsOfGroup(), group(1)).rows.value(0, 1).toText(),
              QStringLiteral("PARAFUSO SEXTAVADO"));

    // Through a dataset too.
    auto q = query({QStringLiteral("SELECT TESTE_PURA(CODIGO) CODIGO FROM MATERIAL ORDER BY CODIGO")});
    q->open();
    q->close();
    const int calls = pureCalls;
    // Reopening a closed Query goes through the same cache: no new calls and all five rows.
    q->open();
    EXPECT_EQ(pureCalls, calls);
    EXPECT_EQ(q->recordCount(), 5);
}

TEST_F(ResultCacheTest, AnyOtherParameterValueMisses) {
    struct Case {
        const char* name;
        std::function<void(Param&)> set;
        std::vector<double> expected;
        // Whether the second run, with this value, is served from the cache.
        bool hit; // after the first run with the float 1
    };
    const Case cases[] = {
        {"the same float", [](Param& p) { p.setAsFloat(1); }, {10, 20, 50}, true},
        {"another float", [](Param& p) { p.setAsFloat(2); }, {30, 40}, false},
        {"the same number as an integer", [](Param& p) { p.setAsInteger(1); }, {10, 20, 50}, false},
        {"the same number as text", [](Param& p) { p.setAsText(QStringLiteral("1")); }, {10, 20, 50}, false},
        {"null", [](Param& p) { p.setValue(Variant()); }, {}, false},
        {"a date", [](Param& p) { p.setAsDate(QDate(2024, 1, 1)); }, {}, false},
    };
    for (const Case& c : cases) {
        // Cleared each round so the hits measured come only from this case.
        connection->clearResultCache();
        connection->execute(materialsOfGroup(), group(1));
        const int hits = connection->resultCacheHits();
        Params params;
        c.set(params.param(QStringLiteral("G")));
        const StatementResult r = connection->execute(materialsOfGroup(), params);
        EXPECT_EQ(codes(r), c.expected) << c.name;
        EXPECT_EQ(connection->resultCacheHits(), hits + (c.hit ? 1 : 0)) << c.name;
    }
    // Each value keeps its own result.
    connection->clearResultCache();
    connection->execute(materialsOfGroup(), group(1));
    connection->execute(materialsOfGroup(), group(2));
    const int hits = connection->resultCacheHits();
    // Both entries survive side by side, giving two hits.
    EXPECT_EQ(codes(connection->execute(materialsOfGroup(), group(1))), (std::vector<double>{10, 20, 50}));
    EXPECT_EQ(codes(connection->execute(materialsOfGroup(), group(2))), (std::vector<double>{30, 40}));
    EXPECT_EQ(connection->resultCacheHits(), hits + 2);
}

TEST_F(ResultCacheTest, ChangesBetweenTwoExecutesGiveTheNewRows) {
    // A second connection on the same file, with the test functions installed on its own handle.
    std::unique_ptr<SqliteConnection> other = open();
    install(*other);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<double> expected;
    };
    // The cases run in order on the same data: 60 is added, then removed, then 30 joins group 1,
    // and the temporary-table write leaves the rows alone but must still force a rerun.
    const Case cases[] = {
        {"an insert by the same connection",
         [&] { connection->execute(QStringLiteral("INSERT INTO MATERIAL (CODIGO, NOME, GRUPO) VALUES (60, 'BUCHA', 1)"), Params()); },
         {10, 20, 50, 60}},
        {"a commit by a second connection",
         [&] {
             UnitOfWork unit(*other);
             other->execute(QStringLiteral("DELETE FROM MATERIAL WHERE CODIGO = 60"), Params());
             unit.commit();
         },
         {10, 20, 50}},
        {"a change straight on the handle",
         [&] { rawExec(connection->handle(), "UPDATE MATERIAL SET GRUPO = 1 WHERE CODIGO = 30"); },
         {10, 20, 30, 50}},
        {"a write to a temporary table of the same connection",
         [&] {
             rawExec(connection->handle(), "CREATE TEMP TABLE IF NOT EXISTS SESSAO (N); INSERT INTO SESSAO VALUES (1)");
         },
         {10, 20, 30, 50}},
    };
    for (const Case& c : cases) {
        // Stores or refreshes the entry just before the change, so the later miss can only come
        // from the change.
        connection->execute(materialsOfGroup(), group(1));
        c.change();
        const int calls = pureCalls;
        const int hits = connection->resultCacheHits();
        EXPECT_EQ(codes(connection->execute(materialsOfGroup(), group(1))), c.expected) << c.name;
        // The statement really ran again and nothing was counted as a hit.
        EXPECT_GT(pureCalls, calls) << c.name;
        EXPECT_EQ(connection->resultCacheHits(), hits) << c.name;
    }

    // A view read through the cache, defined again by the same connection, then by another one,
    // which makes it call a function that is not pure: its results are no longer kept.
    const QString fromView = QStringLiteral("SELECT CODIGO FROM V_CODIGO ORDER BY CODIGO");
    rawExec(connection->handle(), "CREATE VIEW V_CODIGO AS SELECT 1 CODIGO FROM GRUPO WHERE CODIGO = 1");
    EXPECT_EQ(codes(connection->execute(fromView, Params())), (std::vector<double>{1}));
    connection->execute(QStringLiteral("DROP VIEW V_CODIGO"), Params());
    connection->execute(QStringLiteral("CREATE VIEW V_CODIGO AS SELECT CODIGO FROM GRUPO WHERE CODIGO < 3"), Params());
    // Redefining the view through the same connection gives the new rows, not the {1} kept
    // earlier.
    EXPECT_EQ(codes(connection->execute(fromView, Params())), (std::vector<double>{1, 2}));
    rawExec(other->handle(), "DROP VIEW V_CODIGO; CREATE VIEW V_CODIGO AS SELECT TESTE_IMPURA(CODIGO) CODIGO FROM GRUPO");
    const int hits = connection->resultCacheHits();
    EXPECT_EQ(codes(connection->execute(fromView, Params())), (std::vector<double>{1, 2, 3}));
    const int calls = impureCalls;
    EXPECT_EQ(codes(connection->execute(fromView, Params())), (std::vector<double>{1, 2, 3}));
    // GRUPO has three rows, so three new calls prove both executions ran; the redefined view calls
    // a function that is not pure.
    EXPECT_EQ(impureCalls, calls + 3);
    EXPECT_EQ(connection->resultCacheHits(), hits);
}

TEST_F(ResultCacheTest, QueriesCallingFunctionsThatAreNotPureAreNeverKept) {
    rawExec(connection->handle(), "CREATE VIEW V_IMPURA AS SELECT TESTE_IMPURA(CODIGO) CODIGO FROM MATERIAL");
    const char* statements[] = {
        "SELECT TESTE_IMPURA(CODIGO) C FROM MATERIAL",
        "SELECT CODIGO FROM V_IMPURA",                       // inside a view
        "SELECT CODIGO FROM MATERIAL WHERE CADASTRO < SYSDATE", // the clock
        "SELECT USER U FROM GRUPO",
        "SELECT SQ_TESTE.NEXTVAL N FROM GRUPO",
        "SELECT NOME FROM MATERIAL WHERE CODIGO = (SELECT MAX(TESTE_IMPURA(CODIGO)) FROM GRUPO)",
        "SELECT RANDOM() R FROM GRUPO",
    };
    for (const char* text : statements) {
        const QString statement = QString::fromUtf8(text);
        connection->clearResultCache();
        const int hits = connection->resultCacheHits();
        // Two runs each time; neither may store an entry nor hit one.
        connection->execute(statement, Params());
        connection->execute(statement, Params());
        EXPECT_EQ(connection->cachedResults(), 0) << text;
        EXPECT_EQ(connection->resultCacheHits(), hits) << text;
    }
    // Only a lower bound, proving the impure functions ran on both executions instead of being
    // answered from a kept result.
    EXPECT_GE(impureCalls, 2 * 5 + 2 * 2);

    // Pure ones in the same shapes are kept: the dialect's functions and SQLite's aggregates.
    const char* pure[] = {
        "SELECT NVL(UNIDADE, '--') U, TO_CHAR(CADASTRO, 'DD/MM/YYYY') D, PRECO * 2 P FROM MATERIAL",
        "SELECT GRUPO, COUNT(*) N, SUM(PRECO) S, MAX(NOME) M FROM MATERIAL GROUP BY GRUPO",
    };
    for (const char* text : pure) {
        const int hits = connection->resultCacheHits();
        connection->execute(QString::fromUtf8(text), Params());
        connection->execute(QString::fromUtf8(text), Params());
        // The second run of each pure statement is a hit.
        EXPECT_EQ(connection->resultCacheHits(), hits + 1) << text;
    }
}

TEST_F(ResultCacheTest, NothingIsServedOrKeptInsideAUnitOfWork) {
    // One entry, after 3 pure calls.
    connection->execute(materialsOfGroup(), group(1)); // kept before the unit
    {
        UnitOfWork unit(*connection);
        connection->execute(materialsOfGroup(), group(1));
        connection->execute(materialsOfGroup(), group(2));
        connection->execute(materialsOfGroup(), group(2));
        EXPECT_EQ(connection->resultCacheHits(), 0);
        EXPECT_EQ(connection->cachedResults(), 1);
        // 3 more for group 1 not served, then 2 and 2 for group 2 not kept; the entry from before
        // the unit stays, while no new one is added.
        EXPECT_EQ(pureCalls, 3 + 3 + 2 + 2);
        unit.commit();
    }
    connection->execute(materialsOfGroup(), group(1));
    // The unit wrote nothing, so the entry kept before it is still served after the commit.
    EXPECT_EQ(connection->resultCacheHits(), 1);
}

TEST(ResultCache, OnlyOneQueryWithoutSecretsMayBeKept) {
    struct Case {
        const char* statement;
        bool secret; // marked as carrying a secret after translation
        bool keepable;
    };
    const Case cases[] = {
        {"SELECT NOME FROM MATERIAL WHERE CODIGO = :C", false, true},
        {"SELECT NOME FROM MATERIAL WHERE CODIGO = :C", true, false},
        {"SET ROLE ZAVRA_USER IDENTIFIED BY S3GR3D0X", false, false},
        {"UPDATE MATERIAL SET NOME = 'X' WHERE CODIGO = :C", false, false},
        {"BEGIN UPDATE GRUPO SET NOME = 'Y'; DELETE FROM GRUPO WHERE CODIGO = 9; END;", false, false},
    };
    for (const Case& c : cases) {
        sql::Translation t = sql::translate(c.statement);
        // ORs in the case's flag, keeping any secret flag set by translation.
        for (auto& st : t.statements)
            st.secret = st.secret || c.secret;
        // Only the plain single query without a secret may be kept; SET ROLE, an UPDATE and a
        // BEGIN…END block may not.
        EXPECT_EQ(mayKeepResults(t), c.keepable) << c.statement << (c.secret ? " (secret)" : "");
    }
    // A query carrying a literal moved out of its text, even unmarked.
    sql::Translation withLiteral = sql::translate("SELECT NOME FROM MATERIAL WHERE CODIGO = :C");
    // Setting a literal on the first bound parameter is enough to refuse keeping the result.
    withLiteral.statements[0].params[0].literal = "S3GR3D0X";
    EXPECT_FALSE(mayKeepResults(withLiteral));
}

TEST_F(ResultCacheTest, SetRoleIsNeverKept) {
    // SET_ROLE is declared pure in these tests: what keeps it out is the statement itself.
    const QString statement = QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY S3GR3D0X");
    for (int i = 0; i < 2; ++i)
        connection->execute(statement, Params());
    // One SET_ROLE call per execution shows both ran; nothing was stored even though the function
    // is listed as pure.
    EXPECT_EQ(impureCalls, 2);
    EXPECT_EQ(connection->cachedResults(), 0);
    EXPECT_EQ(connection->resultCacheHits(), 0);
}

TEST_F(ResultCacheTest, TurnedOffNothingIsKept) {
    SqliteConnection::Options options;
    options.path = path;
    options.userName = "tester";
    options.resultCache = false;
    // Same database file as the fixture, with the cache turned off in the options.
    SqliteConnection off(options);
    install(off);
    off.execute(materialsOfGroup(), group(1));
    off.execute(materialsOfGroup(), group(1));
    // 3 rows times 2 runs: the second run was not served.
    EXPECT_EQ(pureCalls, 6);
    EXPECT_EQ(off.cachedResults(), 0);
    EXPECT_EQ(off.resultCacheHits(), 0);
}

// Codes past 50 give no rows but are still kept, so the loop fills the cache to its entry limit.
TEST_F(ResultCacheTest, TheLeastRecentlyUsedResultsGoFirst) {
    const int limit = static_cast<int>(SqliteConnection::resultLimit);
    auto byCode = [&](int code) {
        Params p;
        p.param(QStringLiteral("C")).setAsFloat(code);
        return connection->execute(QStringLiteral("SELECT TESTE_PURA(CODIGO) C FROM MATERIAL WHERE CODIGO = :C"), p);
    };
    for (int i = 0; i < limit; ++i)
        byCode(10 * (i + 1));
    // A hit that makes code 10 the most recent, leaving code 20 the least recently used.
    byCode(10); // the first becomes the most recent
    // One entry over the limit evicts code 20.
    byCode(10 * (limit + 1));
    EXPECT_EQ(connection->cachedResults(), limit);
    const int hits = connection->resultCacheHits();
    byCode(10);
    EXPECT_EQ(connection->resultCacheHits(), hits + 1);
    byCode(20); // the least recently used one went
    EXPECT_EQ(connection->resultCacheHits(), hits + 1);
}

TEST(ResultCache, KeepsWithinItsByteBudget) {
    auto rows = [](int count) {
        StatementResult r;
        r.returnsRows = true;
        r.columns.resize(1);
        r.rows = RowStore(1);
        for (int i = 0; i < count; ++i)
            r.rows.setValue(r.rows.appendRow(), 0, Variant(double(i)));
        return r;
    };
    const StatementResult small = rows(100);
    const ResultCache::Version v{1, 0};
    // A budget of 2^30 bytes, only to measure what one stored copy counts.
    ResultCache probe(8, size_t(1) << 30);
    probe.store("a", v, small);
    const size_t smallBytes = probe.bytes(); // what one kept copy counts
    // One byte short of three copies, so storing the third evicts the oldest, "a".
    ResultCache cache(8, 3 * smallBytes - 1);
    cache.store("a", v, small);
    cache.store("b", v, small);
    cache.store("c", v, small);
    EXPECT_EQ(cache.size(), 2) << "the third does not fit beside two others";
    EXPECT_EQ(cache.bytes(), 2 * smallBytes);
    EXPECT_EQ(cache.find("a", v), nullptr);
    ASSERT_NE(cache.find("c", v), nullptr);
    EXPECT_EQ(cache.find("c", v)->rows.rowCount(), 100);

    // An entry larger than the whole budget is refused without evicting anything.
    cache.store("huge", v, rows(1000)); // larger than the whole budget: not kept, nothing dropped
    EXPECT_EQ(cache.find("huge", v), nullptr);
    EXPECT_EQ(cache.size(), 2);

    EXPECT_EQ(cache.find("b", ResultCache::Version{2, 0}), nullptr); // another version
    // Asking with a newer version drops the older entry for that key, which leaves only "c".
    EXPECT_EQ(cache.find("b", v), nullptr) << "a result of an older version is dropped";
    EXPECT_EQ(cache.size(), 1);
}

// On PostgreSQL a statement's calls and names say whether its result may be kept (Pure), whether
// it only reads the clock, the session or what the change counter does not count (Reads), or
// whether it may change the session (Changes: anything unknown).
TEST(ResultCache, PostgresStatementsByWhatTheyCallAndRead) {
    PostgresPurity purity;
    // Quoted and unquoted spellings in the cases are matched against these schema-qualified names.
    purity.pureRoutines = {"ZAVRA_MAT.ESTOQUE_ATUAL", "ZAVRA.last_day"};
    purity.readingRoutines = {"ZAVRA.PKG_ZAVRA__GET_EMPRESA"};
    purity.uncounted = {"ZAVRA.ZAVRA_SESSION", "ZAVRA_SESSION", "vendas"};
    const struct {
        const char* text;
        CallEffect effect;
    } cases[] = {
        {"SELECT \"ZAVRA_MAT\".\"ESTOQUE_ATUAL\"(M.\"CODIGO\", $1::timestamp, 0) AS \"E\" FROM \"ZAVRA_MAT\".\"MATERIAL\" M",
         CallEffect::Pure},
        {"SELECT nvl(a, 0), decode(x, 1, 'a'), trunc(d), last_day($1::oracle.date), \"ZAVRA\".last_day(d),"
         " coalesce(b, c)::varchar(10), CAST(x AS numeric(10, 2)), upper(session_user) FROM t",
         CallEffect::Pure},
        {"SELECT count(*) OVER (PARTITION BY a), sum(b) FILTER (WHERE c > 0) FROM t WHERE y IN (1, 2)"
         " AND EXISTS (SELECT 1 FROM u) AND z = ANY (ARRAY[1]) AND NOT (a = 1 OR (b = 2)) GROUP BY a HAVING max(b) > 1",
         CallEffect::Pure},
        {"SELECT 'nextval(1)', E'it\\'s random()', $$ now() $$ AS x FROM t -- nextval('s')\n/* setval( */", CallEffect::Pure},
        {"SELECT localtimestamp(0)::oracle.date AS \"SYSDATE\"", CallEffect::Reads},
        {"SELECT CURRENT_DATE, a FROM t", CallEffect::Reads},
        {"SELECT current_setting('zavra.empresa', true)", CallEffect::Reads},
        {"SELECT \"NAME\" FROM \"ZAVRA\".\"ZAVRA_SESSION\"", CallEffect::Reads},
        {"SELECT \"NAME\" FROM \"ZAVRA_SESSION\" S", CallEffect::Reads},
        {"SELECT pid FROM pg_stat_activity", CallEffect::Reads},
        {"SELECT * FROM vendas.pedidos", CallEffect::Reads},
        {"SELECT \"ZAVRA\".\"PKG_ZAVRA__GET_EMPRESA\"()", CallEffect::Reads},
        {"SELECT \"ZAVRA\".\"PKG_ZAVRA__SET_EMPRESA\"(1)", CallEffect::Changes},
        {"SELECT \"ZAVRA_MAT\".\"OUTRA\"(1), localtimestamp", CallEffect::Changes},
        {"SELECT nextval('\"ZAVRA_MAT\".\"SQ_SOLICITACAO_COMPRA\"')", CallEffect::Changes},
        {"SELECT public.hmac('a', 'b', 'sha256')", CallEffect::Changes},
        {"WITH d AS (DELETE FROM t RETURNING x) SELECT * FROM d", CallEffect::Changes},
        {"SELECT a FROM t FOR UPDATE", CallEffect::Changes},
    };
    for (const auto& c : cases)
        EXPECT_EQ(postgresCallEffect(c.text, purity), c.effect) << c.text;
}

// Request numbers: distinct across connections, spent even when the caller rolls back.
#include "ServerTestSupport.h"
#include "server/Fixture.h"

#include <gtest/gtest.h>

#include <set>

using zavra::server::Fixture;
using zavra::server::test::evaluate;
using zavra::server::test::run;

namespace {

// Returns -1 when no number comes back. EXPECT_TRUE records the failure without aborting, so the
// caller's comparisons then fail visibly too.
double next(sqlite3* db) {
    auto r = evaluate(db, "NEXTVAL('ZAVRA_MAT.SQ_SOLICITACAO_COMPRA')");
    EXPECT_TRUE(r.ok) << r.error;
    return r.number.value_or(-1);
}

TEST(Sequence, NumbersAreDistinctAcrossConnections) {
    Fixture f;
    sqlite3* a = f.connect("ZAVRA");
    sqlite3* b = f.connect("CONSULTA");
    std::set<double> seen;
    double last = 0;
    for (int i = 0; i < 20; ++i) {
        // Connections alternate between two users, with b drawing first (i = 0). Every value must
        // exceed the previous one, and the first must be 1.
        double n = next(i % 2 ? a : b);
        EXPECT_GT(n, last);
        last = n;
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 20u);
    EXPECT_EQ(*seen.begin(), 1.0);
}

TEST(Sequence, ANumberDrawnIsSpentWhenTheCallersTransactionRollsBack) {
    Fixture f;
    sqlite3* a = f.connect("ZAVRA");
    sqlite3* b = f.connect("ZAVRA");
    ASSERT_EQ(run(a, "BEGIN"), "");
    // The insert gives the open transaction a write to undo; the number drawn after it must
    // survive the ROLLBACK anyway.
    ASSERT_EQ(run(a, "INSERT INTO ZAVRA_SESSION (NAME) VALUES ('x')"), "");
    const double drawn = next(a);
    ASSERT_EQ(run(a, "ROLLBACK"), "");
    // Both the other connection and the one that rolled back must get numbers above the discarded
    // one, so it is never handed out again.
    EXPECT_GT(next(b), drawn);
    EXPECT_GT(next(a), drawn);
}

TEST(Sequence, WorksInMemoryAndRefusesUnknownSequences) {
    Fixture f(Fixture::Options{.inMemory = true});
    EXPECT_EQ(next(f.db()), 1.0);
    // The second draw in the same database returns 2. The lower-case name without the schema
    // prefix reaches the same sequence.
    EXPECT_EQ(evaluate(f.db(), "NEXTVAL('sq_solicitacao_compra')").number, 2.0); // schema optional, any case
    auto missing = evaluate(f.db(), "NEXTVAL('ZAVRA_MAT.SQ_NAO_EXISTE')");
    // An unknown sequence is reported with an ORA-02289 message rather than a number.
    EXPECT_EQ(missing.error.rfind("ORA-02289: ", 0), 0u) << missing.error;
}

} // namespace

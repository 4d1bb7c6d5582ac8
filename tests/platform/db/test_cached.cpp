// The in-memory cached mode: the request list and the ticks of the multi-select dialog edit rows
// that never reach the server.
#include "DbTestSupport.h"

#include "platform/core/ConversionError.h"
#include "platform/db/DataSource.h"

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

// The shape of a list built from one placeholder row: widths fixed by blank texts.
const QStringList listStatement{QStringLiteral("SELECT 0 ANO,"), QStringLiteral("       0 NUMERO,"),
                                QStringLiteral("       '    ' NOME,"), QStringLiteral("       0 QUANTIDADE,"),
                                QStringLiteral("       CADASTRO DATA"),
                                QStringLiteral("  FROM MATERIAL WHERE CODIGO = 10")};

// Reads NOME for every record by index without moving the cursor, so it lists the records in their
// current order.
QStringList names(Query& q) {
    QStringList out;
    for (int r = 0; r < q.recordCount(); ++r)
        out.append(q.valueAt(r, q.field(QStringLiteral("NOME")).index()).toText());
    return out;
}

} // namespace

// Runs each test on every backend that allBackends yields.
class CachedTest : public DbTest {
protected:
    // Cached updates are turned on before open; ReadOnlyWithoutCachedMode shows that asking for
    // them on an open query throws.
    std::unique_ptr<Query> list() {
        auto q = query(listStatement, QStringLiteral("Q_Lista"));
        q->setCachedUpdates(true);
        q->open();
        return q;
    }
};

// Without cached updates the result is read-only: every way of changing it throws DatabaseError.
TEST_P(CachedTest, ReadOnlyWithoutCachedMode) {
    auto q = query(listStatement);
    q->open();
    EXPECT_THROW(q->edit(), DatabaseError);
    EXPECT_THROW(q->insert(), DatabaseError);
    EXPECT_THROW(q->remove(), DatabaseError);
    EXPECT_THROW(q->field(0).setAsFloat(1), DatabaseError);
    EXPECT_THROW(q->setCachedUpdates(true), DatabaseError); // chosen while closed
}

TEST_P(CachedTest, InsertEditPostDeleteAndWidthCut) {
    auto q = list();
    // NOME's width comes from the four-space literal in the statement, so it is 4.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).size(), 4);
    // empty the list as the window does: first, then delete as many records as it holds
    q->first();
    // The count is taken once, because recordCount drops after every remove.
    for (int n = q->recordCount(); n > 0; --n)
        q->remove();
    EXPECT_TRUE(q->isEmpty());
    EXPECT_TRUE(q->isEof());

    q->insert();
    EXPECT_EQ(q->state(), Query::State::Insert);
    q->field(QStringLiteral("NUMERO")).setAsFloat(1);
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("PARAFUSO"));
    // The text is read day before month and lands at midnight.
    q->field(QStringLiteral("DATA")).setAsText(QStringLiteral("05/03/2024"));
    q->post();
    // "PARAFUSO" is cut on post to the column's four characters.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("PARA")); // cut to its width
    EXPECT_EQ(q->field(QStringLiteral("DATA")).asDateTime(), QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    q->append();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ÉGUA"));
    q->post();
    q->first();
    // insert puts the new record ahead of the current one, so ZZ becomes the first.
    q->insert(); // before the current record
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ZZ"));
    q->post();
    EXPECT_EQ(names(*q), (QStringList{QStringLiteral("ZZ"), QStringLiteral("PARA"), QStringLiteral("ÉGUA")}));

    // Record numbers start at 1, so this is the PARA record.
    q->setRecNo(2);
    q->edit();
    // Setting empty text on a numeric field stores NULL rather than zero.
    q->field(QStringLiteral("QUANTIDADE")).setAsText(QStringLiteral("")); // an emptied box is null
    q->field(QStringLiteral("NOME")).clear();
    EXPECT_TRUE(q->isModified());
    q->post();
    EXPECT_TRUE(q->field(QStringLiteral("QUANTIDADE")).isNull());
    EXPECT_TRUE(q->field(QStringLiteral("NOME")).isNull());

    q->edit();
    // With the pt_BR locale a comma is the decimal separator, so "12,5" reads as 12.5. "12a"
    // throws ConversionError, and the record stays in edit for the next attempt.
    LocaleGuard pt("pt_BR");
    EXPECT_THROW(q->field(QStringLiteral("QUANTIDADE")).setAsText(QStringLiteral("12a")), ConversionError);
    q->field(QStringLiteral("QUANTIDADE")).setAsText(QStringLiteral("12,5"));
    q->post();
    EXPECT_EQ(q->field(QStringLiteral("QUANTIDADE")).asFloat(), 12.5);

    q->first();
    // After the first record is removed, two remain and the cursor stays on number 1. The table
    // itself still holds its five rows, since nothing was written.
    q->remove();
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(countRows("MATERIAL"), 5);
}

TEST_P(CachedTest, CancelRestoresTheRecord) {
    auto q = list();
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    q->cancel();
    // cancel brings back the four-space text that came from the statement and returns to Browse.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("    "));
    EXPECT_EQ(q->state(), Query::State::Browse);

    q->insert();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    q->cancel();
    // Cancelling an insert drops the new record, leaving only the placeholder row.
    EXPECT_EQ(q->recordCount(), 1);

    // deleting a record being inserted drops it; deleting one being edited drops the edit too
    q->append();
    q->remove();
    EXPECT_EQ(q->recordCount(), 1);
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    // Removing a record that is being edited removes the record itself, which empties the list.
    q->remove();
    EXPECT_TRUE(q->isEmpty());
    // edit on an empty list starts a new record; leaving it unchanged drops it
    q->edit();
    EXPECT_EQ(q->state(), Query::State::Insert);
    q->first();
    EXPECT_TRUE(q->isEmpty());
}

TEST_P(CachedTest, CancellingAnInsertDropsOnlyThatRecordWhenAListenerMoves) {
    // A grid follows the current record: when the row it stood on goes, it moves the dataset.
    auto q = list();
    // The listener moves the dataset from inside cancel, while the removal is still in progress;
    // the test checks that this re-entry does not cost the placeholder row too.
    DataSource source(q.get());
    source.subscribe([&](const DataChange& change) {
        if (change.kind == DataChange::Kind::RowRemoved && !q->isEmpty())
            q->setRecNo(1);
    });
    q->insert(); // before the placeholder row, nothing typed
    ASSERT_EQ(q->recordCount(), 2);
    q->cancel();
    EXPECT_EQ(q->recordCount(), 1);
    EXPECT_EQ(q->state(), Query::State::Browse);

    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    // A second listener is added alongside the first; it moves to the first record while cancel is
    // restoring an edit.
    source.subscribe([&](const DataChange& change) {
        if (change.kind == DataChange::Kind::RowChanged)
            q->first();
    });
    q->cancel();
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("    "));
    EXPECT_EQ(q->recordCount(), 1);
}

TEST_P(CachedTest, CancelAllRestoresTheListAsOpened) {
    // Opens the five materials in code order, so the record numbers below follow CODIGO.
    auto q = query({QStringLiteral("SELECT CODIGO, NOME FROM MATERIAL ORDER BY CODIGO")});
    q->setCachedUpdates(true);
    q->open();
    const QStringList opened = names(*q);

    q->setRecNo(2);
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("PRIMEIRA TROCA"));
    q->post();
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("SEGUNDA TROCA"));
    q->post();
    q->setRecNo(4);
    q->remove();
    q->append();
    q->field(QStringLiteral("CODIGO")).setAsFloat(99);
    q->post();
    q->first();
    q->remove();

    EXPECT_TRUE(q->hasCachedChanges());
    // Record 2 was edited twice but yields one Modified entry, whose values hold the last text and
    // whose original holds the text as opened (index 1 is NOME). The appended record has no
    // original, and both removed records appear as Deleted.
    const auto changes = q->cachedChanges();
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].status, Query::UpdateStatus::Modified);
    EXPECT_EQ(changes[0].values[1].toText(), QStringLiteral("SEGUNDA TROCA"));
    EXPECT_EQ(changes[0].original[1].toText(), QStringLiteral("PORCA")); // as opened
    EXPECT_EQ(changes[1].status, Query::UpdateStatus::Inserted);
    EXPECT_TRUE(changes[1].original.empty());
    EXPECT_EQ(changes[2].status, Query::UpdateStatus::Deleted);
    EXPECT_EQ(changes[3].status, Query::UpdateStatus::Deleted);

    // cancelAll undoes every cached change, brings back the list as opened and puts the cursor on
    // record 1.
    q->cancelAll();
    EXPECT_EQ(names(*q), opened);
    EXPECT_FALSE(q->hasCachedChanges());
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(q->updateStatus(), Query::UpdateStatus::Unmodified);

    // accepted changes are the new starting point
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ACEITA"));
    // commitUpdates also ends the pending edit. The accepted values become the new baseline, so
    // the later cancelAll brings back ACEITA, not the opened name.
    q->commitUpdates();
    EXPECT_EQ(q->state(), Query::State::Browse);
    q->remove();
    q->cancelAll();
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("ACEITA"));
}

TEST_P(CachedTest, NothingReachesTheFile) {
    auto q = query({QStringLiteral("SELECT CODIGO, NOME FROM MATERIAL ORDER BY CODIGO")});
    q->setCachedUpdates(true);
    q->open();
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("ALTERADO"));
    q->post();
    q->last();
    q->remove();
    q->append();
    q->field(QStringLiteral("CODIGO")).setAsFloat(77);
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    q->post();
    q->close();

    // A second connection on the same file sees only what was written there. It finds the five
    // original rows, the first name unchanged and no code 77, although the cached query changed
    // all three.
    auto other = open();
    Database db2(QStringLiteral("Outro"));
    db2.attach(*other);
    Query check(db2);
    check.setSql({QStringLiteral("SELECT CODIGO, NOME FROM MATERIAL ORDER BY CODIGO")});
    check.open();
    EXPECT_EQ(check.recordCount(), 5);
    EXPECT_EQ(check.field(QStringLiteral("NOME")).asText(), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_FALSE(check.locate(QStringLiteral("CODIGO"), Variant(77.0)));
}

TEST_P(CachedTest, WritingOutsideEditStateIsRefused) {
    auto q = list();
    // A cached query in Browse state still refuses writes to fields, and a closed one refuses
    // edit.
    EXPECT_THROW(q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("X")), DatabaseError);
    q->close();
    EXPECT_THROW(q->edit(), DatabaseError);
}

INSTANTIATE_TEST_SUITE_P(Backends, CachedTest, zavra::test::allBackends(), zavra::test::backendName);

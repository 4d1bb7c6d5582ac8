// Data_Base: its parameter list, its own connection with the after-connect step, attaching to the
// host's connection, closing every dataset; and the data sources that tell controls of changes.
#include "DbTestSupport.h"

#include "platform/db/DataSource.h"

#include <QFile>

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

TEST(DatabaseParams, LookupWithoutCaseFirstLineWins) {
    Database db;
    EXPECT_EQ(db.name(), QStringLiteral("Data_Base"));
    db.setParamsText(QStringLiteral("LANGUAGE=2\r\nDEFAULT COMPANY= 7\r\nlanguage=3\r\nSEM IGUAL\r\n"
                                    "SENHA=a=b\r\n"));
    // The list keeps every line as written: the repeated language line and the line without '='
    // both count toward the five.
    EXPECT_EQ(db.params().size(), 5); // the last line break ends a line, it does not add one
    // Names match without regard to case, and the first matching line wins, so "Language" finds
    // "LANGUAGE=2" ahead of the later "language=3". Each line splits at its first '=', so SENHA's
    // value is "a=b" and DEFAULT COMPANY keeps its leading space.
    EXPECT_EQ(db.param(QStringLiteral("Language")), QStringLiteral("2"));
    EXPECT_EQ(db.paramValue(QStringLiteral("default company")), QStringLiteral(" 7"));
    EXPECT_EQ(db.paramValue(QStringLiteral("SENHA")), QStringLiteral("a=b"));
    // A line without '=' cannot be found under any name, and param tests false for such a line as
    // well as for a name that is absent.
    EXPECT_FALSE(db.param(QStringLiteral("SEM IGUAL")));
    EXPECT_FALSE(db.param(QStringLiteral("USER NAME")));
    // Setting empty text clears the whole list.
    db.setParamsText(QString());
    EXPECT_TRUE(db.params().isEmpty());
}

// Gives each test both the fixture's database, which is attached to the host's connection, and
// ownParams, which lets a Database open its own connection to the scratch database.
class DatabaseTest : public DbTest {
protected:
    // DEFAULT COMPANY=1 is the value the first test's after-connect step reads to pick group 1.
    QStringList ownParams() const {
        return {QStringLiteral("SERVER NAME=") + QString::fromStdString(scratch().spec()), QStringLiteral("USER NAME=maria"),
                QStringLiteral("DEFAULT COMPANY=1"), QStringLiteral("BUSY TIMEOUT=500")};
    }
};

// Traces how the step count grows. The first open runs the step once and adds two entries, making
// 2. Reopening a query on a live connection adds nothing. Closing and reopening the database runs
// the step again, making 4. Attaching does not run it, so the count stays at 4.
TEST_P(DatabaseTest, OwnConnectionRunsAfterConnectOnce) {
    Database own(QStringLiteral("Data_Base"));
    own.setParams(ownParams());
    QStringList steps;
    own.setAfterConnect([&](Database& db) {
        steps.append(QStringLiteral("connect"));
        EXPECT_TRUE(db.isConnected());
        Query q(db); // the step's own temporary query
        q.setSql({QStringLiteral("SELECT NOME FROM GRUPO WHERE CODIGO = :C")});
        q.param(QStringLiteral("C")).setAsFloat(db.paramValue(QStringLiteral("DEFAULT COMPANY")).toDouble());
        q.open();
        steps.append(q.field(0).asText());
    });
    EXPECT_FALSE(own.isConnected());

    // a statement while closed opens the connection, after-connect first
    Query q(own);
    q.setSql({QStringLiteral("SELECT COUNT(*) N FROM MATERIAL")});
    q.open();
    // The step runs inside the outer open, before the outer statement, so its entries come first.
    EXPECT_EQ(steps, (QStringList{QStringLiteral("connect"), QStringLiteral("PARAFUSOS")}));
    EXPECT_TRUE(own.isConnected());
    EXPECT_FALSE(own.isAttached());
    // the file server takes the user from the list; PostgreSQL's user is the login
    EXPECT_EQ(own.connection().userName(), onPostgres() ? connection->userName() : QStringLiteral("MARIA"));
    q.close();
    q.open();
    EXPECT_EQ(steps.size(), 2);
    EXPECT_THROW(own.setParams({}), DatabaseError); // not while connected

    own.close();
    // Closing the database closes the datasets open on it.
    EXPECT_FALSE(q.isActive());
    own.open();
    EXPECT_EQ(steps.size(), 4); // every opening of its own connection

    // attaching to the host's connection does not run it
    own.attach(*connection);
    EXPECT_TRUE(own.isAttached());
    EXPECT_EQ(steps.size(), 4);
    EXPECT_EQ(own.connection().userName(), connection->userName());
    // Once attached, the Database uses the host's connection object itself.
    EXPECT_EQ(&own.connection(), connection.get());
}

// When the step throws, the statement that triggered the connect fails with the step's error. The
// connection is already open, so the next open does not run the step again, and runs stays at 1.
TEST_P(DatabaseTest, FailingAfterConnectFailsTheStatementAndLeavesTheConnectionOpen) {
    Database own;
    own.setParams(ownParams());
    int runs = 0;
    own.setAfterConnect([&](Database& db) {
        ++runs;
        Query q(db);
        q.setSql({QStringLiteral("SELECT X FROM NAO_EXISTE")});
        q.open();
    });
    Query q(own);
    q.setSql({QStringLiteral("SELECT COUNT(*) N FROM MATERIAL")});
    try {
        q.open();
        FAIL() << "opened";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 942);
    }
    EXPECT_FALSE(q.isActive());
    EXPECT_TRUE(own.isConnected());
    q.open(); // no retry of the step
    EXPECT_TRUE(q.isActive());
    EXPECT_EQ(runs, 1);
}

// Without SERVER NAME, connecting fails with code 12154 and leaves nothing connected.
TEST_P(DatabaseTest, OwnConnectionNeedsAServer) {
    Database own;
    own.setParams({QStringLiteral("USER NAME=maria")});
    Query q(own);
    q.setSql({QStringLiteral("SELECT COUNT(*) N FROM MATERIAL")});
    try {
        q.open();
        FAIL() << "opened";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 12154);
    }
    EXPECT_FALSE(own.isConnected());
    QTemporaryDir dir;
    own.setParams({QStringLiteral("SERVER NAME=") + dir.filePath(QStringLiteral("nao_existe.db"))});
    EXPECT_THROW(own.open(), DatabaseError); // never creates a file
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nao_existe.db"))));
}

TEST_P(DatabaseTest, AttachDetachAndClosingEveryDataset) {
    auto a = query({QStringLiteral("SELECT CODIGO FROM MATERIAL")});
    auto b = query({QStringLiteral("SELECT CODIGO FROM GRUPO")});
    auto c = query({QStringLiteral("SELECT NOME FROM GRUPO")});
    a->open();
    b->open();
    // datasets() lists every query made on the database, whether open or closed, so c counts too.
    EXPECT_EQ(database.datasets().size(), 3u);

    // closeDatasets closes only the datasets and keeps the database attached.
    database.closeDatasets();
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(b->isActive());
    EXPECT_TRUE(database.isAttached());

    // a close handler that releases another query
    a->open();
    b->open();
    // b is destroyed from inside detach's closing pass. Detach still completes, and the list then
    // holds only a and c.
    a->events().afterClose = [&](Query&) { b.reset(); };
    database.detach();
    EXPECT_FALSE(a->isActive());
    EXPECT_FALSE(database.isConnected());
    EXPECT_EQ(database.datasets().size(), 2u);
    // the host's connection is not ours: it still works
    EXPECT_EQ(connection->execute(QStringLiteral("SELECT COUNT(*) N FROM GRUPO"), Params()).rows.value(0, 0),
              Variant(3.0));

    // the parameter list may change while detached; attaching again closes what is open
    database.setParamsText(QStringLiteral("LANGUAGE=1\n"));
    database.attach(*connection);
    c->open();
    auto other = open();
    // Attaching to another connection while already attached closes c, which was open on the first
    // one.
    database.attach(*other);
    EXPECT_FALSE(c->isActive());
    c->open();
    EXPECT_EQ(c->recordCount(), 3);
    database.detach();
}

TEST_P(DatabaseTest, DataSourceTellsControls) {
    auto q = query({QStringLiteral("SELECT CODIGO, NOME FROM MATERIAL ORDER BY CODIGO")});
    q->setCachedUpdates(true);
    DataSource ds(q.get());
    QStringList heard;
    auto describe = [](const DataChange& c) {
        static const char* kinds[] = {"Opened",     "Closed",       "Reset",    "RowInserted", "RowRemoved",
                                      "RowChanged", "FieldChanged", "Scrolled", "StateChanged"};
        return QStringLiteral("%1(%2,%3)").arg(QString::fromLatin1(kinds[static_cast<int>(c.kind)])).arg(c.row).arg(c.field);
    };
    const int id = ds.subscribe([&](const DataChange& c) { heard.append(describe(c)); });
    auto take = [&] {
        const QString out = heard.join(QLatin1Char(' '));
        heard.clear();
        return out;
    };

    q->open();
    EXPECT_EQ(take(), QStringLiteral("Opened(-1,-1)"));
    q->next();
    EXPECT_EQ(take(), QStringLiteral("Scrolled(1,-1)"));
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("X"));
    q->post();
    // Edit reports a state change, the field set reports row 1 with field 1 (NOME), and post
    // reports another state change and then RowChanged.
    EXPECT_EQ(take(), QStringLiteral("StateChanged(1,-1) FieldChanged(1,1) StateChanged(1,-1) RowChanged(1,-1)"));
    q->append();
    EXPECT_EQ(take(), QStringLiteral("RowInserted(5,-1) StateChanged(5,-1) Scrolled(5,-1)"));
    q->cancel();
    // Cancelling the appended row removes it and steps back to row 4 before reporting the state
    // change.
    EXPECT_EQ(take(), QStringLiteral("RowRemoved(5,-1) Scrolled(4,-1) StateChanged(4,-1)"));
    q->remove();
    EXPECT_EQ(take(), QStringLiteral("RowRemoved(4,-1) Scrolled(3,-1)"));
    q->field(QStringLiteral("NOME")).setDisplayFormat(QStringLiteral("@"));
    // A display format applies to every row, so the row is -1.
    EXPECT_EQ(take(), QStringLiteral("FieldChanged(-1,1)"));

    // a window reshaping the list row by row silences the controls, then they read it all again
    q->disableControls();
    q->first();
    while (!q->isEmpty())
        q->remove();
    q->enableControls();
    // While controls are disabled, each removal goes unreported. Enabling them sends a single
    // Opened so controls reread everything, then Scrolled with row -1 because the list is now
    // empty.
    EXPECT_EQ(take(), QStringLiteral("Opened(-1,-1) Scrolled(-1,-1)"));

    // A disabled source holds the close back and delivers it once enabled again.
    ds.setEnabled(false);
    q->close();
    EXPECT_EQ(take(), QString());
    ds.setEnabled(true);
    EXPECT_EQ(take(), QStringLiteral("Closed(-1,-1)"));

    auto other = query({QStringLiteral("SELECT NOME FROM GRUPO")});
    other->open();
    ds.setDataSet(other.get());
    // Rebinding reports Closed for the old dataset and Opened for the new one, because other is
    // already open.
    EXPECT_EQ(take(), QStringLiteral("Closed(-1,-1) Opened(-1,-1)"));
    other.reset();
    // Destroying the bound dataset reports Closed and clears the source's pointer.
    EXPECT_EQ(take(), QStringLiteral("Closed(-1,-1)"));
    EXPECT_EQ(ds.dataSet(), nullptr);

    ds.unsubscribe(id);
    ds.setDataSet(q.get());
    q->open();
    // Once unsubscribed, the callback hears neither the rebinding nor the open.
    EXPECT_EQ(take(), QString());
}

// Runs each DatabaseTest case once for every backend from allBackends, naming each run with
// backendName.
INSTANTIATE_TEST_SUITE_P(Backends, DatabaseTest, zavra::test::allBackends(), zavra::test::backendName);

// Queries: running, navigation, locate, calculated fields, the order of events, statement edits.
#include "DbTestSupport.h"

#include "platform/core/Formats.h"

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

// Tests the Query dataset against each backend: navigation at the edges, empty results, locate,
// calculated fields, the order of events, statement edits, execute against open, lifetime against
// its Database, and field lookup by name. Every test builds its query through the fixture's
// query() from a list of statement lines. Most use the materials statement, whose second and third
// lines are marker comments with the ORDER BY clause after them, so edits by line index land
// between the markers. EventLog replaces a query's event handlers with recorders, and take()
// drains what fired since the last call.
const QStringList materials{QStringLiteral("SELECT CODIGO, NOME, PRECO, GRUPO FROM MATERIAL"),
                            QStringLiteral("/* Clausula WHERE */"), QStringLiteral("/* Clausula ORDER BY */"),
                            QStringLiteral("ORDER BY CODIGO")};

// Records the events of a query as names, in order.
struct EventLog {
    // Names in firing order; take() joins and clears them.
    QStringList names;
    void attach(Query& q) {
        // Each handler captures this, so the log must stay alive as long as the query can fire
        // events; the names are literals with static storage.
        auto log = [this](const char* name) { return [this, name](Query&) { names.append(QString::fromLatin1(name)); }; };
        // Assigning replaces any handler set earlier; onCalcFields is not recorded.
        QueryEvents& e = q.events();
        e.beforeOpen = log("beforeOpen");
        e.afterOpen = log("afterOpen");
        e.beforeClose = log("beforeClose");
        e.afterClose = log("afterClose");
        e.beforeScroll = log("beforeScroll");
        e.afterScroll = log("afterScroll");
        e.beforeInsert = log("beforeInsert");
        e.onNewRecord = log("onNewRecord");
        e.afterInsert = log("afterInsert");
        e.beforeEdit = log("beforeEdit");
        e.afterEdit = log("afterEdit");
        e.beforePost = log("beforePost");
        e.afterPost = log("afterPost");
        e.beforeCancel = log("beforeCancel");
        e.afterCancel = log("afterCancel");
        e.beforeDelete = log("beforeDelete");
        e.afterDelete = log("afterDelete");
    }
    // Returns the names joined by single spaces and clears them, so each expectation sees only the
    // events since the previous take; nothing fired gives an empty string.
    QString take() {
        const QString out = names.join(QLatin1Char(' '));
        names.clear();
        return out;
    }
};

} // namespace

// The parameter of each TEST_P is the backend; see the instantiation at the end.
class QueryTest : public DbTest {};

TEST_P(QueryTest, NavigationEofBofAndRecNo) {
    auto q = query(materials);
    // Navigating a closed query throws rather than doing nothing.
    EXPECT_THROW(q->next(), DatabaseError); // closed
    q->open();
    EXPECT_EQ(q->recordCount(), 5);
    EXPECT_TRUE(q->isBof());
    EXPECT_FALSE(q->isEof());
    // Record numbers start at 1; after open the first record is current and BOF is already set.
    EXPECT_EQ(q->recNo(), 1);

    QList<double> seen;
    // next() on the last record sets EOF without moving, so the loop reads each of the five rows
    // exactly once.
    while (!q->isEof()) {
        seen.append(q->field(QStringLiteral("CODIGO")).asFloat());
        q->next();
    }
    EXPECT_EQ(seen, (QList<double>{10, 20, 30, 40, 50}));
    EXPECT_EQ(q->recNo(), 5); // stays on the last record
    EXPECT_FALSE(q->isBof());

    // prior() from EOF clears EOF and moves back one record.
    q->prior();
    EXPECT_EQ(q->field(0).asFloat(), 40);
    EXPECT_FALSE(q->isEof());
    q->first();
    q->prior();
    EXPECT_TRUE(q->isBof());
    EXPECT_EQ(q->recNo(), 1);
    // Unlike first(), last() sets EOF at once while the last record stays readable.
    q->last();
    EXPECT_TRUE(q->isEof());
    EXPECT_EQ(q->field(0).asFloat(), 50);
    q->setRecNo(3);
    EXPECT_EQ(q->field(0).asFloat(), 30);
    // A record number past the end is clamped to the last record, not rejected.
    q->setRecNo(99);
    EXPECT_EQ(q->recNo(), 5);
    // valueAt takes a 0-based row, so row 1 is the second record; a row out of range gives null
    // instead of throwing.
    EXPECT_EQ(q->valueAt(1, 0), Variant(20.0));
    EXPECT_TRUE(q->valueAt(7, 0).isNull());
}

TEST_P(QueryTest, EmptyResult) {
    auto q = query({QStringLiteral("SELECT CODIGO FROM MATERIAL WHERE CODIGO < 0")});
    EventLog log;
    log.attach(*q);
    q->open();
    // With no rows, opening fires no afterScroll, unlike the five-row case in EventsInOrder.
    EXPECT_EQ(log.take(), QStringLiteral("beforeOpen afterOpen")); // no scroll without records
    EXPECT_TRUE(q->isEmpty());
    EXPECT_TRUE(q->isEof());
    EXPECT_TRUE(q->isBof());
    // An empty result reports record 0, both BOF and EOF, null fields, and next() does not throw.
    EXPECT_EQ(q->recNo(), 0);
    EXPECT_TRUE(q->field(0).isNull());
    q->next();
    EXPECT_TRUE(q->isEof());
}

TEST_P(QueryTest, Locate) {
    auto q = query(materials);
    q->open();
    struct Case {
        const char* fields;
        std::vector<Variant> values;
        LocateOptions options;
        // The expected CODIGO of the record found.
        double found; // 0: not found
    };
    // Judging by the cases, the first option makes the match ignore case and the second accepts a
    // partial value; a null value finds the record whose PRECO is null; names joined by ';' take
    // their values in the same order.
    const Case cases[] = {
        {"CODIGO", {Variant(30.0)}, {}, 30},
        {"codigo", {Variant(QStringLiteral("40"))}, {}, 40}, // a text for a number field is converted
        {"NOME", {Variant(QStringLiteral("tinta azul"))}, {}, 0},
        {"NOME", {Variant(QStringLiteral("tinta azul"))}, {true, false}, 40},
        {"NOME", {Variant(QStringLiteral("TINTA"))}, {false, true}, 30},
        {"NOME", {Variant(QStringLiteral("tinta"))}, {true, true}, 30},
        {"PRECO", {Variant()}, {}, 50},
        {"GRUPO;NOME", {Variant(1.0), Variant(QStringLiteral("PORCA"))}, {}, 20},
        {"GRUPO;NOME", {Variant(2.0), Variant(QStringLiteral("PORCA"))}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // Every case starts on the record with CODIGO 20, so a miss shows up as the cursor still
        // being on 20.
        q->setRecNo(2);
        const bool found = q->locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(q->field(0).asFloat(), found ? c.found : 20); // not found: the record stays
    }
    // An unknown field and a field count that differs from the value count both throw.
    EXPECT_THROW(q->locate(QStringLiteral("NAO_EXISTE"), Variant(1.0)), DatabaseError);
    EXPECT_THROW(q->locate(QStringLiteral("CODIGO;NOME"), Variant(1.0)), DatabaseError);
}

TEST_P(QueryTest, CalculatedFieldsForEveryRecord) {
    // The pt_BR locale makes floatToText use a comma as the decimal separator, as the expected
    // texts show.
    LocaleGuard pt("pt_BR");
    auto q = query({QStringLiteral("SELECT CODIGO, PRECO FROM MATERIAL ORDER BY CODIGO")});
    // The reference stays valid after open and is read again below.
    Field& cobertura = q->addCalculatedField(QStringLiteral("Cobertura"), Variant::Type::Text, 10);
    int calls = 0;
    // Runs once for each fetched record while opening, with the query in the CalcFields state; the
    // field is found as both "Cobertura" and "COBERTURA".
    q->events().onCalcFields = [&](Query& self) {
        ++calls;
        EXPECT_EQ(self.state(), Query::State::CalcFields);
        const double preco = self.field(QStringLiteral("PRECO")).asFloat();
        if (preco == 0)
            self.field(QStringLiteral("Cobertura")).setAsText(QStringLiteral("0 Semanas"));
        else
            self.field(QStringLiteral("COBERTURA")).setAsText(floatToText(7 / preco) + QStringLiteral("Semanas"));
        // During the calculation only calculated fields may be written.
        EXPECT_THROW(self.field(QStringLiteral("PRECO")).setAsFloat(1), DatabaseError); // data is read-only here
    };
    q->open();
    EXPECT_EQ(calls, 5);
    // The calculated field comes after the two data fields, at index 2.
    EXPECT_EQ(q->fieldCount(), 3);
    EXPECT_TRUE(cobertura.isCalculated());
    EXPECT_EQ(cobertura.index(), 2);
    // "28Semanas" fits in 10 characters, while longer quotients such as 7 divided by the first
    // price are cut to 10; the null PRECO reads as 0 and takes the "0 Semanas" branch.
    const char* expected[] = {"4,66666666", "28Semanas", "0,15250544", "0,14893617", "0 Semanas"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(q->displayTextAt(r, 2), QString::fromUtf8(expected[r])) << r; // cut to 10 characters
    EXPECT_EQ(q->state(), Query::State::Browse);
    // After opening, the calculated field holds the first record's value.
    EXPECT_EQ(cobertura.asText(), QStringLiteral("4,66666666"));
    // Calculated fields can only be added while the query is closed.
    EXPECT_THROW(q->addCalculatedField(QStringLiteral("OUTRO"), Variant::Type::Float), DatabaseError); // open

    // a failing calculation fails the opening
    q->close();
    q->events().onCalcFields = [](Query&) { throw std::runtime_error("falhou"); };
    // The handler's own exception type comes out of open(), and the query stays closed.
    EXPECT_THROW(q->open(), std::runtime_error);
    EXPECT_FALSE(q->isActive());
}

TEST_P(QueryTest, EventsInOrder) {
    auto q = query(materials);
    q->setCachedUpdates(true);
    EventLog log;
    log.attach(*q);
    q->open();
    // Opening onto records fires afterScroll with no beforeScroll.
    EXPECT_EQ(log.take(), QStringLiteral("beforeOpen afterOpen afterScroll"));
    q->next();
    EXPECT_EQ(log.take(), QStringLiteral("beforeScroll afterScroll"));
    q->locate(QStringLiteral("CODIGO"), Variant(40.0));
    EXPECT_EQ(log.take(), QStringLiteral("beforeScroll afterScroll"));
    q->locate(QStringLiteral("CODIGO"), Variant(41.0));
    // A locate that finds nothing fires no events at all.
    EXPECT_EQ(log.take(), QString());
    q->insert();
    EXPECT_EQ(log.take(), QStringLiteral("beforeInsert beforeScroll onNewRecord afterInsert afterScroll"));
    q->field(QStringLiteral("CODIGO")).setAsFloat(60);
    q->post();
    EXPECT_EQ(log.take(), QStringLiteral("beforePost afterPost"));
    q->edit();
    EXPECT_EQ(log.take(), QStringLiteral("beforeEdit afterEdit"));
    q->cancel();
    EXPECT_EQ(log.take(), QStringLiteral("beforeCancel afterCancel"));
    q->append();
    log.take();
    q->cancel();
    // Cancelling an appended record fires afterScroll as well, because the cursor returns to an
    // existing record.
    EXPECT_EQ(log.take(), QStringLiteral("beforeCancel afterCancel afterScroll"));
    q->remove();
    // Removing fires the scroll pair between beforeDelete and afterDelete.
    EXPECT_EQ(log.take(), QStringLiteral("beforeDelete beforeScroll afterDelete afterScroll"));
    // moving away from a changed record posts it first
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("X"));
    log.take();
    q->first();
    EXPECT_EQ(log.take(), QStringLiteral("beforePost afterPost beforeScroll afterScroll"));
    q->close();
    EXPECT_EQ(log.take(), QStringLiteral("beforeClose afterClose"));
}

TEST_P(QueryTest, BeforeHandlerThatThrowsStopsTheAction) {
    auto q = query(materials);
    q->setCachedUpdates(true);
    q->open();
    // Throwing from a before handler aborts the action before any change.
    q->events().beforePost = [](Query&) { throw std::runtime_error("parado"); };
    q->edit();
    q->field(QStringLiteral("NOME")).setAsText(QStringLiteral("NOVO"));
    EXPECT_THROW(q->post(), std::runtime_error);
    EXPECT_EQ(q->state(), Query::State::Edit);
    q->cancel();
    // cancel() still restores the value read from the database after the refused post.
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("PARAFUSO SEXTAVADO"));

    q->events().beforeScroll = [](Query&) { throw std::runtime_error("parado"); };
    EXPECT_THROW(q->next(), std::runtime_error);
    // A refused scroll leaves the cursor on the first record.
    EXPECT_EQ(q->recNo(), 1);
}

TEST_P(QueryTest, StatementEditsCloseTheQuery) {
    auto q = query(materials);
    using Edit = std::function<void(Query&)>;
    // After the loop, insertSqlLine is undone by removeSqlLine, and setSqlText, split on CRLF,
    // restores the exact lines, as checked below.
    const std::pair<const char*, Edit> edits[] = {
        {"setSql", [](Query& x) { x.setSql(materials); }}, // even the same text
        {"addSql", [](Query& x) { x.addSql(QString()); }},
        {"setSqlLine", [](Query& x) { x.setSqlLine(3, QStringLiteral("ORDER BY NOME")); }},
        {"insertSqlLine", [](Query& x) { x.insertSqlLine(2, QStringLiteral("WHERE GRUPO = 1")); }},
        {"removeSqlLine", [](Query& x) { x.removeSqlLine(2); }},
        {"setSqlText", [](Query& x) { x.setSqlText(materials.join(QStringLiteral("\r\n"))); }},
    };
    for (const auto& [name, change] : edits) {
        SCOPED_TRACE(name);
        // Reopen every round, because each edit is checked by whether it closes an active query.
        q->open();
        ASSERT_TRUE(q->isActive());
        change(*q);
        EXPECT_FALSE(q->isActive());
    }
    EXPECT_EQ(q->sql(), materials);
    // the marker lines are how the search dialogs filter and order
    q->insertSqlLine(2, QStringLiteral("WHERE GRUPO = 2"));
    q->setSqlLine(4, QStringLiteral("ORDER BY NOME DESC"));
    q->open();
    // Group 2 has two records; in descending name order "Tinta Azul" comes first.
    EXPECT_EQ(q->recordCount(), 2);
    EXPECT_EQ(q->field(QStringLiteral("NOME")).asText(), QStringLiteral("Tinta Azul"));
    // An index past the last line throws.
    EXPECT_THROW(q->setSqlLine(10, QString()), DatabaseError);
}

TEST_P(QueryTest, OpenAndExecuteAreForTheirKindOfStatement) {
    auto del = query({QStringLiteral("DELETE FROM MATERIAL WHERE CODIGO = 50")});
    EXPECT_THROW(del->open(), DatabaseError);
    // open() rejects a statement that returns no rows before it reaches the database.
    EXPECT_EQ(countRows("MATERIAL"), 5); // refused before running
    del->execute();
    EXPECT_EQ(del->rowsAffected(), 1);

    auto sel = query(materials);
    sel->open();
    EXPECT_THROW(sel->execute(), DatabaseError);
    sel->open(); // opening an open query does nothing
    // Reads 4 because the DELETE above removed code 50; a second open() did not refetch anything.
    EXPECT_EQ(sel->recordCount(), 4);
}

TEST_P(QueryTest, QueryOutlivingItsDatabaseFailsCleanly) {
    auto local = std::make_unique<Database>(QStringLiteral("Local"));
    local->attach(*connection);
    Query q(*local);
    q.setSql(materials);
    q.open();
    // Destroying the Database closes the query but leaves the object usable, so the later open()
    // throws instead of touching freed state.
    local.reset(); // closes q
    EXPECT_FALSE(q.isActive());
    EXPECT_THROW(q.open(), DatabaseError);
}

TEST_P(QueryTest, FieldNamesAsTheOracleClientReportsThem) {
    // the search dialogs wrap a caller's statement and filter and order by its quoted aliases
    auto q = query({QStringLiteral("SELECT * FROM ("),
                    QStringLiteral("select codigo \"Código\", nome \"Nome\", grupo grupo_material from material"),
                    QStringLiteral(")"), QStringLiteral("/* Clausula WHERE */"),
                    QStringLiteral("WHERE Upper(\"Nome\") LIKE :VALOR"), QStringLiteral("/* Clausula ORDER BY */"),
                    QStringLiteral("ORDER BY \"Nome\"")});
    q->param(QStringLiteral("VALOR")).setAsText(QStringLiteral("%TINTA%"));
    q->open();
    // Quoted aliases keep their case, while the unquoted alias comes back in capitals.
    EXPECT_EQ(q->fieldNames(),
              (QStringList{QStringLiteral("Código"), QStringLiteral("Nome"), QStringLiteral("GRUPO_MATERIAL")}));
    EXPECT_EQ(q->recordCount(), 2);
    // Lookup matches "Código" whatever the case, and ORDER BY "Nome" puts code 30's capitalised
    // name before "Tinta Azul".
    EXPECT_EQ(q->field(QStringLiteral("código")).asFloat(), 30); // capitals sort before small letters
    EXPECT_EQ(q->field(QStringLiteral("grupo_material")).asFloat(), 2);
}

// A name finds the first field of that name in any case, whichever case it is written in.
TEST_P(QueryTest, AFieldNameFindsTheFirstFieldOfThatNameInAnyCase) {
    // The first two columns differ only in case, so each spelling must resolve to index 0.
    auto q = query({QStringLiteral("SELECT codigo \"Nome\", nome \"NOME\", grupo FROM material ORDER BY codigo")});
    q->addCalculatedField(QStringLiteral("Dobro"), Variant::Type::Float);
    q->events().onCalcFields = [](Query& self) {
        self.field(QStringLiteral("DOBRO")).setAsFloat(2 * self.field(QStringLiteral("grupo")).asFloat());
    };
    q->open();
    const double first = q->field(0).asFloat();
    for (const char* name : {"Nome", "NOME", "nome"})
        EXPECT_EQ(q->field(QString::fromLatin1(name)).asFloat(), first) << name;
    // Calculated fields are found by name in any case, like data fields.
    EXPECT_EQ(&q->field(QStringLiteral("dobro")), &q->field(3));
    EXPECT_EQ(q->field(QStringLiteral("Dobro")).asFloat(), 2 * q->field(QStringLiteral("GRUPO")).asFloat());
    // A name must match a field name exactly apart from case; a longer name does not match.
    EXPECT_THROW(q->field(QStringLiteral("Nomes")), DatabaseError);
    // A calculated field whose name differs from an existing one only in case is refused.
    EXPECT_THROW(q->addCalculatedField(QStringLiteral("dobro"), Variant::Type::Float), DatabaseError);
}

// Runs every QueryTest once for each backend that allBackends yields, naming each run with
// backendName.
INSTANTIATE_TEST_SUITE_P(Backends, QueryTest, zavra::test::allBackends(), zavra::test::backendName);

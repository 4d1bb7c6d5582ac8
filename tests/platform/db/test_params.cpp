// Named parameters: case, repeated occurrences, unset ones, and how each type is bound.
#include "DbTestSupport.h"

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

QList<double> codes(Query& q) {
    QList<double> out;
    q.open();
    for (q.first(); !q.isEof(); q.next())
        out.append(q.field(0).asFloat());
    q.close();
    return out;
}

} // namespace

class ParamsTest : public DbTest {};

TEST_P(ParamsTest, NamesMatchWithoutCaseAndRepeatsTakeOneValue) {
    auto q = query({QStringLiteral("SELECT CODIGO FROM MATERIAL"),
                    QStringLiteral(" WHERE GRUPO = CASE WHEN :Grupo = 0 THEN GRUPO ELSE :GRUPO END"),
                    QStringLiteral("   AND (:grupo = 0 OR CODIGO > 0) ORDER BY CODIGO")});
    EXPECT_EQ(q->parameterNames(), QStringList{QStringLiteral("GRUPO")});
    q->param(QStringLiteral("gRuPo")).setAsFloat(2);
    EXPECT_EQ(q->params().count(), 1);
    EXPECT_EQ(&q->param(QStringLiteral("GRUPO")), &q->param(QStringLiteral("grupo")));
    EXPECT_EQ(codes(*q), (QList<double>{30, 40}));
    q->param(QStringLiteral("GRUPO")).setAsFloat(0);
    EXPECT_EQ(codes(*q).size(), 5);
}

TEST_P(ParamsTest, UnsetParameterIsNamedAndNothingRuns) {
    auto q = query({QStringLiteral("DELETE FROM MATERIAL WHERE GRUPO = :GRUPO AND CODIGO > :MINIMO")});
    q->param(QStringLiteral("GRUPO")).setAsFloat(1);
    try {
        q->execute();
        FAIL() << "ran with an unset parameter";
    } catch (const DatabaseError& e) {
        EXPECT_EQ(e.code(), 1008);
        EXPECT_NE(std::string(e.what()).find(":MINIMO"), std::string::npos) << e.what();
        EXPECT_EQ(std::string(e.what()).find(":GRUPO"), std::string::npos) << e.what();
    }
    EXPECT_EQ(countRows("MATERIAL"), 5);

    // a cleared parameter is unset again
    q->param(QStringLiteral("MINIMO")).setAsFloat(0);
    q->param(QStringLiteral("MINIMO")).clear();
    EXPECT_THROW(q->execute(), DatabaseError);
    q->param(QStringLiteral("minimo")).setAsInteger(15);
    q->execute();
    EXPECT_EQ(q->rowsAffected(), 2);
    EXPECT_EQ(countRows("MATERIAL"), 3);
}

TEST_P(ParamsTest, EmptyTextIsNull) {
    auto insert = query({QStringLiteral("INSERT INTO GRUPO (CODIGO, NOME) VALUES (:CODIGO, :NOME)")});
    insert->param(QStringLiteral("CODIGO")).setAsFloat(9);
    insert->param(QStringLiteral("NOME")).setAsText(QString());
    EXPECT_TRUE(insert->param(QStringLiteral("NOME")).isNull());
    try {
        insert->execute();
        FAIL() << "an empty name was stored";
    } catch (const DatabaseError& e) {
        EXPECT_STREQ(e.what(), "ORA-01400: não é possível inserir NULL em (\"NOME\")");
    }
    insert->param(QStringLiteral("NOME")).setValue(Variant(QStringLiteral("")));
    EXPECT_THROW(insert->execute(), DatabaseError);
    insert->param(QStringLiteral("NOME")).setAsText(QStringLiteral("FERRAGENS"));
    insert->execute();
    EXPECT_EQ(insert->rowsAffected(), 1);
}

TEST_P(ParamsTest, TypedBinds) {
    struct Case {
        const char* what;
        const char* where; // one column's type per statement, as the Oracle server requires
        std::function<void(Param&)> set;
        QList<double> expected;
    };
    const QDateTime morning(QDate(2024, 1, 15), QTime(10, 30));
    const QDateTime halfPastEight(QDate(2024, 2, 1), QTime(8, 30));
    const Case cases[] = {
        {"float", "PRECO = :V", [](Param& p) { p.setAsFloat(0.25); }, {20}},
        {"integer", "PRECO = :V", [](Param& p) { p.setAsInteger(47); }, {40}},
        {"text", "PRECO = :V", [](Param& p) { p.setAsText(QStringLiteral("45.9")); }, {30}}, // the server converts
        {"date drops the time", "CADASTRO = :V", [&](Param& p) { p.setAsDate(morning); }, {10}},
        {"date of a QDate", "CADASTRO = :V", [](Param& p) { p.setAsDate(QDate(2024, 3, 10)); }, {50}},
        {"date-time keeps it", "CADASTRO = :V", [&](Param& p) { p.setAsDateTime(halfPastEight); }, {20}},
        {"null typed as float", "PRECO = :V OR (:V IS NULL AND PRECO IS NULL)", [](Param& p) { p.setNull(); }, {50}},
        {"a null value", "CADASTRO = :V OR (:V IS NULL AND CADASTRO IS NULL)", [](Param& p) { p.setValue(Variant()); },
         {30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto q = query({QStringLiteral("SELECT CODIGO FROM MATERIAL"), QStringLiteral(" WHERE ") + QString::fromLatin1(c.where),
                        QStringLiteral(" ORDER BY CODIGO")});
        c.set(q->param(QStringLiteral("V")));
        EXPECT_EQ(codes(*q), c.expected);
    }
    auto q = query({QStringLiteral("SELECT CODIGO FROM MATERIAL WHERE PRECO = :V")});
    q->param(QStringLiteral("V")).setNull();
    EXPECT_EQ(q->param(QStringLiteral("V")).dataType(), Param::DataType::Float);
}

TEST_P(ParamsTest, ValuesComeBackAsFloatsAndDates) {
    auto q = query({QStringLiteral("SELECT :I I, :F F, :T T, :D D FROM GRUPO WHERE CODIGO = 1")});
    q->param(QStringLiteral("I")).setAsInteger(7);
    q->param(QStringLiteral("F")).setAsFloat(2.5);
    q->param(QStringLiteral("T")).setAsText(QStringLiteral("ação"));
    q->param(QStringLiteral("D")).setAsDateTime(QDateTime(QDate(2024, 6, 30), QTime(23, 0, 5)));
    q->open();
    EXPECT_EQ(q->field(QStringLiteral("I")).value(), Variant(7.0));
    EXPECT_EQ(q->field(QStringLiteral("I")).value().type(), Variant::Type::Float);
    EXPECT_EQ(q->field(QStringLiteral("F")).asFloat(), 2.5);
    EXPECT_EQ(q->field(QStringLiteral("T")).asText(), QStringLiteral("ação"));
    EXPECT_EQ(q->field(QStringLiteral("D")).asDateTime(), QDateTime(QDate(2024, 6, 30), QTime(23, 0, 5)));
}

TEST_P(ParamsTest, ValuesOutliveStatementChanges) {
    auto q = query({QStringLiteral("SELECT CODIGO FROM MATERIAL WHERE GRUPO = :GRUPO ORDER BY CODIGO")});
    q->param(QStringLiteral("GRUPO")).setAsFloat(2);
    q->open();
    q->setSqlLine(0, QStringLiteral("SELECT CODIGO FROM MATERIAL WHERE GRUPO = :GRUPO ORDER BY CODIGO DESC"));
    EXPECT_FALSE(q->isActive());
    EXPECT_EQ(codes(*q), (QList<double>{40, 30}));
    const Params copy = q->params(); // a window may keep the values and put them back
    q->params().clear();
    EXPECT_THROW(q->open(), DatabaseError);
    q->params() = copy;
    EXPECT_EQ(codes(*q).size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, ParamsTest, zavra::test::allBackends(), zavra::test::backendName);

// Values as windows read them: Variant conversions, the compact row store, fields of a query.
#include "DbTestSupport.h"

#include "platform/core/ConversionError.h"
#include "platform/db/RowStore.h"

#include <cmath>
#include <limits>

using namespace zavra;
using namespace zavra::db;
using namespace zavra::db::test;

namespace {

// Builds a QDateTime from numeric parts with the time defaulting to midnight, so at(2024, 1, 15)
// is the start of that day.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s)); }

} // namespace

// The pt_BR locale makes the comma the decimal mark, so 2.5 prints as "2,5" and the text "12,75"
// reads as 12.75. Each case checks one value both as a number and as text.
TEST(Variant, ConversionsTable) {
    LocaleGuard pt("pt_BR");
    struct Case {
        Variant value;
        double asFloat;
        const char* asText;
    };
    // A null Variant reads as 0 and as empty text. " -3 " is accepted as a number despite its
    // spaces, but keeps them as text. The 01/01/1900 03:00 case expects the three hours as the
    // fraction .125 of a day (3 / 24).
    const Case cases[] = {
        {Variant(), 0, ""},
        {Variant(2.5), 2.5, "2,5"},
        {Variant(qint64(7)), 7, "7"},
        {Variant(QStringLiteral("12,75")), 12.75, "12,75"},
        {Variant(QStringLiteral(" -3 ")), -3, " -3 "},
        {Variant(at(1900, 1, 1, 3)), 2.125, "01/01/1900 03:00:00"},
        {Variant(QDate(2024, 2, 29)), 45351, "29/02/2024"},
    };
    // SCOPED_TRACE tags any failure with the case's expected text, because several cases share the
    // same checks.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asText);
        EXPECT_DOUBLE_EQ(c.value.toFloat(), c.asFloat);
        EXPECT_EQ(c.value.toText(), QString::fromUtf8(c.asText));
    }
}

// Each rejected text must appear in the error message between single quotes. That includes the
// empty text, which is then searched for as "''". "1.5" fails here because pt_BR reads only the
// comma as the decimal mark.
TEST(Variant, NotANumberNamesTheText) {
    LocaleGuard pt("pt_BR");
    for (const char* text : {"12a", "1.5", "", "1,2,3"}) {
        try {
            Variant(QString::fromUtf8(text)).toFloat();
            ADD_FAILURE() << text << " was read as a number";
        } catch (const ConversionError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("'") + text + "'"), std::string::npos) << e.what();
        }
    }
    // toInteger refuses text with a fraction even though toFloat accepts the same "2,5". Numbers
    // instead round half away from zero: 2.5 gives 3 and -2.5 gives -3. Infinity has no integer,
    // so it throws.
    EXPECT_THROW(Variant(QStringLiteral("2,5")).toInteger(), ConversionError);
    EXPECT_EQ(Variant(2.5).toInteger(), 3); // half away from zero
    EXPECT_EQ(Variant(-2.5).toInteger(), -3);
    EXPECT_THROW(Variant(std::numeric_limits<double>::infinity()).toInteger(), ConversionError);
}

// Text is read day first, so "05/03/2024" is 5 March. The blank mask "  /  /    " gives an invalid
// (null) date-time rather than an error. An impossible date such as 31 February throws.
TEST(Variant, DatesFromTextAndServerShape) {
    EXPECT_EQ(Variant(QStringLiteral("05/03/2024")).toDateTime(), at(2024, 3, 5));
    EXPECT_EQ(Variant(QStringLiteral("2024-03-05 10:20:30")).toDateTime(), at(2024, 3, 5, 10, 20, 30));
    EXPECT_FALSE(Variant(QStringLiteral("  /  /    ")).toDateTime().isValid());
    EXPECT_THROW(Variant(QStringLiteral("31/02/2024")).toDateTime(), ConversionError);

    // fromServerDateText accepts only "yyyy-MM-dd hh:mm:ss" and returns an empty result, not an
    // exception, on anything else. That includes impossible days, hour 24, a 'T' separator, a
    // non-digit, or a date with no time. The date alone is accepted only when the second argument
    // is true.
    const auto parsed = Variant::fromServerDateText("2024-12-31 23:59:58");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->toDateTime(), at(2024, 12, 31, 23, 59, 58));
    EXPECT_EQ(parsed->toServerDateText(), "2024-12-31 23:59:58");
    for (const char* bad : {"2024-02-30 00:00:00", "2024-12-31 24:00:00", "2024-12-31T23:59:58", "2024-12-31",
                            "x024-12-31 23:59:58"})
        EXPECT_FALSE(Variant::fromServerDateText(bad)) << bad;
    EXPECT_TRUE(Variant::fromServerDateText("2024-12-31", true));
    EXPECT_EQ(Variant(at(2024, 1, 2, 3, 4, 5)).toServerDateText(), "2024-01-02 03:04:05");
}

// Equality compares numbers across float and integer kinds but never a number with text. A null
// equals only another null, not 0. A date equals the date-time at its midnight.
TEST(Variant, EqualityAcrossNumberTypes) {
    EXPECT_EQ(Variant(3.0), Variant(qint64(3)));
    EXPECT_NE(Variant(3.0), Variant(QStringLiteral("3")));
    EXPECT_EQ(Variant(), Variant());
    EXPECT_NE(Variant(), Variant(0.0));
    EXPECT_EQ(Variant(QDate(2024, 1, 1)), Variant(at(2024, 1, 1)));
}

// The store has two columns. Each value goes to column 1 of its own row, and column 0 is never
// set, so it must read back as null on every row. Type and value must both survive, including
// those the comments mark as not fitting the cell.
TEST(RowStore, EveryKindRoundTrips) {
    RowStore store(2);
    const std::vector<Variant> values = {
        Variant(),
        Variant(0.0),
        Variant(-0.0),
        Variant(1e300),
        Variant(-std::numeric_limits<double>::infinity()),
        Variant(qint64(-5)),
        Variant(qint64(1) << 60), // does not fit the cell
        Variant(QStringLiteral("ação")),
        Variant(QByteArray("\x00\x01", 2)),
        Variant(at(2024, 2, 29, 13, 14, 15)),
        Variant(at(1, 1, 1)),
        Variant(at(9999, 12, 31, 23, 59, 59)), // beyond the cell's range of wall clocks
    };
    // appendRow returns the new row's index, which is where the value is written.
    for (const Variant& v : values) {
        const int r = store.appendRow();
        store.setValue(r, 1, v);
    }
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(store.value(static_cast<int>(i), 1).type(), values[i].type());
        EXPECT_EQ(store.value(static_cast<int>(i), 1), values[i]);
        EXPECT_TRUE(store.isNull(static_cast<int>(i), 0));
    }
    // NaN is checked apart from the others because it never equals itself, so EXPECT_EQ could not
    // pass for it. The test checks its kind and isnan instead.
    const Variant nan = [&] {
        const int r = store.appendRow();
        store.setValue(r, 0, Variant(std::nan("")));
        return store.value(r, 0);
    }();
    EXPECT_EQ(nan.type(), Variant::Type::Float);
    EXPECT_TRUE(std::isnan(nan.toFloat()));
}

// Row 2 changes from text to a float and back to text, so the cell must take a new kind on each
// write.
TEST(RowStore, OverwritesAndOrder) {
    RowStore store(1);
    for (int i = 0; i < 3; ++i)
        store.setValue(store.appendRow(), 0, Variant(QStringLiteral("linha %1").arg(i)));
    store.setValue(1, 0, Variant(QStringLiteral("trocada")));
    store.setValue(2, 0, Variant(4.0));
    store.setValue(2, 0, Variant(QStringLiteral("de novo texto")));
    EXPECT_EQ(store.value(1, 0).toText(), QStringLiteral("trocada"));
    EXPECT_EQ(store.value(2, 0).toText(), QStringLiteral("de novo texto"));

    // order() is saved before the edits. insertRow(0) puts a null row on top, and removeRow(2)
    // then drops the row that held "trocada". That leaves 3 rows with "linha 0" at index 1.
    // Restoring the saved order brings "trocada" back, so the removed row's cell must still be
    // there.
    const auto saved = store.order();
    store.insertRow(0);
    store.removeRow(2);
    EXPECT_EQ(store.rowCount(), 3);
    EXPECT_TRUE(store.isNull(0, 0));
    EXPECT_EQ(store.value(1, 0).toText(), QStringLiteral("linha 0"));
    store.setOrder(saved);
    EXPECT_EQ(store.value(1, 0).toText(), QStringLiteral("trocada"));

    // Adding columns keeps the existing values in place and leaves every new cell null.
    store.addColumns(2);
    EXPECT_EQ(store.columnCount(), 3);
    EXPECT_EQ(store.value(2, 0).toText(), QStringLiteral("de novo texto"));
    EXPECT_TRUE(store.isNull(2, 2));
}

// 999 rows are loaded from raw UTF-8 bytes, cycling through three texts. finishLoading is called
// before the texts are read back.
TEST(RowStore, LoadedTextsShareStorage) {
    RowStore store(1);
    const QByteArray texts[] = {"UNIDADE DE MEDIDA COMPRIDA", "AÇÃO", "UNIDADE"};
    for (int i = 0; i < 999; ++i) {
        const QByteArray& t = texts[i % 3];
        store.setLoadedText(store.appendRow(), 0, t.constData(), static_cast<int>(t.size()));
    }
    store.finishLoading();
    // Rows 996 to 998 hold texts 0, 1 and 2 in turn. textLengthAt counts characters, not bytes, so
    // "AÇÃO" gives 4 although its UTF-8 takes 6 bytes.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(store.value(996 + i, 0).toText(), QString::fromUtf8(texts[i]));
        EXPECT_EQ(store.textLengthAt(996 + i, 0), QString::fromUtf8(texts[i]).size());
        EXPECT_EQ(store.typeAt(996 + i, 0), Variant::Type::Text);
    }
    // Cells and order (with the vectors' spare room), and one copy of each text's characters.
    EXPECT_LT(store.memoryBytes(), 1024u * (8 + 4) + 2 * (26 + 4 + 7) + 64);
    // an edited text does not disturb the rows that shared it
    store.setValue(0, 0, Variant(QStringLiteral("OUTRA")));
    // Row 3 held the same text as row 0 before the edit and must still read it.
    EXPECT_EQ(store.value(0, 0).toText(), QStringLiteral("OUTRA"));
    EXPECT_EQ(store.value(3, 0).toText(), QStringLiteral("UNIDADE DE MEDIDA COMPRIDA"));
}

// The fixture is run once for each backend by the INSTANTIATE_TEST_SUITE_P at the end of the file.
class FieldTest : public DbTest {};

// The text fields' sizes, 44 and 3, are expected to come from the column declarations. Looking a
// field up by name ignores case ("codigo", "Cadastro"), and an unknown name throws DatabaseError.
TEST_P(FieldTest, ColumnsTypedFromDeclarationAndValues) {
    auto q = query({QStringLiteral("SELECT CODIGO, NOME, UNIDADE, PRECO, CADASTRO FROM MATERIAL ORDER BY CODIGO")});
    q->open();
    ASSERT_EQ(q->fieldCount(), 5);
    EXPECT_EQ(q->field(0).type(), Field::Type::Float);
    EXPECT_EQ(q->field(1).type(), Field::Type::Text);
    EXPECT_EQ(q->field(1).size(), 44);
    EXPECT_EQ(q->field(2).size(), 3);
    EXPECT_EQ(q->field(4).type(), Field::Type::DateTime);
    // numbers as floats, dates as date-times
    EXPECT_EQ(q->field(QStringLiteral("codigo")).value().type(), Variant::Type::Float);
    EXPECT_EQ(q->field(QStringLiteral("Cadastro")).asDateTime(), at(2024, 1, 15));
    EXPECT_THROW(q->field(QStringLiteral("NAO_EXISTE")), DatabaseError);
}

// The row with CODIGO 50 has a null PRECO and a null UNIDADE. A null field reads as 0 and as empty
// text rather than throwing.
TEST_P(FieldTest, ConversionsOnRecords) {
    LocaleGuard pt("pt_BR");
    auto q = query({QStringLiteral("SELECT CODIGO, NOME, UNIDADE, PRECO, CADASTRO, '12,5' TEXTO_NUMERO,"),
                    QStringLiteral("       '2024-05-06 07:08:09' QUANDO, SUBSTR(NOME, 1, 0) VAZIO"),
                    QStringLiteral("  FROM MATERIAL WHERE CODIGO = 50")});
    q->open();
    Field& preco = q->field(QStringLiteral("PRECO"));
    Field& unidade = q->field(QStringLiteral("UNIDADE"));
    EXPECT_TRUE(preco.isNull());
    EXPECT_EQ(preco.asFloat(), 0);
    EXPECT_EQ(preco.asInteger(), 0);
    EXPECT_EQ(preco.asText(), QString());
    EXPECT_TRUE(unidade.isNull());
    EXPECT_EQ(unidade.asText(), QString());
    EXPECT_EQ(unidade.asFloat(), 0);
    EXPECT_EQ(q->field(QStringLiteral("TEXTO_NUMERO")).asFloat(), 12.5);
    // A text that is not a number throws ConversionError, and the message quotes the value found,
    // 'ARRUELA'.
    try {
        q->field(QStringLiteral("NOME")).asFloat();
        ADD_FAILURE() << "a name was read as a number";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("'ARRUELA'"), std::string::npos) << e.what();
    }
    // a text of the server's date shape is a date-time even without a declared column
    EXPECT_EQ(q->field(QStringLiteral("QUANDO")).value().type(), Variant::Type::DateTime);
    // CADASTRO is at midnight, so it shows as a date only. QUANDO carries a time, so it shows with
    // seconds.
    EXPECT_EQ(q->field(QStringLiteral("QUANDO")).asText(), QStringLiteral("06/05/2024 07:08:09"));
    EXPECT_EQ(q->field(QStringLiteral("CADASTRO")).asText(), QStringLiteral("10/03/2024"));
    EXPECT_EQ(q->field(QStringLiteral("CODIGO")).asText(), QStringLiteral("50"));
    EXPECT_TRUE(q->field(QStringLiteral("VAZIO")).isNull()); // as on Oracle, an empty text is null
}

// With no format, displayText gives the general text. After setDisplayFormat, PRECO uses two
// decimals and CADASTRO uses "nn" for minutes. displayTextAt formats any row without moving the
// current record, and null cells show as empty.
TEST_P(FieldTest, DisplayFormats) {
    LocaleGuard pt("pt_BR");
    auto q = query({QStringLiteral("SELECT CODIGO, PRECO, CADASTRO, NOME FROM MATERIAL ORDER BY CODIGO")});
    q->open();
    Field& preco = q->field(QStringLiteral("PRECO"));
    EXPECT_EQ(preco.displayText(), QStringLiteral("1,5")); // no format: the general text
    preco.setDisplayFormat(QStringLiteral("###,##0.00"));
    q->field(QStringLiteral("CADASTRO")).setDisplayFormat(QStringLiteral("dd/mm/yyyy hh:nn"));
    struct Row {
        const char* preco;
        const char* cadastro;
    };
    const Row expected[] = {{"1,50", "15/01/2024 00:00"},
                            {"0,25", "01/02/2024 08:30"},
                            {"45,90", ""},
                            {"47,00", "31/12/2023 23:59"},
                            {"", "10/03/2024 00:00"}};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(q->displayTextAt(r, preco.index()), QString::fromUtf8(expected[r].preco));
        EXPECT_EQ(q->displayTextAt(r, 2), QString::fromUtf8(expected[r].cadastro));
    }
    // Clearing the format goes back to the general text. That shows seconds when there is a time
    // and the date only at midnight.
    q->field(QStringLiteral("CADASTRO")).setDisplayFormat(QString());
    EXPECT_EQ(q->displayTextAt(1, 2), QStringLiteral("01/02/2024 08:30:00"));
    EXPECT_EQ(q->displayTextAt(0, 2), QStringLiteral("15/01/2024"));
    {
        // The locale is read when the text is formatted, so en_US turns the same value into "1.50"
        // until the guard restores pt_BR.
        LocaleGuard en("en_US");
        EXPECT_EQ(q->displayTextAt(0, preco.index()), QStringLiteral("1.50"));
    }
    // A reopened query keeps the field and its format.
    Field* before = &preco;
    // Closing and reopening must keep the same Field object, at the same address, with its format
    // still set.
    q->close();
    q->open();
    EXPECT_EQ(&q->field(QStringLiteral("PRECO")), before);
    EXPECT_EQ(q->field(QStringLiteral("PRECO")).displayText(), QStringLiteral("1,50"));
}

// A literal of four spaces gives a text field of size 4 and keeps the spaces. The second NOME
// column becomes NOME_1, and mid(2) skips OBS and CODIGO.
TEST_P(FieldTest, TextWidthFromPlaceholdersAndDuplicateNames) {
    auto q = query({QStringLiteral("SELECT '    ' OBS, 0 CODIGO, NOME, NOME FROM MATERIAL WHERE CODIGO = 10")});
    q->open();
    EXPECT_EQ(q->field(QStringLiteral("OBS")).size(), 4);
    EXPECT_EQ(q->field(QStringLiteral("OBS")).asText(), QStringLiteral("    "));
    EXPECT_EQ(q->fieldNames().mid(2), (QStringList{QStringLiteral("NOME"), QStringLiteral("NOME_1")}));
}

INSTANTIATE_TEST_SUITE_P(Backends, FieldTest, zavra::test::allBackends(), zavra::test::backendName);

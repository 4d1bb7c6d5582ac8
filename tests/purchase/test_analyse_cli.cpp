// "zavra analyse" as a script runs it: the same rows and figures as the window's analysis on the
// same database, the CSV shape, the filters of the command line and its errors.
#include "MainWindowTestSupport.h"

#include "platform/ui/DbLookupComboBox.h"
#include "purchase/AnaliseConsumo.h"

#include <QCheckBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>

using namespace zavra;
using namespace zavra::test;
namespace analise = zavra::compras::analise;

namespace {

// Outcome of one run of the command: its exit code and its standard output and standard error
// decoded as UTF-8.
struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built zavra program with 'analyse' before the arguments; LC_ALL sets the locale,
// pt_BR.UTF-8 unless one is given, which the tests tie to the decimal separator.
CliRun analyse(const QStringList& args, const QString& locale = QStringLiteral("pt_BR.UTF-8")) {
    const QString program = QStringLiteral(ZAVRA_BIN_DIR "/zavra");
    // EXPECT rather than ASSERT because the function returns a value; a missing program also shows
    // up in the caller's checks.
    EXPECT_TRUE(QFile::exists(program)) << "build the host program (target zavra) first";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), locale);
    env.insert(QStringLiteral("USER"), QStringLiteral("ZAVRA")); // the window's user, with the right to every company
    p.setProcessEnvironment(env);
    p.start(program, QStringList{QStringLiteral("analyse")} + args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// RFC 4180 lines: fields separated by commas, quoted when they hold a comma or a quote.
std::vector<QStringList> parseCsv(const QString& text) {
    // A state machine over characters: quoted tells whether the current field is inside quotes,
    // field collects its text and row collects the fields. A row is stored only at a newline, so
    // text after the last newline is never returned, and a carriage return stays in its field.
    // Example: a,"b,""c""" and a newline give the fields a and b,"c".
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote; the i + 1 bound keeps the
            // look-ahead inside the text.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote outside quotes opens quoting wherever it falls, and the quoted text joins
            // whatever the field already holds.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    return rows;
}

// The window and the command run against the same fixture file: four materials of classes X, Y, Z
// and none, with movements dated relative to the machine's today.
class AnalyseCliTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        // The command line's "today" is the machine's: the window uses the same one here.
        setToday(QDate::currentDate());
        const QDate today = QDate::currentDate();
        // day(monthsBack, d) takes the first of the month monthsBack months ago, keeps its
        // 'yyyy-MM-' and appends d in two digits: on 2024-05-20, day(3, 5) gives 2024-02-05.
        const auto day = [&](int monthsBack, int d) {
            return today.addMonths(-monthsBack).toString(QStringLiteral("yyyy-MM-01")).left(8) +
                   QString::number(d).rightJustified(2, QLatin1Char('0'));
        };
        // Material 1's name holds a comma and quotes, so the CSV must quote and double them;
        // material 3 has no minimum and material 4 no class.
        material(1, "PARAFUSO, SEXTAVADO \"M8\"", "X", 10, 120, 3);
        material(2, "ARRUELA", "Y", 50, 80, 0);
        material(3, "PORCA", "Z", std::nullopt, 40, 7);
        material(4, "SEM CLASSE", nullptr, 1, 2);
        // Material 1 takes 100 in, then 35, 20 and 11 out with 7 in, leaving 41, the stock
        // CsvShapeAndNumberFormat refers to.
        db().movement(1, 1, day(3, 5).toStdString(), 100, 0, 2.5);
        db().movement(1, 1, day(2, 7).toStdString(), 0, 35);
        db().movement(1, 1, day(1, 9).toStdString(), 0, 20);
        db().movement(1, 1, day(0, 1).toStdString(), 7, 11, 3.25);
        db().movement(2, 1, day(1, 2).toStdString(), 30, 3, 1.1);
        db().movement(3, 1, day(5, 2).toStdString(), 9, 0, 4);
        // From the first day of the month two months back through today.
        m_period = {QDate(today.year(), today.month(), 1).addMonths(-2), today};
    }

    // The window's result as the CSV would write it, header first.
    std::vector<QStringList> windowRows() {
        // Builds the header from the query's field names, then one row per record; each field but
        // the last goes through floatToText when numeric, and the last, the calculated coverage,
        // is written as text under the name COBERTURA.
        std::vector<QStringList> rows;
        QStringList header;
        const int data = analise().fieldCount() - 1; // the calculated coverage is last
        for (int f = 0; f < data; ++f)
            header << analise().field(f).name();
        header << QStringLiteral("COBERTURA");
        rows.push_back(header);
        for (int r = 0; r < analise().recordCount(); ++r) {
            QStringList row;
            for (int f = 0; f < data; ++f) {
                const db::Variant v = analise().valueAt(r, f);
                // floatToText follows the fixture's pt_BR format settings, set to line up with the
                // command run under pt_BR.UTF-8.
                row << (v.isNumber() ? floatToText(v.toFloat()) : v.toText());
            }
            row << analise().valueAt(r, data).toText();
            rows.push_back(row);
        }
        return rows;
    }

    QString path() { return QString::fromStdString(db().path()); }
    std::pair<QDate, QDate> m_period;
};

} // namespace

// Each case sets the window's filters and passes the command the options meant to match them; the
// CSV must equal the window's rows, header included.
TEST_F(AnalyseCliTest, WritesWhatTheWindowShows) {
    open();
    const struct {
        const char* name;
        std::function<void()> window;
        QStringList args;
    } cases[] = {
        {"defaults", [] {}, {}},
        {"classes", [&] { w->CheckBox4->setChecked(false); }, {QStringLiteral("--xyz"), QStringLiteral("xz")}},
        {"minimum", [&] { w->CheckBox1->setChecked(true); }, {QStringLiteral("--minimum")}},
        {"period",
         [&] {
             // The period's start is passed as dd/MM/yyyy and its end in ISO form, so the command
             // is checked on both date spellings.
             w->CheckBox2->setChecked(true);
             w->DateEdit1->setDate(m_period.first);
             w->DateEdit2->setDate(m_period.second);
         },
         {QStringLiteral("--period"), m_period.first.toString(QStringLiteral("dd/MM/yyyy")),
          m_period.second.toString(Qt::ISODate)}},
        {"base date and company",
         [&] {
             w->DateEdit3->setDate(QDate::currentDate().addMonths(-1));
             w->DBLookupComboBox1->setKeyValue(db::Variant(0.0));
         },
         {QStringLiteral("--base-date"), QDate::currentDate().addMonths(-1).toString(QStringLiteral("dd/MM/yyyy")),
          QStringLiteral("--company"), QStringLiteral("0")}},
        {"codes",
         [&] {
             // All five boxes and all five code options take 1, so this case does not tie a given
             // box to a given option.
             w->Edit1->setText(QStringLiteral("1"));
             w->Edit2->setText(QStringLiteral("1"));
             w->Edit3->setText(QStringLiteral("1"));
             w->Edit4->setText(QStringLiteral("1"));
             w->Edit5->setText(QStringLiteral("1"));
         },
         {QStringLiteral("--material"), QStringLiteral("1"), QStringLiteral("--family"), QStringLiteral("1"),
          QStringLiteral("--group"), QStringLiteral("1"), QStringLiteral("--warehouse"), QStringLiteral("1"),
          QStringLiteral("--identification"), QStringLiteral("1")}},
    };
    // The window stays open across cases, so each case first restores the opening filters;
    // otherwise the previous case's settings would carry over.
    for (const auto& c : cases) {
        // Back to the filters the window opens with, then the case's own.
        for (QCheckBox* b : {w->CheckBox3, w->CheckBox4, w->CheckBox5})
            b->setChecked(true);
        w->CheckBox1->setChecked(false);
        w->CheckBox2->setChecked(false);
        for (QLineEdit* b : {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5})
            b->setText(QStringLiteral("0"));
        w->DateEdit3->setDate(QDate::currentDate());
        w->DBLookupComboBox1->setKeyValue(db::Variant(1.0));
        c.window();
        // Clicking b_executa runs the window's analysis into Q_Material, which windowRows reads.
        w->b_executa->click();
        ASSERT_TRUE(w->Q_Material.isActive()) << c.name;
        const CliRun r = analyse(QStringList{QStringLiteral("--db"), path()} + c.args);
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << qPrintable(r.err);
        const std::vector<QStringList> expected = windowRows();
        EXPECT_EQ(parseCsv(r.out), expected) << c.name;
        // More than the header line, so a filter that empties both sides cannot pass unnoticed.
        EXPECT_GT(expected.size(), 1u) << c.name << ": the case lists something";
    }
}

TEST_F(AnalyseCliTest, CsvShapeAndNumberFormat) {
    const CliRun r = analyse({QStringLiteral("--db"), path(), QStringLiteral("--material"), QStringLiteral("1")});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    const std::vector<QStringList> rows = parseCsv(r.out);
    ASSERT_EQ(rows.size(), 2u);
    // 29 columns: CODIGO_MATERIAL and NOME first, SUGESTAO_COMPRA at index 27 and COBERTURA last.
    EXPECT_EQ(rows[0].size(), 29);
    EXPECT_EQ(rows[0].front(), QStringLiteral("CODIGO_MATERIAL"));
    EXPECT_EQ(rows[0][1], QStringLiteral("NOME"));
    EXPECT_EQ(rows[0][27], QStringLiteral("SUGESTAO_COMPRA"));
    EXPECT_EQ(rows[0][28], QStringLiteral("COBERTURA"));
    EXPECT_EQ(rows[1][1], QStringLiteral("PARAFUSO, SEXTAVADO \"M8\""));
    // 100 in at 2.50 and 7 in at 3.25 over 41 left: a decimal comma, the field quoted.
    const int custo = static_cast<int>(rows[0].indexOf(QStringLiteral("CUSTO_MEDIO")));
    EXPECT_TRUE(rows[1][custo].contains(QLatin1Char(','))) << qPrintable(rows[1][custo]);
    // parseCsv strips the quotes, so the raw output is searched for the quoted field between
    // commas.
    EXPECT_TRUE(r.out.contains(QStringLiteral(",\"") + rows[1][custo] + QStringLiteral("\",")));

    const CliRun point = analyse({QStringLiteral("--db"), path(), QStringLiteral("--material"), QStringLiteral("1"),
                               QStringLiteral("--decimal-point")});
    ASSERT_EQ(point.exitCode, 0);
    const std::vector<QStringList> pointRows = parseCsv(point.out);
    QString withPoint = rows[1][custo];
    withPoint.replace(QLatin1Char(','), QLatin1Char('.'));
    // --decimal-point changes only the separator: the same digits with a point.
    EXPECT_EQ(pointRows[1][custo], withPoint);
    EXPECT_FALSE(pointRows[1].back().contains(QLatin1Char(','))) << "the coverage follows the point too";

    // An English system writes points without being told.
    const CliRun english = analyse({QStringLiteral("--db"), path(), QStringLiteral("--material"), QStringLiteral("1")},
                                QStringLiteral("en_US.UTF-8"));
    // Under en_US.UTF-8 the plain command already gives the --decimal-point rows.
    EXPECT_EQ(parseCsv(english.out), pointRows);

    // To a file: the same text, and a line on standard error.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("analise.csv"));
    const CliRun file = analyse({QStringLiteral("--db"), path(), QStringLiteral("--material"), QStringLiteral("1"),
                              QStringLiteral("--csv"), out});
    ASSERT_EQ(file.exitCode, 0);
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), r.out);
    // With --csv the file holds exactly the first run's standard output, and standard error
    // reports the material count.
    EXPECT_TRUE(file.err.contains(QStringLiteral("1 materials")));
}

TEST_F(AnalyseCliTest, NoClassKeepsNothing) {
    // An empty --xyz value is accepted and leaves only the header line.
    const CliRun r = analyse({QStringLiteral("--db"), path(), QStringLiteral("--xyz"), QString()});
    ASSERT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_EQ(parseCsv(r.out).size(), 1u) << "the header only";
}

// Usage mistakes exit with 2 and a missing or unreadable database with 1; each case writes exactly
// one line to standard error and nothing to standard output.
TEST_F(AnalyseCliTest, BadCommandLinesAreOneLineErrors) {
    const struct {
        QStringList args;
        int exitCode;
        const char* says;
    } cases[] = {
        {{}, 2, "--db FILE is required"},
        {{QStringLiteral("--db")}, 2, "needs a value"},
        {{QStringLiteral("--db"), QStringLiteral("/nonexistent/zavra.db")}, 1, "database file not found"},
        {{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--xyz"), QStringLiteral("XW")}, 2, "X, Y and Z"},
        {{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--material"), QStringLiteral("abc")}, 2,
         "needs a code"},
        {{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--period"), QStringLiteral("02/02/2024"),
          QStringLiteral("01/02/2024")},
         2, "before the start"},
        {{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--base-date"), QStringLiteral("31/02/2024")}, 2,
         "needs a date"},
        {{QStringLiteral("--db"), QStringLiteral("x"), QStringLiteral("--frobnicate")}, 2, "unknown option"},
    };
    // The cases with --db x fail on their options with code 2, so option checks are reported
    // before anything about the file.
    for (const auto& c : cases) {
        const CliRun r = analyse(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << qPrintable(c.args.join(QLatin1Char(' ')));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << qPrintable(r.err);
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
    }

    // A file that is not a purchase module database.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("outro.db"));
    QFile f(other);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Bytes that are not a database: the command must exit with 1 and prefix its error with 'zavra
    // analyse: '.
    f.write("not a database at all");
    f.close();
    const CliRun r = analyse({QStringLiteral("--db"), other});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("zavra analyse: "))) << qPrintable(r.err);
}

// An analysis that fails (here on a lead time that is not a number) says so in one line and leaves
// the file it would have replaced as it was; with no file named, nothing reaches standard output.
TEST_F(AnalyseCliTest, AFailedAnalysisLeavesTheFileAsItWas) {
    // A text lead time on material 2 makes the analysis fail; the error must start with the code
    // the test expects after the prefix.
    db().exec("UPDATE MATERIAL SET LEAD_TIME = 'abc' WHERE CODIGO_MATERIAL = 2");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("analise.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ontem\n");
    }
    CliRun r = analyse({QStringLiteral("--db"), path(), QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("zavra analyse: ORA-01722"))) << qPrintable(r.err);
    EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << qPrintable(r.err);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ontem\n"));

    // Without --csv the failure leaves standard output empty, so no partial rows are written.
    r = analyse({QStringLiteral("--db"), path()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << qPrintable(r.out.left(200));
}

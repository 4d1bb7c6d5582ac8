// The host under bad input and unattended runs: option values checked, message boxes answered and
// recorded instead of waited for, company rights in the headless analysis, random command lines.
#include "host/Analyse.h"
#include "host/HostOptions.h"
#include "host/UnattendedPrompter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace zavra::host;

namespace {

// Outcome of one child run. The defaults are -1 and not crashed; the timeout path in run also
// reports -1 and crashed, so a hang fails the same checks a crash does.
struct ProgramResult {
    int exitCode = -1;
    bool crashed = false;
    QString out;
    QString err;
};

// Starts a built program from ZAVRA_BIN_DIR with the inherited environment plus
// QT_QPA_PLATFORM=offscreen, so windows and screenshots work without a display. A non-empty user
// replaces USER, which is how a case chooses who is signed in. Both streams are decoded as UTF-8
// only after the child ends.
ProgramResult run(const QString& program, const QStringList& args, const QString& user = QString()) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // An empty user keeps whatever USER the test process already has.
    if (!user.isEmpty())
        env.insert(QStringLiteral("USER"), user);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZAVRA_BIN_DIR "/") + program, args);
    // After 60 s the child is killed and reaped, so no program outlives the test; the result is
    // marked crashed with a one-line reason in err.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-1, true, QString(), QStringLiteral("did not finish within a minute")};
    }
    return {p.exitCode(), p.exitStatus() == QProcess::CrashExit, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// One small demo database for the whole program.
class HostFaults : public ::testing::Test {
protected:
    // Builds one database for the whole suite through zavra-db init, with 40 materials and a fixed
    // date, so every test reads the same figures. A nonzero exit stops with zavra-db's stderr.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        const ProgramResult init = run(QStringLiteral("zavra-db"),
                             {QStringLiteral("init"), s_dir->filePath(QStringLiteral("demo.db")), QStringLiteral("--materials"),
                              QStringLiteral("40"), QStringLiteral("--date"), QStringLiteral("2024-06-15")});
        ASSERT_EQ(init.exitCode, 0) << qPrintable(init.err);
    }
    // Deleting the QTemporaryDir removes the folder and the database in it.
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }
    // Every test shares this one database file.
    static QString db() { return s_dir->filePath(QStringLiteral("demo.db")); }
    // Names a file beside the database, such as the screenshots and the empty database of the
    // first test.
    static QString path(const char* name) { return s_dir->filePath(QString::fromUtf8(name)); }

    static QTemporaryDir* s_dir;
};
QTemporaryDir* HostFaults::s_dir = nullptr;

// Each case gives the arguments, the USER value, the exit code and a text the only stderr line
// must contain. Values that fail option parsing ("nan", "1.5", "-1", "1e3" for --company, one date
// for --period) exit 2. Refusals found after parsing (a missing folder, a folder given as file, a
// user's company rights, an empty database) exit 1.
TEST_F(HostFaults, BadCommandLinesGiveOneLineAndTheirExitCode) {
    const struct {
        QStringList args;
        const char* user;
        int code;
        QString message;
    } cases[] = {
        {{"--db", db(), "--company", "nan", "--screenshot", path("a.png")}, "", 2, "--company needs a company code"},
        {{"--db", db(), "--company", "1.5"}, "", 2, "--company needs a company code"},
        {{"--db", db(), "--company", "-1"}, "", 2, "--company needs a company code"},
        {{"--db", db(), "--company", "1e3"}, "", 2, "--company needs a company code"},
        {{"--db", db(), "--screenshot", "/nao-existe/s.png"}, "", 1, "the folder /nao-existe does not exist"},
        {{"--db", db(), "--screenshot", s_dir->path()}, "", 1, "it is a folder"},
        {{"analyse", "--db", db(), "--period", "01/02/2025"}, "", 2, "--period needs two dates, FROM and TO"},
        {{"analyse", "--db", db(), "--period", "01/02/2025", "--csv", "x.csv"}, "", 2, "--period needs two dates"},
        {{"analyse", "--db", db(), "--material", "nan"}, "", 2, "--material needs a code"},
        {{"analyse", "--db", db(), "--company", "4"}, "CONSULTA", 1, "ORA-20003"},
        {{"analyse", "--db", db(), "--company", "0"}, "CONSULTA", 1, "the user CONSULTA may not see every company"},
        {{"analyse", "--db", path("vazio.db")}, "ZAVRA", 1, "está vazio"},
        {{"--db", path("vazio.db")}, "", 1, "está vazio"},
    };
    // Creates the zero-byte vazio.db before the loop, so the last two cases meet an existing but
    // empty file.
    QFile empty(path("vazio.db"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    for (const auto& c : cases) {
        // Labels every failure with the user and the command line of the case that produced it.
        SCOPED_TRACE(qPrintable(QStringLiteral("%1 zavra %2").arg(QString::fromUtf8(c.user), c.args.join(QLatin1Char(' ')))));
        const ProgramResult r = run(QStringLiteral("zavra"), c.args, QString::fromUtf8(c.user));
        EXPECT_FALSE(r.crashed);
        EXPECT_EQ(r.exitCode, c.code) << qPrintable(r.err);
        // Trimming drops the final newline first, so "message\n" counts as one line and any second
        // line of output fails the check.
        const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 1) << qPrintable(r.err);
        EXPECT_TRUE(lines[0].contains(c.message)) << qPrintable(r.err);
    }
    // Opening an empty database must report it and leave the file at zero bytes.
    EXPECT_EQ(QFileInfo(path("vazio.db")).size(), 0) << "never rewritten";
    // The first case named a screenshot but failed while parsing --company, so no picture may have
    // been written.
    EXPECT_FALSE(QFile::exists(path("a.png")));
}

// ZAVRA on company 0 raises an error box. Unattended, the box is answered OK and recorded on
// stderr with a "zavra: " prefix instead of waiting. The run still ends with exit 0 and writes the
// screenshot.
TEST_F(HostFaults, AnUnattendedRunAnswersAndRecordsEveryMessageBox) {
    const QString shot = path("zero.png");
    const ProgramResult r = run(QStringLiteral("zavra"), {QStringLiteral("--db"), db(), QStringLiteral("--user"), QStringLiteral("ZAVRA"),
                                                QStringLiteral("--company"), QStringLiteral("0"), QStringLiteral("--screenshot"),
                                                shot});
    EXPECT_FALSE(r.crashed) << qPrintable(r.err);
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    EXPECT_TRUE(r.err.contains(QStringLiteral("zavra: unattended: error box answered OK: ATENÇÃO: A empresa conectada é ZERO")))
        << qPrintable(r.err);
    // More than 1000 bytes shows a real image was saved, not an empty or truncated file.
    EXPECT_GT(QFileInfo(shot).size(), 1000);
}

// The analyse command applies the same company rights as the window. CONSULTA on company 1 prints
// figures (more than one newline on stdout), and ZAVRA may ask for company 0. NINGUEM with no
// --company is refused with exit 1 and prints no figures.
TEST_F(HostFaults, TheHeadlessAnalysisKeepsTheCompanyRightsOfTheWindow) {
    const ProgramResult allowed = run(QStringLiteral("zavra"), {QStringLiteral("analyse"), QStringLiteral("--db"), db(),
                                                      QStringLiteral("--company"), QStringLiteral("1")},
                            QStringLiteral("CONSULTA"));
    EXPECT_EQ(allowed.exitCode, 0) << qPrintable(allowed.err);
    EXPECT_GT(allowed.out.count(QLatin1Char('\n')), 1);
    const ProgramResult every = run(QStringLiteral("zavra"), {QStringLiteral("analyse"), QStringLiteral("--db"), db(),
                                                    QStringLiteral("--company"), QStringLiteral("0")},
                          QStringLiteral("ZAVRA"));
    EXPECT_EQ(every.exitCode, 0) << qPrintable(every.err);
    const ProgramResult unknown = run(QStringLiteral("zavra"), {QStringLiteral("analyse"), QStringLiteral("--db"), db()},
                            QStringLiteral("NINGUEM"));
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("ORA-20003"))) << qPrintable(unknown.err);
    EXPECT_TRUE(unknown.out.isEmpty()) << "no figures for a refused company";
}

// The prompter picks the answer that changes nothing: OK for an OK-only box, No for Yes/No, Cancel
// when Cancel is offered. Each box becomes one line, with "\r\n" collapsed to a space and a title
// quoted after "question box". These lines lack the "zavra: " prefix that the program adds when
// printing them.
TEST(UnattendedPrompter, AnswersWhatChangesNothingAndKeepsALine) {
    UnattendedPrompter p(nullptr);
    EXPECT_EQ(p.ask(zavra::ui::MessageKind::Error, QStringLiteral("Falhou\r\nde novo"), zavra::ui::Buttons::Ok, QString(), nullptr),
              zavra::ui::Answer::Ok);
    EXPECT_EQ(p.ask(zavra::ui::MessageKind::Confirmation, QStringLiteral("Excluir?"), zavra::ui::Buttons::YesNo,
                    QStringLiteral("Atenção"), nullptr),
              zavra::ui::Answer::No);
    EXPECT_EQ(p.ask(zavra::ui::MessageKind::Confirmation, QStringLiteral("Gravar?"), zavra::ui::Buttons::YesNoCancel, QString(),
                    nullptr),
              zavra::ui::Answer::Cancel);
    EXPECT_EQ(p.lines(), (QStringList{QStringLiteral("unattended: error box answered OK: Falhou de novo"),
                                      QStringLiteral("unattended: question box \"Atenção\" answered No: Excluir?"),
                                      QStringLiteral("unattended: question box answered Cancel: Gravar?")}));
}

// Random command lines: parsing never throws or crashes, and what it accepts is within range.
// ZAVRA_CLI_FUZZ_CASES (default 20000) and ZAVRA_CLI_FUZZ_SECONDS (default 10) bound the run.
TEST(CommandLineFuzz, HostAndAnalyseOptions) {
    // Neither variable needs to be set. atol gives 0 for text that is not a number, and max lifts
    // that to 1, so a bad value still means one case or one second.
    const char* n = std::getenv("ZAVRA_CLI_FUZZ_CASES");
    const long cases = n ? std::max(1L, std::atol(n)) : 20000;
    const char* s = std::getenv("ZAVRA_CLI_FUZZ_SECONDS");
    const qint64 budgetMs = (s ? std::max(1L, std::atol(s)) : 10) * 1000;
    // Options of both parsers mixed with edge values: non-numbers, overflowing numbers, hex,
    // padded numbers, impossible and leap dates, non-ASCII text, an empty string and option=value
    // forms.
    const QStringList pieces = {
        "--db", "--demo", "--user", "--company", "--modal", "--non-modal", "--screenshot", "--execute", "--print-to-pdf",
        "--module", "--help", "-h", "--material", "--family", "--group", "--warehouse", "--identification", "--xyz",
        "--period", "--minimum", "--base-date", "--csv", "--decimal-point", "", "-", "--", "0", "1", "-1", "1.5", "nan",
        "inf", "-inf", "1e309", "999999999", "1000000000", "99999999999999999999", "0x10", " 7 ", "XYZ", "xq", "ç",
        "01/02/2025", "2025-02-30", "31/12/9999", "00/00/0000", "2024-02-29", "/tmp/x.db", "\xff\xfe", "a b", "--db=x"};
    // A fixed seed makes the same sequence of command lines on every run, so a failure printed
    // with its arguments can be repeated.
    std::mt19937 rng(20261215u);
    QElapsedTimer timer;
    timer.start();
    long done = 0;
    // Stops at whichever bound comes first, the case count or the time budget.
    for (; done < cases && timer.elapsed() < budgetMs; ++done) {
        QStringList args;
        // From 0 to 8 pieces, so an empty command line is also tried.
        const int count = std::uniform_int_distribution<int>(0, 8)(rng);
        for (int i = 0; i < count; ++i) {
            QString piece = pieces[std::uniform_int_distribution<int>(0, pieces.size() - 1)(rng)];
            // The character is drawn from U+0001 to U+02FF and may go at any position, including
            // the end.
            if (std::uniform_int_distribution<int>(0, 9)(rng) == 0) // now and then a random character inside
                piece.insert(std::uniform_int_distribution<int>(0, piece.size())(rng),
                             QChar(std::uniform_int_distribution<int>(1, 0x2FF)(rng)));
            args << piece;
        }
        // An accepted company must be a whole number from 0 to 999999999. NaN fails every
        // comparison, infinity fails the range, and a fraction differs from its qint64 truncation.
        const ParseResult host = parseHostOptions(args);
        if (host.error.isEmpty() && host.options.company) {
            const double c = *host.options.company;
            ASSERT_TRUE(c >= 0 && c <= 999999999 && c == static_cast<qint64>(c)) << qPrintable(args.join(' '));
        }
        // The same arguments go to the analyse parser, whose checks are independent of what the
        // host parser decided.
        const AnalyseParse analyse = parseAnalyseOptions(args);
        if (analyse.error.isEmpty()) {
            const AnalyseOptions& o = analyse.options;
            // All six codes are checked even when the option was absent, so the defaults must lie
            // in range too.
            for (const double code : {o.company, o.material, o.family, o.group, o.warehouse, o.identification})
                ASSERT_TRUE(code >= 0 && code <= 999999999 && code == static_cast<qint64>(code)) << qPrintable(args.join(' '));
            // A period is either complete and ordered or absent, and an accepted line names a
            // database unless it asks for help.
            ASSERT_EQ(o.periodFrom.has_value(), o.periodTo.has_value()) << qPrintable(args.join(' '));
            if (o.periodFrom) {
                ASSERT_LE(*o.periodFrom, *o.periodTo);
            }
            ASSERT_TRUE(o.help || !o.dbPath.isEmpty());
        }
    }
    // Proves the loop ran at least once, since a zero budget would otherwise pass silently.
    EXPECT_GT(done, 0);
}

} // namespace

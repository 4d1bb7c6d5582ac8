// The host program as a user starts it: usage, bad options, and a missing module library.
#include "host/HostOptions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using zavra::host::parseHostOptions;

namespace {
// Directory of the built programs and libraries, fixed when the tests are compiled.
QString binDir() { return QStringLiteral(ZAVRA_BIN_DIR); }

struct ProgramRun {
    // Stays -1 only where the process gives no exit code of its own.
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a program with the offscreen Qt platform, so no display is needed. It waits at most 60
// seconds and gathers both output streams as UTF-8.
ProgramRun runProgram(const QString& program, const QStringList& args,
                      const QProcessEnvironment& base = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

TEST(HostCli, HelpPrintsUsage) {
    const ProgramRun r = runProgram(binDir() + QStringLiteral("/zavra"), {QStringLiteral("--help")});
    EXPECT_EQ(r.exitCode, 0);
    // Usage goes to standard output and the exit code is 0.
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: zavra")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--non-modal")));
}

TEST(HostCli, MissingModuleIsAOneLineErrorNamingTheFile) {
    // A copy of the program and its own libraries, without the module beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The host links the platform and the rules library; the module is what it loads itself.
    for (const char* name : {"zavra", "libzavra_platform.so", "libzavra_compras_core.so"})
        ASSERT_TRUE(QFile::copy(binDir() + QLatin1Char('/') + QLatin1String(name), dir.filePath(QLatin1String(name))));
    // Makes the copy runnable by its owner.
    QFile::setPermissions(dir.filePath(QStringLiteral("zavra")), QFile::ExeOwner | QFile::ReadOwner);
    const ProgramRun r = runProgram(dir.filePath(QStringLiteral("zavra")), {});
    EXPECT_NE(r.exitCode, 0);
    const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
    // The whole error output is one line, and it names the file that was not found.
    ASSERT_EQ(lines.size(), 1) << qPrintable(r.err);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("libzavra_compras.so"))) << qPrintable(r.err);
}

TEST(HostCli, ModuleWithoutEntryPointsIsRefused) {
    // Any shared library that is not the module: the platform library has none of the entry points.
    const ProgramRun r = runProgram(binDir() + QStringLiteral("/zavra"),
                             {QStringLiteral("--module"), binDir() + QStringLiteral("/libzavra_platform.so")});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("DBSync"))) << qPrintable(r.err);
    EXPECT_EQ(r.err.trimmed().count(QLatin1Char('\n')), 0);
}

TEST(HostCli, ADatabaseThatCannotBeUsedIsAOneLineError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = dir.filePath(QStringLiteral("texto.db"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // More than a hundred bytes of text, so SQLite rejects the file header.
    f.write("isto não é um banco de dados, só um texto qualquer com mais de cem bytes para o SQLite "
            "recusar o cabeçalho do arquivo.");
    f.close();
    // An empty file is refused as it stands, never made into an empty database.
    const QString empty = dir.filePath(QStringLiteral("vazio.db"));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
    // A text file, an empty file and a missing path. Each must exit with 1 and one "zavra: " line
    // that names the path.
    const QString cases[] = {text, empty, dir.filePath(QStringLiteral("nao-existe.db"))};
    for (const QString& path : cases) {
        const ProgramRun r = runProgram(binDir() + QStringLiteral("/zavra"), {QStringLiteral("--db"), path});
        EXPECT_EQ(r.exitCode, 1) << qPrintable(path);
        const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(lines.size(), 1) << qPrintable(r.err);
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("zavra: "))) << qPrintable(r.err);
        EXPECT_TRUE(lines[0].contains(path)) << qPrintable(r.err);
    }
}

TEST(HostCli, OptionsAreParsed) {
    auto r = parseHostOptions({QStringLiteral("--db"), QStringLiteral("/tmp/x.db"), QStringLiteral("--non-modal"),
                               QStringLiteral("--company"), QStringLiteral("3"), QStringLiteral("--user"),
                               QStringLiteral("COMPRADOR")});
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(r.options.dbPath, QStringLiteral("/tmp/x.db"));
    EXPECT_FALSE(r.options.modal);
    // --company is parsed as a number, so "3" becomes 3.0.
    EXPECT_EQ(r.options.company, 3.0);
    EXPECT_EQ(r.options.user, QStringLiteral("COMPRADOR"));
    r = parseHostOptions({QStringLiteral("--execute"), QStringLiteral("--add"), QStringLiteral("--screenshot"),
                          QStringLiteral("s.png")});
    EXPECT_TRUE(r.error.isEmpty()) << qPrintable(r.error);
    EXPECT_TRUE(r.options.execute);
    EXPECT_TRUE(r.options.add);
    // Rejected are --db without a path, a company that is not a number, an unknown option, and
    // --add on its own, when it is given without --execute.
    const QStringList bad[] = {{QStringLiteral("--db")}, {QStringLiteral("--company"), QStringLiteral("x")},
                               {QStringLiteral("--frobnicate")}, {QStringLiteral("--add")}};
    for (const auto& args : bad)
        EXPECT_FALSE(parseHostOptions(args).error.isEmpty()) << qPrintable(args.join(' '));
}

TEST(HostCli, WithNoUserNamedTheLoginNameIsUsedAndNamedWhenRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    // A demo database with 20 materials, made by the companion program.
    const ProgramRun init = runProgram(binDir() + QStringLiteral("/zavra-db"),
                                       {QStringLiteral("init"), db, QStringLiteral("--demo"),
                                        QStringLiteral("--materials"), QStringLiteral("20")});
    ASSERT_EQ(init.exitCode, 0) << qPrintable(init.err);
    // No user given and an empty $USER: the process's login name stands in, and the refusal of a
    // company the user may not see says whom it refused.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // USER is set to empty and LOGNAME removed, so neither environment variable can name the user.
    env.insert(QStringLiteral("USER"), QString());
    env.remove(QStringLiteral("LOGNAME"));
    const ProgramRun r = runProgram(binDir() + QStringLiteral("/zavra"),
                                    {QStringLiteral("--db"), db, QStringLiteral("--company"), QStringLiteral("1"),
                                     QStringLiteral("--screenshot"), dir.filePath(QStringLiteral("s.png"))},
                                    env);
    EXPECT_EQ(r.exitCode, 1) << qPrintable(r.err);
    // The login name of the effective user. The refusal is expected to show it upper-cased.
    const QString login = QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
    EXPECT_TRUE(r.err.contains(QStringLiteral("O usuário %1 não tem permissão").arg(login.toUpper())))
        << qPrintable(r.err);
}

TEST(HostCli, UnattendedAddOnTheDemoLeavesOneRequestLineInTheScreenshot) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("s.png"));
    const ProgramRun r = runProgram(binDir() + QStringLiteral("/zavra"),
                                    {QStringLiteral("--demo"), QStringLiteral("--db"), dir.filePath(QStringLiteral("z.db")),
                                     QStringLiteral("--execute"), QStringLiteral("--add"), QStringLiteral("--screenshot"), png});
    EXPECT_EQ(r.exitCode, 0) << qPrintable(r.err);
    // The runner says so when no line could be added; refusals of the module show as messages.
    EXPECT_FALSE(r.err.contains(QStringLiteral("--add:"))) << qPrintable(r.err);
    // Every line on standard error is a program message with the "zavra: " prefix.
    for (const QString& line : r.err.trimmed().split(QLatin1Char('\n')))
        EXPECT_TRUE(line.startsWith(QStringLiteral("zavra: "))) << qPrintable(line);
    // A screenshot with content was written.
    EXPECT_GT(QFile(png).size(), 0);
}

TEST(HostCli, ReportRequestsWritesThePdfAndTheCsvOfTheWindowsReport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(runProgram(binDir() + QStringLiteral("/zavra-db"), {QStringLiteral("init"), db, QStringLiteral("--demo")})
                  .exitCode,
              0);
    const QString zavra = binDir() + QStringLiteral("/zavra");
    // Dates wide enough to take every request, with the not-served filter shared by the CSV and
    // PDF runs.
    const QStringList common{QStringLiteral("report"), QStringLiteral("requests"), QStringLiteral("--db"), db,
                             QStringLiteral("--user"), QStringLiteral("zavra"), QStringLiteral("--from"),
                             QStringLiteral("01/01/2000"), QStringLiteral("--to"), QStringLiteral("31/12/2099"),
                             QStringLiteral("--not-served")};

    // "-" sends the CSV to standard output. Its first line is the header.
    const ProgramRun csv = runProgram(zavra, common + QStringList{QStringLiteral("--csv"), QStringLiteral("-")});
    ASSERT_EQ(csv.exitCode, 0) << qPrintable(csv.err);
    const QStringList lines = csv.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 1);
    EXPECT_EQ(lines[0], QStringLiteral("DATA,NUMERO_SOLICITACAO,CODIGO_MATERIAL,QUANTIDADE,PRAZO_ENTREGA,SOLICITANTE,"
                                       "MATERIAL,CODIGO_EMPRESA,VALOR_UNITARIO"));

    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    const ProgramRun run = runProgram(zavra, common + QStringList{QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.err);
    // The PDF run reports the count of data lines, which is the CSV lines minus the header. For
    // example, 5 lines gives "4 requests".
    EXPECT_TRUE(run.err.contains(QStringLiteral("%1 requests").arg(lines.size() - 1))) << qPrintable(run.err);
    QProcess text;
    // pdftotext with -layout extracts the text of the report so its titles and page breaks can be
    // counted.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Solicitações de Compra")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Solicitante:")));
    // The grand total is printed once, at the end of the report.
    EXPECT_EQ(printed.count(QStringLiteral("TOTAL GERAL")), 1);
    // One page per requester at least: every page break starts a requester or continues one.
    EXPECT_GE(printed.count(QLatin1Char('\f')), printed.count(QStringLiteral("Solicitante:")));

    const struct {
        QStringList args;
        const char* message;
    } refused[] = {
        {{QStringLiteral("--from"), QStringLiteral("02/01/2026"), QStringLiteral("--to"), QStringLiteral("01/01/2026")},
         "Data Inicial não pode ser maior que Data Final !"},
        {{QStringLiteral("--from"), QStringLiteral("01/01/2026"), QStringLiteral("--to"), QStringLiteral("01/01/2026"),
          QStringLiteral("--family"), QStringLiteral("100")},
         "Família Inválida !"},
        {{QStringLiteral("--from"), QStringLiteral("01/01/2026")}, "--from and --to are required"},
        {{QStringLiteral("--from"), QStringLiteral("01/01/2026"), QStringLiteral("--to"), QStringLiteral("02/01/2026"),
          QStringLiteral("--served"), QStringLiteral("--written-off")},
         "choose one of"},
    };
    // Each refusal has to exit with 2, name its reason on standard error and write nothing to
    // standard output, not even the CSV header.
    for (const auto& c : refused) {
        const ProgramRun r = runProgram(zavra, QStringList{QStringLiteral("report"), QStringLiteral("requests"),
                                                           QStringLiteral("--db"), db, QStringLiteral("--csv"),
                                                           QStringLiteral("-")} +
                                                   c.args);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << qPrintable(r.err);
        EXPECT_TRUE(r.out.isEmpty());
    }
}

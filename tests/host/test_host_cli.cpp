// The host program as a user starts it: usage, bad options, and a missing module library.
#include "host/HostOptions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zavra::host::parseHostOptions;

namespace {
QString binDir() { return QStringLiteral(ZAVRA_BIN_DIR); }

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Usage: zavra")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("--non-modal")));
}

TEST(HostCli, MissingModuleIsAOneLineErrorNamingTheFile) {
    // A copy of the program without the module beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : {"zavra", "libzavra_platform.so"})
        ASSERT_TRUE(QFile::copy(binDir() + QLatin1Char('/') + QLatin1String(name), dir.filePath(QLatin1String(name))));
    QFile::setPermissions(dir.filePath(QStringLiteral("zavra")), QFile::ExeOwner | QFile::ReadOwner);
    const ProgramRun r = runProgram(dir.filePath(QStringLiteral("zavra")), {});
    EXPECT_NE(r.exitCode, 0);
    const QStringList lines = r.err.trimmed().split(QLatin1Char('\n'));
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
    f.write("isto não é um banco de dados, só um texto qualquer com mais de cem bytes para o SQLite "
            "recusar o cabeçalho do arquivo.");
    f.close();
    // An empty file is refused as it stands, never made into an empty database.
    const QString empty = dir.filePath(QStringLiteral("vazio.db"));
    QFile e(empty);
    ASSERT_TRUE(e.open(QIODevice::WriteOnly));
    e.close();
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
    EXPECT_EQ(r.options.company, 3.0);
    EXPECT_EQ(r.options.user, QStringLiteral("COMPRADOR"));
    const QStringList bad[] = {{QStringLiteral("--db")}, {QStringLiteral("--company"), QStringLiteral("x")},
                               {QStringLiteral("--frobnicate")}};
    for (const auto& args : bad)
        EXPECT_FALSE(parseHostOptions(args).error.isEmpty()) << qPrintable(args.join(' '));
}

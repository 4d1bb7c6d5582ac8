// `zavra request add|list` as scripts use it: the refusals of the window as one line and exit 1,
// and several programs recording on one database file at once.
#include "server/Fixture.h"
#include "server/Server.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace zavra::test {
namespace {

// Absolute path of the built program, the same for every test in this file.
const QString kZavra = QStringLiteral(ZAVRA_BIN_DIR "/zavra");

// Exit code and decoded output of one run; -1 is the code before any run.
struct Saida {
    int codigo = -1;
    QString out, err;
};

// Runs the program with the inherited environment and waits up to 120 s, then returns the exit
// code and both streams decoded as UTF-8.
Saida zavra(const QStringList& args) {
    QProcess p;
    p.start(kZavra, args);
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Each test gets a fresh fixture database holding the basic rows, material 10 and an active stock
// row in warehouse 1. path is the file the program opens.
class RequestCli : public ::testing::Test {
protected:
    void SetUp() override {
        server::install();
        fx.basics();
        fx.material(10, "PARAFUSO");
        fx.insert("ESTOQUE", {{"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", 1}, {"ATIVO", 1}});
        path = QString::fromStdString(fx.path());
    }
    // Prefixes the options every add needs (database and user zavra), so a case lists only what it
    // varies.
    QStringList add(const QStringList& extra) {
        return QStringList{QStringLiteral("request"), QStringLiteral("add"), QStringLiteral("--db"), path,
                           QStringLiteral("--user"), QStringLiteral("zavra")} + extra;
    }
    server::Fixture fx;
    QString path;
};

// Runs in order on one database. The first add is stored and prints an answer containing a slash.
// The next add of the same material meets it as pending and stops without --yes. Quantity 0 is
// refused even with --yes. Material 99 is not in the fixture. The count then proves only the first
// request was stored.
TEST_F(RequestCli, AddsListsAndRefusesAsTheWindowDoes) {
    Saida r = zavra(add({"--material", "10", "--quantity", "5", "--warehouse", "1", "--brand", "ACME"}));
    ASSERT_EQ(r.codigo, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().contains(QLatin1Char('/'))) << r.out.toStdString();
    // The second request of the material meets the first as pending: without --yes nothing is stored.
    const QString amanha = QDate::currentDate().addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
    r = zavra(add({"--material", "10", "--quantity", "5", "--warehouse", "1", "--date", amanha}));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("pendentes deste material"))) << r.err.toStdString();
    r = zavra(add({"--material", "10", "--quantity", "0", "--yes"}));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(r.err.trimmed(), QStringLiteral("É necessario digitar a quantidade !"));
    r = zavra(add({"--material", "99", "--quantity", "1"}));
    EXPECT_EQ(r.codigo, 1);
    EXPECT_EQ(*fx.number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA"), 1);
    // The CSV list is a header line followed by one line per stored request.
    r = zavra({"request", "list", "--db", path, "--csv"});
    ASSERT_EQ(r.codigo, 0);
    const QStringList linhas = r.out.trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(linhas.size(), 2);
    // The brand is the last column of the single stored request.
    EXPECT_TRUE(linhas[1].endsWith(QStringLiteral(",ACME")));
}

// Four shells each run 12 adds at the same time on the same file. "$0" and "$1" receive the
// program and the database as the extra sh -c arguments. A failed add prints FALHOU, which the
// empty-stderr check catches. Matching the total with the distinct request numbers shows no write
// was lost and no number was handed out twice.
TEST_F(RequestCli, FourProgramsRecordingAtOnceStoreEveryRequestOnce) {
    constexpr int kProgramas = 4, kCada = 12;
    std::vector<std::unique_ptr<QProcess>> ps;
    for (int i = 0; i < kProgramas; ++i) {
        auto p = std::make_unique<QProcess>();
        QString script = QStringLiteral("for i in $(seq %1); do \"$0\" request add --db \"$1\" --user zavra "
                                        "--material 10 --quantity 1 --yes || echo FALHOU >&2; done")
                             .arg(kCada);
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, kZavra, path});
        ps.push_back(std::move(p));
    }
    QString erros;
    // The shells are waited for one after another, each for up to 300 s, and their stderr is
    // gathered.
    for (auto& p : ps) {
        ASSERT_TRUE(p->waitForFinished(300000));
        erros += QString::fromUtf8(p->readAllStandardError());
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.toStdString();
    EXPECT_EQ(*fx.number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA"), kProgramas * kCada);
    EXPECT_EQ(*fx.number("SELECT COUNT(DISTINCT NUMERO_SOLICITACAO) FROM SOLICITACAO_COMPRA"), kProgramas * kCada);
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// The tour runs on a demo database under the offscreen platform and saves a picture of each window
// into the tour folder. Listing requests as CSV before and after the tour proves the user's file
// kept its requests.
TEST_F(RequestCli, TourSavesAPictureOfEachWindowItOpens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    // On the demo database, as a user first meets the module.
    const QString demo = dir.filePath(QStringLiteral("demo.db"));
    QProcess init;
    // zavra-db init --demo builds the database the tour starts from.
    init.start(QStringLiteral(ZAVRA_BIN_DIR "/zavra-db"), {QStringLiteral("init"), demo, QStringLiteral("--demo")});
    ASSERT_TRUE(init.waitForFinished(120000));
    ASSERT_EQ(init.exitCode(), 0) << init.readAllStandardError().toStdString();
    const QStringList listar{QStringLiteral("request"), QStringLiteral("list"), QStringLiteral("--db"), demo,
                             QStringLiteral("--user"), QStringLiteral("zavra"), QStringLiteral("--csv")};
    const Saida antes = zavra(listar);
    ASSERT_EQ(antes.codigo, 0) << antes.err.toStdString();
    // Only this process gets the offscreen environment; the list runs use the inherited one.
    p.start(kZavra, {QStringLiteral("--db"), demo, QStringLiteral("--demo"), QStringLiteral("--tour"),
                     dir.filePath(QStringLiteral("tour"))});
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // The tour records a line to print its summary, on a copy: the user's database is unchanged.
    EXPECT_EQ(zavra(listar).out, antes.out);
    const QDir tour(dir.filePath(QStringLiteral("tour")));
    // The window names below are the PNG file names the tour is expected to write.
    const QStringList pngs = tour.entryList({QStringLiteral("*.png")});
    // Every window of the module, each as a user reaches it, and the printed layouts' first pages.
    for (const char* window :
         {"TF_Solicitacao_Compra_Direta", "TF_Detalhe_Solicitacao_Direta", "TF_SolicitacoesPendentes",
          "TF_Solicitacao_Compra_Direta_Observacao", "TF_Preview", "TF_Relatorio_Solicitacao_Compra-1",
          "TF_Rel_Solicitacao_Material_Compra", "TF_PesquisaGlobal5Report",
          "TF_Relatorio_Solicitacao_Material_Compra-1"})
        EXPECT_TRUE(pngs.contains(QLatin1String(window) + QStringLiteral(".png")))
            << window << ": " << pngs.join(',').toStdString();
    // The two printed layouts must also be saved as non-empty PDFs.
    for (const char* pdf : {"TF_Relatorio_Solicitacao_Compra.pdf", "TF_Relatorio_Solicitacao_Material_Compra.pdf"})
        EXPECT_TRUE(QFileInfo(tour.filePath(QLatin1String(pdf))).size() > 0) << pdf;
    // Every picture printed is a real image of a window.
    for (const QString& f : pngs) {
        // A file that is not an image loads with width 0, so it fails the width check as well as a
        // picture that is too small.
        QImage img(tour.filePath(f));
        EXPECT_GT(img.width(), 300) << f.toStdString();
    }
}

} // namespace
} // namespace zavra::test

#include "tests/server/PostgresTestSupport.h"

namespace zavra::test {
namespace {

// Eight buyers recording at once on one PostgreSQL server: every request stored once, with its own
// number, with the company that buyer's session chose (half of them company 1, half company 2).
TEST(RequestCliOnPostgres, EightBuyersRecordingAtOnceStoreEveryRequestOnce) {
    using namespace zavra::server::test;
    // The test is skipped when no PostgreSQL connection is configured.
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    server::install();
    server::Fixture fx;
    fx.basics();
    // Company 2 and ZAVRA's right to it let half of the shells record for the second company.
    fx.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "FILIAL SUL"}});
    fx.insert("USUARIO_EMPRESA", {{"USUARIO", "ZAVRA"}, {"CODIGO_EMPRESA", 2}});
    fx.material(10, "PARAFUSO");
    fx.insert("ESTOQUE", {{"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", 1}, {"ATIVO", 1}});
    // Builds the rows in a file fixture, copies them into a fresh server database through the
    // admin connection, and creates the ZAVRA login. The target string connects as ZAVRA.
    ScratchDatabase server;
    pg_conn* admin = server.installed();
    fx.copyTo(admin);
    ScratchDatabase::ensureLogin(admin, "ZAVRA");
    const QString target = QString::fromStdString(postgresConninfo() + " dbname=" + server.name() + " user=ZAVRA");

    // Eight shells of six adds each; i % 2 alternates between company 1 and company 2, so 24 of
    // the 48 requests belong to company 2.
    constexpr int kCompradores = 8, kCada = 6;
    std::vector<std::unique_ptr<QProcess>> ps;
    for (int i = 0; i < kCompradores; ++i) {
        auto p = std::make_unique<QProcess>();
        const QString script = QStringLiteral("for i in $(seq %1); do \"$0\" request add --db \"$1\" --company %2 "
                                               "--material 10 --quantity 1 --yes || echo FALHOU >&2; done")
                                   .arg(kCada)
                                   .arg(1 + i % 2);
        p->start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, kZavra, target});
        ps.push_back(std::move(p));
    }
    QString erros;
    for (auto& p : ps) {
        ASSERT_TRUE(p->waitForFinished(300000));
        erros += QString::fromUtf8(p->readAllStandardError());
    }
    EXPECT_TRUE(erros.isEmpty()) << erros.toStdString();
    // Runs an expression through the admin connection, records any error as a test failure and
    // returns -1 when there is no number.
    auto number = [&](const char* sql) {
        const auto v = evaluate(admin, sql);
        EXPECT_TRUE(v.ok) << v.error;
        return v.number.value_or(-1);
    };
    // The schema and table names are quoted because PostgreSQL folds unquoted identifiers to lower
    // case.
    EXPECT_EQ(number("count(*) FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\""), kCompradores * kCada);
    EXPECT_EQ(number("count(DISTINCT \"NUMERO_SOLICITACAO\") FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\""), kCompradores * kCada);
    EXPECT_EQ(number("count(*) FROM \"ZAVRA_MAT\".\"SOLICITACAO_COMPRA\" WHERE \"CODIGO_EMPRESA\" = 2"), kCompradores * kCada / 2);
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// On a server the login is the user: a command naming someone else is refused before anything
// runs, and the tour, which records a request, is refused there.
TEST(RequestCliOnPostgres, AUserOtherThanTheLoginAndTheTourAreRefused) {
    using namespace zavra::server::test;
    // The test is skipped when no PostgreSQL connection is configured.
    if (postgresConninfo().empty())
        GTEST_SKIP() << kNoPostgres;
    ScratchDatabase server;
    // The connection string names no user, so the login comes from the configured connection.
    const QString target = QString::fromStdString(postgresConninfo() + " dbname=" + server.name());
    // A --user that differs from the login is refused with exit 1.
    Saida r = zavra({"request", "list", "--db", target, "--user", "outro", "--csv"});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("the user is the login"))) << r.err.toStdString();
    QTemporaryDir dir;
    // The tour is refused when --db names a server and not a file.
    r = zavra({"--db", target, "--tour", dir.path()});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("give it a file, not a server"))) << r.err.toStdString();
    // Nothing of the connection string's password reaches a message.
    r = zavra({"request", "list", "--db", target + QStringLiteral(" password=SEGREDO123 port=1"), "--csv"});
    EXPECT_EQ(r.codigo, 1);
    EXPECT_FALSE(r.err.contains(QStringLiteral("SEGREDO123"))) << r.err.toStdString();
}

} // namespace
} // namespace zavra::test

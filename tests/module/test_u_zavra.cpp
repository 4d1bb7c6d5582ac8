// The shared routines on a fixture database attached as the host would attach it.
#include "ModuleTestSupport.h"

#include "module/ModuleMain.h"
#include "module/U_ZAVRA.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"

#include <QBuffer>
#include <QImage>

using namespace zavra;
using namespace zavra::compras;
using namespace zavra::test;

TEST(SharedRoutines, SubstituiTexto) {
    // The table holds plain C strings, converted with fromUtf8 at the call, so each case is one
    // line.
    const struct {
        const char *text, *sought, *replacement, *expected;
    } cases[] = {
        {"aXbX", "X", "XX", "aXXbXX"},     // no rescanning of a replacement
        {"abc", "", "Z", "abc"},           // nothing sought: unchanged
        {"aaaa", "aa", "b", "bb"},         // occurrences do not overlap
        {"aaa", "aa", "b", "ba"},
        {"Xx", "x", "y", "Xy"},            // case-sensitive
        {"/*FILTRO*/ and", "/*FILTRO*/", "", " and"},
        {"", "a", "b", ""},
    };
    // A failing case prints its text and sought string, so the report names the row that broke.
    for (const auto& c : cases)
        EXPECT_EQ(SubstituiTexto(QString::fromUtf8(c.text), QString::fromUtf8(c.sought), QString::fromUtf8(c.replacement)),
                  QString::fromUtf8(c.expected))
            << c.text << " / " << c.sought;
}

// Codes of 0 or below are answered with "<Todas>" without a query, while a positive code needs a
// statement and so throws with no library started.
TEST(SharedRoutines, NomeEmpresaOfNoCompanyNeedsNoDatabase) {
    // No library start: any statement would fail, so these prove no database is touched.
    ASSERT_FALSE(LibraryStarted());
    EXPECT_EQ(NomeEmpresa(0), QStringLiteral("<Todas>"));
    EXPECT_EQ(NomeEmpresa(-1), QStringLiteral("<Todas>"));
    EXPECT_THROW(NomeEmpresa(1), db::DatabaseError);
}

// Rows put into the fixture before DBSync are read by the module routines through the host's
// connection.
TEST(SharedRoutines, OnTheHostSession) {
    Plugin plugin;
    HostSession host;
    host.fixture.insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "açúcar união ltda"}});
    // DBSync hands the host's connection to the module, and every routine below runs on it.
    plugin.DBSync(nullptr, host.connection.get(), nullptr);

    // Only a to z are turned to upper case.
    EXPECT_EQ(NomeEmpresa(2), QStringLiteral("AçúCAR UNIãO LTDA"));
    // An unknown company gives an empty name, unlike the "<Todas>" returned for code 0.
    EXPECT_EQ(NomeEmpresa(99), QString());

    // No company set in this session yet.
    EXPECT_EQ(EmpresaAtual().toFloat(), 0);
    EXPECT_EQ(EmpresaAtual().type(), db::Variant::Type::Integer);

    // The arguments are table, field to return, key column, extra condition and key value. The key
    // 2.0, a floating value, still matches the integer code 2.
    EXPECT_EQ(BuscaCampo(QStringLiteral("ZAVRA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                         QStringLiteral("CODIGO_EMPRESA"), QString(), db::Variant(2.0))
                  .toText(),
              QStringLiteral("açúcar união ltda"));
    EXPECT_TRUE(BuscaCampo(QStringLiteral("ZAVRA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                           QStringLiteral("CODIGO_EMPRESA"), QString(), db::Variant(3.0))
                    .isNull());
    // The condition narrows the row; the typed key is bound, never spliced.
    EXPECT_TRUE(BuscaCampo(QStringLiteral("ZAVRA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                           QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("CODIGO_EMPRESA > 5"), db::Variant(2.0))
                    .isNull());
    // The text "2 OR 1=1" is compared as one value, matches no code and so yields null instead of
    // the whole table.
    EXPECT_TRUE(BuscaCampo(QStringLiteral("ZAVRA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                           QStringLiteral("CODIGO_EMPRESA"), QString(), db::Variant(QStringLiteral("2 OR 1=1")))
                    .isNull());

    // The host session logs in as ZAVRA, the same user the permission rows below name.
    EXPECT_EQ(UsuarioConectado(), QStringLiteral("ZAVRA"));
    EXPECT_TRUE(DataServidor().isValid());
    EXPECT_FALSE(ValorConfiguracao(QStringLiteral("UTILIZA_LEAD_TIME")).isNull());
}

TEST(SharedRoutines, SubstituiNoSQLWorksLineByLine) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    db::Query q(Data_Base());
    // The marker split across the second and third lines is left alone, and only the whole marker
    // on the third line is replaced.
    q.setSql({QStringLiteral("select 1 X from dual"), QStringLiteral("where 1 = 1 /*FIL"),
              QStringLiteral("TRO*/ /*FILTRO*/")});
    q.open();
    SubstituiNoSQL(q, QStringLiteral("/*FILTRO*/"), QStringLiteral("and 2 = 2"));
    EXPECT_FALSE(q.isActive()); // changing the statement closed it
    EXPECT_EQ(q.sql(), (QStringList{QStringLiteral("select 1 X from dual"), QStringLiteral("where 1 = 1 /*FIL"),
                                    QStringLiteral("TRO*/ and 2 = 2")}));
}

TEST(SharedRoutines, LogotipoEmpresaWithoutAndWithAPicture) {
    Plugin plugin;
    HostSession host;
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    Data_Base().connection();
    // Company 1 is made current, so LogotipoEmpresa reads the logo column the updates below write.
    compras::DataModule_Library->SetEmpresa(1);
    EXPECT_FALSE(LogotipoEmpresa()); // no logo

    // The bytes are bound as a blob parameter and written to company 1's logo.
    auto setLogo = [&](const QByteArray& bytes) {
        db::Query q(Data_Base());
        q.setSql({QStringLiteral("update zavra_fis.empresa set logotipo = :logo where codigo_empresa = 1")});
        q.param(QStringLiteral("logo")).setAsBlob(bytes);
        q.execute();
    };
    setLogo(QByteArray("not a picture at all"));
    EXPECT_FALSE(LogotipoEmpresa()); // a broken picture: none, no message

    // An 8 by 4 red image is saved as BMP into memory. The size check then shows that the picture
    // read back is the one stored.
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    setLogo(bmp);
    const auto logo = LogotipoEmpresa();
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->size(), QSize(8, 4));
}

TEST(SharedRoutines, IifAndPermission) {
    // A value of 1 and the text "True" count as true, while 0 and a null Variant pick the second
    // choice.
    EXPECT_EQ(Iif(db::Variant(1), db::Variant("a"), db::Variant("b")).toText(), QStringLiteral("a"));
    EXPECT_EQ(Iif(db::Variant(0), db::Variant("a"), db::Variant("b")).toText(), QStringLiteral("b"));
    EXPECT_EQ(Iif(db::Variant(QStringLiteral("True")), db::Variant("a"), db::Variant("b")).toText(), QStringLiteral("a"));
    EXPECT_EQ(Iif(db::Variant(), db::Variant("a"), db::Variant("b")).toText(), QStringLiteral("b"));

    Plugin plugin;
    HostSession host;
    // This single row grants ZAVRA only the action print, and only on F_Teste.
    host.fixture.insert("PERMISSAO_USUARIO", {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "F_Teste"}, {"ACAO", "print"}});
    plugin.DBSync(nullptr, host.connection.get(), nullptr);
    EXPECT_TRUE(VerificaPermissao(QStringLiteral("print"), QStringLiteral("F_Teste")));
    EXPECT_FALSE(VerificaPermissao(QStringLiteral("print"), QStringLiteral("F_Outra")));
    EXPECT_FALSE(VerificaPermissao(QStringLiteral("delete"), QStringLiteral("F_Teste")));
    // Rows naming every action ('*') count, as the server's rights model has them.
    host.fixture.insert("PERMISSAO_USUARIO", {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "F_Tudo"}, {"ACAO", "*"}});
    EXPECT_TRUE(VerificaPermissao(QStringLiteral("delete"), QStringLiteral("F_Tudo")));
    EXPECT_FALSE(VerificaPermissao(QStringLiteral("delete"), QStringLiteral("F_Outra")));
}

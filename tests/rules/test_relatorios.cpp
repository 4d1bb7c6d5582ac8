// The printed layouts: the page base (logo, title, footer), the request summary (selection by
// year and number, each block's own figures, growing texts) and the observations report.
#include "platform/core/FormatSettings.h"
#include "platform/db/Database.h"
#include "platform/db/SqliteConnection.h"
#include "platform/report/PageItem.h"
#include "platform/report/RowsDataSource.h"
#include "rules/RelatorioObservacaoMaterial.h"
#include "rules/U_Relatorio_Default.h"
#include "rules/U_Relatorio_Solicitacao_Compra.h"
#include "server/Fixture.h"
#include "server/Server.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace zavra::compras {
namespace {

using report::PageItem;
using report::RowsDataSource;

// Fixed print moment. The page base prints it in the footer as "05/03/2024 14:30:15", so every
// test can look for that exact text.
QDateTime printedAt() { return QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15)); }

// A plain 40×12 image filled with red. The tests check only that a logo item is placed and how
// wide its frame is, not the pixels.
QImage redLogo() {
    QImage logo(40, 12, QImage::Format_RGB32);
    logo.fill(Qt::red);
    return logo;
}

// Returns the first item drawn for the named element, or nullptr when the page has none. This lets
// a test assert that an element was left out, such as the logo frame when no image loads.
const PageItem* itemOf(const report::ReportPage& page, const QString& element) {
    const auto items = page.itemsOf(element);
    return items.empty() ? nullptr : items.front();
}

// The page base alone, over a detail band of one field.
struct DefaultLayout : TF_Relatorio_Default {
    using TF_Relatorio_Default::TF_Relatorio_Default;
    // Gives the page base a detail band 5 units high with one field "X" at the left edge. Data
    // rows then fill pages, while the header and footer come from the base alone.
    DefaultLayout(Logotipo logo) : TF_Relatorio_Default(std::move(logo)) {
        report::Band d(report::Band::Kind::Detail, 5);
        d.add(report::Element::fieldText(QStringLiteral("X"), 0, 0, 50));
        report().setBand(d);
    }
};

TEST(RelatorioDefault, HeaderAndFooterOnEveryPage) {
    int reads = 0;
    // The loader counts its calls. After two productions the count must still be 1, so the layout
    // keeps the first image it read.
    DefaultLayout layout([&]() -> std::optional<QImage> {
        ++reads;
        return redLogo();
    });
    layout.setTitulo(QStringLiteral("Relação"));
    RowsDataSource rows({QStringLiteral("X")});
    // 120 detail rows of height 5 must spill over exactly three pages. Each page is then checked
    // for its own header and footer.
    for (int i = 0; i < 120; ++i)
        rows.addRow({QStringLiteral("linha %1").arg(i)});
    const auto doc = layout.produce(rows, printedAt());
    ASSERT_EQ(doc.pageCount(), 3);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const auto& page = doc.page(p);
        ASSERT_NE(page.findText(QStringLiteral("Relação")), nullptr);
        EXPECT_NEAR(page.findText(QStringLiteral("Relação"))->rect.right(), 200.0, 0.5); // right-aligned
        EXPECT_NE(page.findText(QStringLiteral("ZAVRA - Sistemas Corporativos")), nullptr);
        EXPECT_NE(page.findText(QStringLiteral("05/03/2024 14:30:15")), nullptr);
        // Page numbers start at 1, so page index p shows p + 1.
        EXPECT_NE(page.findText(QString::number(p + 1)), nullptr);
        const PageItem* logo = itemOf(page, QStringLiteral("QRImage1"));
        ASSERT_NE(logo, nullptr);
        // The logo item's width is checked, not the image's own 40 pixels, within 0.01.
        EXPECT_NEAR(logo->rect.width(), 38.6, 0.01);
    }
    // A second production (print after preview) does not read the logo again.
    layout.produce(rows, printedAt());
    EXPECT_EQ(reads, 1);
}

TEST(RelatorioDefault, NoLogoLeavesTheFrameEmptyAndNoRowsNoPages) {
    // A loader that yields nothing still gets a page with the default title and the "Página:"
    // label, but no logo item at all.
    DefaultLayout layout([]() -> std::optional<QImage> { return std::nullopt; });
    RowsDataSource rows({QStringLiteral("X")}, {{QStringLiteral("a")}});
    const auto doc = layout.produce(rows, printedAt());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(itemOf(doc.page(0), QStringLiteral("QRImage1")), nullptr);
    EXPECT_NE(doc.page(0).findText(QStringLiteral("Título do Relatório")), nullptr);
    EXPECT_NE(doc.page(0).findText(QStringLiteral("Página:")), nullptr);

    // A loader that throws must not stop production: the one row still gives one page.
    DefaultLayout failing([]() -> std::optional<QImage> { throw std::runtime_error("sem logo"); });
    EXPECT_EQ(failing.produce(rows, printedAt()).pageCount(), 1);

    // A source with field names but no rows produces zero pages, not an empty page carrying only
    // the header.
    RowsDataSource none({QStringLiteral("X")});
    EXPECT_EQ(layout.produce(none, printedAt()).pageCount(), 0);
}

class ResumoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Saves the process-wide format settings before switching to pt_BR. TearDown puts them
        // back; otherwise later tests would inherit the decimal comma.
        m_formats = formatSettings();
        setFormatLocale(QStringLiteral("pt_BR"));
        server::install();
        fixture.basics();
        fixture.material(10, "LUVA DE RASPA");
        fixture.material(11, "PARAFUSO SEXTAVADO");
        fixture.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 4}, {"NOME", "JOAO DA SILVA"}, {"USERNAME", "JSILVA"}});
        request(2024, 12, 10, 3, "URGENTE");
        request(2024, 15, 11, 40, "");
        request(2024, 17, 10, 5, "");
        // Request 2023/12 shares its number with 2024/12. Only the year can tell them apart, which
        // the selection tests rely on.
        request(2023, 12, 11, 7, "DO ANO PASSADO");
        db::SqliteConnection::Options o;
        o.path = fixture.path();
        o.userName = "ZAVRA";
        // The connection opens the fixture's file as user ZAVRA. The layouts reach it only through
        // the attached database.
        connection = std::make_unique<db::SqliteConnection>(o);
        database.attach(*connection);
    }
    void TearDown() override { setFormatSettings(m_formats); }

    // Every request is for company 1 and employee 4, on the same date and in unit "UN". Only year,
    // number, material, quantity and note vary.
    void request(int year, int number, int material, double quantity, const char* note) {
        fixture.insert("SOLICITACAO_COMPRA", {{"ANO_SOLICITACAO", year}, {"NUMERO_SOLICITACAO", number},
                                              {"CODIGO_EMPRESA", 1}, {"CODIGO_MATERIAL", material},
                                              {"CODIGO_FUNCIONARIO", 4}, {"DATA", "2024-03-05 00:00:00"},
                                              {"QUANTIDADE", quantity}, {"CODIGO_UNIDADE_MEDIDA", "UN"},
                                              {"OBSERVACAO", note}});
    }

    // Builds one selected entry with figures that come from the caller, not the database. Stock
    // figures are tagged with the number, so request 15 gets "min15", "est15" and "sug15", and a
    // block printing another request's figures would show.
    static SolicitacaoResumo linha(int year, int number, const char* media) {
        SolicitacaoResumo s;
        s.ano = year;
        s.numero = number;
        s.mediaConsumo = QString::fromUtf8(media);
        s.estoqueMinimo = QStringLiteral("min%1").arg(number);
        s.estoqueAtual = QStringLiteral("est%1").arg(number);
        s.sugestaoCompra = QStringLiteral("sug%1").arg(number);
        return s;
    }

    server::Fixture fixture;
    std::unique_ptr<db::SqliteConnection> connection;
    db::Database database;

private:
    FormatSettings m_formats;
};

TEST_F(ResumoTest, StoredStatementIsTheSystemsOwn) {
    QFile corpus(QStringLiteral(ZAVRA_TEST_FIXTURES "/corpus/relatorio_resumo.sql"));
    ASSERT_TRUE(corpus.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(corpus.readAll()).split(QLatin1Char('\n'));
    TF_Relatorio_Solicitacao_Compra layout(database);
    // Before any selection the statement holds only its four fixed lines. Calling seleciona must
    // append the fifth.
    EXPECT_EQ(layout.Q_Relatorio.sql(), lines.mid(0, 4)); // the fifth line is the selection, built per print
    layout.seleciona({linha(2024, 12, "")});
    EXPECT_EQ(layout.Q_Relatorio.sql().size(), 5);
}

TEST_F(ResumoTest, SelectionLineNamesYearAndNumber) {
    // Each year/number pair is joined with AND, the pairs with OR, and the whole is prefixed by "
    // AND " to extend the fixed WHERE. An empty selection throws invalid_argument rather than
    // yielding a condition that matches everything.
    EXPECT_EQ(TF_Relatorio_Solicitacao_Compra::condicaoSelecao({linha(2024, 12, ""), linha(2023, 7, "")}),
              QStringLiteral(" AND ((V.ANO_SOLICITACAO = 2024 AND V.NUMERO_SOLICITACAO = 12) OR "
                             "(V.ANO_SOLICITACAO = 2023 AND V.NUMERO_SOLICITACAO = 7))"));
    EXPECT_THROW(TF_Relatorio_Solicitacao_Compra::condicaoSelecao({}), std::invalid_argument);
}

TEST_F(ResumoTest, ThreeSelectedRequestsPrintThreeBlocksWithTheirOwnFigures) {
    TF_Relatorio_Solicitacao_Compra layout(database);
    // The mean-consumption figures come from the selection itself. Each "1,50", "2,50" and "3,50"
    // must therefore appear, proving every block prints its own entry's values.
    layout.seleciona({linha(2024, 12, "1,50"), linha(2024, 15, "2,50"), linha(2024, 17, "3,50")});
    const auto doc = layout.gera(printedAt());
    ASSERT_GE(doc.pageCount(), 1);
    QStringList texts;
    for (int p = 0; p < doc.pageCount(); ++p)
        texts += doc.page(p).texts();
    EXPECT_EQ(texts.count(QStringLiteral("Empresa:")), 3);
    EXPECT_TRUE(texts.contains(QStringLiteral("Solicitação de Compras")));
    // The company as Oracle's TO_CHAR(code, '09') writes it: a blank sign position, two digits.
    EXPECT_EQ(texts.count(QStringLiteral("( 01) EMPRESA DE TESTE LTDA")), 3) << texts.join(QLatin1Char('|')).toStdString();
    for (const char* figure : {"1,50", "2,50", "3,50", "min12", "est15", "sug17"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(figure))) << figure;
    // Request 2024/12 was stored with quantity 3. Under pt_BR it prints as "3,00".
    EXPECT_TRUE(texts.contains(QStringLiteral("3,00"))); // quantity in its display format
    EXPECT_TRUE(texts.contains(QStringLiteral("URGENTE")));
    // Request 2023/12 has the same number but was not selected, so its note must not leak in.
    EXPECT_FALSE(texts.contains(QStringLiteral("DO ANO PASSADO")));
    // 93.9 mm blocks: two fit under the header on an A4 page, the third goes to the next one.
    EXPECT_EQ(doc.pageCount(), 2);
}

TEST_F(ResumoTest, SameNumberInTwoYearsPrintsOnlyTheSelectedYear) {
    TF_Relatorio_Solicitacao_Compra layout(database);
    // Selecting 2023/12 alone must print that one request's note, year and figure, with a single
    // company label.
    layout.seleciona({linha(2023, 12, "9,99")});
    const auto doc = layout.gera(printedAt());
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = doc.page(0).texts();
    EXPECT_EQ(texts.count(QStringLiteral("Empresa:")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("DO ANO PASSADO")));
    EXPECT_TRUE(texts.contains(QStringLiteral("2023")));
    EXPECT_TRUE(texts.contains(QStringLiteral("9,99")));
}

TEST_F(ResumoTest, SelectionMatchingNoRequestGivesNoPages) {
    TF_Relatorio_Solicitacao_Compra layout(database);
    // A selection matching no stored request gives zero pages.
    layout.seleciona({linha(2022, 99, "")});
    EXPECT_EQ(layout.gera(printedAt()).pageCount(), 0);
}

TEST_F(ResumoTest, PdfTextShowsEachBlock) {
    // This layout is built with a logo loader, so the PDF path also draws an image.
    TF_Relatorio_Solicitacao_Compra layout(database, [] { return std::optional<QImage>(redLogo()); });
    layout.seleciona({linha(2024, 12, "1,50"), linha(2024, 15, "2,50")});
    const auto doc = layout.gera(printedAt());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("resumo.pdf"));
    ASSERT_TRUE(doc.writePdf(pdf));
    QProcess p;
    // pdftotext writes the extracted text to standard output, with "-" as the output file. The
    // test waits up to 30 seconds for it to finish.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(text.count(QStringLiteral("Consumo nos últimos 3 meses")), 2);
    EXPECT_TRUE(text.contains(QStringLiteral("LUVA DE RASPA")));
    EXPECT_TRUE(text.contains(QStringLiteral("PARAFUSO SEXTAVADO")));
    EXPECT_TRUE(text.contains(QStringLiteral("JOAO DA SILVA")));
    // pdftotext ends each page with a form feed. One form feed means both blocks fit on a single
    // page.
    EXPECT_EQ(text.count(QLatin1Char('\f')), 1); // pages
}

TEST(RelatorioObservacao, LongObservationGrowsItsBandAndLogoIsReadOnce) {
    int reads = 0;
    RelatorioObservacaoMaterial relatorio([&]() -> std::optional<QImage> {
        ++reads;
        return redLogo();
    });
    // 200 repeated words, then a blank line, then "fim". The text must wrap over many lines, and
    // its paragraph break must survive.
    const QString longa = QStringLiteral("palavra ").repeated(200) + QStringLiteral("\n\nfim");
    RowsDataSource rows({QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("NOME"), QStringLiteral("OBSERVACAO")},
                        {{10.0, QStringLiteral("LUVA"), QStringLiteral("curta")},
                         {10.0, QStringLiteral("LUVA"), longa},
                         {10.0, QStringLiteral("LUVA"), QStringLiteral("depois")}});
    const auto doc = relatorio.report().produce(rows, printedAt());
    ASSERT_EQ(doc.pageCount(), 1);
    const auto& page = doc.page(0);
    EXPECT_NE(page.findText(QStringLiteral("Observação de Material")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("LUVA")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("Página 1 de 1")), nullptr);
    EXPECT_NE(page.findText(QStringLiteral("ZAVRA - Sistemas Coporativos")), nullptr);
    const auto lines = page.itemsOf(QStringLiteral("OBSERVACAO"));
    EXPECT_GT(lines.size(), size_t(8)); // every line of the long text printed
    EXPECT_NE(page.findText(QStringLiteral("fim")), nullptr);
    // "depois" sits below the whole long text.
    EXPECT_GT(page.findText(QStringLiteral("depois"))->rect.top(), page.findText(QStringLiteral("fim"))->rect.bottom() - 0.01);
    relatorio.report().produce(rows, printedAt());
    // As with the page base, producing twice reads the logo only once.
    EXPECT_EQ(reads, 1);
}

} // namespace
} // namespace zavra::compras

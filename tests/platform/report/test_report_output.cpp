// The renderers: PDF files (checked with poppler's tools), printing and its redirection to PDF.
#include "ReportTestKit.h"

#include "platform/report/PrintOutput.h"
#include "platform/report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zavra;
using namespace zavra::report;
using namespace zavra::report::testkit;

namespace {

// Resolves the tool through the PATH and waits up to 30 seconds for it. Only standard output is
// returned, so a tool that cannot start yields an empty string and the caller's text checks fail.
QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(QStandardPaths::findExecutable(tool), args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Checks that `needles` occur in `text` in that order.
::testing::AssertionResult inOrder(const QString& text, const QStringList& needles) {
    // Each search starts just past the end of the previous match. For example, with text "ab cd"
    // and needles {"ab", "cd"}, "ab" is found at 0, `at` becomes 2, and "cd" is found at 3.
    qsizetype at = 0;
    for (const QString& n : needles) {
        const qsizetype found = text.indexOf(n, at);
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "'" << n.toStdString() << "' missing after position " << at << " in:\n"
                   << text.toStdString();
        at = found + n.size();
    }
    return ::testing::AssertionSuccess();
}

// Reads only the first five bytes and compares them with the PDF header signature. A missing,
// unreadable or shorter file gives false.
bool isPdf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(5) == "%PDF-";
}

} // namespace

// Sixty rows in the Brazilian locale, rendered to a PDF file and read back with poppler's pdfinfo
// and pdftotext, so the test checks the file itself and not just the in-memory pages.
TEST(ReportPdf, TextsComeOutInOrderWithAccentsOnA4Pages) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
        QStandardPaths::findExecutable("pdfinfo").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    // The expected amounts below, such as "1.000,25", use "." for grouping and "," for decimals.
    LocaleGuard locale("pt_BR");
    QTemporaryDir dir;
    Report r = listingReport();
    // The hook changes the label before the pages are laid out. The new text is then expected at
    // the top of both pages, not only the first.
    r.setBeforePrint([](Report& report) {
        report.findElement("QRLabel1")->text = "Relação Inconsistências Contabilização";
    });
    RowsDataSource rows(listingColumns());
    // Row i gets the value i * 1000.25, so row 1 prints as 1.000,25, row 2 as 2.000,50 and row 49
    // as 49.012,25. Row 2 alone carries the accented description.
    for (int i = 1; i <= 60; ++i)
        rows.addRow({"A", double(i),
                     i == 2 ? QStringLiteral("Ação número dois: razão, período, espécie")
                            : QStringLiteral("Item %1").arg(i),
                     i * 1000.25, QVariant()});
    const ReportDocument doc = r.produce(rows, printedAt());
    // These rows fill exactly two pages. Page 1 ends with Item 49, which the checks on page1 below
    // rely on.
    ASSERT_EQ(doc.pageCount(), 2);
    const QString path = dir.filePath("relatorio.pdf");
    ASSERT_TRUE(doc.writePdf(path));
    ASSERT_TRUE(isPdf(path));

    const QString info = runTool("pdfinfo", {path});
    // A4 is 210 x 297 mm, which at 72 points per inch gives 595.3 x 841.9 points. The pattern
    // therefore accepts 841 or 842, with or without a fraction.
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2"))) << info.toStdString();
    EXPECT_TRUE(
        info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    // The title in the PDF's metadata comes from the report's title, not from the label text
    // changed by the hook.
    EXPECT_TRUE(info.contains("Relação de Teste")) << "the document's title";

    // -f and -l limit the extraction to page 1, -layout keeps the printed arrangement, and "-"
    // sends the text to standard output.
    const QString page1 = runTool("pdftotext", {"-f", "1", "-l", "1", "-layout", path, "-"});
    EXPECT_TRUE(inOrder(page1, {"Relação Inconsistências Contabilização", "Código", "Descrição", "Valor", "1",
                                "Item 1", "1.000,25", "Ação número dois: razão, período, espécie", "2.000,50",
                                "Item 49", "49.012,25", "ZAVRA - Sistemas Corporativos",
                                "Emissão:", "05/03/2024 14:30:15", "Página 1 de 2"}));
    // Confirms that the page break falls between rows 49 and 50.
    EXPECT_FALSE(page1.contains("Item 50"));
    const QString page2 = runTool("pdftotext", {"-f", "2", "-l", "2", "-layout", path, "-"});
    EXPECT_TRUE(
        inOrder(page2, {"Relação Inconsistências Contabilização", "Item 50", "Item 60", "Página 2 de 2"}));
}

TEST(ReportPdf, LandscapePagesAndUnwritableFiles) {
    if (QStandardPaths::findExecutable("pdfinfo").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    Report r = listingReport();
    r.pageSetup().orientation = QPageLayout::Landscape;
    RowsDataSource rows = listingRows(5);
    const ReportDocument doc = r.produce(rows, printedAt());
    const QString path = dir.filePath("paisagem.pdf");
    ASSERT_TRUE(doc.writePdf(path));
    // In landscape the dimensions swap, so the width is now the 841/842 value.
    EXPECT_TRUE(
        runTool("pdfinfo", {path}).contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595")))
        << "A4 lying down";
    // The title still ends at the right margin of the wider page.
    EXPECT_NEAR(doc.page(0).findText("Título do Relatório")->rect.right(), 297 - 10, 0.01);

    // A write into a folder that does not exist is a failure and throws, instead of returning
    // false.
    EXPECT_THROW(doc.writePdf(dir.filePath("nao/existe/x.pdf")), ReportError);
    RowsDataSource none(listingColumns());
    const ReportDocument empty = r.produce(none, printedAt());
    // A report with no rows has nothing to write. writePdf reports this with false, not with an
    // exception, and the next line checks that no file is left behind.
    EXPECT_FALSE(empty.writePdf(dir.filePath("vazio.pdf")));
    EXPECT_FALSE(QFile::exists(dir.filePath("vazio.pdf")));
}

TEST(PrintOutput, RedirectsPrinterOutputToPdfFilesOrFolders) {
    PrintSettingsGuard guard;
    QTemporaryDir dir;
    Report r = listingReport();
    // The title holds "../" steps and a "/" separator, which the redirect must not turn into a
    // path that leaves the chosen folder.
    r.setTitle("../../fora/Solicitação de Compras");
    RowsDataSource rows = listingRows(3);
    const ReportDocument doc = r.produce(rows, printedAt());

    // The host's option naming a folder: a new file there per print, named after the title but
    // never outside the folder.
    const QString folder = dir.filePath("impressao/");
    // The trailing "/" makes the redirect a folder. That folder does not exist yet, and the checks
    // below expect the files inside it.
    PrintOutput::setPdfRedirect(folder);
    const QString first = PrintOutput::print(doc);
    const QString second = PrintOutput::print(doc);
    // Two prints of the same document must not overwrite each other.
    EXPECT_NE(first, second);
    for (const QString& path : {first, second}) {
        EXPECT_TRUE(isPdf(path)) << path.toStdString();
        // Comparing absolute paths proves that the "../" in the title did not move the file out of
        // the folder.
        EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(folder).absolutePath());
        // The expected prefix shows the "../" steps dropped and the separators and spaces turned
        // into "_". Further characters follow the prefix, which keeps the two names apart.
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("fora_Solicitação_de_Compras_"))
            << path.toStdString();
    }

    // The environment variable naming a file, when the host sets nothing.
    PrintOutput::clearPdfRedirect();
    const QString file = dir.filePath("saida.pdf");
    // With the host option cleared, the value of this variable is used as a single output file.
    qputenv("ZAVRA_PRINT_TO_PDF", file.toUtf8());
    // pdfRedirect reports the redirect actually in force, here the one taken from the environment.
    EXPECT_EQ(PrintOutput::pdfRedirect(), file);
    EXPECT_EQ(PrintOutput::print(doc), file);
    EXPECT_TRUE(isPdf(file));
    // The host's option wins over the environment.
    PrintOutput::setPdfRedirect(dir.filePath("host.pdf"));
    EXPECT_EQ(PrintOutput::print(doc), dir.filePath("host.pdf"));

    // Nothing to print: no file.
    RowsDataSource none(listingColumns());
    PrintOutput::setPdfRedirect(dir.filePath("vazio.pdf"));
    // A document without pages prints nothing and returns an empty path.
    EXPECT_EQ(PrintOutput::print(r.produce(none, printedAt())), QString());
    EXPECT_FALSE(QFile::exists(dir.filePath("vazio.pdf")));

    // Here the redirect names a file whose parent folders do not exist, and printing throws
    // ReportError.
    PrintOutput::setPdfRedirect(dir.filePath("nao/existe.pdf/x.pdf"));
    EXPECT_THROW(PrintOutput::print(doc), ReportError);
}

TEST(PrintOutput, WithoutPrinterOrRedirectionTheUserIsTold) {
    // Skipped on machines with a printer, where printing would go to that printer.
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    PrintSettingsGuard guard;
    // An empty path given as the host option means no host redirection.
    PrintOutput::setPdfRedirect(QString());
    Report r = listingReport();
    RowsDataSource rows = listingRows(1);
    try {
        PrintOutput::print(r.produce(rows, printedAt()));
        FAIL() << "printed without a printer";
    } catch (const ReportError& e) {
        // The user sees this exact message, so it is compared in full.
        EXPECT_EQ(e.message(), "Nenhuma impressora está instalada neste computador.");
    }
}

TEST(ReportPaint, TextsSitInTheirFramesAsAligned) {
    // One detail row of four texts, painted at 5 pixels per millimetre.
    Report r;
    r.setBaseFont(TextFont::of("Arial", 10));
    // A 40 mm detail band with four labels, placed 8 mm apart from the top of the band. Each label
    // takes its text, then left, top and width in mm.
    Band detail(Band::Kind::Detail, 40);
    detail.add(Element::label("ABC", 10, 2, 60));
    detail.add(Element::label("ABC", 10, 10, 60).withAlignment(Qt::AlignRight));
    detail.add(Element::label("ABC", 10, 18, 60).withAlignment(Qt::AlignHCenter));
    // Forty "W"s cannot fit in a 30 mm frame, which is what the last checks rely on.
    detail.add(Element::label(QString(40, QLatin1Char('W')), 10, 26, 30));
    r.setBand(detail);
    RowsDataSource rows = listingRows(1);
    const ReportDocument doc = r.produce(rows, printedAt());
    constexpr double pxPerMm = 5;
    // The image is an A4 page at 5 pixels per mm, 1050 x 1485 pixels.
    QImage image(int(210 * pxPerMm), int(297 * pxPerMm), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // The scaling lets paintPage draw in millimetres while each millimetre covers 5 pixels.
        p.scale(pxPerMm, pxPerMm);
        doc.paintPage(0, p);
    }
    // The horizontal extent of the ink between two heights on the page, in mm.
    auto ink = [&](double top, double bottom) {
        // If no dark pixel turns up, the sentinels stay as they are and every range assertion
        // below fails.
        double left = 1e9, right = -1;
        // Pixel x covers x/5 to (x+1)/5 mm, so the right edge uses x + 1. A dark pixel at x = 400
        // gives left 80 and right 80.2.
        for (int y = int(top * pxPerMm); y < int(bottom * pxPerMm); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x / pxPerMm);
                    right = std::max(right, (x + 1) / pxPerMm);
                }
        return std::pair(left, right);
    };
    // The report's page margin is 10 mm. The frames span 10 to 70 mm inside it, which is 20 to 80
    // mm on the page.
    const double frameLeft = 10 + 10, frameRight = 10 + 70; // page margin + frame
    // Each 6 mm strip starts at a label's top and stops before the next label begins.
    const auto [l1, r1] = ink(10 + 2, 10 + 8);
    EXPECT_NEAR(l1, frameLeft, 0.6);
    const auto [l2, r2] = ink(10 + 10, 10 + 16);
    EXPECT_NEAR(r2, frameRight, 0.6);
    // Right alignment must move the same text as a block, so its ink keeps the width of the
    // left-aligned copy.
    EXPECT_NEAR(r2 - l2, r1 - l1, 0.4);
    const auto [l3, r3] = ink(10 + 18, 10 + 24);
    // The frame centre is at 50 mm on the page.
    EXPECT_NEAR((l3 + r3) / 2, (frameLeft + frameRight) / 2, 0.6);
    const auto [l4, r4] = ink(10 + 26, 10 + 32);
    EXPECT_GE(l4, frameLeft - 0.2);
    EXPECT_LE(r4, frameLeft + 30 + 0.2) << "a text too wide for its frame is cut at the frame";
    // Requiring ink past 48 mm shows that the long text is cut at the frame, not shrunk or
    // dropped.
    EXPECT_GT(r4, frameLeft + 28);
}

TEST(ReportPaint, PrinterPathHonoursAPageRange) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    Report r = listingReport();
    // 120 rows make three pages, with rows 50 to 98 on page 2 and rows 99 to 120 on page 3.
    RowsDataSource rows = listingRows(120);
    const ReportDocument doc = r.produce(rows, printedAt());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("impressora.pdf"));
    // Page numbers in the range start at 1. The footers still count all three pages of the
    // document.
    printer.setFromTo(2, 3);
    doc.print(printer);
    const QString text = runTool("pdftotext", {"-layout", dir.filePath("impressora.pdf"), "-"});
    EXPECT_TRUE(inOrder(text, {"Item 50", "Página 2 de 3", "Item 99", "Página 3 de 3"}));
    // The first page is left out of the printed file entirely.
    EXPECT_FALSE(text.contains("Página 1 de 3"));
}

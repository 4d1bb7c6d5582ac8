// The viewer widget and the engine's preview window, driven as a user (or a window built on them)
// would: paging, zoom, scrolling keys, status text, printing and saving.
#include "ReportTestKit.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportViewer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zavra;
using namespace zavra::report;
using namespace zavra::report::testkit;

namespace {

// 120 rows give the three pages that the tests below count on.
ReportDocument threePages() {
    Report r = listingReport();
    RowsDataSource rows = listingRows(120);
    return r.produce(rows, printedAt());
}

// Keeps the first argument of each signal emission, in the order the signals were emitted.
QList<int> ints(const QSignalSpy& spy) {
    QList<int> out;
    for (const auto& args : spy)
        out << args.at(0).toInt();
    return out;
}

// Converts mm at a zoom percentage to screen pixels: mm / 25.4 gives inches, times kScreenDpi,
// rounded. For example, 297 mm at 50 % is 148.5 mm before the conversion.
int pixels(double mm, int percentage) {
    return int(std::lround(mm * percentage / 100.0 * ReportViewer::kScreenDpi / 25.4));
}

struct Viewer {
    ReportViewer v;
    // Showing the widget at a fixed size gives it a real viewport, which the scroll ranges and
    // fitting zooms are measured against.
    Viewer() {
        v.resize(800, 600);
        v.show();
    }
};

} // namespace

TEST(ReportViewer, NavigationReportsEveryPageShown) {
    Viewer w;
    ReportViewer& v = w.v;
    // With no document the viewer reports page 0. Once a document is set, pages count from 1.
    EXPECT_EQ(v.currentPage(), 0);
    QSignalSpy pages(&v, &ReportViewer::pageChanged);
    QSignalSpy status(&v, &ReportViewer::statusChanged);
    v.setDocument(threePages());
    EXPECT_EQ(v.pageCount(), 3);
    EXPECT_EQ(v.statusText(), "Página 1 de 3");

    v.nextPage();
    v.lastPage();
    v.nextPage();   // beyond the end: stays on the last page
    v.gotoPage(0);  // before the start: the first page
    v.gotoPage(99); // beyond: the last
    v.priorPage();
    v.firstPage();
    v.priorPage();
    // Every navigation call emits, even one that leaves the page unchanged. Page numbers are
    // clamped to the range 1 to 3. The trace is setDocument 1, next 2, last 3, next 3, goto(0) 1,
    // goto(99) 3, prior 2, first 1, prior 1.
    EXPECT_EQ(ints(pages), (QList<int>{1, 2, 3, 3, 1, 3, 2, 1, 1}));
    EXPECT_EQ(v.currentPage(), 1);
    QStringList texts;
    for (const auto& args : status)
        texts << args.at(0).toString();
    EXPECT_EQ(texts, (QStringList{"Página 1 de 3", "Página 2 de 3", "Página 3 de 3", "Página 1 de 3",
                                  "Página 3 de 3", "Página 2 de 3", "Página 1 de 3"}))
        << "the status changes only when its text does";
}

TEST(ReportViewer, ZoomSettingsAndPercentages) {
    Viewer w;
    ReportViewer& v = w.v;
    v.setDocument(threePages());
    QSignalSpy zoom(&v, &ReportViewer::zoomChanged);

    v.setZoomPercentage(100);
    EXPECT_EQ(v.zoomSetting(), ReportViewer::ZoomSetting::Percentage);
    EXPECT_EQ(v.zoomPercentage(), 100);
    // At a percentage zoom, the vertical range is the page height in pixels plus kDeadSpace above
    // and below it.
    EXPECT_EQ(v.verticalRange(), pixels(297, 100) + 2 * ReportViewer::kDeadSpace);
    v.setZoomPercentage(50);
    EXPECT_EQ(v.verticalRange(), pixels(297, 50) + 2 * ReportViewer::kDeadSpace);
    // zoomChanged carries the new percentage on each change.
    EXPECT_EQ(ints(zoom), (QList<int>{100, 50}));

    // Page width: the page and its borders fill the width beside the vertical scroll bar,
    // nothing scrolls sideways.
    v.setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    EXPECT_TRUE(v.verticalScrollBar()->isVisible());
    EXPECT_EQ(v.horizontalRange(), v.visibleWidth());
    // The percentage is a whole number, so the fit can only be approximate. That is why a few
    // pixels of tolerance are allowed.
    EXPECT_NEAR(pixels(210, v.zoomPercentage()) + 2 * ReportViewer::kDeadSpace, v.visibleWidth(), 6);
    EXPECT_GT(v.verticalRange(), v.visibleHeight());

    // Whole page: nothing scrolls at all, and the page's height fills the view.
    v.setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    EXPECT_EQ(v.verticalRange(), v.visibleHeight());
    EXPECT_EQ(v.horizontalRange(), v.visibleWidth());
    EXPECT_NEAR(pixels(297, v.zoomPercentage()) + 2 * ReportViewer::kDeadSpace, v.visibleHeight(), 6);
    // Fitting 297 mm into a view 600 pixels high needs less than half size.
    EXPECT_LT(v.zoomPercentage(), 50);

    // Fitting zooms follow the window's size.
    const int before = v.zoomPercentage();
    zoom.clear();
    v.resize(800, 900);
    // A taller window lets the whole page show at a larger zoom. The new value is announced
    // through zoomChanged.
    EXPECT_GT(v.zoomPercentage(), before);
    ASSERT_FALSE(zoom.isEmpty());
    EXPECT_EQ(zoom.last().at(0).toInt(), v.zoomPercentage());
}

TEST(ReportViewer, ScrollKeysMoveThroughPagesAtTheirEdges) {
    Viewer w;
    ReportViewer& v = w.v;
    // The small view makes one page span several screens at 100 %.
    v.resize(400, 300);
    v.setDocument(threePages());
    v.setZoomPercentage(100);
    // This is the largest scroll position, where the bottom of the page is in view.
    const int bottom = v.verticalRange() - v.visibleHeight();
    ASSERT_GT(bottom, v.visibleHeight()) << "a page needs a few screens at 100 %";

    QTest::keyClick(&v, Qt::Key_PageDown);
    // Page Down inside a page scrolls by one visible height and stays on the same page.
    EXPECT_EQ(v.verticalPosition(), v.visibleHeight());
    EXPECT_EQ(v.currentPage(), 1);
    QTest::keyClick(&v, Qt::Key_End);
    EXPECT_EQ(v.verticalPosition(), bottom);
    EXPECT_EQ(v.currentPage(), 1) << "End alone scrolls to the bottom of the page";
    QTest::keyClick(&v, Qt::Key_PageDown);
    EXPECT_EQ(v.currentPage(), 2) << "Page Down at the bottom shows the next page";
    EXPECT_EQ(v.verticalPosition(), 0);
    QTest::keyClick(&v, Qt::Key_PageUp);
    EXPECT_EQ(v.currentPage(), 1) << "Page Up at the top shows the previous page";
    // Page Up at the top of a page moves to the previous page and shows its bottom.
    EXPECT_EQ(v.verticalPosition(), bottom);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End goes to the last page, and Ctrl+Home goes back to the first.
    EXPECT_EQ(v.currentPage(), 3);
    QTest::keyClick(&v, Qt::Key_Home);
    EXPECT_EQ(v.currentPage(), 3);
    EXPECT_EQ(v.verticalPosition(), 0);
    QTest::keyClick(&v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(v.currentPage(), 1);
    QTest::keyClick(&v, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(v.currentPage(), 1) << "Ctrl+Shift+End only scrolls";
    EXPECT_EQ(v.verticalPosition(), bottom);
    QTest::keyClick(&v, Qt::Key_Down);
    // Down at the bottom of a page neither scrolls nor turns the page, unlike Page Down.
    EXPECT_EQ(v.verticalPosition(), bottom);
    QTest::keyClick(&v, Qt::Key_Up);
    // Up scrolls by scrollIncrement.
    EXPECT_EQ(v.verticalPosition(), bottom - v.scrollIncrement());

    // When the whole page shows, Page Down turns pages at once.
    v.setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    // With no scroll range left, Page Down has no screen to scroll, so it turns the page at once.
    QTest::keyClick(&v, Qt::Key_PageDown);
    EXPECT_EQ(v.currentPage(), 2);
}

TEST(ReportViewer, GeneratesItsReportOnRequestAndPaintsIt) {
    Viewer w;
    ReportViewer& v = w.v;
    Report r = listingReport();
    RowsDataSource rows = listingRows(60);
    // Setting a report does not produce pages by itself. generate() must be called.
    v.setReport(&r, &rows);
    EXPECT_FALSE(v.isGenerated());
    QSignalSpy status(&v, &ReportViewer::statusChanged);
    v.generate();
    EXPECT_TRUE(v.isGenerated());
    EXPECT_EQ(v.pageCount(), 2);
    ASSERT_GE(status.size(), 2);
    // The progress text comes first, then the page status once the pages exist.
    EXPECT_EQ(status.at(0).at(0).toString(), "Gerando o relatório...");
    EXPECT_EQ(v.statusText(), "Página 1 de 2");

    // The page is painted: dark around it, paper and ink on it.
    v.setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    const QImage shot = v.viewport()->grab().toImage();
    // Pixel (2, 2) lies in the dead space around the page, painted in the palette's Dark colour.
    EXPECT_EQ(shot.pixel(2, 2), v.palette().color(QPalette::Dark).rgb());
    const QPoint centre(shot.width() / 2, shot.height() / 2);
    int ink = 0, paper = 0;
    // Scans the middle column between the dead margins. Pixels in the Base colour count as paper,
    // and dark ones count as ink.
    for (int y = ReportViewer::kDeadSpace; y < shot.height() - ReportViewer::kDeadSpace; ++y) {
        const QColor c = shot.pixelColor(centre.x(), y);
        if (c.rgb() == v.palette().color(QPalette::Base).rgb())
            ++paper;
        else if (c.lightness() < 160)
            ++ink;
    }
    EXPECT_GT(paper, 0);
    EXPECT_GT(ink, 0);

    // A failing generation leaves the status clear and reports the failure to the caller.
    Report bad = listingReport();
    // The field names a column the rows do not have, so generation throws ReportError.
    bad.band(Band::Kind::Detail)->add(Element::fieldText("NAO_EXISTE", 0, 0));
    v.setReport(&bad, &rows);
    EXPECT_THROW(v.generate(), ReportError);
    EXPECT_EQ(v.statusText(), "");
}

TEST(ReportViewer, PrintsThroughThePrinterSettings) {
    PrintSettingsGuard guard;
    QTemporaryDir dir;
    PrintOutput::setPdfRedirect(dir.filePath("impresso.pdf"));
    Viewer w;
    ReportViewer& v = w.v;
    // With no document, print does nothing and returns an empty path.
    EXPECT_EQ(v.print(), QString()) << "nothing to print yet";
    v.setDocument(threePages());
    EXPECT_EQ(v.print(), dir.filePath("impresso.pdf"));
    EXPECT_TRUE(QFile::exists(dir.filePath("impresso.pdf")));
    // After printing, the status tells the user where the output went.
    EXPECT_EQ(v.statusText(), "Relatório enviado para " + dir.filePath("impresso.pdf"));

    PrintOutput::setPdfRedirect(dir.filePath("nao/existe/x.pdf"));
    EXPECT_THROW(v.print(), ReportError);
    // A failed print puts back the usual page status.
    EXPECT_EQ(v.statusText(), "Página 1 de 3");
}

TEST(ReportPreview, OpensFittingThePageAndKeepsPageBoxAndViewerTogether) {
    ReportPreview p(threePages());
    p.resize(1000, 700);
    p.show();
    ReportViewer& v = *p.viewer();
    // The window title is the word "Visualização -" followed by the report's title.
    EXPECT_EQ(p.windowTitle(), "Visualização - Relação de Teste");
    EXPECT_EQ(v.zoomSetting(), ReportViewer::ZoomSetting::WholePage);
    EXPECT_EQ(p.zoomBox()->currentText(), "Página Inteira");
    EXPECT_EQ(p.pageBox()->value(), 1);
    EXPECT_EQ(p.pageBox()->maximum(), 3);
    EXPECT_EQ(p.statusLabel()->text(), "Página 1 de 3");

    // The page box and the viewer stay in step in both directions: the box moves the viewer, and
    // viewer navigation updates the box.
    p.pageBox()->setValue(2);
    EXPECT_EQ(v.currentPage(), 2);
    v.lastPage();
    EXPECT_EQ(p.pageBox()->value(), 3);
    EXPECT_EQ(p.statusLabel()->text(), "Página 3 de 3");
    // The toolbar actions are found by object name, the same names a window built on the preview
    // would use.
    p.findChild<QAction*>("B_Primeira")->trigger();
    EXPECT_EQ(p.pageBox()->value(), 1);
    p.findChild<QAction*>("B_Proxima")->trigger();
    EXPECT_EQ(v.currentPage(), 2);
    p.findChild<QAction*>("B_Anterior")->trigger();
    p.findChild<QAction*>("B_Ultima")->trigger();
    EXPECT_EQ(v.currentPage(), 3);

    struct Zoom {
        const char* entry;
        ReportViewer::ZoomSetting setting;
        // A zero percentage means the value depends on the window size, so it is not checked.
        int percentage; // 0: depends on the window
    };
    for (const Zoom z : {Zoom{"Tamanho Normal", ReportViewer::ZoomSetting::Percentage, 100},
                         Zoom{"100%", ReportViewer::ZoomSetting::Percentage, 100},
                         Zoom{"10%", ReportViewer::ZoomSetting::Percentage, 10},
                         Zoom{"150%", ReportViewer::ZoomSetting::Percentage, 150},
                         Zoom{"Largura da Página", ReportViewer::ZoomSetting::PageWidth, 0},
                         Zoom{"Página Inteira", ReportViewer::ZoomSetting::WholePage, 0}}) {
        // Entries are applied by their visible text. "Tamanho Normal" means 100 %.
        p.applyZoomEntry(z.entry);
        EXPECT_EQ(v.zoomSetting(), z.setting) << z.entry;
        if (z.percentage) {
            EXPECT_EQ(v.zoomPercentage(), z.percentage) << z.entry;
        }
        EXPECT_EQ(p.zoomBox()->currentText(), z.entry);
    }
    // The combo box lists exactly as many entries as zoomEntries returns.
    EXPECT_EQ(ReportPreview::zoomEntries().size(), p.zoomBox()->count());
    p.close();
}

TEST(ReportPreview, KeysPrintSaveAndClose) {
    PrintSettingsGuard guard;
    QTemporaryDir dir;
    PrintOutput::setPdfRedirect(dir.filePath("impressoras/"));
    ReportPreview p(threePages());
    QSignalSpy finished(&p, &ReportPreview::finished);
    p.show();
    // The window must be active for keyboard shortcuts like Ctrl+P to reach it.
    QApplication::setActiveWindow(&p);
    p.viewer()->setFocus();

    QTest::keyClick(&p, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(QDir(dir.filePath("impressoras")).entryList({"*.pdf"}).size(), 1) << "Ctrl+P prints";
    EXPECT_TRUE(p.statusLabel()->text().startsWith("Relatório enviado para "));

    QString suggested;
    // The chooser replaces the file dialog. It returns a path without an extension, which saving
    // must complete with ".pdf".
    ReportPreview::setFileChooser([&](QWidget*, const QString& s) {
        suggested = s;
        return dir.filePath("salvo");
    });
    QTest::keyClick(&p, Qt::Key_S, Qt::ControlModifier);
    // The suggested name is the report's title with ".pdf" added.
    EXPECT_TRUE(suggested.endsWith("Relação de Teste.pdf")) << suggested.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("salvo.pdf"))) << "saved as PDF, extension added";
    EXPECT_EQ(p.statusLabel()->text(), "Relatório gravado em " + dir.filePath("salvo.pdf"));
    // An empty path from the chooser means the user cancelled.
    ReportPreview::setFileChooser([](QWidget*, const QString&) { return QString(); });
    p.saveAsPdf(); // cancelled: nothing happens
    EXPECT_EQ(p.statusLabel()->text(), "Relatório gravado em " + dir.filePath("salvo.pdf"));
    // The chooser is set on the class, not on this window, and the first lambda captured locals by
    // reference, so it is cleared before those locals go out of scope.
    ReportPreview::setFileChooser(nullptr);

    // A failure to print goes to the installed error handler, or else to the status line.
    PrintOutput::setPdfRedirect(dir.filePath("nao/existe/x.pdf"));
    // With no error handler installed, the failure message goes to the status line.
    p.print();
    EXPECT_TRUE(p.statusLabel()->text().startsWith("Não foi possível gravar o arquivo"));
    QString handled;
    // The handler receives the exception together with the window it came from.
    ReportPreview::setErrorHandler([&](std::exception_ptr e, QWidget* window) {
        EXPECT_EQ(window, &p);
        try {
            std::rethrow_exception(e);
        } catch (const ReportError& err) {
            handled = err.message();
        }
    });
    p.print();
    // The handler is cleared for the same reason as the chooser: it captures locals by reference.
    ReportPreview::setErrorHandler(nullptr);
    EXPECT_TRUE(handled.startsWith("Não foi possível gravar o arquivo"));

    QTest::keyClick(&p, Qt::Key_Escape);
    EXPECT_FALSE(p.isVisible()) << "Esc closes";
    // Closing with Esc emits finished exactly once.
    EXPECT_EQ(finished.size(), 1);
}

TEST(ReportPreview, RunPreviewReturnsWhenTheWindowCloses) {
    ReportPreview p(threePages());
    QSignalSpy finished(&p, &ReportPreview::finished);
    // The "user" closes the window once it is showing, from inside the preview's own loop.
    QMetaObject::invokeMethod(&p, &QWidget::close, Qt::QueuedConnection);
    // runPreview blocks until the window closes.
    runPreview(p);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(p.isVisible());
    // The maximized flag shows that runPreview opened the window maximized.
    EXPECT_TRUE(p.windowState() & Qt::WindowMaximized);

    // A report without pages shows no preview at all.
    Report r = listingReport();
    RowsDataSource none(listingColumns());
    // With no rows, previewReport returns false, and the loop below checks that no window was left
    // visible.
    EXPECT_FALSE(previewReport(r, none));
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
}

// The preview window: produced once per showing, paging buttons and keys, the page box, zoom,
// printing and closing.
#include "platform/report/PrintOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"
#include "platform/report/RowsDataSource.h"
#include "platform/ui/Modal.h"
#include "reports/NumEdit.h"
#include "reports/U_Preview.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace zavra::compras {
namespace {

using report::ReportViewer;

// Builds a one-column report with ten rows per requested page, so Listing(3) yields 30 rows and
// three pages; produced counts each run of the report's before-print step, which lets tests check
// how often the report was generated.
struct Listing {
    report::Report report;
    report::RowsDataSource rows{{QStringLiteral("X")}};
    int produced = 0;
    explicit Listing(int pages) {
        report::Band d(report::Band::Kind::Detail, 27.7); // ten rows a page
        d.add(report::Element::fieldText(QStringLiteral("X"), 0, 0, 50));
        report.setBand(d);
        report.setTitle(QStringLiteral("Listagem"));
        // The hook captures this, so a Listing must stay where it was built and not be copied or
        // moved while the report can still run the hook.
        report.setBeforePrint([this](report::Report&) { ++produced; });
        for (int i = 0; i < pages * 10; ++i)
            rows.addRow({QStringLiteral("linha %1").arg(i)});
    }
};

// Each test hands a Listing and a script to execute; the script runs against the live preview
// window, and ModalScope supplies the window the script receives.
class PreviewTest : public ::testing::Test {
protected:
    // Runs Execute with the script acting on the shown, active window.
    void execute(Listing& listing, std::function<void(TF_Preview&)> script) {
        TF_Preview preview;
        // The script is queued before Execute is called, so it is already waiting when Execute
        // shows the window.
        modal->queue([&](QWidget& window) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            QApplication::processEvents();
            // The cast relies on the window passed to the script being the TF_Preview itself.
            script(static_cast<TF_Preview&>(window));
        });
        preview.Execute(listing.report, listing.rows);
        // Fails the test if the queued script never ran, which would otherwise let every
        // expectation inside it pass unchecked.
        EXPECT_TRUE(modal->allScriptsUsed());
    }
    static void key(TF_Preview& p, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        // Keys go to the page box, which is where the preview receives its paging and menu keys in
        // these tests.
        QTest::keyClick(p.NumEdit1, k, m);
    }
    // The largest vertical scroll position on a page: a range of 1500 with 600 visible gives 900.
    static int bottom(const ReportViewer& v) { return v.verticalRange() - v.visibleHeight(); }

    ui::ModalScope modal;
};

TEST_F(PreviewTest, ProducesOnceWhenShownAndTheFocusComingBackChangesNothing) {
    Listing listing(3);
    execute(listing, [&](TF_Preview& p) {
        EXPECT_TRUE(p.Executed);
        EXPECT_TRUE(p.NumEdit1->hasFocus());
        EXPECT_EQ(p.ppViewer1->pageCount(), 3);
        EXPECT_EQ(p.OmbrixComboBox1->currentText(), QStringLiteral("Largura da Página"));
        EXPECT_NE(p.L_Status->text(), QStringLiteral("..."));
        // Moving the focus away and back to the page box must not produce the report a second
        // time.
        p.OmbrixComboBox1->setFocus();
        p.NumEdit1->setFocus();
        EXPECT_EQ(listing.produced, 1);
    });
    // Still one after Execute returns, so closing the window does not produce the report again
    // either.
    EXPECT_EQ(listing.produced, 1);
}

TEST_F(PreviewTest, PagingKeysRunAcrossPageEdges) {
    Listing listing(4);
    execute(listing, [&](TF_Preview& p) {
        ReportViewer& v = *p.ppViewer1;
        // If the page fit the window, bottom would be 0 and the top and the bottom of a page could
        // not be told apart.
        ASSERT_GT(bottom(v), 0) << "the page must be taller than the window at page width";
        // Page Down scrolls, and at the bottom of a page shows the next one from its top.
        key(p, Qt::Key_PageDown);
        EXPECT_EQ(v.currentPage(), 1);
        EXPECT_GT(v.verticalPosition(), 0);
        key(p, Qt::Key_End);
        EXPECT_EQ(v.verticalPosition(), bottom(v));
        EXPECT_EQ(v.currentPage(), 1);
        // Already at the bottom of page 1, so this Page Down moves to page 2 and shows it from the
        // top.
        key(p, Qt::Key_PageDown);
        EXPECT_EQ(v.currentPage(), 2);
        EXPECT_EQ(v.verticalPosition(), 0);
        // The page box follows the page the viewer shows.
        EXPECT_EQ(p.NumEdit1->Value(), 2);
        // Page Up at the top of a page shows the previous one from its bottom.
        key(p, Qt::Key_PageUp);
        EXPECT_EQ(v.currentPage(), 1);
        EXPECT_EQ(v.verticalPosition(), bottom(v));
        // Page Up at the top of the first page stays there.
        key(p, Qt::Key_Home);
        key(p, Qt::Key_PageUp);
        EXPECT_EQ(v.currentPage(), 1);
        EXPECT_EQ(v.verticalPosition(), 0);
        // Ctrl+End: last page; Ctrl+Shift+End only scrolls; Ctrl+Home: first page.
        key(p, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(v.currentPage(), 4);
        key(p, Qt::Key_PageDown);
        key(p, Qt::Key_End);
        key(p, Qt::Key_PageDown); // bottom of the last page: nowhere to go
        EXPECT_EQ(v.currentPage(), 4);
        key(p, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(v.currentPage(), 1);
        // With Shift added, Ctrl+End scrolls to the bottom of the current page and does not change
        // the page.
        key(p, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(v.currentPage(), 1);
        EXPECT_EQ(v.verticalPosition(), bottom(v));
        const int before = v.verticalPosition();
        key(p, Qt::Key_Up);
        // Up scrolls by exactly one scroll increment.
        EXPECT_EQ(v.verticalPosition(), before - v.scrollIncrement());
    });
}

TEST_F(PreviewTest, PageBoxAndButtons) {
    Listing listing(5);
    execute(listing, [&](TF_Preview& p) {
        ReportViewer& v = *p.ppViewer1;
        // Selecting everything first makes the typed digits replace the old page number.
        p.NumEdit1->selectAll();
        QTest::keyClicks(p.NumEdit1, QStringLiteral("3"));
        key(p, Qt::Key_Return);
        EXPECT_EQ(v.currentPage(), 3);
        // Return jumps to the page and leaves the focus in the page box.
        EXPECT_TRUE(p.NumEdit1->hasFocus());
        // The results show the buttons' roles: 6 goes to the last page, 4 to the previous, 3 to
        // the first and 5 to the next.
        p.SpeedButton6->click();
        EXPECT_EQ(v.currentPage(), 5);
        EXPECT_EQ(p.NumEdit1->text(), QStringLiteral("5"));
        p.SpeedButton4->click();
        EXPECT_EQ(p.NumEdit1->text(), QStringLiteral("4"));
        p.SpeedButton3->click();
        EXPECT_EQ(v.currentPage(), 1);
        p.SpeedButton5->click();
        EXPECT_EQ(v.currentPage(), 2);
        // Beyond the report: the viewer keeps to the pages there are.
        p.NumEdit1->selectAll();
        QTest::keyClicks(p.NumEdit1, QStringLiteral("99"));
        key(p, Qt::Key_Return);
        // A page past the end stops at the last page, here 5.
        EXPECT_EQ(v.currentPage(), 5);
    });
}

TEST_F(PreviewTest, ZoomEntries) {
    Listing listing(1);
    execute(listing, [&](TF_Preview& p) {
        ReportViewer& v = *p.ppViewer1;
        struct Case {
            const char* entry;
            ReportViewer::ZoomSetting setting;
            int percent; // 0: not checked
        } cases[] = {
            {"Página Inteira", ReportViewer::ZoomSetting::WholePage, 0},
            {"Tamanho Normal", ReportViewer::ZoomSetting::Percentage, 100},
            {"10%", ReportViewer::ZoomSetting::Percentage, 10},
            {"25%", ReportViewer::ZoomSetting::Percentage, 25},
            {"50%", ReportViewer::ZoomSetting::Percentage, 50},
            {"75%", ReportViewer::ZoomSetting::Percentage, 75},
            {"100%", ReportViewer::ZoomSetting::Percentage, 100},
            {"150%", ReportViewer::ZoomSetting::Percentage, 150},
            {"Largura da Página", ReportViewer::ZoomSetting::PageWidth, 0},
        };
        for (const auto& c : cases) {
            p.OmbrixComboBox1->setFocus();
            p.OmbrixComboBox1->setCurrentText(QString::fromUtf8(c.entry));
            // setCurrentText does not emit activated, so the signal is raised by hand as a user's
            // choice would raise it.
            emit p.OmbrixComboBox1->activated(p.OmbrixComboBox1->currentIndex());
            EXPECT_EQ(v.zoomSetting(), c.setting) << c.entry;
            if (c.percent)
                EXPECT_EQ(v.zoomPercentage(), c.percent) << c.entry;
            // After each zoom choice the focus returns to the page box.
            EXPECT_TRUE(p.NumEdit1->hasFocus()) << c.entry;
        }
        // Changing the zoom only redraws; the report is still produced once.
        EXPECT_EQ(listing.produced, 1);
    });
}

TEST_F(PreviewTest, CtrlPPrintsAndEscCloses) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("saida.pdf"));
    // Redirects printing into a PDF in the temporary directory, so Ctrl+P leaves a file the test
    // can look for.
    report::PrintOutput::setPdfRedirect(pdf);
    Listing listing(2);
    execute(listing, [&](TF_Preview& p) {
        QTest::keyClick(p.NumEdit1, Qt::Key_P, Qt::ControlModifier);
        EXPECT_TRUE(QFileInfo::exists(pdf));
        // Ctrl+G leaves the focus in the page box, while Ctrl+Z below moves it to the zoom list.
        QTest::keyClick(p.NumEdit1, Qt::Key_G, Qt::ControlModifier);
        EXPECT_TRUE(p.NumEdit1->hasFocus());
        QTest::keyClick(p.NumEdit1, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(p.OmbrixComboBox1->hasFocus());
        QTest::keyClick(p.OmbrixComboBox1, Qt::Key_Escape);
        EXPECT_FALSE(p.isVisible());
    });
    // Clears the redirect so later tests print normally.
    report::PrintOutput::clearPdfRedirect();
}

} // namespace
} // namespace zavra::compras

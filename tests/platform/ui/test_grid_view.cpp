// The data grid as the user works it: current row both ways, title clicks, bands, selection,
// footer and cell colours.
#include "tests/platform/ui/UiTestDb.h"

#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/BandedHeader.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/QueryTableModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace zavra;
using namespace zavra::ui;
using zavra::ui::test::HookRecorder;
using zavra::ui::test::LocaleScope;

namespace {

// Each test gets an ITEM table of three rows, a query over it in CODIGO order, a DataSource
// wrapping that query and a 500 by 300 grid bound to the source; the query is left closed, so each
// test opens it before reading rows.
class GridViewTest : public test::UiDbTest {
protected:
    void SetUp() override {
        UiDbTest::SetUp();
        exec(R"(
            CREATE TABLE ITEM (CODIGO NUMBER, NOME VARCHAR2(30), QTDE NUMBER, ATIVO NUMBER);
            INSERT INTO ITEM VALUES (1, 'UM', 10, 1), (2, 'DOIS', 20.5, 0), (3, 'TRES', 30, 1);
        )");
        // The ORDER BY fixes grid row r as record r + 1, since recNo counts from 1: grid row 1 is
        // recNo 2 in the tests below.
        q = query({QStringLiteral("SELECT CODIGO, NOME, QTDE, ATIVO FROM ITEM ORDER BY CODIGO")});
        ds = std::make_unique<db::DataSource>(q.get());
        grid = std::make_unique<DataGrid>();
        grid->resize(500, 300);
        grid->setDataSource(ds.get());
    }
    // Reset in reverse order of creation: the grid was given the DataSource's raw pointer and the
    // DataSource the query's, so each goes before what it was given.
    void TearDown() override {
        grid.reset();
        ds.reset();
        q.reset();
    }
    void show() {
        grid->show();
        // Processing events after show lays out the header and viewport, which titlePoint,
        // bandRect and visualRect read.
        QApplication::processEvents();
    }
    QPoint titlePoint(int column) const {
        QHeaderView* h = grid->horizontalHeader();
        // Middle of the section across, 4 pixels above the header's bottom, so the click lands on
        // the title row and not on a band caption at the top; a section at 100 and 80 wide gives x
        // = 140.
        return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() - 4);
    }

    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    std::unique_ptr<DataGrid> grid;
};

} // namespace

TEST_F(GridViewTest, TheCurrentRowIsTheDatasetsRecordBothWays) {
    q->open();
    show();
    EXPECT_EQ(grid->currentIndex().row(), 0);
    // Moving the dataset moves the grid: the last of three records is row 2.
    q->last();
    EXPECT_EQ(grid->currentIndex().row(), 2);
    // Row 1, column 2 in the grid becomes recNo 2, and selectedIndex reports the column, 2.
    grid->setCurrentIndex(grid->model()->index(1, 2));
    EXPECT_EQ(q->recNo(), 2);
    EXPECT_EQ(grid->selectedIndex(), 2);
    grid->setSelectedIndex(0);
    EXPECT_EQ(grid->currentIndex().column(), 0);
    EXPECT_EQ(q->recNo(), 2) << "changing column stays on the record";
}

TEST_F(GridViewTest, AMoveTheDatasetRefusesLeavesTheGridOnItsRecordAndReachesTheHook) {
    HookRecorder hook;
    q->open();
    show();
    // The refusal is an exception from the dataset's own event: the grid must stay on row 0 and
    // pass the message on to the exception hook that HookRecorder listens on.
    q->events().beforeScroll = [](db::Query&) { throw std::runtime_error("ORA-20001: não pode sair"); };
    grid->setCurrentIndex(grid->model()->index(2, 0));
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(grid->currentIndex().row(), 0);
    ASSERT_EQ(hook.messages.size(), 1);
    EXPECT_TRUE(hook.messages.first().startsWith(QStringLiteral("ORA-20001")));
    q->events().beforeScroll = nullptr;
}

TEST_F(GridViewTest, TitleClicksTellTheColumnAndBandsSpanTheirColumns) {
    q->open();
    GridColumn a = GridColumn::of(QStringLiteral("CODIGO"), QStringLiteral("Código"));
    GridColumn b = GridColumn::of(QStringLiteral("NOME"), QStringLiteral("Nome"));
    GridColumn c = GridColumn::of(QStringLiteral("QTDE"), QStringLiteral("Quantidade"));
    c.band = 1;
    GridColumn d = GridColumn::of(QStringLiteral("ATIVO"));
    d.band = 1;
    // Columns a and b set no band, while c and d share band 1, whose caption is the second entry
    // of setBands; the first entry is an empty caption.
    grid->setColumns({a, b, c, d});
    grid->setBands({QString(), QStringLiteral("Sugestão")});
    show();
    QSignalSpy clicks(grid.get(), &DataGrid::titleClicked);
    QTest::mouseClick(grid->horizontalHeader()->viewport(), Qt::LeftButton, {}, titlePoint(2));
    ASSERT_EQ(clicks.size(), 1);
    // The signal's first argument is the column index, and columnFieldName maps that index back to
    // its field.
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 2);
    EXPECT_EQ(grid->columnFieldName(2), QStringLiteral("QTDE"));

    BandedHeader* header = grid->bandedHeader();
    EXPECT_GT(header->bandHeight(), 0);
    const QRect band = header->bandRect(1);
    // Band 1 spans sections 2 and 3; QRect::right is inclusive, hence the + 1 when it is compared
    // with the end of section 3.
    EXPECT_EQ(band.left(), header->sectionViewportPosition(2));
    EXPECT_EQ(band.right() + 1, header->sectionViewportPosition(3) + header->sectionSize(3));
    // A click on the band caption is not a title click.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(band.center().x(), 2));
    EXPECT_EQ(clicks.size(), 1);
    // Hiding column 3 shrinks band 1 to section 2 alone, so the band follows the visible sections.
    grid->setColumnVisible(3, false);
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_EQ(header->bandRect(1).width(), header->sectionSize(2));
}

TEST_F(GridViewTest, WholeRowsAndSeveralRowsAreMarked) {
    q->open();
    grid->setRowSelect(true);
    grid->setMultiSelect(true);
    show();
    grid->selectAllRows();
    // selectedRows lists 0-based row numbers in ascending order.
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 1, 2}));
    grid->markRow(1, false);
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 2}));
    EXPECT_TRUE(grid->isRowSelected(2));
    q->first(); // moving the record keeps the marks
    EXPECT_EQ(grid->selectedRows(), (QList<int>{0, 2}));
    grid->clearRowSelection();
    EXPECT_TRUE(grid->selectedRows().isEmpty());

    grid->setMultiSelect(false);
    // setRecNo(2) makes grid row 1 current.
    q->setRecNo(2);
    EXPECT_EQ(grid->selectedRows(), (QList<int>{1})) << "one row: the current one, whole";
}

TEST_F(GridViewTest, FooterShowsTheSummariesUnderTheirColumns) {
    // pt_BR gives the footer a point for thousands and a comma for decimals.
    LocaleScope locale("pt_BR");
    q->setCachedUpdates(true);
    q->open();
    GridColumn code = GridColumn::of(QStringLiteral("CODIGO"));
    code.summary = GridColumn::Summary::Count;
    code.summaryFormat = QStringLiteral("Total:,0");
    GridColumn qtde = GridColumn::of(QStringLiteral("QTDE"));
    qtde.summary = GridColumn::Summary::Sum;
    // The section after ';' is for negatives; the three quantities 10, 20.5 and 30 sum to 60.5,
    // written ' 60,50'.
    qtde.summaryFormat = QStringLiteral(" ,0.00;- ,0.00");
    grid->setColumns({code, GridColumn::of(QStringLiteral("NOME")), qtde});
    grid->setFooterVisible(true);
    show();
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:3"));
    // A column with no summary has an empty footer.
    EXPECT_EQ(grid->footerText(1), QString());
    EXPECT_EQ(grid->footerText(2), QStringLiteral(" 60,50"));
    q->append();
    q->field(QStringLiteral("CODIGO")).setAsFloat(4);
    q->field(QStringLiteral("QTDE")).setAsFloat(1000);
    // Posting the appended record recounts the footer: 4 records, and 60.5 + 1000 = 1060.5,
    // written ' 1.060,50'.
    q->post();
    EXPECT_EQ(grid->footerText(0), QStringLiteral("Total:4"));
    EXPECT_EQ(grid->footerText(2), QStringLiteral(" 1.060,50"));
}

TEST_F(GridViewTest, TheCellStyleHookColoursCellsAndKnowsTheSelection) {
    q->open();
    grid->setRowSelect(true);
    show();
    // The field index is captured by value so the hook can read ATIVO of any row through valueAt,
    // not just the current record's.
    const int ativo = q->field(QStringLiteral("ATIVO")).index();
    grid->setCellStyleHook([ativo](const CellContext& c, CellStyle& s) {
        if (c.selected) {
            s.background = QColor(10, 36, 106);
            s.foreground = Qt::white;
        } else {
            // ATIVO is 1, 0, 1 for rows 0 to 2, so row 1 draws red and the others black.
            s.foreground = c.dataSet->valueAt(c.row, ativo).toFloat() == 1 ? Qt::black : Qt::red;
        }
    });
    // cellStyle takes the row first; with row select, the current row 0 counts as selected in
    // every column.
    EXPECT_EQ(grid->cellStyle(0, 1).background, QColor(10, 36, 106));
    EXPECT_EQ(grid->cellStyle(1, 1).foreground, QColor(Qt::red));
    EXPECT_EQ(grid->cellStyle(2, 3).foreground, QColor(Qt::black));
    q->setRecNo(2);
    // After setRecNo(2) the selection is row 1, and row 0 falls back to its ATIVO colour.
    EXPECT_EQ(grid->cellStyle(1, 0).foreground, QColor(Qt::white));
    EXPECT_EQ(grid->cellStyle(0, 0).foreground, QColor(Qt::black));
    grid->viewport()->repaint(); // drawing goes through the hook without complaint
}

TEST_F(GridViewTest, ADoubleClickAnywhereInTheRowsIsReported) {
    q->open();
    show();
    QSignalSpy dbl(grid.get(), &DataGrid::dblClick);
    const QRect cell = grid->visualRect(grid->model()->index(1, 1));
    // A double-click on row 1 both emits dblClick once and makes recNo 2 the current record.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(dbl.size(), 1);
    EXPECT_EQ(q->recNo(), 2);
}

// The fifth-generation field search: initial order, ROWID hiding, one row accepted at once, several
// rows a silent stop on the first.
#include "tests/framework/PesquisaTestDb.h"

#include "framework/C_PesquisaGlobal5.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QRadioButton>
#include <QToolButton>

using namespace zavra;
using namespace zavra::framework;

namespace {

// Like the Pesquisa2 helper, but the statement, field numbers and order column are passed in, and
// unscripted modals are not checked.
class Pesquisa5Test : public test::PesquisaTest {
protected:
    db::Variant open(TF_PesquisaGlobal5& dlg, ui::ModalScript script, const QString& sql, int resultField,
                     int defaultField, int defaultOperator, const QString& orderField = QString(),
                     pgStyle style = pgWordSearch) {
        ui::ModalScope modal;
        modal->queue(std::move(script));
        // Open takes the style before the order column, the reverse of this helper's parameter
        // order.
        db::Variant v = dlg.Open(sql, resultField, defaultField, defaultOperator, style, orderField);
        EXPECT_TRUE(modal->allScriptsUsed());
        return v;
    }
};

} // namespace

TEST_F(Pesquisa5Test, ARowIdColumnCountsButIsNeitherShownNorOffered) {
    TF_PesquisaGlobal5 dlg(database);
    // ROWID is the first column and field numbers count it. ResultField 3 is Nome, and
    // DefaultField 2 is the first shown column, Código.
    const QString sql = QStringLiteral("select rowid, codigo \"Código\", nome \"Nome\" from material");
    const db::Variant v = open(
        dlg,
        [&](QWidget&) {
            // The field chooser offers only the two visible columns.
            EXPECT_EQ(dlg.ComboBox1->count(), 2);
            EXPECT_EQ(dlg.ComboBox1->itemText(0), QStringLiteral("Código"));
            EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Código")) << "DefaultField 2: the first shown";
            EXPECT_EQ(dlg.DBGrid1->columnFieldName(0).toUpper(), QStringLiteral("ROWID"));
            EXPECT_TRUE(dlg.DBGrid1->isColumnHidden(0));
            EXPECT_FALSE(dlg.DBGrid1->isColumnHidden(1));
            EXPECT_EQ(dlg.ComboBox2->currentText(), QStringLiteral("Contendo"));
            dlg.RadioIdentico->click();
            type(dlg.Word_Search, QStringLiteral("1"));
            dlg.ComboBox2->setCurrentText(QStringLiteral("Iniciado"));
            // Identical mode with Iniciado and "1" finds codes 10, 1 and 11, listed by Nome
            // because of the order column.
            dlg.B_Localiza->click(); // 10, 1, 11 by name: several rows
            EXPECT_EQ(codes(dlg.Query), (std::vector<int>{10, 1, 11}));
            EXPECT_TRUE(dlg.DBGrid1->isColumnHidden(0)) << "hidden after every opening";
            QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
        },
        sql, 3, 2, 3, QStringLiteral("Nome"));
    // Return accepts the first of those rows, code 10, whose name is AXB.
    EXPECT_EQ(v, db::Variant(QStringLiteral("AXB"))) << "ResultField 3 counts the ROWID column";
}

TEST_F(Pesquisa5Test, TheListIsFirstOrderedByTheOrderColumn) {
    TF_PesquisaGlobal5 dlg(database);
    open(
        dlg,
        [&](QWidget&) {
            // The order column is passed below with surrounding spaces and still appears trimmed
            // here.
            EXPECT_EQ(dlg.Query.sql().last(), QStringLiteral("ORDER BY \"Nome\""));
            const std::vector<int> got = codes(dlg.Query);
            ASSERT_EQ(got.size(), 11u);
            // By name, code 8 comes first and code 11 tenth; code 5, whose name is null, comes
            // last.
            EXPECT_EQ(got.front(), 8);
            EXPECT_EQ(got[9], 11);
            EXPECT_EQ(got.back(), 5) << "the null name last, as the server orders";
            dlg.B_Cancela->click();
        },
        lookup(), 1, 2, 1, QStringLiteral("  Nome "));
}

TEST_F(Pesquisa5Test, OneRowFoundIsAcceptedAtOnce) {
    TF_PesquisaGlobal5 dlg(database);
    const db::Variant v = open(
        dlg,
        [&](QWidget& w) {
            type(dlg.Word_Search, QStringLiteral("paraf"));
            // "paraf" matches a single row, so Return accepts it and closes the dialog without OK.
            QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
            EXPECT_FALSE(w.isVisible()) << "the dialog closed with that row";
        },
        lookup(), 1, 2, 1);
    EXPECT_EQ(v, db::Variant(2.0));
}

TEST_F(Pesquisa5Test, SeveralRowsStopOnTheFirstAndLeaveTheFocusWhereItWas) {
    TF_PesquisaGlobal5 dlg(database);
    const db::Variant v = open(
        dlg,
        [&](QWidget& w) {
            EXPECT_EQ(w.focusWidget(), dlg.Word_Search);
            type(dlg.Word_Search, QStringLiteral("tinta"));
            // Moving to the last row first shows that the search puts the cursor back on the first
            // record.
            dlg.Query.last();
            QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
            EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1, 6, 11}));
            EXPECT_EQ(dlg.Query.recNo(), 1);
            EXPECT_EQ(dlg.DBGrid1->currentIndex().row(), 0);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(w.focusWidget(), dlg.Word_Search) << "the silent stop skips focusing the grid";
            // A search that finds nothing goes on to the grid.
            type(dlg.Word_Search, QStringLiteral("nada"));
            QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
            EXPECT_EQ(dlg.Query.recordCount(), 0);
            EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
            type(dlg.Word_Search, QStringLiteral("tinta"));
            QTest::keyClick(dlg.DBGrid1, Qt::Key_F3);
            // F3 refills the three tinta rows and Down moves to the second, code 6, which Return
            // then accepts.
            QTest::keyClick(dlg.DBGrid1, Qt::Key_Down);
            // Enter in a chooser or a case button is OK in this dialog.
            QTest::keyClick(dlg.RadioMinuscula, Qt::Key_Return);
        },
        lookup(), 1, 2, 1, QStringLiteral("Nome"));
    EXPECT_EQ(v, db::Variant(6.0));
}

TEST_F(Pesquisa5Test, TheSearchButtonIsEnabledOnlyWhileTheBoxHoldsText) {
    TF_PesquisaGlobal5 dlg(database);
    open(
        dlg,
        [&](QWidget& w) {
            // The box starts empty, so the search button starts disabled.
            EXPECT_FALSE(dlg.B_Localiza->isEnabled());
            QTest::keyClicks(dlg.Word_Search, QStringLiteral("t"));
            EXPECT_TRUE(dlg.B_Localiza->isEnabled());
            QTest::keyClick(dlg.Word_Search, Qt::Key_Backspace);
            EXPECT_FALSE(dlg.B_Localiza->isEnabled());
            // The keyboard searches regardless: "Iniciado" with nothing lists every named row.
            QTest::keyClick(dlg.Word_Search, Qt::Key_F3);
            // The empty search lists 10 rows: every code except 5, whose name is null.
            EXPECT_EQ(dlg.Query.recordCount(), 10);
            EXPECT_TRUE(w.isVisible());
            // Escape in the field chooser cancels the dialog.
            QTest::keyClick(dlg.ComboBox1, Qt::Key_Escape);
        },
        lookup(), 1, 2, 1);
}

TEST_F(Pesquisa5Test, TheBareListFocusesTheGrid) {
    TF_PesquisaGlobal5 dlg(database);
    const db::Variant v = open(
        dlg,
        [&](QWidget& w) {
            EXPECT_FALSE(dlg.Panel1->isVisible());
            EXPECT_FALSE(dlg.B_Localiza->isVisible());
            EXPECT_FALSE(dlg.Pesquisar1->isEnabled());
            EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
            QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
        },
        lookup(), 2, 1, 1, QString(), pgSingle);
    // ResultField 2 is Nome. With no order column, Return on the first row, code 1, returns its
    // name.
    EXPECT_EQ(v, db::Variant(QStringLiteral("TINTA AZUL")));
}

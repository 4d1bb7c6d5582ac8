// The parameter search: the caller's statement with :WordSearch, the search modes, ordering by
// title clicks that alternate the direction, and its own recovery from a statement it cannot order.
#include "tests/framework/PesquisaTestDb.h"

#include "framework/C_PesquisaGlobal.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QToolButton>

#include <stdexcept>

using namespace zavra;
using namespace zavra::framework;

namespace {

// Fixture for the parameter search, with helpers that load the caller's statement lines before
// each Open.
class ParametroTest : public test::PesquisaTest {
protected:
    // The module's way: the caller writes the lines, sets ResultField and WordSearch, calls Open.
    db::Variant open(TF_PesquisaGlobal& dlg, ui::ModalScript script, const QStringList& lines) {
        // The lines are cleared first so a second Open on the same dialog does not append to the
        // statement of the first.
        dlg.Query.clearSql();
        for (const QString& line : lines)
            dlg.Query.addSql(line);
        // ResultField 2 is CODIGO in byName, so Open returns the code of the accepted row.
        dlg.ResultField = 2;
        dlg.WordSearch = true;
        ui::ModalScope modal;
        modal->queue(std::move(script));
        db::Variant v = dlg.Open();
        EXPECT_TRUE(modal->allScriptsUsed());
        return v;
    }
    static QStringList byName() {
        return {QStringLiteral("SELECT NOME, CODIGO"), QStringLiteral("FROM MATERIAL"),
                QStringLiteral("Where NOME like :WordSearch")};
    }
    // The CODIGO values of the listed rows, in their order.
    static std::vector<int> listed(TF_PesquisaGlobal& dlg) { return codes(dlg.Query, QStringLiteral("CODIGO")); }
};

} // namespace

TEST_F(ParametroTest, ShowingListsEveryNamedRowAndTheModesMakeThePattern) {
    TF_PesquisaGlobal dlg(database);
    const db::Variant v = open(
        dlg,
        [&](QWidget& w) {
            EXPECT_EQ(dlg.Query.recordCount(), 10) << "\"Conteúdo\" of nothing: every row not null";
            EXPECT_EQ(w.focusWidget(), dlg.Word_Search);
            // With RadioButton2, " tinta " becomes the parameter "TINTA%": trimmed, upper-cased
            // and followed by a wildcard.
            type(dlg.Word_Search, QStringLiteral(" tinta "));
            dlg.RadioButton2->click();
            QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
            EXPECT_EQ(dlg.Query.param(QStringLiteral("WORDSEARCH")).asText(), QStringLiteral("TINTA%"));
            EXPECT_EQ(listed(dlg).size(), 3u);
            // A search started with Return in the box moves the focus to the grid.
            EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
            type(dlg.Word_Search, QStringLiteral("ul"));
            dlg.RadioButton3->click();
            dlg.B_Pesquisa->click();
            EXPECT_EQ(listed(dlg), (std::vector<int>{1}));
            // The text is bound as the :WordSearch value, not put into the statement, so it is
            // only a pattern that no name matches.
            type(dlg.Word_Search, QStringLiteral("' OR 1=1 --"));
            dlg.RadioButton1->click();
            dlg.B_Pesquisa->click();
            EXPECT_TRUE(listed(dlg).empty());
            type(dlg.Word_Search, QStringLiteral("brien"));
            dlg.B_Pesquisa->click();
            // Return on the grid accepts O'BRIEN, whose CODIGO is 7.
            QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
        },
        byName());
    EXPECT_EQ(v, db::Variant(7.0));
    EXPECT_EQ(dlg.GetResults(1), db::Variant(QStringLiteral("O'BRIEN")));
    EXPECT_EQ(dlg.GetResults(2), db::Variant(7.0));
    // The statement has two columns, so index 3 is out of range.
    EXPECT_THROW(dlg.GetResults(3), std::out_of_range);

    // A cancelled lookup returns Null and leaves the last results as they were; the box is emptied.
    const db::Variant none = open(
        dlg,
        [&](QWidget&) {
            EXPECT_TRUE(dlg.Word_Search->text().isEmpty());
            QTest::keyClick(dlg.Word_Search, Qt::Key_Escape); // Esc outside the grid does nothing
            EXPECT_TRUE(dlg.isVisible());
            QTest::keyClick(dlg.DBGrid1, Qt::Key_Escape);
        },
        byName());
    EXPECT_TRUE(none.isNull());
    // A cancelled Open leaves the last results as they were, so the accepted row's code is still
    // there.
    EXPECT_EQ(dlg.GetResults(2), db::Variant(7.0));
}

TEST_F(ParametroTest, TitleClicksAlternateTheDirectionAndKeepWordSearch) {
    TF_PesquisaGlobal dlg(database);
    open(
        dlg,
        [&](QWidget&) {
            type(dlg.Word_Search, QStringLiteral("tinta"));
            dlg.B_Pesquisa->click();
            const std::vector<int> ascending{1, 6, 11}, descending{11, 6, 1};
            // Three clicks on the same title order ascending, descending, then ascending again.
            // Each keeps the %TINTA% parameter and a single-line statement.
            for (const auto& expected : {ascending, descending, ascending}) {
                clickTitle(dlg.DBGrid1, 0);
                EXPECT_EQ(listed(dlg), expected);
                EXPECT_EQ(dlg.Query.param(QStringLiteral("WordSearch")).asText(), QStringLiteral("%TINTA%"));
                EXPECT_EQ(dlg.Query.sql().size(), 1);
            }
            // After the third click the statement ends with the order clause and its direction
            // marker.
            EXPECT_TRUE(dlg.Query.sqlText().endsWith(QStringLiteral(" order by \"NOME\" ASC /* ORDER ASC */")));
            // A different title starts ascending. By CODIGO the tinta rows are {1, 6, 11}, the
            // same order as by name.
            clickTitle(dlg.DBGrid1, 1); // another title: ascending by that one
            EXPECT_EQ(listed(dlg), ascending);
            EXPECT_TRUE(dlg.Query.sqlText().contains(QStringLiteral("where NOME like :WordSearch")));
            dlg.B_Cancela->click();
        },
        byName());
}

TEST_F(ParametroTest, AStatementThatCannotBeOrderedIsPutBackAfterErroNoFiltro) {
    ui::PrompterScope prompter;
    TF_PesquisaGlobal dlg(database);
    // "somewhere" holds the first "where" of the text: splitting there breaks the statement.
    const QStringList lines{QStringLiteral("SELECT NOME SOMEWHERE_NOME, CODIGO"), QStringLiteral("FROM MATERIAL"),
                            QStringLiteral("Where NOME like :WordSearch")};
    open(
        dlg,
        [&](QWidget& w) {
            type(dlg.Word_Search, QStringLiteral("tinta"));
            dlg.B_Pesquisa->click();
            clickTitle(dlg.DBGrid1, 0);
            // The only message is this error. The statement is put back line for line, the query
            // stays open with the search applied, and the wait cursor is gone.
            EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Erro no filtro!")});
            EXPECT_EQ(prompter->records().front().kind, ui::MessageKind::Error);
            EXPECT_EQ(dlg.Query.sql(), lines);
            EXPECT_TRUE(dlg.Query.isActive());
            EXPECT_EQ(listed(dlg).size(), 3u) << "the search still applies";
            EXPECT_EQ(QApplication::overrideCursor(), nullptr);
            EXPECT_TRUE(w.isVisible());
            dlg.B_Cancela->click();
        },
        lines);
}

TEST_F(ParametroTest, AStatementTheServerRejectsFailsOpen) {
    TF_PesquisaGlobal dlg(database);
    ui::ModalScope modal;
    dlg.Query.clearSql();
    // The table does not exist, so opening the query fails.
    dlg.Query.addSql(QStringLiteral("SELECT X FROM NAO_EXISTE WHERE X LIKE :WordSearch"));
    dlg.WordSearch = true;
    // The database error reaches the caller of Open, and no dialog is shown.
    EXPECT_THROW(dlg.Open(), db::DatabaseError);
    EXPECT_TRUE(modal->shown().empty());
}

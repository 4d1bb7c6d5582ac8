// The field-search dialog driven as the user drives it: typing, choosing, Enter, F3, Esc, title
// clicks and double clicks, through the modal seam.
#include "tests/framework/PesquisaTestDb.h"

#include "framework/C_PesquisaGlobal2.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/DataGrid.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

using namespace zavra;
using namespace zavra::framework;
using zavra::ui::test::HookRecorder;

namespace {

// The shared open helper fails the test both when the scripted dialog never appeared and when an
// unscripted modal did. search types the text and presses the search button, since typing alone
// does not filter.
class Pesquisa2Test : public test::PesquisaTest {
protected:
    // Opens the module's usual lookup (ResultField 1, DefaultField 2, DefaultOperator 1) with a script.
    db::Variant open(TF_PesquisaGlobal2& dlg, ui::ModalScript script, pgStyle style = pgWordSearch) {
        ui::ModalScope modal;
        modal->queue(std::move(script));
        // Open blocks until the scripted dialog closes and returns the chosen value, or Null when
        // cancelled.
        db::Variant v = dlg.Open(lookup(), 1, 2, 1, style);
        EXPECT_TRUE(modal->allScriptsUsed());
        // Guards against any modal arriving beyond the scripted one, even when the script itself
        // ran.
        EXPECT_EQ(modal->unexpected(), 0);
        return v;
    }
    void search(TF_PesquisaGlobal2& dlg, const QString& text) {
        type(dlg.Word_Search, text);
        // The click is what applies the typed text. TheKeysOfTheWindow shows that reopening with
        // text in the box still lists all rows.
        dlg.B_Pesquisa->click();
    }
};

} // namespace

TEST_F(Pesquisa2Test, OkReturnsTheResultColumnOfTheCurrentRowAndNullOtherwise) {
    TF_PesquisaGlobal2 dlg(database);
    // Down moves to the second row; Enter in the grid is OK.
    db::Variant picked = open(dlg, [&](QWidget&) {
        // Down then Return makes the second row current, and its result column holds 2.
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Down);
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
    });
    // Numeric results come back as doubles, hence 2.0.
    EXPECT_EQ(picked, db::Variant(2.0));
    EXPECT_FALSE(dlg.Query.isActive()) << "the query is closed between lookups";

    // Esc in the grid and the Cancel button both give Null.
    EXPECT_TRUE(open(dlg, [&](QWidget&) { QTest::keyClick(dlg.DBGrid1, Qt::Key_Escape); }).isNull());
    EXPECT_TRUE(open(dlg, [&](QWidget&) { dlg.B_Cancela->click(); }).isNull());

    // OK on an empty list is Null, exactly like cancel.
    EXPECT_TRUE(open(dlg, [&](QWidget&) {
                    search(dlg, QStringLiteral("nada disso"));
                    ASSERT_EQ(dlg.Query.recordCount(), 0);
                    // OK with no current row yields Null, the same as cancelling.
                    dlg.B_OK->click();
                }).isNull());

    // A double click on a row is OK too.
    picked = open(dlg, [&](QWidget&) {
        // Row index 2 is the third row, so the double click returns 3.
        const QRect cell = dlg.DBGrid1->visualRect(dlg.DBGrid1->model()->index(2, 1));
        QTest::mouseDClick(dlg.DBGrid1->viewport(), Qt::LeftButton, {}, cell.center());
    });
    EXPECT_EQ(picked, db::Variant(3.0));
}

TEST_F(Pesquisa2Test, TheWindowListsTheColumnsAndPreselectsTheChoosers) {
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget& w) {
        // The title carries a trailing space after the word.
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Pesquisa "));
        EXPECT_EQ(dlg.DBGrid1->columnCount(), 2);
        EXPECT_EQ(dlg.DBGrid1->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Código"));
        // The field chooser lists only the two grid columns. DefaultField 2 preselects Nome and
        // DefaultOperator 1 preselects Contendo.
        EXPECT_EQ(dlg.ComboBox1->count(), 2);
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Nome"));
        EXPECT_EQ(dlg.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(dlg.Query.recordCount(), 11);
        // The lookup is wrapped as a subquery with two marker lines. After one search the list has
        // six lines with the WHERE at index 4, just after its marker; a title click appends ORDER
        // BY as the last line.
        EXPECT_EQ(dlg.Query.sql(), (QStringList{QStringLiteral("SELECT * FROM ("), lookup(), QStringLiteral(")"),
                                                 QStringLiteral("/* Clausula WHERE */"),
                                                 QStringLiteral("/* Clausula ORDER BY */")}));
        EXPECT_TRUE(dlg.Panel1->isVisible());
        // In pgWordSearch focus starts in the search box.
        EXPECT_EQ(w.focusWidget(), dlg.Word_Search);
        dlg.B_Cancela->click();
    });
    // The bare list: no panel, no search from the keyboard.
    open(
        dlg,
        [&](QWidget& w) {
            EXPECT_FALSE(dlg.Panel1->isVisible());
            EXPECT_FALSE(dlg.Pesquisar1->isEnabled());
            EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
            // In pgSingle, Pesquisar1 is disabled, so F3 does not filter and all 11 rows remain.
            QTest::keyClick(dlg.DBGrid1, Qt::Key_F3);
            EXPECT_EQ(dlg.Query.recordCount(), 11);
            dlg.B_Cancela->click();
        },
        pgSingle);
}

TEST_F(Pesquisa2Test, AnEmptyContendoSearchListsTheRowsWhoseColumnIsNotNull) {
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        // Contendo wraps the empty text into the bound pattern %%, which does not match the null
        // name of code 5. Every other code is listed.
        search(dlg, QString());
        const std::vector<int> got = codes(dlg.Query);
        EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11}));
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa2Test, CaseModesConvertOnlyUnaccentedLetters) {
    struct Case {
        const char* typed;
        // A pointer to member lets each case pick which case button to click on the same dialog.
        QRadioButton* TF_PesquisaGlobal2::*mode;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        // Maiúsculas keeps "ç" and "ú" as typed, so the word stored in capitals does not match.
        {"açúcar", &TF_PesquisaGlobal2::RadioMaiuscula, {}},
        {"cristal", &TF_PesquisaGlobal2::RadioMaiuscula, {3}},
        {"café", &TF_PesquisaGlobal2::RadioMaiuscula, {}},
        {"caf", &TF_PesquisaGlobal2::RadioMaiuscula, {4}},
        {"AÇÚCAR", &TF_PesquisaGlobal2::RadioMinuscula, {}},
        {"TINTA a", &TF_PesquisaGlobal2::RadioMinuscula, {1}},
        {"AÇÚCAR", &TF_PesquisaGlobal2::RadioIdentico, {3}},
        {"tinta", &TF_PesquisaGlobal2::RadioIdentico, {}},
    };
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        for (const Case& c : cases) {
            (dlg.*c.mode)->click();
            search(dlg, QString::fromUtf8(c.typed));
            EXPECT_EQ(codes(dlg.Query), c.expected) << c.typed << " " << (dlg.*c.mode)->text().toStdString();
        }
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa2Test, TypedTextIsABoundValueNeverStatementText) {
    struct Case {
        const char* typed;
        const char* operador;
        bool identico;
        std::vector<int> expected;
    };
    // Contendo wraps the value in %, so a lone % matches every non-null name, like the empty
    // search. _ matches any one character, and Iniciado appends one %, so 100% becomes 100%%.
    const std::vector<Case> cases = {
        {"' OR 1=1 --", "Contendo", false, {}},
        {"x' OR 'a'='a", "=", true, {}},
        {"O'BRIEN", "=", true, {7}},
        {"TINTA\"", "Contendo", false, {}},
        // The wildcards keep their meaning inside the bound pattern.
        {"%", "Contendo", false, {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}},
        {"A_B", "Contendo", true, {6, 9, 10}}, // "TINTA BRANCA" holds "A B"
        {"100%", "Iniciado", true, {8}},
    };
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        for (const Case& c : cases) {
            (c.identico ? dlg.RadioIdentico : dlg.RadioMaiuscula)->click();
            dlg.ComboBox2->setCurrentText(QString::fromLatin1(c.operador));
            search(dlg, QString::fromUtf8(c.typed));
            EXPECT_EQ(codes(dlg.Query), c.expected) << c.typed;
            // The typed text never appears in the statement text, which shows it was sent only as
            // a bind value.
            EXPECT_FALSE(dlg.Query.sqlText().contains(QString::fromUtf8(c.typed))) << c.typed;
        }
        dlg.B_Cancela->click();
    });
    EXPECT_EQ(connection->handle() != nullptr, true);
    auto check = query({QStringLiteral("SELECT COUNT(*) N FROM MATERIAL")});
    check->open();
    // The table still holds all 11 rows after every case has run.
    EXPECT_EQ(check->field(0).asFloat(), 11) << "nothing was changed by what was typed";
}

TEST_F(Pesquisa2Test, ASecondSearchReplacesTheFirstFilter) {
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        search(dlg, QStringLiteral("tinta"));
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1, 6, 11}));
        search(dlg, QStringLiteral("parafuso"));
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{2}));
        const QStringList lines = dlg.Query.sql();
        // Still six lines: the second search replaced the WHERE line rather than adding another.
        EXPECT_EQ(lines.size(), 6);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const QString& l) { return l.startsWith(QStringLiteral("WHERE ")); }),
                  1);
        // Upper on the column reflects the case mode in effect. The value itself appears only as
        // the bind name.
        EXPECT_EQ(lines.at(4), QStringLiteral("WHERE Upper(\"Nome\") LIKE :VALOR_PESQUISA"));
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa2Test, TitleClicksKeepTheFilterAndSearchesKeepTheOrder) {
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        search(dlg, QStringLiteral("tinta"));
        // Clicking the Nome title re-runs the query with ORDER BY and keeps the WHERE.
        clickTitle(dlg.DBGrid1, 1);
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1, 6, 11})) << "the filter stays";
        EXPECT_EQ(dlg.Query.sql().last(), QStringLiteral("ORDER BY \"Nome\""));
        search(dlg, QStringLiteral("r"));
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{3, 7, 2, 6, 11})) << "by name, ascending";
        clickTitle(dlg.DBGrid1, 1); // again: still ascending
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{3, 7, 2, 6, 11}));
        // A single ORDER BY marker remains, so repeated clicks replace the order rather than
        // piling up order lines.
        EXPECT_EQ(dlg.Query.sql().filter(QStringLiteral("Clausula ORDER BY")).size(), 1);
        // Clicking the code title orders by code, with the r filter kept.
        clickTitle(dlg.DBGrid1, 0);
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{2, 3, 6, 7, 11}));
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa2Test, TheKeysOfTheWindow) {
    TF_PesquisaGlobal2 dlg(database);
    // Enter in the search box searches and moves to the grid; Enter there is OK.
    db::Variant v = open(dlg, [&](QWidget& w) {
        type(dlg.Word_Search, QStringLiteral("branca"));
        // Return in the box both searches and moves focus to the grid while the dialog stays open.
        QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{6}));
        EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
        EXPECT_TRUE(w.isVisible());
        QTest::keyClick(dlg.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(v, db::Variant(6.0));
    // Enter in a chooser searches as well; F3 searches from anywhere; Esc cancels from the panel.
    v = open(dlg, [&](QWidget& w) {
        EXPECT_EQ(dlg.Word_Search->text(), QStringLiteral("branca")) << "the box keeps its text";
        EXPECT_EQ(dlg.Query.recordCount(), 11) << "and it is not applied until a search";
        type(dlg.Word_Search, QStringLiteral("azul"));
        // Return in the operator chooser searches just as Return in the box does.
        QTest::keyClick(dlg.ComboBox2, Qt::Key_Return);
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1}));
        EXPECT_EQ(w.focusWidget(), dlg.DBGrid1);
        type(dlg.Word_Search, QStringLiteral("verde"));
        // F3 pressed in the grid searches with the box's current text.
        QTest::keyClick(dlg.DBGrid1, Qt::Key_F3);
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{11}));
        // Escape in the box cancels, so this lookup returns Null.
        QTest::keyClick(dlg.Word_Search, Qt::Key_Escape);
    });
    EXPECT_TRUE(v.isNull());
}

TEST_F(Pesquisa2Test, ChoosersAndCaseModeStayAsTheUserLeftThem) {
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget&) {
        // Identical mode, field 0 and the text 3 are set, then the dialog is cancelled to see what
        // the next opening keeps.
        dlg.RadioIdentico->click();
        dlg.ComboBox1->setCurrentIndex(0);
        type(dlg.Word_Search, QStringLiteral("3"));
        dlg.B_Cancela->click();
    });
    open(dlg, [&](QWidget&) {
        EXPECT_TRUE(dlg.RadioIdentico->isChecked());
        EXPECT_EQ(dlg.Word_Search->text(), QStringLiteral("3"));
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Nome")) << "DefaultField chooses again";
        dlg.ComboBox1->setCurrentIndex(0);
        dlg.ComboBox2->setCurrentText(QStringLiteral("="));
        // Code is field 0, so with = and identical mode only code 3 matches.
        dlg.B_Pesquisa->click(); // a number column compared exactly with the typed value
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{3}));
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa2Test, ServerErrorsReachTheHookAndTheCursorComesBack) {
    // Collects the messages the hook receives while it lives; exactly one is expected below.
    HookRecorder hook;
    TF_PesquisaGlobal2 dlg(database);
    open(dlg, [&](QWidget& w) {
        // Dropping the table while the dialog is open makes the next search fail on the server.
        exec("DROP TABLE MATERIAL");
        search(dlg, QStringLiteral("tinta"));
        ASSERT_EQ(hook.messages.size(), 1);
        EXPECT_TRUE(hook.messages.first().startsWith(QStringLiteral("ORA-00942"))) << hook.messages.first().toStdString();
        // No override cursor is left behind after the failed search.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        clickTitle(dlg.DBGrid1, 0); // nothing listed: no title to click, nothing happens
        EXPECT_TRUE(w.isVisible());
        // OK with nothing listed closes the dialog; its Null result is not checked here.
        dlg.B_OK->click();
    });
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Pesquisa2Test, AStatementTheServerRejectsFailsOpenWithoutShowing) {
    TF_PesquisaGlobal2 dlg(database);
    ui::ModalScope modal;
    // Open runs the statement before showing anything, so a server rejection throws DatabaseError
    // and no window appears.
    EXPECT_THROW(dlg.Open(QStringLiteral("select x from nao_existe"), 1, 1, 1, pgWordSearch), db::DatabaseError);
    EXPECT_TRUE(modal->shown().empty());
    // The query is left closed, so the retry below starts clean.
    EXPECT_FALSE(dlg.Query.isActive());
    modal->queue([&](QWidget&) { dlg.B_Cancela->click(); });
    EXPECT_TRUE(dlg.Open(lookup(), 1, 2, 1, pgWordSearch).isNull()) << "the next lookup works";
}

TEST_F(Pesquisa2Test, PredicadoGivesTheComparisonAndBindsTheValue) {
    struct Case {
        const char* operador;
        const char* comparison;
        const char* bound;
    };
    TF_PesquisaGlobal2 dlg(database);
    // The value is trimmed before binding: "  ab c " becomes "ab c". It is wrapped in % for
    // Contendo, given a trailing % for Iniciado, a leading % for Finalizado, and left bare for <>
    // and >=.
    for (const Case& c : {Case{"Contendo", " LIKE", "%ab c%"}, Case{"Iniciado", " LIKE", "ab c%"},
                          Case{"Finalizado", " LIKE", "%ab c"}, Case{"<>", " <>", "ab c"},
                          Case{">=", " >=", "ab c"}}) {
        const QString got = dlg.Predicado(QString::fromLatin1(c.operador), QStringLiteral("  ab c "));
        EXPECT_EQ(got, QString::fromLatin1(c.comparison) + QStringLiteral(" :VALOR_PESQUISA"));
        EXPECT_EQ(dlg.Query.param(QStringLiteral("VALOR_PESQUISA")).asText(), QString::fromLatin1(c.bound));
    }
    // An operator outside the known set throws instead of reaching the statement.
    EXPECT_THROW(dlg.Predicado(QStringLiteral("OR 1=1"), QStringLiteral("x")), std::invalid_argument);
}

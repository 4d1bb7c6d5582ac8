// The multi-select search dialog: the status boxes and their filter line, red inactive rows, ticks
// and the three tick commands, the result lists, and what a failing lookup does.
#include "tests/framework/PesquisaTestDb.h"

#include "framework/C_PesquisaGlobal5Report.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QRadioButton>
#include <QToolButton>

using namespace zavra;
using namespace zavra::framework;

namespace {

// The third column, ATIVO, is the one the dialog takes as its status column. The first test
// expects it to be left out of the field combo and out of the visible grid columns, and the status
// boxes filter on it.
const QString almoxarifados = QStringLiteral(
    "select codigo_almoxarifado \"Código\", nome \"Almoxarifado\" , ativo from ZAVRA_MAT.ALMOXARIFADO order by nome");

class Pesquisa5ReportTest : public test::PesquisaTest {
protected:
    void SetUp() override {
        PesquisaTest::SetUp();
        // Two rows are inactive, 3 and 5. Ordered by name, the active ones are CENTRAL, MANUTENCAO
        // and OBRAS, giving {1, 4, 2}. All five by name are ANTIGO PATIO, CENTRAL, DEPOSITO VELHO,
        // MANUTENCAO and OBRAS, giving {3, 1, 5, 4, 2}.
        exec(R"(
            CREATE TABLE ALMOXARIFADO (CODIGO_ALMOXARIFADO NUMBER PRIMARY KEY, NOME VARCHAR2(40), ATIVO NUMBER);
            INSERT INTO ALMOXARIFADO VALUES
              (1, 'CENTRAL', 1), (2, 'OBRAS', 1), (3, 'ANTIGO PATIO', 0), (4, 'MANUTENCAO', 1),
              (5, 'DEPOSITO VELHO', 0);
        )");
    }

    // Queues the script to run once the modal dialog shows. allScriptsUsed then fails any test
    // whose dialog never showed. Returns what Open gave, which is empty when the dialog was
    // cancelled.
    std::optional<QStringList> open(TF_PesquisaGlobal5Report& dlg, ui::ModalScript script) {
        ui::ModalScope modal;
        modal->queue(std::move(script));
        std::optional<QStringList> v = dlg.Open();
        EXPECT_TRUE(modal->allScriptsUsed());
        return v;
    }

    // Field names of the columns that are not hidden, in grid order, so hidden helper columns such
    // as ATIVO drop out.
    static QStringList visibleTitles(ui::DataGrid* grid) {
        QStringList out;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!grid->isColumnHidden(c))
                out << grid->columnFieldName(c);
        return out;
    }

    static QString corpus(const char* file) {
        // Reads a fixture file as UTF-8. A file that cannot be opened is reported under its name,
        // and the comparison that uses the text then fails as well.
        QFile f(QStringLiteral(ZAVRA_TEST_FIXTURES "/corpus/") + QString::fromLatin1(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        return QString::fromUtf8(f.readAll());
    }
};

} // namespace

TEST_F(Pesquisa5ReportTest, TheWarehouseLookupOpensOnActiveWarehouses) {
    TF_PesquisaGlobal5Report dlg(database);
    // The search box is cleared so the search run on showing lists every active row. A text left
    // from an earlier use would narrow it, as the one-row test shows.
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql = almoxarifados;
    const auto v = open(dlg, [&](QWidget&) {
        EXPECT_TRUE(dlg.chkAtivos->isChecked());
        EXPECT_FALSE(dlg.chkInativos->isChecked());
        EXPECT_FALSE(dlg.pnlAtivo->isHidden());
        EXPECT_TRUE(dlg.pnlMultiplasSelecao->isHidden());
        // Without multiple selection, the tick column stays hidden and its panel is not shown.
        EXPECT_TRUE(dlg.cxGrid1->isColumnHidden(TF_PesquisaGlobal5Report::grdColunSelecionado));
        EXPECT_EQ(dlg.ComboBox1->count(), 2) << "ATIVO is not offered";
        // The default field is the second column, Almoxarifado, and the default operator is
        // Contendo.
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Almoxarifado"));
        EXPECT_EQ(dlg.ComboBox2->currentText(), QStringLiteral("Contendo"));
        EXPECT_EQ(visibleTitles(dlg.cxGrid1), (QStringList{QStringLiteral("Código"), QStringLiteral("Almoxarifado")}));
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1, 4, 2})) << "active ones, by name";
        EXPECT_EQ(dlg.Query.sqlText().trimmed(), corpus("pesquisa5report_filtro_ativos.sql").trimmed());
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Pesquisa "));
        // Record numbers start at 1, so in {1, 4, 2} record 2 is MANUTENCAO. Return on the grid
        // accepts it, and the first column's value "4" comes back.
        dlg.Query.setRecNo(2);
        QTest::keyClick(dlg.cxGrid1, Qt::Key_Return);
    });
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, QStringList{QStringLiteral("4")});
    // Open closes the query before it returns.
    EXPECT_FALSE(dlg.Query.isActive());
}

TEST_F(Pesquisa5ReportTest, StatusBoxesFilterAndInactiveRowsAreRed) {
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql = almoxarifados;
    ui::PrompterScope prompter;
    open(dlg, [&](QWidget&) {
        dlg.chkAtivos->click(); // now neither: refused, the list stays
        // A single information message so far. The count checked after the dialog closes shows
        // that the later clicks add no other message.
        ASSERT_EQ(prompter->records().size(), 1u);
        EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Information);
        EXPECT_EQ(prompter->records()[0].text, QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"));
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{1, 4, 2}));

        dlg.chkInativos->click(); // inactive only
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{3, 5}));
        // The last statement line carries the status condition: "ATIVO = 0" for inactive only, and
        // an empty line once both boxes are ticked.
        EXPECT_TRUE(dlg.Query.sql().last().contains(QStringLiteral("ATIVO = 0")));

        dlg.chkAtivos->click(); // both
        // With both boxes ticked, all five rows come back by name, mixing active and inactive.
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{3, 1, 5, 4, 2}));
        EXPECT_EQ(dlg.Query.sql().last(), QString());
        // Record 2 is grid row 1, so cellStyle(1, 1) is the current row. It is drawn white on dark
        // blue whatever its status.
        dlg.Query.setRecNo(2); // CENTRAL, active
        const ui::CellStyle current = dlg.cxGrid1->cellStyle(1, 1);
        EXPECT_EQ(current.foreground, QColor(Qt::white));
        EXPECT_EQ(current.background, QColor(10, 36, 106));
        // Inactive rows that are not current get a red foreground, whichever data column is asked
        // for. Active ones get black.
        EXPECT_EQ(dlg.cxGrid1->cellStyle(0, 1).foreground, QColor(Qt::red)) << "ANTIGO PATIO";
        EXPECT_EQ(dlg.cxGrid1->cellStyle(2, 2).foreground, QColor(Qt::red)) << "DEPOSITO VELHO";
        EXPECT_EQ(dlg.cxGrid1->cellStyle(3, 1).foreground, QColor(Qt::black)) << "MANUTENCAO";
        dlg.B_Cancela->click();
    });
    // Cancelling adds no message, so the refusal stays the only one.
    EXPECT_EQ(prompter->records().size(), 1u);
}

TEST_F(Pesquisa5ReportTest, OneRowFoundClosesTheDialogButNotOnShowing) {
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->setText(QStringLiteral("obr")); // left by a previous use: finds one row
    dlg.parametrosPesquisa.Sql = almoxarifados;
    const auto v = open(dlg, [&](QWidget& w) {
        // A single hit from the search run on showing does not accept the row. Only a search the
        // user starts does.
        EXPECT_TRUE(w.isVisible()) << "the search on showing keeps the dialog open";
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{2}));
        // "man" finds MANUTENCAO alone, so this search closes the dialog and returns code 4.
        type(dlg.Word_Search, QStringLiteral("man"));
        QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
    });
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(*v, QStringList{QStringLiteral("4")});
}

TEST_F(Pesquisa5ReportTest, SeveralRowsFoundStopOnTheFirstAndKeepTheFocus) {
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql = almoxarifados;
    open(dlg, [&](QWidget& w) {
        // Among the active names, "o" matches MANUTENCAO and OBRAS but not CENTRAL, leaving {4,
        // 2}.
        type(dlg.Word_Search, QStringLiteral("o"));
        // The current row is moved beforehand so the check below shows the search going back to
        // the first record.
        dlg.Query.setRecNo(2);
        QTest::keyClick(dlg.Word_Search, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{4, 2}));
        EXPECT_EQ(dlg.Query.recNo(), 1);
        QTest::keyClick(dlg.cxGrid1, Qt::Key_Escape);
    });
}

TEST_F(Pesquisa5ReportTest, CancelGivesNothingAndTheNextOpenStartsFromTheDefaults) {
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql = lookup();
    // DefaultField 1 picks the first data column, Código, for the combo. ResultField 2 would
    // return the second column.
    dlg.parametrosPesquisa.DefaultField = 1;
    dlg.parametrosPesquisa.ResultField = 2;
    const auto v = open(dlg, [&](QWidget&) {
        EXPECT_TRUE(dlg.pnlAtivo->isHidden()) << "no status column";
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("Código"));
        dlg.B_Cancela->click();
    });
    // After a cancel, every parameter is back at its default, so the next caller must set Sql and
    // the flags again.
    EXPECT_FALSE(v.has_value());
    EXPECT_EQ(dlg.parametrosPesquisa.Sql, QString());
    EXPECT_EQ(dlg.parametrosPesquisa.ResultField, 1);
    EXPECT_EQ(dlg.parametrosPesquisa.DefaultField, 2);
    EXPECT_EQ(dlg.parametrosPesquisa.DefaultOperator, 3);
    EXPECT_FALSE(dlg.parametrosPesquisa.utilizaMultiplasSelecao);
}

TEST_F(Pesquisa5ReportTest, MultipleSelectionReturnsTheTickedRows) {
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    // Open resets the parameters each time, as the cancel test shows. So each use below sets the
    // statement and the flag anew.
    auto selecting = [&] {
        // The first column, sel, is the tick column. It gets no title and is not offered in the
        // field combo.
        dlg.parametrosPesquisa.Sql =
            QStringLiteral("select 0 sel, codigo \"Código\", nome \"Nome\" from material where codigo in (1, 6, 11)");
        dlg.parametrosPesquisa.utilizaMultiplasSelecao = true;
    };
    selecting();
    auto v = open(dlg, [&](QWidget&) {
        EXPECT_FALSE(dlg.pnlMultiplasSelecao->isHidden());
        EXPECT_FALSE(dlg.cxGrid1->isColumnHidden(TF_PesquisaGlobal5Report::grdColunSelecionado));
        EXPECT_EQ(dlg.cxGrid1->model()->headerData(0, Qt::Horizontal).toString().trimmed(), QString());
        EXPECT_EQ(dlg.ComboBox1->count(), 2) << "SEL is not offered";
        ASSERT_EQ(dlg.Query.recordCount(), 3);
        // Tick the first and the last with the mouse's path through the model.
        QAbstractItemModel* m = dlg.cxGrid1->model();
        // setData with CheckStateRole is the path a mouse click on the tick cell takes. Rows 1 and
        // 3 are ticked, materials 1 and 11.
        EXPECT_TRUE(m->setData(m->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        EXPECT_TRUE(m->setData(m->index(2, 0), Qt::Checked, Qt::CheckStateRole));
        dlg.Query.setRecNo(2);
        // Inverting twice restores the ticks, and the current record returns to where it was.
        dlg.b_InverterSelecao->click();
        dlg.b_InverterSelecao->click();
        EXPECT_EQ(dlg.Query.recNo(), 2) << "back on the row it was";
        EXPECT_EQ(m->data(m->index(0, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        EXPECT_EQ(m->data(m->index(1, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
        EXPECT_EQ(m->data(m->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
        dlg.B_OK->click();
    });
    ASSERT_TRUE(v.has_value());
    // OK returns the ticked rows' codes in row order.
    EXPECT_EQ(*v, (QStringList{QStringLiteral("1"), QStringLiteral("11")}));

    selecting();
    v = open(dlg, [&](QWidget&) {
        dlg.b_SelecionarTodos->click();
        dlg.b_DesmarcarTodos->click();
        dlg.B_OK->click();
    });
    ASSERT_TRUE(v.has_value());
    // OK with nothing ticked still returns a value. Only cancelling gives none.
    EXPECT_TRUE(v->isEmpty()) << "nothing ticked";

    selecting();
    v = open(dlg, [&](QWidget&) {
        type(dlg.Word_Search, QStringLiteral("branca"));
        QTest::keyClick(dlg.Word_Search, Qt::Key_Return); // one row: accepted although not ticked
    });
    ASSERT_TRUE(v.has_value());
    // A search that finds one row accepts it even in multiple selection. Here "branca" matches
    // material 6 only.
    EXPECT_EQ(*v, QStringList{QStringLiteral("6")});

    selecting();
    v = open(dlg, [&](QWidget&) {
        dlg.Word_Search->clear();
        dlg.B_Localiza->setEnabled(true);
        dlg.Pesquisar1->trigger();
        dlg.Query.setRecNo(3);
        emit dlg.cxGrid1->dblClick(); // ticks the row, then OK
    });
    ASSERT_TRUE(v.has_value());
    // Record 3 is material 11. The double click ticks it and accepts, so only that code comes
    // back.
    EXPECT_EQ(*v, QStringList{QStringLiteral("11")});
}

TEST_F(Pesquisa5ReportTest, AFiveColumnStatementAfterATwoColumnOneShowsAllFive) {
    // Checks that the grid does not keep the column layout of the earlier, two-column statement.
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql = lookup();
    open(dlg, [&](QWidget&) {
        EXPECT_EQ(visibleTitles(dlg.cxGrid1).size(), 2);
        dlg.B_Cancela->click();
    });
    dlg.parametrosPesquisa.Sql =
        QStringLiteral("select codigo a, nome b, codigo * 2 c, upper(nome) d, 'x' e from material");
    open(dlg, [&](QWidget&) {
        EXPECT_EQ(visibleTitles(dlg.cxGrid1), (QStringList{"A", "B", "C", "D", "E"}));
        EXPECT_EQ(dlg.ComboBox1->count(), 5);
        // With no DefaultField set, the second column is the default, here B.
        EXPECT_EQ(dlg.ComboBox1->currentText(), QStringLiteral("B"));
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa5ReportTest, OnlyAColumnNamedAtivoIsAStatusColumn) {
    // INATIVO and DATA_ATIVOS only contain ATIVO in their names. Neither may turn on the status
    // panel or add a filter.
    exec("CREATE TABLE PESSOA (CODIGO NUMBER, NOME VARCHAR2(20), INATIVO NUMBER, DATA_ATIVOS DATE);"
         "INSERT INTO PESSOA VALUES (1, 'ANA', 0, NULL), (2, 'BIA', 1, NULL);");
    TF_PesquisaGlobal5Report dlg(database);
    dlg.Word_Search->clear();
    dlg.parametrosPesquisa.Sql =
        QStringLiteral("select codigo \"Código\", nome \"Nome\", inativo, data_ativos from pessoa order by nome desc");
    open(dlg, [&](QWidget&) {
        EXPECT_TRUE(dlg.pnlAtivo->isHidden());
        // The statement orders by name descending, so BIA (2) comes before ANA (1).
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{2, 1})) << "the caller's order";
        EXPECT_FALSE(dlg.Query.sqlText().contains(QStringLiteral("ATIVO =")));
        EXPECT_EQ(dlg.cxGrid1->cellStyle(1, 1).foreground, QColor(Qt::black)) << "not the current row";
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa5ReportTest, TheCallersOrderSurvivesTheFilter) {
    TF_PesquisaGlobal5Report dlg(database);
    // With both boxes ticked, "a" matches every name except DEPOSITO VELHO. The caller's
    // descending order then gives OBRAS, MANUTENCAO, CENTRAL, ANTIGO PATIO.
    dlg.Word_Search->setText(QStringLiteral("a"));
    dlg.parametrosPesquisa.Sql = QStringLiteral(
        "select codigo_almoxarifado \"Código\", nome \"Almoxarifado\", ativo from almoxarifado order by nome desc");
    open(dlg, [&](QWidget&) {
        dlg.chkInativos->click();
        EXPECT_EQ(codes(dlg.Query), (std::vector<int>{2, 4, 1, 3})) << "by name, descending";
        dlg.B_Cancela->click();
    });
}

TEST_F(Pesquisa5ReportTest, ALookupThatCannotOpenReachesTheErrorDialogAndGivesNothing) {
    TF_PesquisaGlobal5Report dlg(database);
    // Each case is a statement or status name that makes the query fail to open, with a piece of
    // the message expected for it.
    const struct {
        const char* what;
        QString sql;
        QString status;
        const char* message; // part of the message the error dialog receives
    } cases[] = {
        {"server failure", QStringLiteral("select nada from tabela_que_nao_existe"), QString(), "ORA-"},
        {"status not an identifier", almoxarifados, QStringLiteral("ativo = 1 or 1"), "identificador"},
        {"ten data columns", QStringLiteral("select 1 a, 2 b, 3 c, 4 d, 5 e, 6 f, 7 g, 8 h, 9 i, 10 j from material"),
         QString(), "máximo"},
    };
    for (const auto& c : cases) {
        // A fresh recorder for each case, so the size check counts only that case's message.
        ui::test::HookRecorder hook;
        dlg.parametrosPesquisa.Sql = c.sql;
        dlg.parametrosPesquisa.nomeCampoAtivo = c.status;
        // The modal scope has no script queued. An empty shown() therefore proves Open returned
        // before showing anything.
        ui::ModalScope modal;
        EXPECT_FALSE(dlg.Open().has_value()) << c.what;
        EXPECT_TRUE(modal->shown().empty()) << c.what;
        ASSERT_EQ(hook.messages.size(), 1) << c.what;
        EXPECT_TRUE(hook.messages[0].contains(QString::fromUtf8(c.message))) << qPrintable(hook.messages[0]);
        // The failure resets the parameters just as a cancel does, including the status column
        // name the case set.
        EXPECT_EQ(dlg.parametrosPesquisa.Sql, QString()) << c.what;
        EXPECT_EQ(dlg.parametrosPesquisa.nomeCampoAtivo, QString()) << c.what;
    }
}

// The filter window of the material purchase request report: the code boxes' exit steps with 0
// meaning every code, the family and group rules, the radio groups, the date checks, the preview
// (the window refuses to close under it), the print, and the warehouse search through the
// multi-select dialog.
#include "tests/module/ModuleTestSupport.h"

#include "framework/C_PesquisaGlobal5Report.h"
#include "platform/db/Query.h"
#include "platform/report/PrintOutput.h"
#include "platform/report/ReportPreview.h"
#include "platform/report/ReportViewer.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedPrompter.h"
#include "module/U_Datamodule_Library.h"
#include "reports/NumEdit.h"
#include "reports/U_Rel_Solicitacao_Material_Compra.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace zavra::compras {
namespace {

// Fixture for the report window. SetUp fills the host fixture with the rows below, syncs the
// plugin, hooks exceptions, and then writes two requests through the data layer. Request 1 is by
// employee 10 (ANA) on 10/03/2024 and request 2 is by employee 20 (BRUNO) on 12/03/2024.
class RelSolicitacaoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // dlerror gives the dynamic loader's last message, so a plugin that failed to load reports
        // why.
        ASSERT_TRUE(plugin.loaded()) << dlerror();
        server::Fixture& f = host.fixture;
        // A PERMISSAO_USUARIO row for user ZAVRA on this window's screen name with the action
        // print.
        f.insert("PERMISSAO_USUARIO",
                 {{"USUARIO", "ZAVRA"}, {"NOME_TELA", "F_Rel_Solicitacao_Material_Compra"}, {"ACAO", "print"}});
        // Warehouse 2 is active and warehouse 3 has ATIVO 0. The search test expects 3 to appear
        // only once inactive warehouses are shown.
        f.insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 2}, {"NOME", "OBRAS"}, {"CODIGO_EMPRESA", 1}});
        f.insert("ALMOXARIFADO",
                 {{"CODIGO_ALMOXARIFADO", 3}, {"NOME", "ANTIGO"}, {"CODIGO_EMPRESA", 1}, {"ATIVO", 0}});
        f.insert("FAMILIA", {{"CODIGO_FAMILIA", 2}, {"NOME", "FIXAÇÃO"}});
        f.insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 5}, {"NOME", "ARRUELAS"}});
        f.material(1, "PARAFUSO", 1);
        f.movement(1, 1, "2024-01-05", 100, 0, 2.5);
        f.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 10}, {"NOME", "ANA"}});
        f.insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 20}, {"NOME", "BRUNO"}});
        // The requests further down are written after this sync, through Data_Base(), and not
        // through the fixture.
        plugin.DBSync(nullptr, host.connection.get(), nullptr);
        // Any exception that reaches the application hook is kept as text in errors, and tests
        // assert the list stays empty. TearDown removes the hook because the lambda captures this.
        ui::Application::instance().setExceptionHook(
            [this](QObject*, std::exception_ptr e) { errors << ui::Application::messageOf(e); });
        // The dates are chosen so that a period of 10/03 to 10/03 holds request 1 only, while all
        // of March holds both requests.
        request(1, 10, QDate(2024, 3, 10));
        request(2, 20, QDate(2024, 3, 12));
    }
    void TearDown() override { ui::Application::instance().clearExceptionHook(); }

    // Inserts one request for year 2024, company 1, material 1 and quantity 4. The same :N fills
    // both the request number and the process number, so every request made here has a process.
    void request(int number, int requester, const QDate& date) {
        db::Query q(Data_Base());
        q.setSqlText(QStringLiteral(
            "INSERT INTO ZAVRA_MAT.SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA,"
            " CODIGO_MATERIAL, CODIGO_FUNCIONARIO, DATA, QUANTIDADE, ANO_PROCESSO, NUMERO_PROCESSO)"
            " VALUES (2024, :N, 1, 1, :F, :D, 4, 2024, :N)"));
        // Codes are bound as floats, like every numeric parameter in these tests.
        q.param(QStringLiteral("N")).setAsFloat(number);
        q.param(QStringLiteral("F")).setAsFloat(requester);
        q.param(QStringLiteral("D")).setAsDate(date);
        q.execute();
    }

    // The focus and key assertions need the window to be really active, so this waits for
    // activation instead of assuming it.
    void show(QWidget& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Types into a box and leaves it with Tab, as the user does.
    static void typeAndLeave(QLineEdit* box, const QString& text) {
        // Select-all followed by Delete empties the box first, so an empty text leaves the box
        // blank. The Tab at the end is what runs the box's exit step.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
    }

    // Dates are given as dd/MM/yyyy. An empty string parses to an invalid QDate, which the date
    // test uses for a date that is not filled in.
    static void period(TF_Rel_Solicitacao_Material_Compra& w, const QString& from, const QString& to) {
        w.DateEdit1->setDate(QDate::fromString(from, QStringLiteral("dd/MM/yyyy")));
        w.DateEdit2->setDate(QDate::fromString(to, QStringLiteral("dd/MM/yyyy")));
    }

    test::Plugin plugin;
    test::HostSession host;
    // Messages of exceptions caught by the hook set in SetUp.
    QStringList errors;
};

} // namespace

// Checks the state of a freshly opened window, then each code box's exit step with a missing code
// and with an existing one.
TEST_F(RelSolicitacaoTest, OpensEmptyAndZeroMeansEveryCode) {
    TF_Rel_Solicitacao_Material_Compra w;
    ui::PrompterScope prompter;
    show(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Solicitação de Materiais de Compra"));
    // All six code boxes start at 0.
    for (TNumEdit* box : {w.Edit1, w.Edit2, w.Edit3, w.Edit4, w.Edit5, w.Edit6})
        EXPECT_EQ(box->text(), QStringLiteral("0")) << qPrintable(box->objectName());
    EXPECT_TRUE(w.DateEdit1->isBlank());
    EXPECT_TRUE(w.Label5->text().isEmpty());
    EXPECT_EQ(w.RadioGroup1->ItemIndex(), 0);
    EXPECT_EQ(w.RadioGroup2->ItemIndex(), 0);
    // RadioGroup3 has no item chosen and stays disabled until RadioGroup1's second item is picked
    // (see ChoiceOfRequests).
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), -1);
    EXPECT_FALSE(w.RadioGroup3->isEnabled());

    // Tabbing through the boxes holding 0 is not refused: each means every code.
    w.Edit1->setFocus();
    QTest::keyClick(w.Edit1, Qt::Key_Tab);
    EXPECT_EQ(w.Label5->text(), QStringLiteral("<TODOS>"));
    EXPECT_TRUE(w.Edit2->hasFocus());
    typeAndLeave(w.Edit2, QString());
    EXPECT_EQ(w.Label6->text(), QStringLiteral("<TODOS>"));
    // The tab order goes from Edit2 to Edit5, the family box.
    EXPECT_TRUE(w.Edit5->hasFocus());
    QTest::keyClick(w.Edit5, Qt::Key_Tab);
    EXPECT_EQ(w.Label13->text(), QStringLiteral("<TODAS>"));
    EXPECT_TRUE(w.Edit4->hasFocus()) << "family 0 skips the disabled group box";
    EXPECT_TRUE(prompter->records().empty()) << qPrintable(prompter->texts().join(QLatin1Char('|')));

    // Each row pairs a code box with its name label. For a box, 999 must be refused and the given
    // code accepted.
    const struct {
        TNumEdit* box;
        QLabel* label;
        const char* code;
        const char* name;    // shown for a code that exists
        const char* missing; // the message for one that does not
    } cases[] = {
        {w.Edit1, w.Label5, "10", "ANA", "Solicitante Inválido !"},
        {w.Edit2, w.Label6, "1", "PARAFUSO", "Material Inválido !"},
        {w.Edit3, w.Label8, "1", "EMPRESA DE TESTE LTDA", "Empresa Inválida !"},
        {w.Edit4, w.Label10, "2", "OBRAS", "Almoxarifado Inválido !"},
    };
    // For each box, 999 must raise exactly one Error message, keep focus in the box and leave the
    // label empty. The real code must then fill the label and raise no message.
    for (const auto& c : cases) {
        prompter->clear();
        typeAndLeave(c.box, QStringLiteral("999"));
        ASSERT_EQ(prompter->records().size(), 1u) << c.missing;
        EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(prompter->records()[0].text, QString::fromUtf8(c.missing));
        EXPECT_TRUE(c.box->hasFocus()) << c.missing;
        EXPECT_TRUE(c.label->text().isEmpty());
        prompter->clear();
        typeAndLeave(c.box, QString::fromLatin1(c.code));
        EXPECT_EQ(c.label->text(), QString::fromUtf8(c.name));
        EXPECT_TRUE(prompter->records().empty()) << c.name;
    }
    // No exception escaped the event loop during any of the exits above.
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('|')));
}

// Family box rules: a family enables the group box, 0 means every family and switches the group
// off, and the range checks apply to both boxes.
TEST_F(RelSolicitacaoTest, FamilyAndGroupRules) {
    TF_Rel_Solicitacao_Material_Compra w;
    ui::PrompterScope prompter;
    show(w);
    // Family 2 exists, so its name is shown and focus moves on to the group box.
    typeAndLeave(w.Edit5, QStringLiteral("2"));
    EXPECT_EQ(w.Label13->text(), QStringLiteral("FIXAÇÃO"));
    EXPECT_TRUE(w.Edit6->hasFocus());
    typeAndLeave(w.Edit6, QStringLiteral("5"));
    EXPECT_EQ(w.Label14->text(), QStringLiteral("ARRUELAS"));
    // With a family set, the filter takes the group from the group box.
    EXPECT_EQ(w.filtro().grupo, 5);

    // Typing another family refreshes the group's name only.
    w.Edit5->setFocus();
    w.Edit5->selectAll();
    QTest::keyClicks(w.Edit5, QStringLiteral("1"));
    EXPECT_TRUE(w.Label14->text().isEmpty()) << "group 5 is not of family 1";
    EXPECT_TRUE(w.Edit5->hasFocus());
    // Restoring family 2 makes group 5 match again, still without a message.
    QTest::keyClick(w.Edit5, Qt::Key_Backspace);
    QTest::keyClicks(w.Edit5, QStringLiteral("2"));
    EXPECT_EQ(w.Label14->text(), QStringLiteral("ARRUELAS"));
    EXPECT_TRUE(prompter->records().empty()) << qPrintable(prompter->texts().join(QLatin1Char('|')));

    // Family 0: every family, the group box off, and its code no longer filters.
    typeAndLeave(w.Edit5, QStringLiteral("0"));
    EXPECT_EQ(w.Label13->text(), QStringLiteral("<TODAS>"));
    EXPECT_FALSE(w.Edit6->isEnabled());
    EXPECT_FALSE(w.b_grupo->isEnabled());
    EXPECT_FALSE(w.Label14->isEnabled());
    EXPECT_EQ(w.Edit6->text(), QStringLiteral("5")) << "the box keeps its value";
    // The group box still shows 5, but the filter reports 0 while the family is 0.
    EXPECT_EQ(w.filtro().grupo, 0);
    EXPECT_TRUE(w.Edit4->hasFocus());

    // Both values are refused at the exit step with the family message. A family of 99 is
    // accepted, so the refusal of 100 shows where the upper bound lies.
    const struct {
        TNumEdit* box;
        const char* text;
        const char* message;
    } refused[] = {{w.Edit5, "100", "Família Inválida !"}, {w.Edit5, "-3", "Família Inválida !"}};
    for (const auto& c : refused) {
        prompter->clear();
        typeAndLeave(c.box, QString::fromLatin1(c.text));
        ASSERT_EQ(prompter->texts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_TRUE(c.box->hasFocus());
    }
    // 99 passes the range check, so the group box is enabled again. Its label is empty because
    // family 99 is not in FAMILIA.
    typeAndLeave(w.Edit5, QStringLiteral("99"));
    EXPECT_TRUE(w.Edit6->isEnabled());
    EXPECT_TRUE(w.Label13->text().isEmpty()) << "family 99 is looked up and does not exist";
    prompter->clear();
    // Group 100 is refused in the same way as family 100.
    typeAndLeave(w.Edit6, QStringLiteral("100"));
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("Grupo Inválido !")});
    EXPECT_TRUE(w.Edit6->hasFocus());
    typeAndLeave(w.Edit6, QStringLiteral("5"));
    // A group out of range left in the box while a family is typed: no message for each key.
    w.Edit6->setText(QStringLiteral("150"));
    w.Edit5->setFocus();
    prompter->clear();
    // Editing the family refreshes the group's name on each key but raises no range message for
    // the 150 already in the group box.
    QTest::keyClick(w.Edit5, Qt::Key_Backspace);
    QTest::keyClicks(w.Edit5, QStringLiteral("2"));
    EXPECT_TRUE(prompter->records().empty()) << qPrintable(prompter->texts().join(QLatin1Char('|')));
    EXPECT_TRUE(w.Edit5->hasFocus());
    EXPECT_TRUE(w.Label14->text().isEmpty());
}

// The request listing follows the radio groups. RadioGroup1's first item uses RadioGroup2
// (Atendidas or NaoAtendidas), and its second item uses RadioGroup3 (Baixadas or NaoBaixadas).
TEST_F(RelSolicitacaoTest, ChoiceOfRequests) {
    TF_Rel_Solicitacao_Material_Compra w;
    show(w);
    // Choosing RadioGroup2's second item selects NaoAtendidas.
    w.RadioGroup2->item(1)->click();
    EXPECT_EQ(w.filtro().listagem, relatorio::Listagem::NaoAtendidas);
    // Switching RadioGroup1 clears and disables RadioGroup2, and enables RadioGroup3 with its
    // first item chosen.
    w.RadioGroup1->item(1)->click();
    EXPECT_FALSE(w.RadioGroup2->isEnabled());
    EXPECT_EQ(w.RadioGroup2->ItemIndex(), -1);
    EXPECT_TRUE(w.RadioGroup3->isEnabled());
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), 0);
    EXPECT_EQ(w.filtro().listagem, relatorio::Listagem::Baixadas);
    w.RadioGroup3->item(1)->click();
    EXPECT_EQ(w.filtro().listagem, relatorio::Listagem::NaoBaixadas);
    // Switching back restores RadioGroup2 to its first item and clears RadioGroup3 again.
    w.RadioGroup1->item(0)->click();
    EXPECT_TRUE(w.RadioGroup2->isEnabled());
    EXPECT_EQ(w.RadioGroup2->ItemIndex(), 0);
    EXPECT_FALSE(w.RadioGroup3->isEnabled());
    EXPECT_EQ(w.RadioGroup3->ItemIndex(), -1);
    EXPECT_EQ(w.filtro().listagem, relatorio::Listagem::Atendidas);
}

// Checks that date errors stop the preview before Q_Solicitacao opens.
TEST_F(RelSolicitacaoTest, DatesAreCheckedBeforeAnyQuery) {
    TF_Rel_Solicitacao_Material_Compra w;
    ui::PrompterScope prompter;
    ui::ModalScope modal;
    show(w);
    // Each row is one bad period: a blank start, a blank end, or a start after the end. The last
    // row has its own message.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {{"", "31/03/2024", "Data(s) Inválidas !"},
                 {"01/03/2024", "", "Data(s) Inválidas !"},
                 {"31/03/2024", "01/03/2024", "Data Inicial não pode ser maior que Data Final !"}};
    for (const auto& c : cases) {
        prompter->clear();
        period(w, QString::fromLatin1(c.from), QString::fromLatin1(c.to));
        // Focus is first moved to Edit1, so the later check shows that the date error moves focus
        // to DateEdit1.
        w.Edit1->setFocus();
        w.B_Visualiza->click();
        ASSERT_EQ(prompter->texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
        EXPECT_TRUE(w.DateEdit1->hasFocus());
        // Q_Solicitacao is still inactive after the click, and no modal window appears over the
        // whole loop.
        EXPECT_FALSE(w.Q_Solicitacao.isActive()) << "no query ran";
    }
    EXPECT_TRUE(modal->shown().empty());
}

// The preview shows only the requests in the chosen period.
TEST_F(RelSolicitacaoTest, PreviewShowsTheGroupedReportAndTheWindowWaitsForIt) {
    TF_Rel_Solicitacao_Material_Compra w;
    ui::PrompterScope prompter;
    ui::ModalScope modal;
    show(w);
    // A one-day period is accepted when both dates are equal.
    period(w, QStringLiteral("10/03/2024"), QStringLiteral("10/03/2024")); // equal dates: request 1
    // This script runs while the preview is shown modally. It inspects the report document, then
    // tries to close the window and print while the preview is still open.
    modal->queue([&](QWidget& preview) {
        auto* p = qobject_cast<report::ReportPreview*>(&preview);
        ASSERT_NE(p, nullptr);
        const report::ReportDocument* doc = p->viewer()->document();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->pageCount(), 1);
        EXPECT_TRUE(doc->page(0).findText(QStringLiteral("ANA")));
        EXPECT_FALSE(doc->page(0).findText(QStringLiteral("BRUNO")));
        EXPECT_TRUE(doc->page(0).findText(QStringLiteral("TOTAL GERAL")));
        w.close(); // refused while the preview is open
        EXPECT_TRUE(w.isVisible());
        w.B_Imprime->click(); // held off by the guard
    });
    w.B_Visualiza->click();
    // The preview was really shown and the queued script ran.
    EXPECT_TRUE(modal->allScriptsUsed());
    // Exactly one modal was shown, and it was identified by the report layout's name.
    EXPECT_EQ(modal->shown(), (std::vector<QString>{QStringLiteral("F_Relatorio_Solicitacao_Material_Compra")}));
    EXPECT_EQ(w.Q_Solicitacao.recordCount(), 1) << "the rows stay until the window closes";
    EXPECT_EQ(F_Relatorio_Solicitacao_Material_Compra, nullptr) << "the layout is freed";
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('|')));
}

// Printing writes the report without opening a preview and without any modal window.
TEST_F(RelSolicitacaoTest, PrintGoesStraightToThePrinterWithoutAPreview) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
    // PrintOutput is sent to a PDF in a temporary directory. Restore clears the redirect when the
    // test ends, including when an assertion returns early.
    report::PrintOutput::setPdfRedirect(pdf);
    struct Restore {
        ~Restore() { report::PrintOutput::clearPdfRedirect(); }
    } restore;
    TF_Rel_Solicitacao_Material_Compra w;
    ui::ModalScope modal;
    show(w);
    period(w, QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
    w.B_Imprime->click();
    // No preview or other modal was shown.
    EXPECT_TRUE(modal->shown().empty());
    // The March period holds both requests.
    EXPECT_EQ(w.Q_Solicitacao.recordCount(), 2);
    // A non-empty PDF shows the report was printed. On failure, the collected exception messages
    // explain why.
    EXPECT_GT(QFileInfo(pdf).size(), 0) << qPrintable(errors.join(QLatin1Char('|')));
}

// The warehouse button opens the shared search dialog, and the row chosen there fills the
// warehouse box and its label.
TEST_F(RelSolicitacaoTest, TheWarehouseSearchOffersActiveWarehousesAndFillsTheBox) {
    TF_Rel_Solicitacao_Material_Compra w;
    ui::PrompterScope prompter;
    ui::ModalScope modal;
    show(w);
    // The dialog is a global instance that must already exist. Its search word is cleared so that
    // no earlier text filters the rows.
    framework::TF_PesquisaGlobal5Report* dlg = framework::F_PesquisaGlobal5Report;
    ASSERT_NE(dlg, nullptr);
    dlg->Word_Search->clear();
    // Runs inside the modal dialog. It checks the defaults, shows inactive warehouses too, then
    // picks OBRAS and confirms with Return.
    modal->queue([&](QWidget&) {
        EXPECT_TRUE(dlg->chkAtivos->isChecked());
        EXPECT_EQ(dlg->ComboBox1->currentText(), QStringLiteral("Almoxarifado"));
        EXPECT_EQ(dlg->Query.recordCount(), 2) << "CENTRAL and OBRAS; ANTIGO is inactive";
        // Including inactive warehouses adds ANTIGO, taking the rows from 2 to 3.
        dlg->chkInativos->click();
        EXPECT_EQ(dlg->Query.recordCount(), 3);
        // Moves the current row to OBRAS, so that pressing Return in the grid returns that row.
        dlg->Query.locate(QStringLiteral("Almoxarifado"), db::Variant(QStringLiteral("OBRAS")));
        QTest::keyClick(dlg->cxGrid1, Qt::Key_Return);
    });
    w.b_almoxarifado->click();
    EXPECT_TRUE(modal->allScriptsUsed());
    // The chosen warehouse's code goes into Edit4, and its name into Label10 without any message.
    EXPECT_EQ(w.Edit4->text(), QStringLiteral("2"));
    EXPECT_EQ(w.Label10->text(), QStringLiteral("OBRAS"));
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(QLatin1Char('|')));
}

} // namespace zavra::compras

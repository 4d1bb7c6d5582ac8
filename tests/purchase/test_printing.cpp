// The main window's printing: the summary of the marked request lines ("&Imprime Resumo") and the
// material observations report through the preview window.
#include "tests/purchase/MainWindowTestSupport.h"

#include "platform/report/ReportPreview.h"
#include "platform/report/ReportViewer.h"
#include "reports/U_Preview.h"

#include <QPushButton>
#include <QToolButton>

using namespace zavra;
using namespace zavra::test;

namespace {

// Before each test this fixture stores materials 10 and 11, employee 4 and four requests, then
// opens the window and runs the analysis; the ASSERT stops any test whose analysis did not list
// exactly those two materials.
class PrintingTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        material(10, "LUVA DE RASPA", "X", 5);
        material(11, "PARAFUSO SEXTAVADO", "X", 8);
        db().insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 4}, {"NOME", "JOAO DA SILVA"}, {"USERNAME", "JSILVA"}});
        // Number 12 is stored for 2024 on material 10 and for 2023 on material 11, each with its
        // own note, so a summary that matched on the number alone would show both notes.
        request(2024, 12, 10, "PEDIDO DE 2024");
        request(2024, 15, 11, "");
        request(2024, 17, 10, "");
        request(2023, 12, 11, "PEDIDO DE 2023");
        open();
        w->b_executa->click();
        ASSERT_EQ(w->Q_Material.recordCount(), 2);
    }

    // Only year, number, material and note vary; company 1, employee 4, quantity 3 and unit UN are
    // the same for every stored request.
    void request(int year, int number, int material, const char* note) {
        db().insert("SOLICITACAO_COMPRA", {{"ANO_SOLICITACAO", year}, {"NUMERO_SOLICITACAO", number},
                                           {"CODIGO_EMPRESA", 1}, {"CODIGO_MATERIAL", material},
                                           {"CODIGO_FUNCIONARIO", 4}, {"DATA", "2024-03-05 00:00:00"},
                                           {"QUANTIDADE", 3}, {"CODIGO_UNIDADE_MEDIDA", "UN"}, {"OBSERVACAO", note}});
    }

    // A line of the request list as the detail window leaves it.
    void line(int year, int number, int material, double media) {
        // The line goes straight into the window's list, which is opened first when closed; stock
        // and suggestion are ten and a hundred times the mean, so a mean of 1.5 posts 15 and 150.
        db::Query& q = w->Q_Solicitacao_Compra;
        if (!q.isActive())
            q.open();
        q.append();
        q.field(QStringLiteral("ANO_SOLICITACAO")).setAsFloat(year);
        q.field(QStringLiteral("NUMERO_SOLICITACAO")).setAsFloat(number);
        q.field(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
        q.field(QStringLiteral("MEDIA_CONSUMO")).setAsFloat(media);
        q.field(QStringLiteral("ESTOQUE_ATUAL")).setAsFloat(media * 10);
        q.field(QStringLiteral("SUGESTAO_COMPRA")).setAsFloat(media * 100);
        q.post();
    }

    // Presses "&Imprime Resumo" and returns the texts of the summary shown (empty when none).
    QStringList printSummary(std::function<void(report::ReportPreview&)> also = {}) {
        QStringList texts;
        // The script runs once the summary window is shown, collects the texts of all its pages
        // (none when it has no document) and then lets the caller act on the open preview; texts
        // stays empty if no window appears.
        modal->queue([&](QWidget& window) {
            EXPECT_EQ(window.objectName(), QStringLiteral("F_Relatorio_Solicitacao_Compra"));
            auto& preview = static_cast<report::ReportPreview&>(window);
            const report::ReportDocument* doc = preview.viewer()->document();
            for (int p = 0; doc && p < doc->pageCount(); ++p)
                texts += doc->page(p).texts();
            if (also)
                also(preview);
        });
        // A disabled button ignores click(), so it is enabled first to reach the handler whatever
        // state the fixture left it in.
        w->b_imprime->setEnabled(true);
        w->b_imprime->click();
        return texts;
    }
};

// With no row marked, the handler shows one error, puts the focus on the list and opens no
// preview.
TEST_F(PrintingTest, NoMarkedLineAsksForASelection) {
    line(2024, 12, 10, 1);
    w->b_imprime->setEnabled(true);
    w->b_imprime->click();
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
    EXPECT_EQ(prompter->records()[0].text, QStringLiteral("É necessário selecionar as solicitações !"));
    EXPECT_TRUE(w->DBGrid2->hasFocus());
    EXPECT_TRUE(modal->shown().empty());
}

// Rows 0 to 2 are the first three appended lines; the fourth, with mean 4.5, must not appear
// anywhere in the summary.
TEST_F(PrintingTest, MarkedLinesPrintEachWithItsOwnFiguresAndTheListStaysPut) {
    line(2024, 12, 10, 1.5);
    line(2024, 15, 11, 2.5);
    line(2024, 17, 10, 3.5);
    line(2024, 99, 10, 4.5); // not marked
    for (int row : {0, 1, 2})
        w->DBGrid2->markRow(row);
    // The current record and two disabled buttons are set beforehand so the test can see that
    // printing restores the position and enables the buttons again.
    w->Q_Solicitacao_Compra.setRecNo(2);
    w->b_adiciona->setEnabled(false);
    w->b_remove->setEnabled(false);

    bool closedMeanwhile = true;
    const QStringList texts = printSummary([&](report::ReportPreview&) {
        w->close(); // refused while the summary is open
        closedMeanwhile = !w->isVisible();
    });
    EXPECT_FALSE(closedMeanwhile);
    EXPECT_EQ(texts.count(QStringLiteral("Empresa:")), 3);
    for (const char* media : {"1,50", "2,50", "3,50"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(media))) << media;
    EXPECT_FALSE(texts.contains(QStringLiteral("4,50")));
    EXPECT_TRUE(texts.contains(QStringLiteral("PEDIDO DE 2024")));
    EXPECT_FALSE(texts.contains(QStringLiteral("PEDIDO DE 2023")));
    // Minimum stock of each block's own material, from the analysis.
    EXPECT_EQ(texts.count(QStringLiteral("5,00")), 2);
    EXPECT_EQ(texts.count(QStringLiteral("8,00")), 1);

    EXPECT_EQ(w->Q_Solicitacao_Compra.recNo(), 2);
    for (QWidget* b : std::initializer_list<QWidget*>{w->b_adiciona, w->B_Altera, w->b_cancela, w->b_remove})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // Once the modal summary has returned, resumosAbertos must be back to zero.
    EXPECT_EQ(w->resumosAbertos(), 0);
}

// Only the 2023 line is marked, so only the stored 2023 request 12 prints, although 2024 has a
// request with the same number.
TEST_F(PrintingTest, SameNumberInAnotherYearIsNotPrinted) {
    line(2023, 12, 11, 7);
    line(2024, 12, 10, 1);
    w->DBGrid2->markRow(0);
    const QStringList texts = printSummary();
    EXPECT_EQ(texts.count(QStringLiteral("Empresa:")), 1);
    EXPECT_TRUE(texts.contains(QStringLiteral("PEDIDO DE 2023")));
    EXPECT_FALSE(texts.contains(QStringLiteral("PEDIDO DE 2024")));
}

// Material 10 gets a 1200-character observation of repeated words and a short one; the query is
// reopened with the parameter todas set to S so both are listed.
TEST_F(PrintingTest, ObservationsPrintThroughThePreviewAndGrowWithLongTexts) {
    const std::string longa(900, 'x');
    std::string palavras;
    for (int i = 0; i < 150; ++i)
        palavras += "palavra ";
    db().insert("OBSERVACAO_MATERIAL", {{"ID_OBSERVACAO_MATERIAL", 1}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", palavras}});
    db().insert("OBSERVACAO_MATERIAL", {{"ID_OBSERVACAO_MATERIAL", 2}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "ULTIMA"}});
    goTo(10);
    w->Q_Observacao_Material.close();
    w->Q_Observacao_Material.param(QStringLiteral("todas")).setAsText(QStringLiteral("S"));
    w->Q_Observacao_Material.open();
    ASSERT_EQ(w->Q_Observacao_Material.recordCount(), 2);

    // Printing twice checks that F_Preview is cleared after each run and that a second print works
    // with the same report.
    for (int print = 0; print < 2; ++print) {
        modal->queue([&](QWidget& window) {
            window.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            auto& preview = static_cast<compras::TF_Preview&>(window);
            EXPECT_EQ(compras::F_Preview, &preview);
            EXPECT_TRUE(preview.Executed);
            const report::ReportDocument* doc = preview.ppViewer1->document();
            ASSERT_NE(doc, nullptr);
            ASSERT_EQ(doc->pageCount(), 1);
            const auto& page = doc->page(0);
            EXPECT_NE(page.findText(QStringLiteral("LUVA DE RASPA")), nullptr);
            EXPECT_NE(page.findText(QStringLiteral("ULTIMA")), nullptr);
            EXPECT_GT(page.itemsOf(QStringLiteral("OBSERVACAO")).size(), 3u); // the long one wraps
            // Escape closes the preview, which returns control to imprimeObservacoes.
            QTest::keyClick(&preview, Qt::Key_Escape);
        });
        w->imprimeObservacoes(w.get());
        EXPECT_EQ(compras::F_Preview, nullptr);
        EXPECT_TRUE(w->ppReport1.AllowPrintToFile);
        EXPECT_EQ(w->ppReport1.ppImage1Tag, 1); // the logo is read at the first print only
    }
    // Both queued scripts must have run, so the preview appeared at each of the two prints.
    EXPECT_TRUE(modal->allScriptsUsed());
}

} // namespace

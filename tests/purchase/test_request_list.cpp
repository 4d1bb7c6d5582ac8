// The request list of the main window: "&Adiciona" with its checks and the values of a new line,
// "A&ltera", "Re&move", "Ca&ncela", "S&elecionar tudo", the widths the list keeps, and the
// material observations with "&Todas OBS". The detail window is scripted through the Modal seam.
#include "MainWindowTestSupport.h"

#include "detail/U_Detalhe_Solicitacao_Direta.h"
#include "platform/ui/DbLookupComboBox.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/QueryTableModel.h"
#include "purchase/U_Solicitacao_Compra_Direta_Observacao.h"
#include "reports/U_Preview.h"
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportViewer.h"
#include "rules/LinhaSolicitacao.h"

#include <QPushButton>
#include <QToolButton>

using namespace zavra;
using namespace zavra::test;
namespace sol = zavra::compras::solicitacao;

namespace {

// Object name of the detail window, counted with shownCount to tell whether a press opened it.
const QString kDetalhe = QStringLiteral("F_Detalhe_Solicitacao_Direta");

// Every test starts with employee 77 logged in as zavra on cost object 500, material 10 with
// minimum 10 and maximum 50, and material 11 with both at zero; new lines take their requester and
// budget cost object from that employee.
class RequestListTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        db().insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 500}, {"DESCRICAO", "MANUTENÇÃO"}});
        db().insert("FUNCIONARIO", {{"CODIGO_FUNCIONARIO", 77},
                                    {"NOME", "JOSÉ"},
                                    {"USERNAME", "zavra"},
                                    {"CODIGO_OBJETO_CUSTO", 500}});
        // Minimum 10, maximum 50 and no stock: a suggestion of 50.
        material(10, "PARAFUSO SEXTAVADO", "X", 10, 50);
        material(11, "ARRUELA", "X", 0, 0);
    }

    // lista is the window's in-memory request list; linha and texto read a field of its current
    // record as a number or as text.
    db::Query& lista() { return w->Q_Solicitacao_Compra; }
    double linha(const char* field) { return lista().field(QLatin1String(field)).asFloat(); }
    QString texto(const char* field) { return lista().field(QLatin1String(field)).asText(); }
    // The server's last value of SQ_SOLICITACAO_COMPRA; after a press a new line's number equals
    // it, and a refused press still moves it on by one.
    double sequence() {
        return host.number(
            QStringLiteral("SELECT ULTIMO_VALOR FROM SEQUENCIA WHERE NOME = 'SQ_SOLICITACAO_COMPRA'"));
    }
    double storedCount() { return host.number(QStringLiteral("SELECT COUNT(*) FROM SOLICITACAO_COMPRA")); }

    // Opens the window and lists every material.
    void analyse() {
        open();
        w->b_executa->click();
        ASSERT_TRUE(w->Q_Material.isActive());
    }
    // Presses "&Adiciona" on the material's row; the detail window, if shown, runs the script.
    void add(
        double code, std::function<void(QWidget&)> detail = [](QWidget&) {}) {
        goTo(code);
        modal->queue(std::move(detail));
        w->b_adiciona->click();
    }
    // Stores the list's current line on the server as recording would.
    void storeCurrentLine(const std::string& purchasing = std::string()) {
        exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, "
             "CODIGO_MATERIAL, DATA) "
             "VALUES (" +
             std::to_string(static_cast<long long>(linha("ANO_SOLICITACAO"))) + ", " +
             std::to_string(static_cast<long long>(linha("NUMERO_SOLICITACAO"))) + ", 1, " +
             std::to_string(static_cast<long long>(linha("CODIGO_MATERIAL"))) + ", '2024-03-15 00:00:00')");
        if (!purchasing.empty())
            exec("UPDATE SOLICITACAO_COMPRA SET " + purchasing + " WHERE NUMERO_SOLICITACAO = " +
                 std::to_string(static_cast<long long>(linha("NUMERO_SOLICITACAO"))));
    }
};

} // namespace

// The detail window sees the new line already numbered and situacao set to N; once it returns, the
// line stays in the list with the analysis row's values and nothing is written to the server.
TEST_F(RequestListTest, AddMakesANumberedLineFromTheAnalysisRow) {
    analyse();
    QString situacao;
    double numeroNoDetalhe = -1;
    add(10, [&](QWidget&) {
        situacao = w->situacao;
        numeroNoDetalhe = linha("NUMERO_SOLICITACAO");
    });
    EXPECT_EQ(shownCount(kDetalhe), 1);
    EXPECT_EQ(situacao, QStringLiteral("N"));
    ASSERT_EQ(lista().recordCount(), 1);
    EXPECT_EQ(linha("NUMERO_SOLICITACAO"), sequence());
    EXPECT_EQ(numeroNoDetalhe, sequence());
    EXPECT_EQ(linha("ANO_SOLICITACAO"), 2024);
    EXPECT_EQ(linha("CODIGO_EMPRESA"), 1);
    EXPECT_EQ(linha("CODIGO_MATERIAL"), 10);
    EXPECT_EQ(texto("NOME"), QStringLiteral("PARAFUSO SEXTAVADO"));
    EXPECT_EQ(texto("CODIGO_UNIDADE_MEDIDA"), QStringLiteral("UN"));
    // With no stock, minimum 10 and maximum 50 give a suggestion of 50, and with no parameter row
    // the quantity copies it.
    EXPECT_EQ(linha("SUGESTAO_COMPRA"), 50);
    EXPECT_EQ(linha("QUANTIDADE"), 50) << "no parameter row: the suggestion";
    EXPECT_EQ(linha("ESTOQUE_ATUAL"), 0);
    EXPECT_EQ(texto("APROVADO"), QStringLiteral("S"));
    EXPECT_EQ(lista().field(QStringLiteral("DATA")).asDateTime(), QDateTime(today(), QTime(0, 0)));
    EXPECT_EQ(linha("TIPO"), 1);
    EXPECT_EQ(linha("FORMA"), 1);
    EXPECT_EQ(linha("PRIORIDADE"), 0);
    EXPECT_EQ(linha("CODIGO_EMPENHO"), 0);
    EXPECT_EQ(linha("CODIGO_ALMOXARIFADO"), 0);
    EXPECT_EQ(linha("CODIGO_FUNCIONARIO"), 77);
    EXPECT_EQ(linha("CODIGO_OBJETO_CUSTO_ORCAMENTO"), 500);
    // After the detail window closes, all five list buttons are enabled and the focus is back on
    // the analysis grid.
    for (QWidget* b :
         std::initializer_list<QWidget*>{w->b_adiciona, w->b_cancela, w->b_remove, w->b_imprime, w->B_Altera})
        EXPECT_TRUE(b->isEnabled()) << qPrintable(b->objectName());
    EXPECT_TRUE(w->cxGrid1->hasFocus());
    EXPECT_EQ(storedCount(), 0) << "the list is memory only";

    // The same row again: a second line with its own number.
    const double primeiro = linha("NUMERO_SOLICITACAO");
    add(10);
    ASSERT_EQ(lista().recordCount(), 2);
    // The numbers are gathered in a set so the check holds whatever order the two rows come in:
    // the second press takes the next value of the sequence.
    std::set<double> numeros;
    for (int r = 0; r < 2; ++r) {
        numeros.insert(
            lista().valueAt(r, lista().field(QStringLiteral("NUMERO_SOLICITACAO")).index()).toFloat());
        EXPECT_EQ(lista().valueAt(r, lista().field(QStringLiteral("CODIGO_MATERIAL")).index()).toFloat(), 10);
    }
    EXPECT_EQ(numeros, (std::set<double>{primeiro, primeiro + 1}));
    EXPECT_TRUE(prompter->records().empty());
}

// Identification 3 refuses both confirmation and buying; each case starts from unblocked materials
// with identification 1 and a past seen date, then applies one refusal.
TEST_F(RequestListTest, RefusedMaterialsAddNoLineButSpendTheNumber) {
    db().insert("IDENTIFICACAO",
                {{"CODIGO_IDENTIFICACAO", 3}, {"DESCRICAO", "NAO COMPRA"}, {"CONFIRMA", 0}, {"COMPRA", 0}});
    const struct {
        const char* caso;
        const char* setup;
        QString mensagem;
    } cases[] = {
        {"blocked",
         "INSERT INTO HISTORICO_BLOQUEIO_MATERIAL (CODIGO_MATERIAL, DATA, TIPO) VALUES "
         "(10, '2024-01-01 00:00:00', 'B')",
         QStringLiteral("Não é possível realizar esta operação com um material bloqueado !")},
        {"no identification", "UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = NULL WHERE CODIGO_MATERIAL = 10",
         QStringLiteral(
             "ATENÇÃO: Este material não está liberado para compra.\rPor favor entre em contato com o "
             "Departamento de Compras.")},
        {"never seen", "UPDATE MATERIAL SET DATA_VISTO = NULL WHERE CODIGO_MATERIAL = 10",
         QStringLiteral(
             "ATENÇÃO: Este material não está liberado para compra.\rPor favor entre em contato com o "
             "Departamento de Compras.")},
        {"identification forbids buying",
         "UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 3 WHERE CODIGO_MATERIAL = 10",
         QStringLiteral(
             "ATENÇÃO: De acordo com a identificação deste material, ele não está liberado para compra ! ")},
    };
    analyse();
    // Each pass resets the table state and the prompter and reads the sequence anew, so each case
    // is judged alone: exactly one error with its own message and no line in the list.
    for (const auto& c : cases) {
        exec("DELETE FROM HISTORICO_BLOQUEIO_MATERIAL; UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 1, "
             "DATA_VISTO = '2020-01-01 00:00:00'");
        exec(c.setup);
        prompter->clear();
        const double before = sequence();
        goTo(10);
        w->b_adiciona->click();
        ASSERT_EQ(prompter->records().size(), 1u) << c.caso;
        EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error) << c.caso;
        EXPECT_EQ(prompter->records()[0].text, c.mensagem) << c.caso;
        EXPECT_EQ(lista().recordCount(), 0) << c.caso;
        EXPECT_EQ(sequence(), before + 1) << c.caso << ": the number is spent";
    }
    EXPECT_EQ(shownCount(kDetalhe), 0);
}

// Identification 2 asks for confirmation, so the line is approved as P; with
// VISUALIZA_SUGESTAO_COMPRA at 1 the suggestion of 50 is still filled but the quantity is left at
// 0.
TEST_F(RequestListTest, ApprovalAndQuantityFollowIdentificationAndParameters) {
    db().insert("IDENTIFICACAO",
                {{"CODIGO_IDENTIFICACAO", 2}, {"DESCRICAO", "CONFIRMA"}, {"CONFIRMA", 1}, {"COMPRA", 1}});
    exec("UPDATE MATERIAL SET CODIGO_IDENTIFICACAO = 2 WHERE CODIGO_MATERIAL = 10");
    exec("UPDATE PARAMETRO_MATERIAIS SET VISUALIZA_SUGESTAO_COMPRA = 1");
    analyse();
    add(10);
    EXPECT_EQ(texto("APROVADO"), QStringLiteral("P"));
    EXPECT_EQ(linha("SUGESTAO_COMPRA"), 50);
    EXPECT_EQ(linha("QUANTIDADE"), 0) << "the buyer types the quantity";

    // With the parameter turned off, material 11's zero suggestion and material 10's suggestion of
    // 50 become the quantities.
    exec("UPDATE PARAMETRO_MATERIAIS SET VISUALIZA_SUGESTAO_COMPRA = 0");
    w->Q_ParametroMateriais.close(); // read again as when the window is shown
    add(11);
    EXPECT_EQ(texto("APROVADO"), QStringLiteral("S"));
    EXPECT_EQ(linha("QUANTIDADE"), 0) << "a suggestion of 0 is the quantity";
    add(10);
    EXPECT_EQ(linha("QUANTIDADE"), 50);
}

// Company 2 is picked in the filter box and warehouse 1 typed, yet the line keeps company 1 while
// its warehouse comes from the filter.
TEST_F(RequestListTest, CompanyIsTheSessionsAndWarehouseTheFilters) {
    db().insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA"}});
    db().insert("USUARIO_EMPRESA", {{"USUARIO", "ZAVRA"}, {"CODIGO_EMPRESA", 2}});
    analyse();
    w->DBLookupComboBox1->setKeyValue(db::Variant(2.0));
    w->Edit4->setText(QStringLiteral("1"));
    add(10);
    EXPECT_EQ(linha("CODIGO_EMPRESA"), 1);
    EXPECT_EQ(linha("CODIGO_ALMOXARIFADO"), 1);
}

// First the warehouse text fails to convert, then a server error hits after the insert has begun;
// in both the list keeps only the first line, and the detail window is shown only for the first
// press.
TEST_F(RequestListTest, AnInputThatCannotBeReadAddsNothing) {
    analyse();
    add(10);
    ASSERT_EQ(lista().recordCount(), 1);
    const double primeira = linha("NUMERO_SOLICITACAO");
    // The warehouse box emptied (as its exit check does for an unknown warehouse).
    w->Edit4->setText(QString());
    goTo(10);
    w->b_adiciona->click();
    EXPECT_TRUE(errorShown().contains(QStringLiteral("não é um valor numérico válido")))
        << qPrintable(errorShown());
    EXPECT_EQ(lista().recordCount(), 1);
    // No half-made line is left inserting (the earlier line may still be in the detail window's
    // editing, which the scripted window left unanswered).
    EXPECT_NE(lista().state(), db::Query::State::Insert);

    // A server error once the line is being inserted (reading the requester): the line goes.
    w->Edit4->setText(QStringLiteral("0"));
    // Renaming the table makes the server query that reads the requester fail while the new line
    // is being inserted.
    exec("ALTER TABLE FUNCIONARIO RENAME TO FUNCIONARIO_ANTIGO");
    // The count before the press, so exactly one more error window is expected after it.
    const long errors = shownCount(QStringLiteral("F_Erro"));
    goTo(10);
    w->b_adiciona->click();
    EXPECT_EQ(shownCount(QStringLiteral("F_Erro")), errors + 1) << qPrintable(errorShown());
    EXPECT_EQ(lista().recordCount(), 1);
    // No half-made line is left inserting (the earlier line may still be in the detail window's
    // editing, which the scripted window left unanswered).
    EXPECT_NE(lista().state(), db::Query::State::Insert);
    EXPECT_EQ(linha("NUMERO_SOLICITACAO"), primeira) << "the first line, kept";
    EXPECT_EQ(shownCount(kDetalhe), 1);
    EXPECT_TRUE(modal->allScriptsUsed());
}

// On a closed list all four buttons, even when enabled by hand, open no window, show no message
// and leave the list closed.
TEST_F(RequestListTest, ButtonsDoNothingOnAClosedOrEmptyList) {
    open();
    ASSERT_FALSE(lista().isActive());
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{w->B_Altera, w->b_remove, w->b_seleciona, w->b_adiciona}) {
        b->setEnabled(true);
        b->click();
    }
    EXPECT_TRUE(modal->shown().empty());
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_FALSE(lista().isActive());

    // An emptied list: the detail window that dropped the new line leaves nothing to change.
    analyse();
    // The script deletes the new line inside the detail window, so the list comes back empty with
    // B_Altera still enabled; the three later presses must then open nothing and show nothing.
    add(10, [&](QWidget&) { lista().remove(); });
    ASSERT_EQ(lista().recordCount(), 0);
    EXPECT_TRUE(w->B_Altera->isEnabled());
    w->B_Altera->click();
    w->b_remove->click();
    w->b_seleciona->click();
    EXPECT_EQ(shownCount(kDetalhe), 1);
    EXPECT_TRUE(prompter->records().empty());
}

// A change press shows the detail window with situacao A on the current line's own number, without
// renumbering it; select-all then marks all three rows.
TEST_F(RequestListTest, ChangeAndSelectAllWorkOnTheLines) {
    analyse();
    add(10);
    add(11);
    add(10);
    ASSERT_EQ(lista().recordCount(), 3);
    lista().setRecNo(2);
    const double numero = linha("NUMERO_SOLICITACAO");
    QString situacao;
    double editado = -1;
    modal->queue([&](QWidget&) {
        situacao = w->situacao;
        editado = linha("NUMERO_SOLICITACAO");
    });
    w->B_Altera->click();
    EXPECT_EQ(situacao, QStringLiteral("A"));
    EXPECT_EQ(editado, numero);

    w->b_seleciona->click();
    EXPECT_EQ(w->DBGrid2->selectedRows(), (QList<int>{0, 1, 2}));
}

// Request 9000 belongs to no list line, so it must still be stored at the end; storedCount is 2
// once the first line is stored beside it.
TEST_F(RequestListTest, RemoveDeletesOnlyWhatPurchasingHasNotTakenUp) {
    analyse();
    add(10);
    add(11);
    add(10);
    ASSERT_EQ(lista().recordCount(), 3);
    // Another session's stored request that no removal here may touch.
    exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, "
         "CODIGO_MATERIAL, DATA) "
         "VALUES (2024, 9000, 1, 11, '2024-03-01 00:00:00')");

    // A line purchasing has taken up: kept, with a warning.
    lista().setRecNo(1);
    // The line is stored and marked with a process, so removal gives one warning and keeps both
    // the line and its stored row.
    storeCurrentLine("ANO_PROCESSO = 2024, NUMERO_PROCESSO = 1");
    const double emProcesso = linha("NUMERO_SOLICITACAO");
    w->b_remove->click();
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Warning);
    EXPECT_EQ(prompter->records()[0].text, sol::kSolicitacaoEmProcesso);
    EXPECT_EQ(lista().recordCount(), 3);
    EXPECT_EQ(linha("NUMERO_SOLICITACAO"), emProcesso);
    EXPECT_EQ(storedCount(), 2);

    // A recorded line: its row and the line go.
    lista().setRecNo(2);
    // Storing raises the count to 3; removal deletes the stored row and the line, leaving 2 stored
    // and the list on its first line.
    storeCurrentLine();
    w->b_remove->click();
    EXPECT_EQ(lista().recordCount(), 2);
    EXPECT_EQ(lista().recNo(), 1) << "back to the first line";
    EXPECT_EQ(storedCount(), 2);

    // A line never recorded: only the line goes.
    lista().setRecNo(2);
    // This line was never stored, so only the list shrinks; the line left is the one purchasing
    // took up, and no new message appears.
    w->b_remove->click();
    EXPECT_EQ(lista().recordCount(), 1);
    EXPECT_EQ(linha("NUMERO_SOLICITACAO"), emProcesso);
    EXPECT_EQ(storedCount(), 2);
    EXPECT_EQ(host.number(
                  QStringLiteral("SELECT COUNT(*) FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = 9000")),
              1);
    EXPECT_EQ(prompter->records().size(), 1u);
}

// One line is stored and one only listed, and material 10's observation shows in the memo before
// the cancel press.
TEST_F(RequestListTest, CancelDropsTheListAndTheAnalysisButNotStoredRequests) {
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 1}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "FRÁGIL"}});
    analyse();
    add(10);
    storeCurrentLine();
    add(11);
    goTo(10);
    ASSERT_EQ(w->DBMemo1->toPlainText(), QStringLiteral("FRÁGIL"));
    // Cancel empties the list, closes the analysis and clears the memo, but the stored request
    // stays; only cancel and select-all remain enabled and the focus moves to Edit1.
    w->b_cancela->click();
    ASSERT_EQ(prompter->records().size(), 1u);
    EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Information);
    EXPECT_EQ(prompter->records()[0].text, QStringLiteral("Operação cancelada !"));
    EXPECT_EQ(lista().recordCount(), 0);
    EXPECT_FALSE(w->Q_Material.isActive());
    EXPECT_EQ(w->DBMemo1->toPlainText(), QString());
    for (QWidget* b : std::initializer_list<QWidget*>{w->B_Altera, w->b_adiciona, w->b_remove, w->b_imprime})
        EXPECT_FALSE(b->isEnabled()) << qPrintable(b->objectName());
    EXPECT_TRUE(w->b_cancela->isEnabled());
    EXPECT_TRUE(w->b_seleciona->isEnabled());
    EXPECT_TRUE(w->Edit1->hasFocus());
    EXPECT_EQ(storedCount(), 1);

    // Select-all on the emptied list does nothing.
    w->b_seleciona->click();
    EXPECT_TRUE(w->DBGrid2->selectedRows().isEmpty());
}

TEST_F(RequestListTest, TheListKeepsTextsAtTheTablesWidths) {
    analyse();
    add(10);
    // 1002 'o' plus the 22-character tail, whose two accented letters count as one QChar each,
    // make 1024; the tail shows whether the end of the text survives.
    const QString observacao = QString(1002, QLatin1Char('o')) + QStringLiteral("ÇÃO-FIM-DO-TEXTO-1024-");
    ASSERT_EQ(observacao.size(), 1024);
    const QString usoInterno = QString(400, QLatin1Char('u'));
    lista().edit();
    lista().field(QStringLiteral("OBSERVACAO")).setAsText(observacao);
    lista().field(QStringLiteral("USO_INTERNO")).setAsText(usoInterno);
    lista().post();
    // Moving to another line and locating back by material 10 checks that the posted texts are
    // read back whole.
    add(11); // another line, then back
    lista().locate(QStringLiteral("CODIGO_MATERIAL"), db::Variant(10.0));
    EXPECT_EQ(texto("OBSERVACAO"), observacao);
    EXPECT_EQ(texto("USO_INTERNO"), usoInterno);
    // OBSERVACAO 1024, USO_INTERNO 400, DESCRICAO_ORDEM_SERVICO 100 and NOME 44 are the widths the
    // list's fields must keep.
    EXPECT_EQ(lista().field(QStringLiteral("OBSERVACAO")).size(), 1024);
    EXPECT_EQ(lista().field(QStringLiteral("USO_INTERNO")).size(), 400);
    EXPECT_EQ(lista().field(QStringLiteral("DESCRICAO_ORDEM_SERVICO")).size(), 100);
    EXPECT_EQ(lista().field(QStringLiteral("NOME")).size(), 44);
}

// Material 10 has three observations inserted out of id order, material 11 one and material 12
// none, so the window must list only the current material's.
TEST_F(RequestListTest, AllObservationsOfTheCurrentMaterial) {
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 1}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "PRIMEIRA"}});
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 3}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "ÚLTIMA"}});
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 2}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "SEGUNDA"}});
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 4}, {"CODIGO_MATERIAL", 11}, {"OBSERVACAO", "OUTRO"}});
    material(12, "SEM OBSERVAÇÃO");

    // Lists what the observations window shows, closing it.
    const auto todas = [&]() {
        QStringList listed;
        modal->queue([&](QWidget& window) {
            auto& janela = static_cast<compras::TF_Solicitacao_Compra_Direta_Observacao&>(window);
            EXPECT_EQ(janela.windowTitle(), QStringLiteral("Observação de Material"));
            EXPECT_EQ(janela.SpeedButton1->text(), QStringLiteral("&Imprimir"));
            auto* model = janela.DBGrid1->gridModel();
            EXPECT_EQ(model->columnCount(), 1);
            EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Observação"));
            for (int r = 0; r < model->rowCount(); ++r)
                listed << model->index(r, 0).data().toString();
            janela.B_Sair->click();
        });
        w->SpeedButton1->click();
        EXPECT_TRUE(modal->allScriptsUsed());
        listed.sort();
        return listed;
    };

    open();
    // Before the analysis there is no current material, so the window lists nothing.
    EXPECT_EQ(todas(), QStringList()) << "before any analysis: no material";
    w->b_executa->click();
    goTo(10);
    // The memo shows ÚLTIMA, the observation with the highest id, although SEGUNDA was inserted
    // after it.
    EXPECT_EQ(w->DBMemo1->toPlainText(), QStringLiteral("ÚLTIMA"));
    EXPECT_EQ(todas(),
              (QStringList{QStringLiteral("PRIMEIRA"), QStringLiteral("SEGUNDA"), QStringLiteral("ÚLTIMA")}));
    EXPECT_EQ(w->DBMemo1->toPlainText(), QStringLiteral("ÚLTIMA"))
        << "the latest again once the window closes";
    // Material 12 has no observations, so the window is empty and the memo blank.
    goTo(12);
    EXPECT_EQ(todas(), QStringList());
    EXPECT_EQ(w->DBMemo1->toPlainText(), QString());
    EXPECT_TRUE(prompter->records().empty());
}

// The preview opens modally from inside the observation window's script, so the second queued
// script handles it before B_Sair closes the observation window.
TEST_F(RequestListTest, TheObservationsWindowPrintsWhatItLists) {
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 1}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "PRIMEIRA"}});
    db().insert("OBSERVACAO_MATERIAL",
                {{"ID_OBSERVACAO_MATERIAL", 2}, {"CODIGO_MATERIAL", 10}, {"OBSERVACAO", "SEGUNDA"}});
    open();
    w->b_executa->click();
    goTo(10);
    QStringList printed;
    modal->queue([&](QWidget& window) {
        auto& janela = static_cast<compras::TF_Solicitacao_Compra_Direta_Observacao&>(window);
        janela.SpeedButton1->click(); // "&Imprimir": the preview opens over this window
        janela.B_Sair->click();
    });
    modal->queue([&](QWidget& window) {
        auto& preview = static_cast<compras::TF_Preview&>(window);
        // The preview must be parented to the observation window found among the main window's
        // children.
        EXPECT_EQ(preview.parentWidget(), w->findChild<compras::TF_Solicitacao_Compra_Direta_Observacao*>());
        preview.NumEdit1Enter(); // generated on showing
        const report::ReportDocument* doc = preview.ppViewer1->document();
        ASSERT_NE(doc, nullptr);
        // Only texts found on the first page are recorded, in order, so the expected list shows
        // both observations were printed.
        for (const char* text : {"PRIMEIRA", "SEGUNDA"})
            if (doc->page(0).findText(QString::fromUtf8(text)))
                printed << QString::fromUtf8(text);
        preview.close();
    });
    w->SpeedButton1->click();
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_EQ(printed, (QStringList{QStringLiteral("PRIMEIRA"), QStringLiteral("SEGUNDA")}));
}

// "A&ltera" on a line while the analysis stands on another material: the detail window shows the
// family and group of the line's own material and checks the type against it.
TEST_F(RequestListTest, ChangingALineReadsItsOwnMaterialNotTheCurrentAnalysisRow) {
    // Family 2 and group 2 are open to the user ZAVRA for purchase requests, and material 20
    // belongs to them with direct application.
    db().insert("FAMILIA", {{"CODIGO_FAMILIA", 2}, {"NOME", "FERRAMENTAS"}});
    db().insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 2}, {"NOME", "BROCAS"}});
    db().insert("GRUPO_USUARIO", {{"USUARIO", "ZAVRA"}, {"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 2}, {"SOLICITA_COMPRA", 1}});
    material(20, "BROCA DE AÇO");
    exec("UPDATE MATERIAL SET CODIGO_FAMILIA = 2, CODIGO_GRUPO = 2, APLICACAO_DIRETA = 1 WHERE CODIGO_MATERIAL = 20");
    analyse();
    QString familia, grupo;
    // The script reads the family and group shown, leaves the date box so the type check runs, and
    // records the line with b_grava.
    const auto le = [&](QWidget& win) {
        auto& d = static_cast<compras::TF_Detalhe_Solicitacao_Direta&>(win);
        win.activateWindow(); // active, as for the user, so leaving a box is an exit
        QApplication::processEvents();
        familia = d.edtFamilia->text();
        grupo = d.edtGrupo->text();
        // Leaving the date box checks the stock type against the line's material.
        d.OmbrixDBDateTimeEdit1->setFocus();
        QTest::keyClick(d.OmbrixDBDateTimeEdit1, Qt::Key_Tab);
        d.b_grava->click();
    };
    // Adding material 10 records the line through the script, so one request is stored.
    add(10, le);
    ASSERT_EQ(storedCount(), 1);
    EXPECT_EQ(familia, QStringLiteral("FAMÍLIA DE TESTE"));

    // The analysis now stands on material 20, while the list's current line is still material
    // 10's.
    goTo(20);
    ASSERT_EQ(value(QStringLiteral("CODIGO_MATERIAL")), 20);
    familia.clear();
    grupo.clear();
    prompter->clear();
    modal->queue(le);
    // The change press must show the same family and group as for material 10, not family 2's,
    // raise no incompatible-material warning and leave the stored line on material 10.
    w->B_Altera->click();
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_EQ(familia, QStringLiteral("FAMÍLIA DE TESTE"));
    EXPECT_EQ(grupo, QStringLiteral("GRUPO DE TESTE"));
    for (const QString& t : prompter->texts())
        EXPECT_FALSE(t.startsWith(QStringLiteral("Material imcompatível"))) << t.toStdString();
    EXPECT_EQ(*db().number("SELECT CODIGO_MATERIAL FROM SOLICITACAO_COMPRA"), 10);
}

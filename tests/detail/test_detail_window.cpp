// The request detail window on the real plug-in: a line of the main window's list opened as
// "&Adiciona" ("N") or "A&ltera" ("A") would open it, driven through the modal and prompter seams.
#include "tests/purchase/MainWindowTestSupport.h"

#include "detail/U_Detalhe_Solicitacao_Direta.h"
#include "detail/U_SolicitacoesPendentes.h"
#include "platform/db/DatabaseError.h"
#include "platform/ui/DbDateEdit.h"
#include "platform/ui/DbEdit.h"
#include "platform/ui/DbRadioGroup.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace zavra::test {
namespace {

using compras::TF_Detalhe_Solicitacao_Direta;

// These tests put one line in the main window's list query the way the add or alter path leaves
// it, set the window's situacao to "N" or "A", and then show the detail window modally with a
// queued script that acts on it. The prompter seam supplies queued answers to questions and
// records every text asked. Afterwards each test checks the list query, the rows stored in
// SOLICITACAO_COMPRA, the recorded questions and the widget states. Configuration flags and server
// rows are changed before the line is made. Most cases end by cancelling the list's pending edit,
// so that the next case starts from a browsing list.
class DetailWindowTest : public MainWindowTest {
protected:
    // Registers material 10, the material that novaLinha uses by default, before open() is called.
    void SetUp() override {
        MainWindowTest::SetUp();
        material(10, "PARAFUSO SEXTAVADO");
        open();
    }

    // The main window's list query; the fields the tests set and check are the list's own, not
    // rows read back from the server.
    db::Query& linhas() { return w->Q_Solicitacao_Compra; }

    // A line of the list as "&Adiciona" leaves it, for material 10 of company 1.
    void novaLinha(const QString& situacao = QStringLiteral("N"), double numero = 501, double material = 10) {
        // Limpa_Dados runs first, so each call starts the list afresh before the single line is
        // appended.
        w->Limpa_Dados();
        db::Query& l = linhas();
        l.append();
        l.field(QStringLiteral("ANO_SOLICITACAO")).setAsFloat(2024);
        l.field(QStringLiteral("NUMERO_SOLICITACAO")).setAsFloat(numero);
        l.field(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(1);
        l.field(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(material);
        l.field(QStringLiteral("NOME")).setAsText(QStringLiteral("PARAFUSO SEXTAVADO"));
        l.field(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).setAsText(QStringLiteral("UN"));
        l.field(QStringLiteral("DATA")).setValue(db::Variant(QDate(2024, 3, 15)));
        l.field(QStringLiteral("TIPO")).setAsFloat(1);
        l.field(QStringLiteral("FORMA")).setAsFloat(1);
        l.field(QStringLiteral("PRIORIDADE")).setAsFloat(0);
        l.field(QStringLiteral("APROVADO")).setAsText(QStringLiteral("S"));
        l.field(QStringLiteral("QUANTIDADE")).setAsFloat(5);
        l.field(QStringLiteral("CODIGO_EMPENHO")).setAsFloat(0);
        // Posting keeps the line in the list only: the closing-question cases expect no row in
        // SOLICITACAO_COMPRA until the window records it.
        l.post();
        // Set after the line is posted, as the main window would set it before opening the detail.
        w->situacao = situacao;
    }

    // Shows the detail window modally; the script acts on it as the user would.
    void abre(const std::function<void(TF_Detalhe_Solicitacao_Direta&)>& script) {
        // The script is captured by reference; the tests read variables it sets as soon as abre
        // returns.
        modal->queue([&script](QWidget& win) {
            // Active, as for the user, so leaving a box is an exit.
            win.activateWindow();
            QApplication::processEvents();
            // The cast assumes the queued modal is the detail window, which is the only window
            // runModal shows here.
            script(static_cast<TF_Detalhe_Solicitacao_Direta&>(win));
        });
        ui::runModal(*compras::F_Detalhe_Solicitacao_Direta);
    }

    // Counts rows on the server, not in the list; the default 501 matches the number that
    // novaLinha gives.
    double gravadas(int numero = 501) {
        return *db().number("SELECT COUNT(*) FROM SOLICITACAO_COMPRA WHERE NUMERO_SOLICITACAO = " + std::to_string(numero));
    }
    // Takes a whole SET clause, so several flags can be set at once, as in "A = 1, B = 1".
    void config(const std::string& set) { exec("UPDATE CONFIG_ZAVRA SET " + set); }
    void almoxarifado(int codigo, int empresa, const char* nome) {
        db().insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", codigo}, {"NOME", nome}, {"CODIGO_EMPRESA", empresa}});
    }
};

// With "N", No drops the new line from the list (0 lines, 0 stored). With "A", No keeps the line
// but throws away the typed brand. Cancel keeps the window open and stores nothing in both
// situations.
TEST_F(DetailWindowTest, ClosingQuestionAnswersOnNewAndExistingLines) {
    struct Caso {
        const char* situacao;
        ui::Answer resposta;
        int linhasNaLista;
        double gravadas;
        bool aberta;
    };
    const Caso casos[] = {
        {"N", ui::Answer::Yes, 1, 1, false}, {"N", ui::Answer::No, 0, 0, false}, {"N", ui::Answer::Cancel, 1, 0, true},
        {"A", ui::Answer::Yes, 1, 1, false}, {"A", ui::Answer::No, 1, 0, false}, {"A", ui::Answer::Cancel, 1, 0, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.situacao) + " " + std::to_string(static_cast<int>(c.resposta)));
        // Each case starts with no stored rows, so gravadas counts only what this case records.
        exec("DELETE FROM SOLICITACAO_COMPRA");
        novaLinha(QString::fromLatin1(c.situacao));
        // Cleared so that front() is this case's question and not one left from the case before.
        prompter->clear();
        prompter->queueAnswer(c.resposta);
        bool aberta = false;
        abre([&](TF_Detalhe_Solicitacao_Direta& d) {
            // An edit that "No" must not keep on an existing line.
            d.DBEdit6->setFocus();
            // Typing makes the data differ from what was posted, which is why B_Sair asks the
            // question at all.
            QTest::keyClicks(d.DBEdit6, QStringLiteral("ACME"));
            d.B_Sair->click();
            // Read inside the script, while the window is still shown, so that Cancel can be told
            // apart from a close.
            aberta = d.isVisible();
        });
        ASSERT_FALSE(prompter->texts().isEmpty());
        EXPECT_EQ(prompter->texts().front(), QStringLiteral("Dados alterados. Deseja gravar o registro?"));
        EXPECT_EQ(linhas().recordCount(), c.linhasNaLista);
        EXPECT_EQ(gravadas(), c.gravadas);
        EXPECT_EQ(aberta, c.aberta);
        if (c.resposta == ui::Answer::Yes) { // the brand typed last, still in its box, is stored
            EXPECT_EQ(*db().text("SELECT MARCA FROM SOLICITACAO_COMPRA"), "ACME");
        }
        if (c.situacao == std::string("A") && c.resposta == ui::Answer::No) {
            EXPECT_EQ(linhas().field(QStringLiteral("MARCA")).asText().trimmed(), QString());
        }
        // A Cancel case leaves the line in edit; cancelling it lets the next DELETE and novaLinha
        // start from browse.
        if (linhas().state() != db::Query::State::Browse && linhas().recordCount())
            linhas().cancel();
    }
}

// Only an existing line under replication locks the company box and button. Focus goes to the
// company box only for a new line under replication. The company name shows in all four cases.
TEST_F(DetailWindowTest, ReplicationLocksTheCompanyOfAnExistingLine) {
    struct Caso {
        int replicacao;
        const char* situacao;
        bool editavel;
        bool foco;
    };
    for (const Caso c : {Caso{0, "N", true, false}, Caso{0, "A", true, false}, Caso{1, "N", true, true},
                         Caso{1, "A", false, false}}) {
        SCOPED_TRACE(std::to_string(c.replicacao) + c.situacao);
        config("UTILIZA_REPLICACAO_DADOS = " + std::to_string(c.replicacao));
        novaLinha(QString::fromLatin1(c.situacao));
        abre([&](TF_Detalhe_Solicitacao_Direta& d) {
            EXPECT_EQ(d.DBEdit1->isEnabled(), c.editavel);
            EXPECT_EQ(d.b_Empresa->isEnabled(), c.editavel);
            EXPECT_EQ(d.focusWidget() == d.DBEdit1, c.foco);
            EXPECT_EQ(d.lbNomeEmpresa->text(), QStringLiteral("EMPRESA DE TESTE LTDA"));
        });
        linhas().cancel();
    }
}

TEST_F(DetailWindowTest, WriteOffWarehouseFromTheMainWindowFilter) {
    config("UTILIZA_BAIXA_SOLICIT_COMPRA = 1, UTILIZA_LEAD_TIME = 1");
    // Company 2 and its warehouse 8 give a warehouse that does not belong to company 1, the
    // company of the line.
    db().insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA EMPRESA"}});
    almoxarifado(7, 1, "ALMOXARIFADO SETE");
    almoxarifado(8, 2, "ALMOXARIFADO DA OUTRA");
    // The employee whose USERNAME is 'zavra' has ALTERAR_EMPENHO_SOLICIT_COMPRA set, which
    // DBEdit14 being enabled reflects.
    exec("INSERT INTO FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ALTERAR_EMPENHO_SOLICIT_COMPRA)"
         " VALUES (1, 'FULANO', 'zavra', 1)");
    struct Caso {
        const char* filtro;
        double almoxarifado;
        const char* nome;
        bool mensagem;
    };
    // Filter "0" leaves no warehouse. "7" belongs to company 1 and is taken with its name. "8" is
    // still stored in the field, but it shows no name, raises the warning and leaves the forecast
    // null.
    for (const Caso c : {Caso{"0", 0, "", false}, Caso{"7", 7, "ALMOXARIFADO SETE", false}, Caso{"8", 8, "", true}}) {
        SCOPED_TRACE(c.filtro);
        w->Edit4->setText(QString::fromLatin1(c.filtro));
        novaLinha();
        prompter->clear();
        abre([&](TF_Detalhe_Solicitacao_Direta& d) {
            EXPECT_TRUE(d.Panel_Almoxarifado->isVisible());
            EXPECT_EQ(d.lbNomeAlmoxarifado->text(), QString::fromUtf8(c.nome));
            EXPECT_EQ(d.focusWidget(), d.DBEdit13);
            // The steps after the warehouse stop, but the rights are read all the same.
            EXPECT_TRUE(d.DBEdit14->isEnabled());
            EXPECT_EQ(d.OmbrixDBDateTimeEdit2->isEnabled(), false);
            // Only the mismatching warehouse leaves PREVISAO_ENTREGA null: lead time is on, and
            // the other cases get a forecast.
            EXPECT_EQ(linhas().field(QStringLiteral("PREVISAO_ENTREGA")).isNull(), c.mensagem);
        });
        EXPECT_EQ(linhas().field(QStringLiteral("CODIGO_ALMOXARIFADO")).asFloat(), c.almoxarifado);
        EXPECT_EQ(prompter->texts().contains(QStringLiteral("Almoxarifado não pertence a empresa selecionada!")),
                  c.mensagem);
        linhas().cancel();
    }
    // Restores the filter to "0", as in the first case.
    w->Edit4->setText(QStringLiteral("0"));
}

// The line is dated 15 March 2024. A null lead time gives a forecast of the same day. A lead time
// of 10.7 gives 25 March at midnight: ten days later, with no time of day kept.
TEST_F(DetailWindowTest, LeadTimeGivesTheForecastAndLocksItsBox) {
    config("UTILIZA_LEAD_TIME = 1");
    for (const auto& [lead, dia] : {std::pair<const char*, int>{"NULL", 15}, {"10.7", 25}}) {
        SCOPED_TRACE(lead);
        exec(std::string("UPDATE MATERIAL SET LEAD_TIME = ") + lead);
        novaLinha();
        abre([&](TF_Detalhe_Solicitacao_Direta& d) {
            EXPECT_FALSE(d.OmbrixDBDateTimeEdit2->isEnabled());
            EXPECT_EQ(linhas().field(QStringLiteral("PREVISAO_ENTREGA")).asDateTime(),
                      QDateTime(QDate(2024, 3, dia), QTime(0, 0)));
        });
        linhas().cancel();
    }
}

TEST_F(DetailWindowTest, StockTypeDropsTheServiceOrderAndMissingOrdersAreReported) {
    // The last column is null for order 30 and holds a date for 31; the window refuses 31 as
    // closed, while 99 does not exist.
    exec("INSERT INTO ORDEM_SERVICO VALUES (30, 1, '2024-03-01 00:00:00', 'TROCA DE ROLAMENTO', NULL, NULL)");
    exec("INSERT INTO ORDEM_SERVICO VALUES (31, 1, '2024-03-01 00:00:00', 'ENCERRADA', NULL, '2024-03-10 00:00:00')");
    novaLinha();
    linhas().edit();
    linhas().field(QStringLiteral("TIPO")).setAsFloat(2);
    // Type 2 with open order 30 is the state in which the order box starts enabled and named.
    linhas().field(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).setAsFloat(30);
    linhas().post();
    prompter->clear();
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        EXPECT_EQ(d.lblOrdemServico->text(), QStringLiteral("TROCA DE ROLAMENTO"));
        EXPECT_TRUE(d.edtOrdemServico->isEnabled());
        for (const char* os : {"31", "99"}) {
            d.edtOrdemServico->setFocus();
            // selectAll makes the typed number replace the current one instead of being appended
            // to it.
            d.edtOrdemServico->selectAll();
            QTest::keyClicks(d.edtOrdemServico, QLatin1String(os));
            QTest::keyClick(d.edtOrdemServico, Qt::Key_Tab);
            ASSERT_FALSE(prompter->texts().isEmpty());
            EXPECT_EQ(prompter->texts().back(), QStringLiteral("Ordem de Serviço Inexistente ou Encerrada!"));
            // After a refusal the focus stays in the box and the order name is cleared, for both a
            // closed order and a missing one.
            EXPECT_TRUE(d.edtOrdemServico->hasFocus());
            EXPECT_EQ(d.lblOrdemServico->text(), QString());
        }
        // Choosing the stock type disables the order box and its button and nulls the stored
        // order.
        d.OmbrixDBRadioGroup1->button(0)->click(); // "Estoque"
        EXPECT_FALSE(d.edtOrdemServico->isEnabled());
        EXPECT_FALSE(d.btnOrdemServico->isEnabled());
        EXPECT_TRUE(linhas().field(QStringLiteral("SEQUENCIAL_ORDEM_SERVICO")).isNull());
    });
    linhas().cancel();
}

TEST_F(DetailWindowTest, StockPanelFigures) {
    // Formatting follows pt_BR, yet a line with no material still shows the figures with a point.
    setFormatLocale(QStringLiteral("pt_BR"));
    // No material: nine "0.00" with a point and no pending button.
    novaLinha(QStringLiteral("N"), 501, 0);
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        for (QLabel* l : {d.stEstoqueInicial, d.stConsumoTrimestral, d.stSolicitacoesPendentes, d.stPrecoUltimaCompra})
            EXPECT_EQ(l->text(), QStringLiteral("0.00"));
        EXPECT_FALSE(d.B_SolicitacoesPendentes->isVisible());
    });
    linhas().cancel();
    // A material without an active stock row reads zeros, written with the comma.
    exec("UPDATE ESTOQUE SET ATIVO = 0 WHERE CODIGO_MATERIAL = 10");
    novaLinha();
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        EXPECT_EQ(d.stEstoqueInicial->text(), QStringLiteral("0,00"));
        EXPECT_EQ(d.stSolicitacoesPendentes->text(), QStringLiteral("0,00"));
        EXPECT_FALSE(d.B_SolicitacoesPendentes->isVisible());
    });
    linhas().cancel();
    // Pending requests of 0.004 read "0,00": no button, and recording asks nothing for them.
    exec("UPDATE ESTOQUE SET ATIVO = 1 WHERE CODIGO_MATERIAL = 10");
    // Request 400 has 0.004 pending, which shows as "0,00" and so counts as no pending quantity.
    exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
         " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO) VALUES (2024, 400, 1, 10, 1, '2024-03-01 00:00:00', 0.004, 'S')");
    novaLinha();
    prompter->clear();
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        EXPECT_EQ(d.stSolicitacoesPendentes->text(), QStringLiteral("0,00"));
        EXPECT_FALSE(d.B_SolicitacoesPendentes->isVisible());
        d.b_grava->click();
    });
    EXPECT_EQ(gravadas(), 1);
    // Recording asked no question about pending requests; on failure the recorded texts are
    // printed joined by "|".
    EXPECT_TRUE(prompter->texts().isEmpty()) << prompter->texts().join(QLatin1Char('|')).toStdString();
}

// Two scripts are queued in order: the first acts on the detail window and opens the pending list,
// and the second reads that list. Request 400, with quantity 12, is the one pending row, and
// column 4's footer sums it.
TEST_F(DetailWindowTest, PendingRequestsListOpensFromThePanel) {
    exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
         " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO) VALUES (2024, 400, 1, 10, 1, '2024-03-01 00:00:00', 12, 'S')");
    novaLinha();
    int linhasPendentes = -1;
    QString rodape;
    // The detail window, then the pending list on top of it.
    ui::ScriptedModal& m = *modal;
    m.queue([&](QWidget& win) {
        auto& d = static_cast<TF_Detalhe_Solicitacao_Direta&>(win);
        EXPECT_TRUE(d.B_SolicitacoesPendentes->isVisible());
        d.B_SolicitacoesPendentes->click();
    });
    m.queue([&](QWidget& win) {
        auto& p = static_cast<compras::TF_SolicitacoesPendentes&>(win);
        linhasPendentes = p.Q_SolicitacoesPendentes.recordCount();
        rodape = p.cxGrid1->footerText(4);
    });
    ui::runModal(*compras::F_Detalhe_Solicitacao_Direta);
    EXPECT_EQ(linhasPendentes, 1);
    EXPECT_EQ(rodape.trimmed(), QStringLiteral("12,00"));
    linhas().cancel();
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// With online accounting on and direct application, the first recording stores the line with
// quantity 5. Once the cost object is inactive, a changed line is refused: the window stays open,
// the inconsistency window is shown once, and the stored row keeps 5.
TEST_F(DetailWindowTest, PostingRejectionOpensTheInconsistencyWindowWithTheEarlierRowIntact) {
    exec("UPDATE PARAMETRO_SERVIDOR SET VALOR = '1' WHERE NOME = 'CTB_ONLINE'");
    exec("UPDATE MATERIAL SET APLICACAO_DIRETA = 1");
    db().insert("EMPENHO", {{"CODIGO_EMPENHO", 100}, {"DESCRICAO", "MATERIAL DE CONSUMO"}});
    db().insert("OBJETO_CUSTO", {{"CODIGO_OBJETO_CUSTO", 55}, {"DESCRICAO", "MANUTENCAO"}});
    exec("INSERT INTO FUNCIONARIO (CODIGO_FUNCIONARIO, NOME, USERNAME, ALTERAR_EMPENHO_SOLICIT_COMPRA)"
         " VALUES (1, 'FULANO', 'zavra', 1)");
    novaLinha();
    linhas().edit();
    linhas().field(QStringLiteral("TIPO")).setAsFloat(2);
    linhas().field(QStringLiteral("CODIGO_EMPENHO")).setAsFloat(100);
    linhas().field(QStringLiteral("CODIGO_OBJETO_CUSTO_ORCAMENTO")).setAsFloat(55);
    linhas().post();
    // The first recording must succeed, so the later refusal is known to come from the inactive
    // cost object.
    abre([&](TF_Detalhe_Solicitacao_Direta& d) { d.b_grava->click(); });
    ASSERT_EQ(gravadas(), 1);
    // The cost object goes inactive on the server: its posting check now refuses the line.
    exec("UPDATE OBJETO_CUSTO SET ATIVO = 0 WHERE CODIGO_OBJETO_CUSTO = 55");
    // The line now exists on the server, so it is reopened as an alteration.
    w->situacao = QStringLiteral("A");
    bool aberta = false;
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        d.DBEdit3->setFocus();
        d.DBEdit3->selectAll();
        QTest::keyClicks(d.DBEdit3, QStringLiteral("9"));
        d.b_grava->click();
        aberta = d.isVisible();
    });
    EXPECT_TRUE(aberta);
    EXPECT_EQ(shownCount(QStringLiteral("F_ProcessarContabilizacaoInconsistencia")), 1);
    EXPECT_EQ(gravadas(), 1);
    // The value typed before the refused recording never reaches the server, which still holds the
    // first quantity.
    EXPECT_EQ(*db().number("SELECT QUANTIDADE FROM SOLICITACAO_COMPRA"), 5);
    linhas().cancel();
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// Two answers are queued for two questions. Cancel on Esc keeps the window open, and No on close
// drops the new line.
TEST_F(DetailWindowTest, EscAndTheTitleBarAskTheClosingQuestionToo) {
    novaLinha();
    prompter->clear();
    prompter->queueAnswer(ui::Answer::Cancel);
    prompter->queueAnswer(ui::Answer::No);
    bool abertaDepoisDoEsc = false, abertaDepoisDoFechar = true;
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        QTest::keyClick(d.DBEdit3, Qt::Key_Escape);
        abertaDepoisDoEsc = d.isVisible();
        d.close();
        abertaDepoisDoFechar = d.isVisible();
    });
    EXPECT_TRUE(abertaDepoisDoEsc);
    EXPECT_FALSE(abertaDepoisDoFechar);
    // Esc and close both ask the same question, one time each.
    EXPECT_EQ(prompter->texts(), QStringList(2, QStringLiteral("Dados alterados. Deseja gravar o registro?")));
    EXPECT_EQ(linhas().recordCount(), 0); // No on a new line drops it
    EXPECT_EQ(gravadas(), 0);
}

} // namespace
} // namespace zavra::test

namespace zavra::test {
namespace {

// The panel is zeroed and its button hidden before the statement runs: a failing statement leaves
// neither the figures of the material shown before nor its pending button.
TEST_F(DetailWindowTest, AFailingPanelStatementClearsTheFiguresAndHidesTheButton) {
    // With pt_BR the pending quantity of 12 reads "12,00", which the script checks before it
    // breaks the statement.
    setFormatLocale(QStringLiteral("pt_BR"));
    exec("INSERT INTO SOLICITACAO_COMPRA (ANO_SOLICITACAO, NUMERO_SOLICITACAO, CODIGO_EMPRESA, CODIGO_MATERIAL,"
         " CODIGO_ALMOXARIFADO, DATA, QUANTIDADE, APROVADO) VALUES (2024, 400, 1, 10, 1, '2024-03-01 00:00:00', 12, 'S')");
    novaLinha();
    bool lancou = false;
    abre([&](TF_Detalhe_Solicitacao_Direta& d) {
        // These preconditions show that the panel held figures and a visible button before the
        // failing call.
        ASSERT_EQ(d.stSolicitacoesPendentes->text(), QStringLiteral("12,00"));
        ASSERT_TRUE(d.B_SolicitacoesPendentes->isVisible());
        // Renaming ESTOQUE makes the panel's statement fail inside atualiza_posicao_estoque.
        exec("ALTER TABLE ESTOQUE RENAME TO ESTOQUE_FORA");
        try {
            d.atualiza_posicao_estoque(10, 1, QDateTime(QDate(2024, 3, 15), QTime(0, 0)), 1, 2024, 501);
        } catch (const db::DatabaseError&) {
            lancou = true;
        }
        // The table gets its name back before the checks, so the later cancel and other tests find
        // ESTOQUE again.
        exec("ALTER TABLE ESTOQUE_FORA RENAME TO ESTOQUE");
        for (QLabel* l : {d.stEstoqueInicial, d.stConsumoTrimestral, d.stSolicitacoesPendentes, d.stOrdensPendentes,
                          d.stPrecoUltimaCompra})
            EXPECT_TRUE(compras::textoZero(l->text())) << l->objectName().toStdString() << " " << l->text().toStdString();
        EXPECT_FALSE(d.B_SolicitacoesPendentes->isVisible());
        ASSERT_NE(d.contexto(), nullptr);
        // The position texts kept in the window's context are zeroed too, not only the labels.
        EXPECT_TRUE(compras::textoZero(d.contexto()->posicao.textos().at(6)));
    });
    EXPECT_TRUE(lancou);
    linhas().cancel();
}

} // namespace
} // namespace zavra::test

// The error dialog as the exception hook of the real plug-in: the ordinary path shows the
// server's message, the accounting path shows and clears the posting inconsistencies.
#include "../module/ModuleTestSupport.h"

#include "framework/U_Erro.h"
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"
#include "module/U_ZAVRA.h"
#include "platform/db/DatabaseError.h"
#include "platform/db/Query.h"
#include "platform/report/PrintOutput.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedPrompter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QToolButton>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zavra;
using namespace zavra::test;
using framework::F_Erro;

namespace {

// A plug-in attached to a fixture session, with the error dialog as the hook.
struct Attached {
    // The plug-in under test. Every test builds an Attached before calling ui::guarded, so the
    // exception hook is in place before any handler fails.
    Plugin plugin;
    HostSession host;
    // Both members are built before this body runs, so the fixture connection already exists when
    // it is handed to DBSync.
    Attached() { plugin.DBSync(nullptr, host.connection.get(), nullptr); }

    // Runs a handler that fails with `message` and returns what the error dialog showed.
    QString shownFor(const QString& message) {
        // The scope stands in for the user: the queued script runs against the next modal window
        // instead of waiting for input.
        ui::ModalScope modal;
        QString shown;
        // The script runs while the dialog is up, so the memo text is captured before Enter closes
        // it and the value outlives the dialog.
        modal->queue([&](QWidget& w) {
            EXPECT_EQ(&w, F_Erro);
            shown = F_Erro->Memo1->toPlainText();
            QTest::keyClick(F_Erro->Memo1, Qt::Key_Return); // Enter closes it
        });
        // guarded catches the throw and routes it to the hook. toStdString encodes as UTF-8, so
        // accented server text survives the narrow std::runtime_error.
        ui::guarded(nullptr, [&] { throw std::runtime_error(message.toStdString()); });
        // Fails the test if no modal appeared, that is, if the queued script was never consumed.
        EXPECT_TRUE(modal->allScriptsUsed());
        return shown;
    }
    // Reads through compras::Data_Base(), the same connection the rejected insert uses. The count
    // comes back as a float, so callers compare it with 0 or 1.
    double inconsistencies() {
        db::Query q(compras::Data_Base());
        q.setSql({QStringLiteral("select count(*) N from zavra_fis.inconsistencia_contabilizacao")});
        q.open();
        // The field is read by the alias N given in the select.
        return q.field(QStringLiteral("N")).asFloat();
    }
    // A request whose commitment does not exist, refused by the on-line posting check.
    void insertRejectedRequest() {
        // Any failure from execute() propagates out of whichever guarded call wraps this method,
        // which is how the posting rejection reaches the hook.
        db::Query q(compras::Data_Base());
        q.setSql({QStringLiteral("insert into zavra_mat.solicitacao_compra (ano_solicitacao, numero_solicitacao, "
                                 "codigo_empresa, codigo_material, data, quantidade, codigo_empenho) "
                                 "values (2024, 7, 1, 10, sysdate, 5, 999)")});
        q.execute();
    }
};

} // namespace

// The expected shown text is computed by the server function itself. The dialog must show exactly
// that text while keeping the original in mensagemTecnica.
TEST(ErrorDialog, AFailingHandlerShowsTheServersMessageAndKeepsTheTechnicalOne) {
    Attached a;
    const QString technical = QStringLiteral("ORA-00001: restrição exclusiva (PK_SOLICITACAO) violada");
    db::Query expected(compras::Data_Base());
    // The same server function the dialog is expected to consult. Here it is called directly so
    // the test does not hard-code its wording.
    expected.setSql({QStringLiteral("select zavra.pkg_erro.mensagem_erro(:m) M from dual")});
    expected.param(QStringLiteral("m")).setAsText(technical);
    expected.open();
    const QString serverText = expected.field(QStringLiteral("M")).asText();
    // These two asserts keep the comparison below from passing trivially on an empty or unchanged
    // translation.
    ASSERT_FALSE(serverText.isEmpty());
    ASSERT_NE(serverText, technical);

    EXPECT_EQ(a.shownFor(technical), serverText);
    EXPECT_EQ(F_Erro->mensagemTecnica(), technical);

    // A real server failure inside a handler takes the same road.
    ui::ModalScope modal;
    QString shown;
    modal->queue([&](QWidget&) {
        shown = F_Erro->Memo1->toPlainText();
        // Ends the script through the dialog's button handler rather than the keyboard.
        F_Erro->SpeedButton1Click();
    });
    ui::guarded(nullptr, [] {
        db::Query q(compras::Data_Base());
        q.setSql({QStringLiteral("select * from zavra_mat.tabela_que_nao_existe")});
        q.open();
    });
    // The technical text keeps the server code for the missing table. The shown text only has to
    // be non-empty.
    EXPECT_TRUE(F_Erro->mensagemTecnica().startsWith(QStringLiteral("ORA-00942")));
    EXPECT_FALSE(shown.isEmpty());
}

TEST(ErrorDialog, ApplicationErrorsShowTheirOwnLinesAndTheClipboardHoldsFiveEntries) {
    Attached a;
    // The server answers an application error with its own text.
    const QString shown = a.shownFor(QStringLiteral("ORA-20001: Primeira linha"));
    EXPECT_EQ(shown, QStringLiteral("Primeira linha"));
    // A server answer of two lines fills two memo lines (a text with no server code comes back whole).
    EXPECT_EQ(a.shownFor(QStringLiteral("Falha na leitura\nTente de novo")),
              QStringLiteral("Falha na leitura\nTente de novo"));
    // Two blocks prove the newline became a line break in the memo, not a literal character.
    EXPECT_EQ(F_Erro->Memo1->document()->blockCount(), 2);
    EXPECT_EQ(F_Erro->Memo1->document()->findBlockByNumber(1).text(), QStringLiteral("Tente de novo"));
    // Resets the technical message so the clipboard section below has a known second part.
    a.shownFor(QStringLiteral("ORA-20001: Primeira linha"));

    QString clipboard;
    // Redirects clipboard writes into a local string so no system clipboard is needed. The sink is
    // reset at the end so later tests write normally.
    ui::Clipboard::setSink([&](const QString& t) { clipboard = t; });
    // The memo is edited by hand to show that the copy takes the memo's current text, not what the
    // dialog first showed.
    F_Erro->Memo1->setPlainText(QStringLiteral("linha um\nlinha dois"));
    F_Erro->Copiarinformaestcnicas1->trigger();
    // Five entries, each ending in CRLF: the shown-message header, the memo text (its newline
    // turned into CRLF), a blank separator, the technical header and the technical text.
    EXPECT_EQ(clipboard, QStringLiteral("****** Mensagem Exibida ******\r\nlinha um\r\nlinha dois\r\n\r\n"
                                        "****** Mensagem Técnica ******\r\nORA-20001: Primeira linha\r\n"));
    F_Erro->Memo1->clear();
    F_Erro->Copiarinformaestcnicas1->trigger();
    // With an empty memo the second entry is empty but still ends in CRLF. That gives three CRLFs
    // in a row after the header: the header's own, the empty memo's and the separator's.
    EXPECT_EQ(clipboard, QStringLiteral("****** Mensagem Exibida ******\r\n\r\n\r\n"
                                        "****** Mensagem Técnica ******\r\nORA-20001: Primeira linha\r\n"));
    ui::Clipboard::setSink(nullptr);
}

TEST(ErrorDialog, EscDoesNotCloseTheDialogButEnterDoes) {
    Attached a;
    ui::ModalScope modal;
    bool stillOpenAfterEsc = false;
    modal->queue([&](QWidget&) {
        // Escape is sent and visibility read before Enter, so the flag records the state between
        // the two keys.
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Escape);
        stillOpenAfterEsc = F_Erro->isVisible();
        QTest::keyClick(F_Erro->Memo1, Qt::Key_Return);
    });
    ui::guarded(nullptr, [] { throw std::runtime_error("qualquer"); });
    EXPECT_TRUE(stillOpenAfterEsc);
    EXPECT_FALSE(F_Erro->isVisible());
    // Closing with Enter leaves the dialog in the Accepted state.
    EXPECT_EQ(F_Erro->result(), QDialog::Accepted);
}

TEST(ErrorDialog, LowerCaseMarkerTakesTheOrdinaryPath) {
    Attached a;
    // Only the marker's case differs from the upper-case CTB_ONLINE used further down. With lower
    // case the prefix is stripped like any application error, and no inconsistency window appears.
    EXPECT_EQ(a.shownFor(QStringLiteral("ORA-20100: ctb_online rejeitado")), QStringLiteral("ctb_online rejeitado"));
}

TEST(ErrorDialog, AFailureInsideTranslateShowsTheOriginalMessagePlainly) {
    Attached a;
    ui::PrompterScope prompter;
    ui::ModalScope modal; // no script: the error dialog must not be shown
    // The lookup itself fails: the connection is gone.
    compras::Data_Base().close();
    // The parameters are replaced after the close, so the lookup has nothing valid to reconnect
    // to.
    compras::Data_Base().setParams({QStringLiteral("SERVER NAME=/nonexistent/zavra.db")});
    ui::guarded(nullptr, [] { throw std::runtime_error("ORA-03114: conexão perdida"); });
    // The fallback goes to the plain prompter instead of the error dialog, carrying the original
    // text untouched.
    EXPECT_EQ(modal->shown().size(), 0u);
    EXPECT_EQ(prompter->texts(), QStringList{QStringLiteral("ORA-03114: conexão perdida")});
}

TEST(ErrorDialog, PostingRejectionShowsTheInconsistenciesAndClearsThem) {
    Attached a;
    // Material 10 is created so the request insert can only be refused for commitment 999.
    a.host.fixture.material(10, "PARAFUSO");
    // CTB_ONLINE set to 1 is what puts the on-line posting check in force. The upsert works
    // whether or not the fixture already holds the parameter.
    a.host.fixture.exec("insert into PARAMETRO_SERVIDOR (NOME, VALOR) values ('CTB_ONLINE', '1') "
                        "on conflict (NOME) do update set VALOR = '1'");
    ui::ModalScope modal;
    int rows = -1;
    QString footer, description;
    modal->queue([&](QWidget& w) {
        // The modal expected here is the inconsistency window, not F_Erro; this is the posting
        // path's visible difference.
        auto& window = static_cast<framework::TF_ProcessarContabilizacaoInconsistencia&>(w);
        EXPECT_EQ(window.windowTitle(), QStringLiteral("Inconsistências Contábeis"));
        rows = window.Q_Inconsistencia.recordCount();
        // The footer's Total counts the grid rows, so one rejected request gives Total:1.
        footer = window.cxGrid1->footerText(0);
        description = window.Q_Inconsistencia.field(QStringLiteral("DESCRICAO_ERRO")).asText();
        // Escape closes the inconsistency window. The checks after guarded then confirm the table
        // was cleared once it closed.
        QTest::keyClick(window.cxGrid1, Qt::Key_Escape);
    });
    ui::guarded(nullptr, [&] { a.insertRejectedRequest(); });
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(footer, QStringLiteral("Total:1"));
    // The description names the missing commitment. On failure the full text is streamed into the
    // test message.
    EXPECT_TRUE(description.contains(QStringLiteral("999"))) << qPrintable(description);
    EXPECT_EQ(a.inconsistencies(), 0); // cleared afterwards
    // The refused insert left no request behind.
    EXPECT_EQ(a.host.number(QStringLiteral("select count(*) from zavra_mat.solicitacao_compra")), 0);
}

TEST(ErrorDialog, PostingRejectionWithNoInconsistencyShowsNothingAndStillClears) {
    Attached a;
    // A row left in the session's table by an earlier, unrelated run: the clearing must remove it.
    db::Query ins(compras::Data_Base());
    ins.setSql({QStringLiteral("insert into zavra_fis.inconsistencia_contabilizacao "
                               "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                               "values (1, sysdate, 5, 'X', '1', 'antiga')")});
    ins.execute();
    // Guards the precondition: exactly one stale row is present before the hook runs.
    ASSERT_EQ(a.inconsistencies(), 1);
    ui::ModalScope modal;
    ui::PrompterScope prompter;
    int shownRows = -1;
    modal->queue([&](QWidget& w) {
        shownRows = static_cast<framework::TF_ProcessarContabilizacaoInconsistencia&>(w).Q_Inconsistencia.recordCount();
        w.close();
    });
    ui::guarded(nullptr, [] { throw std::runtime_error("ORA-20100: CTB_ONLINE - nada registrado"); });
    // Even a row unrelated to this failure is listed, since the window shows whatever the table
    // holds.
    EXPECT_EQ(shownRows, 1); // the window showed what the table held
    // Nothing went to the plain prompter either; the window alone reported the rejection.
    EXPECT_TRUE(prompter->records().empty());
    EXPECT_EQ(a.inconsistencies(), 0);

    // With nothing recorded at all, no window is shown and the table stays empty.
    ui::ModalScope none;
    // Same message as before, so the different outcome comes only from the table now being empty.
    ui::guarded(nullptr, [] { throw std::runtime_error("ORA-20100: CTB_ONLINE - nada registrado"); });
    EXPECT_EQ(none->shown().size(), 0u);
    EXPECT_EQ(a.inconsistencies(), 0);
}

TEST(ErrorDialog, APrintFailureInTheInconsistencyWindowReachesTheErrorDialog) {
    Attached a;
    a.host.fixture.material(10, "PARAFUSO");
    a.host.fixture.exec("insert into PARAMETRO_SERVIDOR (NOME, VALOR) values ('CTB_ONLINE', '1') "
                        "on conflict (NOME) do update set VALOR = '1'");
    ui::ModalScope modal;
    ui::PrompterScope prompter;
    QString shownByErrorDialog;
    modal->queue([&](QWidget& w) {
        auto& window = static_cast<framework::TF_ProcessarContabilizacaoInconsistencia&>(w);
        // No usable printer: printed output cannot be written.
        report::PrintOutput::setPdfRedirect(QStringLiteral("/nonexistent/folder/inconsistencias.pdf"));
        window.B_Imprime->click();
        // The redirect is undone right after the click so later printing in the run is unaffected.
        report::PrintOutput::clearPdfRedirect();
        w.close();
    });
    // The second script expects F_Erro. The print failure raised while the inconsistency window is
    // open is routed to the error dialog as a separate modal.
    modal->queue([&](QWidget& w) {
        EXPECT_EQ(&w, F_Erro);
        shownByErrorDialog = F_Erro->Memo1->toPlainText();
        w.close();
    });
    ui::guarded(nullptr, [&] { a.insertRejectedRequest(); });
    EXPECT_TRUE(modal->allScriptsUsed());
    EXPECT_FALSE(shownByErrorDialog.isEmpty());
    // An empty prompter shows the failure went to the dialog, not the plain fallback. On failure
    // its texts are joined into the message.
    EXPECT_TRUE(prompter->records().empty()) << qPrintable(prompter->texts().join('|'));
    // Clearing still happens although printing failed.
    EXPECT_EQ(a.inconsistencies(), 0);
}

TEST(InconsistencyWindow, HeadingsGridCutAndTheWholeDescriptionInPrint) {
    Attached a;
    // repeated(8) comes first, and arg(1) then fills every %1. Each copy is 59 characters after
    // substitution, 472 in all, well over the 250 asserted next.
    const QString longText = QStringLiteral("Descrição muito longa da inconsistência contábil número %1. ").repeated(8).arg(1);
    ASSERT_GT(longText.size(), 250);
    db::Query ins(compras::Data_Base());
    ins.setSql({QStringLiteral("insert into zavra_fis.inconsistencia_contabilizacao "
                               "(codigo_empresa, data, chave, especie, documento, descricao_erro) "
                               "values (1, sysdate, 77, 'SOLICITAÇÃO DE COMPRA', '2024/7', :d)")});
    ins.param(QStringLiteral("d")).setAsText(longText);
    ins.execute();

    // Fixes the server clock so the period heading is one known day, shown as 05/03/2024 at both
    // ends.
    ServerClockScope clock(QDateTime(QDate(2024, 3, 5), QTime(10, 0)));
    framework::TF_ProcessarContabilizacaoInconsistencia window;
    EXPECT_EQ(window.sEmpresaContabil, QStringLiteral("<Todas>")); // no company in this session
    EXPECT_EQ(window.sPeriodoContabil, QStringLiteral("05/03/2024 a 05/03/2024"));
    ASSERT_EQ(window.Q_Inconsistencia.recordCount(), 1);
    // The grid's DESCRICAO field is cut to the first 250 characters; the print below must still
    // carry the rest.
    EXPECT_EQ(window.Q_Inconsistencia.field(QStringLiteral("DESCRICAO")).asText(), longText.left(250));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("inconsistencias.pdf"));
    report::PrintOutput::setPdfRedirect(pdf);
    // B_ImprimeClick returns the path it wrote, which with the redirect is the temporary PDF.
    EXPECT_EQ(window.B_ImprimeClick(), pdf);
    report::PrintOutput::clearPdfRedirect();
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // The text check needs pdftotext. Without it the test stops here, after the print itself has
    // already been checked.
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    // simplified() collapses line breaks and runs of spaces, so phrases wrapped across PDF lines
    // still match.
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Relação Inconsistências Contabilização")));
    EXPECT_TRUE(text.contains(QStringLiteral("<Todas>")));
    EXPECT_TRUE(text.contains(QStringLiteral("05/03/2024 a 05/03/2024")));
    // The last words of the description, past the grid's 250 characters, are printed too.
    EXPECT_TRUE(text.contains(longText.right(30).simplified())) << qPrintable(text);
}

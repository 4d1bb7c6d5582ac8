#pragma once
// The request detail window "Detalhe Solicitacao Compra": completes and records one line of the
// main window's request list. The main window creates one instance when it is created (it owns it)
// and reuses it for every line; it shows it modally through ui::Modal.
//
// The window edits the main window's current list line (Q_Solicitacao_Compra through
// DS_Solicitacao_Compra) with data-aware controls. Its rules live in rules/DetalheRegras.h and
// rules/GravaSolicitacao.h: each handler collects what is typed into the line, hands the line and
// the box's text to the rule, copies the answer back into the line, and shows the rule's messages
// (message box, focus back, silent stop). The window's own state between handlers is the rules'
// DetalheContexto (rights, account facts, panel figures, verifica_empenho).
//
// Closing by "&Sair", Esc or the title bar asks "Dados alterados. Deseja gravar o registro?" while
// the line is being edited. User-interface thread only; handlers run through ui::guarded.
#include "rules/DetalheRegras.h"

#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class QWidget;

namespace zavra::db {
class Query;
}

namespace zavra::ui {
class DbCheckBox;
class DbDateEdit;
class DbEdit;
class DbMemo;
class DbRadioGroup;
} // namespace zavra::ui

namespace zavra::framework {
class EnterKeyRule;
}

namespace zavra::compras {

class TF_Detalhe_Solicitacao_Direta : public QDialog {
    Q_OBJECT
public:
    explicit TF_Detalhe_Solicitacao_Direta(QWidget* owner = nullptr);
    ~TF_Detalhe_Solicitacao_Direta() override;

    // 1: unified chart of accounts, as read at the last opening (0 before the first).
    int plano_contas_unificado = 0;
    // Reads the account facts of the code for the line's company and applies them to the cost object.
    void verifica_conta_contabil(double codigo_empenho);
    // Fills the nine figures of the stock panel and the pending button.
    void atualiza_posicao_estoque(double material, double empresa, const QDateTime& data, double almoxarifado,
                                  double ano, double numero);
    // The rules' view of the window (after an opening); tests and the tour read it.
    const DetalheContexto* contexto() const { return m_ctx.get(); }

    // ---- controls (object names as in the window definition) ----
    ui::DbRadioGroup* OmbrixDBRadioGroup1 = nullptr;
    ui::DbEdit* DBEdit1 = nullptr; // company
    QToolButton* b_Empresa = nullptr;
    QLabel* lbNomeEmpresa = nullptr;
    ui::DbEdit* DBEdit4 = nullptr; // year
    ui::DbEdit* DBEdit5 = nullptr; // number
    ui::DbDateEdit* OmbrixDBDateTimeEdit1 = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* Panel_Almoxarifado = nullptr;
    ui::DbEdit* DBEdit13 = nullptr; // warehouse
    QToolButton* B_Almoxarifado = nullptr;
    QLabel* lbNomeAlmoxarifado = nullptr;
    QWidget* Panel2 = nullptr;
    ui::DbEdit* DBEdit2 = nullptr; // material
    QToolButton* SpeedButton1 = nullptr;
    ui::DbEdit* DBEdit9 = nullptr; // material name
    QLineEdit* edtFamilia = nullptr;
    QLineEdit* edtGrupo = nullptr;
    ui::DbMemo* DBMemo1 = nullptr; // observation
    ui::DbEdit* DBEdit6 = nullptr; // brand
    ui::DbEdit* DBEdit3 = nullptr; // quantity
    ui::DbEdit* DBEdit7 = nullptr; // unit
    ui::DbDateEdit* OmbrixDBDateTimeEdit2 = nullptr;
    ui::DbEdit* DBEdit8 = nullptr; // requester
    QToolButton* SpeedButton2 = nullptr;
    QLabel* lbNomeSolicitante = nullptr;
    ui::DbEdit* edtOrdemServico = nullptr;
    QToolButton* btnOrdemServico = nullptr;
    QLabel* lblOrdemServico = nullptr;
    ui::DbMemo* DBMemo2 = nullptr; // internal use
    ui::DbCheckBox* DBCheckBox1 = nullptr;
    QGroupBox* GroupBox_Verba = nullptr;
    QLabel* lbEmpenho = nullptr;
    ui::DbEdit* DBEdit14 = nullptr; // commitment or account
    QToolButton* SpeedButton5 = nullptr;
    QLabel* lbNomeEmpenho = nullptr;
    ui::DbEdit* DBEdit12 = nullptr; // cost object
    QToolButton* SpeedButton4 = nullptr;
    QLabel* lbNomeObjetoCusto = nullptr;
    QLabel* stEstoqueInicial = nullptr;
    QLabel* stEstoqueMinimo = nullptr;
    QLabel* stEstoqueMaximo = nullptr;
    QLabel* stConsumoAtual = nullptr;
    QLabel* stConsumoAnterior = nullptr;
    QLabel* stConsumoTrimestral = nullptr;
    QLabel* stSolicitacoesPendentes = nullptr;
    QToolButton* B_SolicitacoesPendentes = nullptr;
    QLabel* stOrdensPendentes = nullptr;
    QLabel* stPrecoUltimaCompra = nullptr;
    QToolButton* B_Sair = nullptr;
    QToolButton* b_grava = nullptr;

    // ---- handlers ----
    void FormShow();
    void B_SairClick();
    void b_gravaClick();
    void OmbrixDBRadioGroup1Click();
    void b_EmpresaClick();
    void DBEdit1Exit();
    void B_AlmoxarifadoClick();
    void DBEdit13Exit();
    void btnOrdemServicoClick();
    void edtOrdemServicoExit();
    void OmbrixDBDateTimeEdit1Exit();
    void DBEdit2Exit();
    void DBEdit3Exit();
    void B_SolicitacoesPendentesClick();
    void SpeedButton5Click();
    void DBEdit14Exit();
    void SpeedButton4Click();
    void DBEdit12Exit();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc and the title bar's close button

private:
    void buildWindow();
    void connectHandlers();
    db::Query& lista() const;
    // The line with what the boxes hold, into the rules' context.
    DetalheContexto& linhaParaRegras();
    // The rules' line back into the list line, and every label and lock from the context.
    void aplicaContexto();
    void aplicaVerba();
    void aplicaTipo();
    void mostraPosicao(); // the panel's nine figures and the pending button, from the context
    // Shows the messages the rules left on the way, then the answer: message, focus back, and the
    // silent stop when it ends the action.
    void relata(const Resultado& resultado);
    QWidget* controle(Campo campo) const;
    void fecha(int resultado);

    std::unique_ptr<DetalheContexto> m_ctx;
    framework::EnterKeyRule* m_enterRule = nullptr;
    bool m_fechando = false;
};

} // namespace zavra::compras

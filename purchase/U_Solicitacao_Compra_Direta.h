#pragma once
// The main window "Solicitação de Compra por Consumo e Período": the filter panel (company,
// material, identification, family, group, warehouse, XYZ class, movement period, base date) with
// the code boxes' lookups and exit checks; the consumption analysis with the purchase suggestion
// (AnaliseConsumo.h holds its statement); the material details panel with the latest observation;
// and the in-memory list of request lines with its buttons (the request-line rules are in
// rules/LinhaSolicitacao.h, shared with the host's headless commands).
//
// Created by ex_solicitacao_compra_direta, which keeps F_Solicitacao_Compra_Direta and releases the
// window. The window owns its queries, its data sources and the one request detail window
// (F_Detalhe_Solicitacao_Direta), which lives and dies with it. The detail and observation
// windows read the public members below (the current analysis row, the company list, the warehouse
// box, the request list). All handlers run on the user-interface thread through ui::guarded.
#include "framework/C_Form.h"
#include "module/U_ZAVRA.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "rules/RelatorioObservacaoMaterial.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace zavra::ui {
class DataGrid;
class DateEdit;
class DbLookupComboBox;
class DbMemo;
class DbText;
} // namespace zavra::ui

namespace zavra::compras {

class TF_Detalhe_Solicitacao_Direta;

class TF_Solicitacao_Compra_Direta : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_Solicitacao_Compra_Direta(QWidget* parent = nullptr);
    ~TF_Solicitacao_Compra_Direta() override;

    // "N" while the detail window works on a line just added, "A" on an existing one.
    QString situacao;

    // Empties the request list (in memory only).
    void Limpa_Dados(QObject* Sender = nullptr);

    // ---- queries and data sources (all on Data_Base) ----
    db::Query Q_Empresa;
    db::DataSource DS_Empresa{&Q_Empresa};
    db::Query Q_ParametroMateriais;
    db::Query q_validacao;
    db::Query Q_BacMateriais; // the analysis as designed; never opened
    db::Query Q_Material;     // a fresh copy of it for every execution
    db::DataSource DS_Material{&Q_Material};
    db::Query Q_Observacao_Material;
    db::DataSource DS_Observacao_Material{&Q_Observacao_Material};
    db::Query Q_Solicitacao_Compra; // the request list, cached in memory
    db::DataSource DS_Solicitacao_Compra{&Q_Solicitacao_Compra};
    db::Query Q_Numero_Solicitacao; // the request number sequence
    // Deletes the stored request of the current line before recording stores it again; the
    // detail window's recording sets its parameters and executes it.
    db::Query Q_Verifica_Solicitacao;

    // ---- controls (object names as in the window definition) ----
    QToolButton* b_imprime_solicitacao = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_cancela = nullptr;

    QLabel* Label22 = nullptr;
    ui::DbLookupComboBox* DBLookupComboBox1 = nullptr;
    QLineEdit* Edit1 = nullptr; // material
    QLineEdit* Edit5 = nullptr; // identification
    QLineEdit* Edit2 = nullptr; // family
    QLineEdit* Edit3 = nullptr; // group
    QLineEdit* Edit4 = nullptr; // warehouse
    QToolButton* b_material = nullptr;
    QToolButton* b_identificacao = nullptr;
    QToolButton* b_familia = nullptr;
    QToolButton* b_grupo = nullptr;
    QToolButton* b_almoxarifado = nullptr;
    QLabel* Label5 = nullptr;  // material name
    QLabel* Label18 = nullptr; // identification
    QLabel* Label6 = nullptr;  // family
    QLabel* Label7 = nullptr;  // group
    QLabel* Label8 = nullptr;  // warehouse

    QGroupBox* GroupBox1 = nullptr; // "Critérios de Seleção: "
    QCheckBox* CheckBox2 = nullptr; // "Período"
    ui::DateEdit* DateEdit1 = nullptr;
    ui::DateEdit* DateEdit2 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // minimum stock reached
    QGroupBox* GroupBox2 = nullptr; // " Classificação XYZ "
    QCheckBox* CheckBox3 = nullptr; // X
    QCheckBox* CheckBox4 = nullptr; // Y
    QCheckBox* CheckBox5 = nullptr; // Z
    QGroupBox* GroupBox3 = nullptr; // "Data Base"
    ui::DateEdit* DateEdit3 = nullptr;
    QToolButton* b_executa = nullptr;

    QGroupBox* GroupBox4 = nullptr; // "Materiais"
    ui::DataGrid* cxGrid1 = nullptr;
    QGroupBox* GroupBox5 = nullptr; // "Detalhes do Material:"
    ui::DbText* DBText1 = nullptr;  // FAMILIA
    ui::DbText* DBText2 = nullptr;  // GRUPO
    ui::DbText* DBText3 = nullptr;  // CONSUMO_MES_ANTERIOR
    ui::DbText* DBText4 = nullptr;  // CUSTO_MEDIO
    ui::DbText* DBText5 = nullptr;  // QUANTIDADE_PENDENTE
    ui::DbText* DBText6 = nullptr;  // QUANTIDADE_SOLICITACAO
    ui::DbText* DBText7 = nullptr;  // ESTOQUE_MAXIMO
    ui::DbText* DBText8 = nullptr;  // ENTRADA_MES
    ui::DbText* DBText9 = nullptr;  // Cobertura
    QGroupBox* GroupBox6 = nullptr; // "Observação"
    ui::DbMemo* DBMemo1 = nullptr;

    QPushButton* b_seleciona = nullptr;
    QPushButton* b_adiciona = nullptr;
    QPushButton* b_remove = nullptr;
    QPushButton* B_Altera = nullptr;
    QPushButton* SpeedButton1 = nullptr; // "&Todas OBS"
    QGroupBox* GroupBox7 = nullptr;      // "S&olicitação de Compra"
    ui::DataGrid* DBGrid2 = nullptr;

    // ---- handlers ----
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormDestroy();
    void CheckBox2Click();
    void Edit1Exit();
    void Edit5Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void b_materialClick();
    void b_identificacaoClick();
    void b_familiaClick();
    void b_grupoClick();
    void b_almoxarifadoClick();
    void b_executaClick();
    void Q_MaterialAfterOpen(db::Query& DataSet);
    void Q_MaterialCalcFields(db::Query& DataSet);
    void Q_MaterialAfterScroll(db::Query& DataSet);
    void Q_Solicitacao_CompraAfterOpen(db::Query& DataSet);
    void Q_Solicitacao_CompraAfterInsert(db::Query& DataSet);
    void b_adicionaClick();
    void B_AlteraClick();
    void b_removeClick();
    void b_cancelaClick();
    void b_selecionaClick();
    void SpeedButton1Click(); // "&Todas OBS"

    // ---- printing (U_Solicitacao_Compra_Direta_Impressao.cpp) ----
    // The material observations report, kept for the window's life (its logo is read once).
    RelatorioObservacaoMaterial ppReport1{&LogotipoEmpresa};
    // "&Imprime Resumo": the summary of the requests marked in the request list.
    void b_imprimeClick();
    // "&Relatório": the filter window of the material purchase request report.
    void b_imprime_solicitacaoClick();
    // The observations print of the observations window's "&Imprimir": ppReport1 over the
    // observation query, in a preview window owned by `dono`.
    void imprimeObservacoes(QWidget* dono);
    // Summary previews started here and still open (the window refuses to close meanwhile).
    int resumosAbertos() const { return m_resumosAbertos; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void buildWindow();
    void buildStatements();
    void connectHandlers();
    // Opens the search dialog on a code box: focus to the box, search, and on a result the box
    // takes its text and runs its exit check.
    void lookup(QLineEdit* box, const QString& sql, void (TF_Solicitacao_Compra_Direta::*exitCheck)());
    // The observation of the current analysis row (the latest one, or all with todas = "S").
    void refreshObservacao(const QString& todas);
    // True when the request list is open and holds at least one line.
    bool listaTemLinhas() const;
    // VISUALIZA_SUGESTAO_COMPRA of the materials parameters' first row (0 without one).
    double visualizaSugestaoCompra();
    // Shows the detail window modally on the current line.
    void mostraDetalhe();

    bool m_activated = false; // FormActivate ran for this showing
    int m_resumosAbertos = 0;
};

// The main window most recently created by ex_solicitacao_compra_direta (the detail and
// observation windows reach the main window through it).
extern TF_Solicitacao_Compra_Direta* F_Solicitacao_Compra_Direta;

// The request detail window created by the main window (null outside its life).
extern TF_Detalhe_Solicitacao_Direta* F_Detalhe_Solicitacao_Direta;

} // namespace zavra::compras

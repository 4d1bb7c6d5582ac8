#pragma once
// TF_Rel_Solicitacao_Material_Compra ("Solicitação de Materiais de Compra"): the filter window of
// the material purchase request report, opened by the main window's "&Relatório". A period, the
// codes of requester, material, family, group, warehouse and company (numeric boxes with a search
// button, F3 and a name label each), and the choice of requests: attached to a purchase process
// or not ("Processo de Compra": "Atendidos"/"Não Atendidos"), or written off or not ("Situação":
// "Baixadas"/"Não Baixadas"). "&Visualiza" previews the report, "&Imprime" prints it.
//
// The templates, checks and parameters are rules/RelatorioSolicitacaoMaterial.h and the layout
// rules/U_Relatorio_Solicitacao_Material_Compra.h, shared with `zavra report requests`; this window
// reads its boxes into a FiltroRelatorio and shows the answers. A code box holding 0 or nothing
// means every code; the group box, while disabled (family 0), does not filter.
//
// Created by the main window for one opening (F_Rel_Solicitacao_Material_Compra), shown modally
// and released after it closes; it refuses to close while a preview it started is open.
// User-interface thread only.
#include "platform/db/Query.h"
#include "reports/C_Print_Form.h"
#include "rules/RelatorioSolicitacaoMaterial.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QRadioButton;

namespace zavra::ui {
class DateEdit;
}

namespace zavra::compras {

class TNumEdit;

// A group of radio buttons chosen by index (-1: none), as the report windows use them.
class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    TRadioGroup(const QString& name, const QString& caption, const QStringList& items, int columns, QWidget* parent);
    int ItemIndex() const;
    void setItemIndex(int index); // -1 clears the choice
    QRadioButton* item(int index) const;

signals:
    void clicked(int index);

private:
    QGroupBox* m_box;
    QButtonGroup* m_buttons;
};

class TF_Rel_Solicitacao_Material_Compra : public TF_Print_Form {
    Q_OBJECT
public:
    explicit TF_Rel_Solicitacao_Material_Compra(QWidget* parent = nullptr);
    ~TF_Rel_Solicitacao_Material_Compra() override;

    db::Query Q_Solicitacao;

    ui::DateEdit* DateEdit1 = nullptr;
    ui::DateEdit* DateEdit2 = nullptr;
    TNumEdit* Edit1 = nullptr; // requester
    TNumEdit* Edit2 = nullptr; // material
    TNumEdit* Edit3 = nullptr; // company
    TNumEdit* Edit4 = nullptr; // warehouse
    TNumEdit* Edit5 = nullptr; // family
    TNumEdit* Edit6 = nullptr; // group
    QToolButton* b_solicitante = nullptr;
    QToolButton* b_material = nullptr;
    QToolButton* b_empresa = nullptr;
    QToolButton* b_almoxarifado = nullptr;
    QToolButton* b_familia = nullptr;
    QToolButton* b_grupo = nullptr;
    QLabel* Label5 = nullptr;  // requester's name
    QLabel* Label6 = nullptr;  // material's name
    QLabel* Label8 = nullptr;  // company's name
    QLabel* Label10 = nullptr; // warehouse's name
    QLabel* Label13 = nullptr; // family's name
    QLabel* Label14 = nullptr; // group's name
    TRadioGroup* RadioGroup1 = nullptr;
    TRadioGroup* RadioGroup2 = nullptr;
    TRadioGroup* RadioGroup3 = nullptr;

    // Handlers.
    void Edit1Exit();
    void Edit2Exit();
    void Edit3Exit();
    void Edit4Exit();
    void Edit5Exit();
    void Edit6Exit();
    void Edit5Change();
    void FormActivate();
    void RadioGroup1Click();
    void b_solicitanteClick();
    void b_materialClick();
    void b_familiaClick();
    void b_grupoClick();
    void b_almoxarifadoClick();
    void b_empresaClick();

    // The filter as the boxes hold it.
    relatorio::FiltroRelatorio filtro() const;

protected:
    void B_VisualizaClick(QObject* Sender) override;
    void B_ImprimeClick(QObject* Sender) override;
    bool event(QEvent* event) override;

private:
    void buildWindow();
    // The exit step of a box validated by its text (requester, material, company, warehouse).
    void verificaCodigo(TNumEdit* box, QLabel* label, const QString& tabela, const QString& coluna,
                        const QString& chave, const QString& mensagem);
    // The group's name under the family in the family box; empty when there is none.
    QString nomeGrupo(double grupo) const;
    void setGrupoHabilitado(bool on);
    // Puts the focus back into a box whose value was refused; the box the focus had moved to
    // meanwhile runs no exit step of its own.
    void devolveFoco(QWidget* box);

    bool m_devolvendoFoco = false;
};

extern TF_Rel_Solicitacao_Material_Compra* F_Rel_Solicitacao_Material_Compra;
class TF_Relatorio_Solicitacao_Material_Compra;
// The layout while a preview or print of the filter window produces it.
extern TF_Relatorio_Solicitacao_Material_Compra* F_Relatorio_Solicitacao_Material_Compra;

} // namespace zavra::compras

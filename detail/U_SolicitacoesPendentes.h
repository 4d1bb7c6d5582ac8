#pragma once
// "Solicitações Pendentes": the requests of one material, company and warehouse up to a base date
// with the quantity each still has pending, and their sum in the footer. Opened by the detail
// window's pending button, which creates it, loads it with atualiza_Grid, shows it modally and
// releases it. User-interface thread only.
#include "framework/C_Consult_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"

#include <QDateTime>

namespace zavra::ui {
class DataGrid;
}

namespace zavra::compras {

class TF_SolicitacoesPendentes : public framework::TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_SolicitacoesPendentes(QWidget* owner = nullptr);
    ~TF_SolicitacoesPendentes() override;

    // Loads the list (a company or warehouse of 0: every one).
    void atualiza_Grid(double p_codigo_material, double p_codigo_empresa, double p_codigo_almoxarifado,
                       const QDateTime& p_data_base, double p_ano_solicitacao, double p_numero_solicitacao);

    db::Query Q_SolicitacoesPendentes;
    db::DataSource DS_SolicitacoesPendentes{&Q_SolicitacoesPendentes};
    ui::DataGrid* cxGrid1 = nullptr;

    void Q_SolicitacoesPendentesAfterOpen(db::Query& DataSet);
};

} // namespace zavra::compras

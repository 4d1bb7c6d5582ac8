#pragma once
// The main window "Solicitação de Compra por Consumo e Período": filters, the consumption analysis
// with the purchase suggestion, and the list of request lines.
#include "framework/C_Form.h"

namespace zavra::compras {

class TF_Solicitacao_Compra_Direta : public framework::TF_Single_Form {
    Q_OBJECT
public:
    explicit TF_Solicitacao_Compra_Direta(QWidget* parent = nullptr);
    ~TF_Solicitacao_Compra_Direta() override;
};

// The main window most recently created by ex_solicitacao_compra_direta (the detail and
// observation windows reach the main window through it).
extern TF_Solicitacao_Compra_Direta* F_Solicitacao_Compra_Direta;

} // namespace zavra::compras

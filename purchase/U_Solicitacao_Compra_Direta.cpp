#include "purchase/U_Solicitacao_Compra_Direta.h"

namespace zavra::compras {

TF_Solicitacao_Compra_Direta* F_Solicitacao_Compra_Direta = nullptr;

TF_Solicitacao_Compra_Direta::TF_Solicitacao_Compra_Direta(QWidget* parent) : framework::TF_Single_Form(parent) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra_Direta"));
    setWindowTitle(QStringLiteral("Solicitação de Compra por Consumo e Período"));
    setWindowState(windowState() | Qt::WindowMaximized);
}

TF_Solicitacao_Compra_Direta::~TF_Solicitacao_Compra_Direta() {
    if (F_Solicitacao_Compra_Direta == this)
        F_Solicitacao_Compra_Direta = nullptr;
}

} // namespace zavra::compras

#include "detail/U_Detalhe_Solicitacao_Direta.h"

#include "framework/C_Global_Form.h"

namespace zavra::compras {

TF_Detalhe_Solicitacao_Direta::TF_Detalhe_Solicitacao_Direta(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("F_Detalhe_Solicitacao_Direta"));
    setWindowTitle(QStringLiteral("Detalhe Solicitacao Compra"));
    // Enter moves on, but makes a new line in the observation memo.
    m_enterRule = new framework::EnterKeyRule(this, framework::EnterRule::MemoKeepsEnter);
}

TF_Detalhe_Solicitacao_Direta::~TF_Detalhe_Solicitacao_Direta() = default;

} // namespace zavra::compras

#pragma once
// The request detail window "Detalhe Solicitacao Compra": completes and records one line of the
// main window's request list. The main window creates one instance when it is created (it owns it)
// and reuses it for every line; it shows it modally.
//
// For now only the window itself: its controls and steps come with the request detail work.
// User-interface thread only.
#include <QDialog>

namespace zavra::framework {
class EnterKeyRule;
}

namespace zavra::compras {

class TF_Detalhe_Solicitacao_Direta : public QDialog {
    Q_OBJECT
public:
    explicit TF_Detalhe_Solicitacao_Direta(QWidget* owner = nullptr);
    ~TF_Detalhe_Solicitacao_Direta() override;

private:
    framework::EnterKeyRule* m_enterRule;
};

} // namespace zavra::compras

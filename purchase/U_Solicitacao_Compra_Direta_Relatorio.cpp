// The main window's "&Relatório": the filter window of the material purchase request report.
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include "platform/ui/Modal.h"
#include "reports/U_Rel_Solicitacao_Material_Compra.h"

#include <memory>

namespace zavra::compras {

void TF_Solicitacao_Compra_Direta::b_imprime_solicitacaoClick() {
    // A fresh window for each opening: the filter is not kept between openings.
    auto janela = std::make_unique<TF_Rel_Solicitacao_Material_Compra>(this);
    struct Libera {
        ~Libera() { F_Rel_Solicitacao_Material_Compra = nullptr; }
    } libera;
    F_Rel_Solicitacao_Material_Compra = janela.get();
    ui::runModal(*janela);
}

} // namespace zavra::compras

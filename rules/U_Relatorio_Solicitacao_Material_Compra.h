#pragma once
// TF_Relatorio_Solicitacao_Material_Compra: the material purchase request report ("Solicitações de
// Compra "), on the page base turned to A4 landscape (printable width 277 mm). The rows of one of
// the templates of rules/RelatorioSolicitacaoMaterial.h, grouped by requester (SOLICITANTE), each
// group on a page of its own with a total of VALOR_UNITARIO, and a grand total at the end; the
// column header repeats on every page.
//
// Widget-free: the filter window's preview and print and `zavra report requests` produce the same
// document. The caller owns the layout (one per print) and keeps the rows' query open while it
// produces it. User-interface thread (fonts).
#include "rules/U_Relatorio_Default.h"

namespace zavra::compras {

class TF_Relatorio_Solicitacao_Material_Compra : public TF_Relatorio_Default {
public:
    explicit TF_Relatorio_Solicitacao_Material_Compra(Logotipo logotipo = {});
};

} // namespace zavra::compras

#pragma once
// TF_Relatorio_Solicitacao_Compra: the purchase request summary ("Solicitação de Compras"), one
// block per request selected in the main window's request list, read from the server's
// consumption and purchase history view by Q_Relatorio.
//
// Requests are selected by year and number together, so a number that recurs in another year
// (possibly of another company) is not printed with them. The four figures under "Consumo nos
// últimos 3 meses" are not in the view: each block shows those of its own request line (average
// consumption, stock and suggestion) and the minimum stock of its material, copied into the
// report data when the document is produced, so they cannot change under an open preview.
//
// Widget-free: the window's "&Imprime Resumo" and a headless command build the same document. The
// caller owns the layout (one per print) and the database outlives it. User-interface thread.
#include "platform/db/Query.h"
#include "rules/U_Relatorio_Default.h"

#include <vector>

namespace zavra::db {
class Database;
}

namespace zavra::compras {

// One selected request with the figures its block prints (texts as the main window shows them).
struct SolicitacaoResumo {
    double ano = 0;
    double numero = 0;
    double codigoMaterial = 0; // the line's material (for the figures copied from the analysis)
    QString mediaConsumo;
    QString estoqueMinimo;
    QString estoqueAtual;
    QString sugestaoCompra;
};

class TF_Relatorio_Solicitacao_Compra : public TF_Relatorio_Default {
public:
    explicit TF_Relatorio_Solicitacao_Compra(db::Database& database, Logotipo logotipo = {});

    db::Query Q_Relatorio;

    // The statement line that keeps the selected requests: pairs of year and number written as
    // whole-number literals. Throws std::invalid_argument for an empty selection.
    static QString condicaoSelecao(const std::vector<SolicitacaoResumo>& selecao);

    // Adds the selection line to Q_Relatorio's statement (once per layout).
    void seleciona(const std::vector<SolicitacaoResumo>& selecao);

    // Opens Q_Relatorio and produces the summary; no pages when no selected request is found.
    report::ReportDocument gera(const QDateTime& printedAt = {});

private:
    void montaDetalhe();

    std::vector<SolicitacaoResumo> m_selecao;
};

} // namespace zavra::compras

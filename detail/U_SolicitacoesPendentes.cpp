/*
 * Shows the pending requests in a read-only grid over Q_SolicitacoesPendentes, with five centred
 * columns and a summed quantity in the footer. atualiza_Grid opens the query through
 * abreSolicitacoesPendentes under a wait cursor. The query's after-open event then sets the
 * quantity format. The inherited consultation tool bar keeps only its exit button.
 */
#include "detail/U_SolicitacoesPendentes.h"

#include "module/U_Datamodule_Library.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/WaitCursor.h"
#include "rules/PosicaoEstoque.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::compras {

TF_SolicitacoesPendentes::TF_SolicitacoesPendentes(QWidget* owner)
    : framework::TF_Consult_Form5(owner), Q_SolicitacoesPendentes(Data_Base(), QStringLiteral("Q_SolicitacoesPendentes")) {
    setObjectName(QStringLiteral("F_SolicitacoesPendentes"));
    setWindowTitle(QStringLiteral("Solicitações Pendentes"));
    setClientSize(690, 402);
    // Only the exit button of the consultation tool bar.
    for (QToolButton* b : {B_Localiza, b_detalhe, b_imprime, b_grafico})
        b->setVisible(false);

    // The hook is set in the constructor, so it is in place before the first atualiza_Grid opens
    // the query.
    Q_SolicitacoesPendentes.events().afterOpen = [this](db::Query& q) { Q_SolicitacoesPendentesAfterOpen(q); };

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new ui::DataGrid(contentArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto coluna = [](const char* field, const char* caption, int width) {
        ui::GridColumn c = ui::GridColumn::of(QLatin1String(field), QString::fromUtf8(caption), width);
        c.headerAlignment = Qt::AlignCenter;
        return c;
    };
    ui::GridColumn quantidade = coluna("QUANTIDADE", "Quantidade", 161);
    quantidade.summary = ui::GridColumn::Summary::Sum;
    // The part before the semicolon formats positive sums and the part after formats negative
    // ones.
    quantidade.summaryFormat = QStringLiteral(" ,0.00;- ,0.00");
    cxGrid1->setColumns({coluna("CODIGO_EMPRESA", "Empresa", 94), coluna("DATA", "Data", 110),
                         coluna("ANO_SOLICITACAO", "Ano", 143), coluna("NUMERO_SOLICITACAO", "Número", 145),
                         quantidade});
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSource(&DS_SolicitacoesPendentes);
    layout->addWidget(cxGrid1);
}

TF_SolicitacoesPendentes::~TF_SolicitacoesPendentes() = default;

void TF_SolicitacoesPendentes::atualiza_Grid(double p_codigo_material, double p_codigo_empresa,
                                             double p_codigo_almoxarifado, const QDateTime& p_data_base,
                                             double p_ano_solicitacao, double p_numero_solicitacao) {
    // The wait cursor is held for this scope, covering the whole open of the query.
    ui::WaitCursor wait;
    abreSolicitacoesPendentes(Q_SolicitacoesPendentes, p_codigo_material, p_codigo_empresa, p_codigo_almoxarifado,
                              p_data_base, p_ano_solicitacao, p_numero_solicitacao);
}

void TF_SolicitacoesPendentes::Q_SolicitacoesPendentesAfterOpen(db::Query& DataSet) {
    // If no field named "quantidade" is found, the display format stays unchanged.
    if (db::Field* f = DataSet.findField(QStringLiteral("quantidade")))
        f->setDisplayFormat(QStringLiteral("###,##0.00"));
}

} // namespace zavra::compras

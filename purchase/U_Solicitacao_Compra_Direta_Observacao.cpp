/*
 * Builds the observation window, with a read-only grid over the data source it is given and a
 * print button placed in the inherited toolbar. The grid shows only the source's OBSERVACAO
 * column. Pressing the button passes control to the `imprimir` callback that the creating window
 * set, with this window as the owner, so nothing prints when no callback has been set.
 */
#include "purchase/U_Solicitacao_Compra_Direta_Observacao.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::compras {

TF_Solicitacao_Compra_Direta_Observacao::TF_Solicitacao_Compra_Direta_Observacao(db::DataSource& observacoes,
                                                                                 QWidget* parent)
    : framework::TF_Single_Form(parent) {
    setObjectName(QStringLiteral("F_Solicitacao_Compra_Direta_Observacao"));
    setWindowTitle(QStringLiteral("Observação de Material"));
    setClientSize(427, 330);

    SpeedButton1 = framework::makeToolButton(ToolBar1, QStringLiteral("SpeedButton1"),
                                             QStringLiteral("&Imprimir"), QString(), 90, false);
    SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("document-print"),
                                           style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Inserted at index 1 rather than appended, so the button sits second in the inherited toolbar
    // layout.
    toolBarLayout()->insertWidget(1, SpeedButton1);

    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(2, 2, 2, 2);
    DBGrid1 = new ui::DataGrid(contentArea());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The source is taken by reference and only pointed to, so it has to outlive this window.
    DBGrid1->setDataSource(&observacoes);
    // With no edit triggers, the observations can be read here but not changed.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setColumns(
        {ui::GridColumn::of(QStringLiteral("OBSERVACAO"), QStringLiteral("Observação"), 382)});
    layout->addWidget(DBGrid1);

    connect(SpeedButton1, &QToolButton::clicked, this, ui::guard(this, [this] { SpeedButton1Click(); }));
}

void TF_Solicitacao_Compra_Direta_Observacao::SpeedButton1Click() {
    if (imprimir)
        imprimir(this);
}

} // namespace zavra::compras

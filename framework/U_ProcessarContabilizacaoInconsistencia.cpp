#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "framework/C_Form.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/core/Formats.h"
#include "platform/ui/Guarded.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QToolButton>

namespace zavra::framework {

using namespace zavra::compras;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(Data_Base(), QStringLiteral("Q_Inconsistencia")) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setClientSize(885, 560);

    auto* divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    toolBarLayout()->insertWidget(2, divider);
    B_Imprime = makeToolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"), 65, true);
    toolBarLayout()->insertWidget(3, B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this, ui::guard(this, [this] { B_ImprimeClick(); }));

    Q_Inconsistencia.setSql({QStringLiteral("select i.*,"),
                             QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                             QStringLiteral("  from zavra_fis.inconsistencia_contabilizacao i"),
                             QStringLiteral("order by i.data,"), QStringLiteral("         i.especie"),
                             QStringLiteral(" ")});
    Q_Inconsistencia.open();
    FormCreate();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toFloat());
    sPeriodoContabil = dateToText(DataServidor().date()) + QStringLiteral(" a ") + dateToText(DataServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {}

} // namespace zavra::framework

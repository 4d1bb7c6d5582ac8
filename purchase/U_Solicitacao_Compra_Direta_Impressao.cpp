// The main window's printing: the summary of the marked requests ("&Imprime Resumo") and the
// material observations report that the observations window prints.
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include "module/U_Datamodule_Library.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Abort.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/QueryReportSource.h"
#include "platform/ui/WaitCursor.h"
#include "reports/U_Preview.h"
#include "rules/U_Relatorio_Solicitacao_Compra.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QHash>
#include <QSet>
#include <QToolButton>

#include <memory>

namespace zavra::compras {

namespace {

// The analysis rows' minimum stock of the given materials, as the analysis grid shows it (the
// first row of each material), read in one pass over the analysis; a material not in the analysis
// has none.
QHash<double, QString> estoquesMinimos(const db::Query& material, const QSet<double>& codigos) {
    QHash<double, QString> minimos;
    if (!material.isActive() || codigos.isEmpty())
        return minimos;
    const db::Field* codigo = material.findField(QStringLiteral("CODIGO_MATERIAL"));
    const db::Field* minimo = material.findField(QStringLiteral("ESTOQUE_MINIMO"));
    if (!codigo || !minimo)
        return minimos;
    const int c = material.fieldNames().indexOf(codigo->name());
    const int m = material.fieldNames().indexOf(minimo->name());
    for (int row = 0; row < material.recordCount() && minimos.size() < codigos.size(); ++row) {
        const double cod = material.valueAt(row, c).toFloat();
        if (codigos.contains(cod) && !minimos.contains(cod))
            minimos.insert(cod, material.displayTextAt(row, m));
    }
    return minimos;
}

} // namespace

void TF_Solicitacao_Compra_Direta::b_imprimeClick() {
    const QList<int> marcadas = DBGrid2->selectedRows();
    const auto semSelecao = [this] {
        ui::showError(QStringLiteral("É necessário selecionar as solicitações !"), this);
        DBGrid2->setFocus();
        ui::abort();
    };
    if (marcadas.isEmpty())
        semSelecao();

    // Whatever happens from here on, the request list buttons are usable again afterwards.
    struct Reabilita {
        TF_Solicitacao_Compra_Direta* w;
        ~Reabilita() {
            for (QWidget* b : {static_cast<QWidget*>(w->b_adiciona), static_cast<QWidget*>(w->B_Altera),
                               static_cast<QWidget*>(w->b_cancela), static_cast<QWidget*>(w->b_remove)})
                b->setEnabled(true);
        }
    } reabilita{this};

    // The marked lines in list order, each with its own figures. The list is read in place, so
    // its current row stays where the user left it; a mark on a line no longer there is skipped.
    const QSet<int> linhas(marcadas.begin(), marcadas.end());
    std::vector<SolicitacaoResumo> selecao;
    const QStringList campos = Q_Solicitacao_Compra.isActive() ? Q_Solicitacao_Compra.fieldNames() : QStringList();
    const auto coluna = [&](const char* nome) { return int(campos.indexOf(QLatin1String(nome))); };
    for (int row = 0; row < Q_Solicitacao_Compra.recordCount(); ++row) {
        if (!linhas.contains(row))
            continue;
        SolicitacaoResumo s;
        s.ano = Q_Solicitacao_Compra.valueAt(row, coluna("ANO_SOLICITACAO")).toFloat();
        s.numero = Q_Solicitacao_Compra.valueAt(row, coluna("NUMERO_SOLICITACAO")).toFloat();
        s.mediaConsumo = Q_Solicitacao_Compra.displayTextAt(row, coluna("MEDIA_CONSUMO"));
        s.estoqueAtual = Q_Solicitacao_Compra.displayTextAt(row, coluna("ESTOQUE_ATUAL"));
        s.sugestaoCompra = Q_Solicitacao_Compra.displayTextAt(row, coluna("SUGESTAO_COMPRA"));
        s.codigoMaterial = Q_Solicitacao_Compra.valueAt(row, coluna("CODIGO_MATERIAL")).toFloat();
        selecao.push_back(s);
    }
    QSet<double> materiais;
    for (const SolicitacaoResumo& s : selecao)
        materiais.insert(s.codigoMaterial);
    const QHash<double, QString> minimos = estoquesMinimos(Q_Material, materiais);
    for (SolicitacaoResumo& s : selecao)
        s.estoqueMinimo = minimos.value(s.codigoMaterial);
    if (selecao.empty())
        semSelecao();

    // Each print owns its layout, and the document is complete before the preview shows it, so a
    // second summary started meanwhile disturbs nothing.
    report::ReportDocument documento;
    {
        ui::WaitCursor ampulheta;
        TF_Relatorio_Solicitacao_Compra F_Relatorio_Solicitacao_Compra(Data_Base(), &LogotipoEmpresa);
        F_Relatorio_Solicitacao_Compra.seleciona(selecao);
        documento = F_Relatorio_Solicitacao_Compra.gera();
    }
    if (documento.isEmpty())
        return; // nothing found: the engine prints nothing
    report::ReportPreview preview(std::move(documento));
    preview.setObjectName(QStringLiteral("F_Relatorio_Solicitacao_Compra"));
    preview.setWindowTitle(QStringLiteral("Solicitação de Compras"));
    struct Aberto {
        int& n;
        explicit Aberto(int& c) : n(c) { ++n; }
        ~Aberto() { --n; }
    } aberto(m_resumosAbertos);
    ui::showAndWait(preview); // the main window stays usable meanwhile
}

void TF_Solicitacao_Compra_Direta::imprimeObservacoes(QWidget* dono) {
    ppReport1.AllowPrintToFile = true;
    ppReport1.DeviceType = QStringLiteral("Screen");
    if (!Q_Observacao_Material.isActive())
        Q_Observacao_Material.open();
    ui::QueryReportSource fonte(Q_Observacao_Material);
    std::unique_ptr<TF_Preview> janela(new TF_Preview(dono));
    struct Libera {
        ~Libera() { F_Preview = nullptr; }
    } libera;
    F_Preview = janela.get();
    F_Preview->Execute(ppReport1.report(), fonte);
}

void TF_Solicitacao_Compra_Direta::closeEvent(QCloseEvent* event) {
    if (m_resumosAbertos > 0) { // a summary preview started here is still open
        event->ignore();
        return;
    }
    TF_Single_Form::closeEvent(event);
}

void TF_Solicitacao_Compra_Direta::reject() {
    if (m_resumosAbertos == 0)
        TF_Single_Form::reject();
}

} // namespace zavra::compras

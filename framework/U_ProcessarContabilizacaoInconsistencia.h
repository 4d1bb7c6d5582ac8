#pragma once
// The accounting inconsistency window: a read-only list of the inconsistencies the server's
// accounting posting recorded, with a button that prints them headed by the company and the
// period. Created, shown and released by the error dialog's accounting path alone; its query
// opens on creation.
#include "framework/C_Form5.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

class QToolButton;

namespace zavra::ui {
class DataGrid;
}

namespace zavra::framework {

class TF_ProcessarContabilizacaoInconsistencia : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* parent = nullptr);

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    db::Query Q_Inconsistencia;
    db::DataSource DS_Inconsistencia{&Q_Inconsistencia};
    QToolButton* B_Imprime = nullptr;
    ui::DataGrid* cxGrid1 = nullptr;
    report::Report Relatorio;

    // Prints the report on paper (or to the PDF file printed output is redirected to); returns
    // where it went, empty when nothing was printed.
    QString B_ImprimeClick();
    // The report as it would print now.
    report::ReportDocument produceRelatorio();

private:
    void FormCreate();
    void RelatorioBeforePrint(report::Report& report);
    void buildRelatorio();
};

} // namespace zavra::framework

/*
 * Lists the rows of zavra_fis.inconsistencia_contabilizacao, ordered by date and species, in a
 * grid with a count footer, and prints them. The constructor adds a print button to the toolbar,
 * binds the grid to DS_Inconsistencia, opens Q_Inconsistencia, builds the report layout and then
 * calls FormCreate. FormCreate stores the company name and period that RelatorioBeforePrint writes
 * into the page header's named labels each time the report prints. Printing walks the same query
 * and then puts back the user's current row.
 */
#include "framework/U_ProcessarContabilizacaoInconsistencia.h"

#include "framework/C_Form.h"
#include "module/U_Datamodule_Library.h"
#include "module/U_ZAVRA.h"
#include "platform/core/Formats.h"
#include "platform/report/PrintOutput.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/QueryReportSource.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::framework {

using namespace zavra::compras;
using report::Band;
using report::Element;
using report::TextFont;

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(QWidget* parent)
    : TF_Single_Form5(parent), Q_Inconsistencia(Data_Base(), QStringLiteral("Q_Inconsistencia")) {
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setClientSize(885, 560);

    // The divider goes in at toolbar position 2 and the print button at 3, after the toolbar's
    // first two items.
    auto* divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    toolBarLayout()->insertWidget(2, divider);
    B_Imprime = makeToolButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir o relatório"), 65, true);
    toolBarLayout()->insertWidget(3, B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this, ui::guard(this, [this] { B_ImprimeClick(); }));

    cxGrid1 = new ui::DataGrid(contentArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    auto* layout = new QVBoxLayout(contentArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(cxGrid1);
    // Every grid column has a centered header; width 0 suits the description because the last
    // section stretches.
    auto column = [](const char* field, const char* caption, int width) {
        ui::GridColumn c = ui::GridColumn::of(QString::fromLatin1(field), QString::fromUtf8(caption), width);
        c.headerAlignment = Qt::AlignCenter;
        return c;
    };
    // The footer shows the row count under the first column, formatted by "Total:,0".
    ui::GridColumn first = column("CODIGO_EMPRESA", "Empresa", 76);
    first.summary = ui::GridColumn::Summary::Count;
    first.summaryFormat = QStringLiteral("Total:,0");
    cxGrid1->setColumns({first, column("DATA", "Data", 74), column("CHAVE", "Chave", 69),
                         column("ESPECIE", "Espécie", 126), column("DOCUMENTO", "Documento", 146),
                         column("DESCRICAO", "Descrição", 0)});
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1->setRowSelect(true);
    cxGrid1->setFooterVisible(true);
    cxGrid1->setDataSource(&DS_Inconsistencia);

    // The grid's descricao is cut to 250 characters; the report prints the full descricao_erro.
    Q_Inconsistencia.setSql({QStringLiteral("select i.*,"),
                             QStringLiteral("       substr(i.descricao_erro, 1, 250) descricao"),
                             QStringLiteral("  from zavra_fis.inconsistencia_contabilizacao i"),
                             QStringLiteral("order by i.data,"), QStringLiteral("         i.especie"),
                             QStringLiteral(" ")});
    // Opened here; accountingPath reopens it after recording new rows.
    Q_Inconsistencia.open();
    buildRelatorio();
    FormCreate();
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate() {
    TF_Single_Form5::FormCreate();
    sEmpresaContabil = NomeEmpresa(EmpresaAtual().toFloat());
    // Both ends of the period are the server's current date, so it covers a single day.
    sPeriodoContabil = dateToText(DataServidor().date()) + QStringLiteral(" a ") + dateToText(DataServidor().date());
}

void TF_ProcessarContabilizacaoInconsistencia::buildRelatorio() {
    report::Report& r = Relatorio;
    r.setTitle(QStringLiteral("Relação Inconsistências Contabilização"));
    // The larger bottom margin leaves room for the page footer band.
    r.pageSetup().margins = QMarginsF(6.35, 6.35, 6.35, 19.05);
    r.setBaseFont(TextFont::of(QStringLiteral("Arial"), 8));
    const TextFont italic9 = TextFont::of(QStringLiteral("Arial"), 9, false, true);

    Band header(Band::Kind::PageHeader, 38.1);
    header.add(Element::label(QStringLiteral("Relação Inconsistências Contabilização"), 60, 3, 136.9)
                   .withFont(TextFont::of(QStringLiteral("Arial"), 14, true))
                   .withAlignment(Qt::AlignRight));
    header.add(Element::hLine(10.5));
    header.add(Element::label(QStringLiteral("Empresa:"), 0.8, 13.5).withFont(italic9));
    // The "-" texts are placeholders; RelatorioBeforePrint finds these labels by the names given
    // here, so the names must stay identical.
    header.add(Element::label(QStringLiteral("-"), 16.5, 13.5, 113.2).withName(QStringLiteral("pplbEmpresa")).withFont(italic9));
    header.add(Element::label(QStringLiteral("Período:"), 0.8, 18.5).withFont(italic9));
    header.add(Element::label(QStringLiteral("-"), 16.5, 18.5, 67.7).withName(QStringLiteral("pplbPeriodo")).withFont(italic9));
    header.add(Element::hLine(25.5));
    // Parallel arrays: heads[i] is printed at lefts[i]; both hold six entries, matching the loop
    // bound.
    const char* heads[] = {"Empresa", "Data", "Chave", "Espécie", "Documento", "Descrição"};
    const double lefts[] = {0.8, 13.2, 40.2, 49.5, 86.5, 108.0};
    for (int i = 0; i < 6; ++i)
        header.add(Element::label(QString::fromUtf8(heads[i]), lefts[i], 30.5));
    header.add(Element::hLine(36.0));
    r.setBand(header);

    // Detail rows start 3.7 high; the wrapped description element lets a row take as many lines as
    // its text needs.
    Band detail(Band::Kind::Detail, 3.7);
    detail.add(Element::fieldText(QStringLiteral("CODIGO_EMPRESA"), 0.5, 0.2, 11.1).withAlignment(Qt::AlignRight));
    detail.add(Element::fieldText(QStringLiteral("DATA"), 13.2, 0.2, 16.9));
    detail.add(Element::fieldText(QStringLiteral("CHAVE"), 31.0, 0.2, 17.4).withAlignment(Qt::AlignRight));
    detail.add(Element::fieldText(QStringLiteral("ESPECIE"), 49.2, 0.2, 36.0));
    detail.add(Element::fieldText(QStringLiteral("DOCUMENTO"), 86.5, 0.2, 20.6));
    // The whole description, on as many lines as it needs.
    detail.add(Element::fieldText(QStringLiteral("DESCRICAO_ERRO"), 108.0, 0.2, 85.5, 3.3)
                   .withName(QStringLiteral("DESCRICAO_ERRO"))
                   .wrapped());
    r.setBand(detail);

    Band footer(Band::Kind::PageFooter, 5.0);
    footer.font = TextFont::of(QStringLiteral("Arial"), 9);
    footer.add(Element::hLine(0));
    footer.add(Element::label(QStringLiteral("Zavra - Sistemas Corporativos - RB"), 0, 1.0));
    footer.add(Element::label(QStringLiteral("Emissão:"), 138.4, 1.0));
    // The system date and page number are filled in by the report as each page is produced.
    footer.add(Element::systemData(Element::SystemKind::Date, 152.0, 1.0));
    footer.add(Element::label(QStringLiteral("Pag.:"), 178.9, 1.0));
    footer.add(Element::systemData(Element::SystemKind::PageNumber, 186.0, 1.0, 10.9).withAlignment(Qt::AlignRight));
    r.setBand(footer);

    // Runs before each print, so the labels show the values FormCreate stored.
    r.setBeforePrint([this](report::Report& report) { RelatorioBeforePrint(report); });
}

void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint(report::Report& report) {
    report.findElement(QStringLiteral("pplbEmpresa"))->text = sEmpresaContabil;
    report.findElement(QStringLiteral("pplbPeriodo"))->text = sPeriodoContabil;
}

report::ReportDocument TF_ProcessarContabilizacaoInconsistencia::produceRelatorio() {
    const int current = Q_Inconsistencia.recNo();
    // Producing the report walks the query and moves its current record.
    ui::QueryReportSource source(Q_Inconsistencia);
    report::ReportDocument document = Relatorio.produce(source);
    // Only a positive record number is put back.
    if (current > 0)
        Q_Inconsistencia.setRecNo(current);
    return document;
}

QString TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick() {
    // Returns the text that PrintOutput::print gives back for the produced document.
    return report::PrintOutput::print(produceRelatorio(), this);
}

} // namespace zavra::framework

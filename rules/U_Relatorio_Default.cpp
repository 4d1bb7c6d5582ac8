/*
 * Builds the shared page frame for each instance: the page setup, a header band holding the logo,
 * the title and a rule, and a footer band holding the system line, the issue date and time and the
 * page number. It then binds the logo step to the report's before-print hook. produce hands a data
 * source to the report. On the first run the hook fills the logo, and later runs leave it as it
 * is.
 */
#include "rules/U_Relatorio_Default.h"

#include "platform/report/Band.h"
#include "platform/report/Element.h"

namespace zavra::compras {

using report::Band;
using report::Element;
using report::TextFont;

TF_Relatorio_Default::TF_Relatorio_Default(Logotipo logotipo) : m_logotipo(std::move(logotipo)) {
    report::PageSetup page;
    page.paper = QPageSize::A4;
    page.orientation = QPageLayout::Portrait;
    page.margins = QMarginsF(10, 10, 10, 10);
    m_report.setPageSetup(page);
    m_report.setBaseFont(TextFont::of(QStringLiteral("Arial"), 10));
    m_report.setPrintIfEmpty(false);
    m_report.setPageHeaderOnFirstPage(true);
    m_report.setPageFooterOnLastPage(true);

    Band header(Band::Kind::PageHeader, 14.8, QStringLiteral("QRBand2"));
    Element logo = Element::picture(QImage(), 0.5, 0.5, 38.6, 12.4).withName(QStringLiteral("QRImage1"));
    logo.imageStretch = true;
    header.add(logo);
    Element title = Element::label(QStringLiteral("Título do Relatório"), 0, 5.3)
                        .withName(QStringLiteral("QRLabel1"))
                        .withFont(TextFont::of(QStringLiteral("Tahoma"), 14))
                        .withAlignment(Qt::AlignRight);
    title.alignToBand = true;
    header.add(title);
    header.add(Element::hLine(13.0).withName(QStringLiteral("QRShape1")));
    m_report.setBand(header);

    const double width = page.printableWidth();
    Band footer(Band::Kind::PageFooter, 9.0, QStringLiteral("QRBand4"));
    footer.add(Element::hLine(0).withName(QStringLiteral("QRShape2")));
    footer.add(Element::label(QStringLiteral("ZAVRA - Sistemas Corporativos"), 0.5, 1.1)
                   .withName(QStringLiteral("QRLabel4"))
                   .withFont(TextFont::of(QStringLiteral("Arial"), 10)));
    footer.add(Element::label(QStringLiteral("Emissão:"), 112.4, 1.1).withName(QStringLiteral("QRLabel5")));
    // Wide enough for the date and time with seconds, up to the page label.
    footer.add(Element::systemData(Element::SystemKind::DateTime, 128.1, 1.1, 38.5)
                   .withName(QStringLiteral("QRSysData1")));
    footer.add(Element::label(QStringLiteral("Página:"), 167.2, 1.1).withName(QStringLiteral("QRLabel6")));
    // Its right edge falls exactly on the printable width, so the page number ends at the right
    // margin.
    footer.add(Element::systemData(Element::SystemKind::PageNumber, width - 7.9, 1.1, 7.9)
                   .withName(QStringLiteral("QRSysData2"))
                   .withAlignment(Qt::AlignRight));
    m_report.setBand(footer);

    // Runs only after QRLabel1 is in the header, because setTitulo looks that element up by name
    // and dereferences the result.
    setTitulo(QStringLiteral("Título do Relatório"));
    // The hook captures this. Copying is deleted, which also removes the implicit move, so the
    // captured pointer stays tied to this instance.
    m_report.setBeforePrint([this](report::Report&) { F_Relatorio_DefaultBeforePrint(); });
}

void TF_Relatorio_Default::setTitulo(const QString& titulo) {
    m_report.findElement(QStringLiteral("QRLabel1"))->text = titulo;
    m_report.setTitle(titulo);
}

QString TF_Relatorio_Default::titulo() const { return m_report.title(); }

void TF_Relatorio_Default::F_Relatorio_DefaultBeforePrint() {
    // Makes the step run at most once per instance. The tag is set before the read, so a logo
    // source that fails or returns nothing is not tried again on a later production.
    if (!QRImage1Enabled || QRImage1Tag != 0)
        return;
    QRImage1Tag = 1;
    Element* logo = m_report.findElement(QStringLiteral("QRImage1"));
    logo->image = QImage(); // the layout keeps no picture of its own
    try {
        if (m_logotipo)
            if (auto picture = m_logotipo())
                logo->image = *picture;
    } catch (...) {
        // A logo that cannot be read never stops a report: it prints without one.
    }
}

report::ReportDocument TF_Relatorio_Default::produce(report::DataSource& source, const QDateTime& printedAt) {
    return m_report.produce(source, printedAt);
}

} // namespace zavra::compras

/*
 * Builds a fixed report layout for one material's observation: a page header with logo, title,
 * code and name, a detail band whose observation text wraps, and a footer with the print date and
 * the page count. The logo is not loaded at construction. The report's before-print hook fills it
 * once from the Logotipo callable given to the constructor.
 */
#include "rules/RelatorioObservacaoMaterial.h"

#include "platform/report/Band.h"
#include "platform/report/Element.h"

namespace zavra::compras {

using report::Band;
using report::Element;
using report::TextFont;

RelatorioObservacaoMaterial::RelatorioObservacaoMaterial(Logotipo logotipo) : m_logotipo(std::move(logotipo)) {
    report::PageSetup page;
    page.paper = QPageSize::A4;
    page.margins = QMarginsF(6.35, 6.35, 6.35, 6.35);
    m_report.setPageSetup(page);
    m_report.setTitle(QStringLiteral("Observação de Material"));
    m_report.setBaseFont(TextFont::of(QStringLiteral("Arial"), 8));

    Band header(Band::Kind::PageHeader, 33.9, QStringLiteral("ppHeaderBand1"));
    // Starts with an empty image; ppReport1BeforePrint finds this element by the name ppImage1, so
    // the name must not change.
    Element logo = Element::picture(QImage(), 0.0, 0.3, 52.9, 15.9).withName(QStringLiteral("ppImage1"));
    logo.imageStretch = false;
    logo.imageCenter = true;
    header.add(logo);
    header.add(Element::label(QStringLiteral("Observação de Material"), 111.9, 5.8)
                   .withFont(TextFont::of(QStringLiteral("Arial"), 20, true)));
    header.add(Element::label(QStringLiteral("Código"), 0.5, 18.0));
    header.add(Element::label(QStringLiteral("Detalhe"), 11.4, 18.0));
    header.add(Element::hLine(22.5, 0.0, 197.4, 0.75));
    header.add(Element::fieldText(QStringLiteral("CODIGO_MATERIAL"), 0.0, 23.5, 9.3)
                   .withAlignment(Qt::AlignRight)
                   .withName(QStringLiteral("CODIGO_MATERIAL")));
    header.add(Element::fieldText(QStringLiteral("NOME"), 11.4, 23.5, 83.6).withName(QStringLiteral("NOME")));
    header.add(Element::label(QStringLiteral("Observação"), 11.4, 29.1));
    header.add(Element::hLine(33.6, 0.0, 197.4, 0.75));
    m_report.setBand(header);

    // A long observation grows its band rather than being cut at the memo's height.
    Band detail(Band::Kind::Detail, 5.6, QStringLiteral("ppDetailBand1"));
    detail.add(Element::fieldText(QStringLiteral("OBSERVACAO"), 11.4, 0.5, 181.5, 4.5)
                   .withName(QStringLiteral("OBSERVACAO"))
                   .wrapped(true));
    m_report.setBand(detail);

    Band footer(Band::Kind::PageFooter, 5.0, QStringLiteral("ppFooterBand1"));
    footer.add(Element::hLine(0, 0, 0, 0.75));
    footer.add(Element::label(QStringLiteral("ZAVRA - Sistemas Coporativos"), 0.8, 0.8));
    footer.add(Element::systemData(Element::SystemKind::DateTime, 149.0, 0.8));
    Element pages = Element::systemData(Element::SystemKind::PageNOfM, 179.9, 0.8);
    pages.text = QStringLiteral("Página %1 de %2");
    footer.add(pages.withName(QStringLiteral("ppSystemVariable2")));
    m_report.setBand(footer);

    // The hook captures this, so the report must only print while this object lives.
    m_report.setBeforePrint([this](report::Report&) { ppReport1BeforePrint(); });
}

void RelatorioObservacaoMaterial::ppReport1BeforePrint() {
    // Runs once: a hidden logo, or a tag already set, skips the load. The tag is set before
    // loading, so a failed load is not retried on the next print.
    if (!ppImage1Visible || ppImage1Tag != 0)
        return;
    ppImage1Tag = 1;
    Element* logo = m_report.findElement(QStringLiteral("ppImage1"));
    // Cleared before the load, so an empty or throwing provider leaves no earlier picture behind.
    logo->image = QImage();
    try {
        // The provider is optional, and an empty result keeps the blank image.
        if (m_logotipo)
            if (auto picture = m_logotipo())
                logo->image = *picture;
    } catch (...) {
        // A logo that cannot be read never stops the report: it prints without one.
    }
}

} // namespace zavra::compras

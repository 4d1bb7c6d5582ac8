/*
 * Sets up the layout of the material purchase request report entirely in the constructor, on top
 * of the default page, header, logo and footer that TF_Relatorio_Default provides. The page is
 * turned to landscape with 10 mm margins, and the base footer items are moved right by the width
 * this adds. It then adds four bands: a column header, a detail band with one field per column, a
 * group on SOLICITANTE with a per-requester total, and a summary with the grand total. The column
 * captions, detail fields and both totals share a right edge near 253.
 */
#include "rules/U_Relatorio_Solicitacao_Material_Compra.h"

#include "platform/report/Band.h"
#include "platform/report/Element.h"
#include "platform/report/Group.h"

namespace zavra::compras {

using report::Band;
using report::Element;
using report::TextFont;

namespace {

// Every font in this layout is Arial, and only the size, bold and italic flags vary.
TextFont arial(double size, bool bold = false, bool italic = false) {
    return TextFont::of(QStringLiteral("Arial"), size, bold, italic);
}

// Column captions sit 5.0 down the 11.1-high column header band, above the horizontal line at 9.5.
// Their left edges roughly match the detail fields below, for example "Código" at 48.9 over
// CODIGO_MATERIAL at 48.2.
Element coluna(const QString& caption, double left, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    return Element::label(caption, left, 5.0, width).withAlignment(alignment);
}

// Each detail field is named after its data field, so it can be looked up by that name, and sits
// 0.8 down the 5.3-high detail band.
Element campo(const QString& field, double left, double width, Qt::Alignment alignment = Qt::AlignLeft) {
    return Element::fieldText(field, left, 0.8, width).withName(field).withAlignment(alignment);
}

} // namespace

TF_Relatorio_Solicitacao_Material_Compra::TF_Relatorio_Solicitacao_Material_Compra(Logotipo logotipo)
    : TF_Relatorio_Default(std::move(logotipo)) {
    report::Report& r = report();
    report::PageSetup page = r.pageSetup();
    // The width is read before the orientation and margins change, so that the shift computed
    // below is the extra width landscape gives. For example, widths of 190 before and 277 after
    // move each footer item 87 to the right.
    const double portraitWidth = page.printableWidth();
    page.orientation = QPageLayout::Landscape;
    page.margins = QMarginsF(10, 10, 10, 10);
    r.setPageSetup(page);
    setTitulo(QStringLiteral("Solicitações de Compra "));

    // A lower page header and logo frame.
    Band* header = r.band(Band::Kind::PageHeader);
    // The 13-high band still holds the 10.8-high logo and the shape moved down to 12.5.
    header->height = 13.0;
    r.findElement(QStringLiteral("QRImage1"))->frame.setHeight(10.8);
    r.findElement(QStringLiteral("QRShape1"))->frame.moveTop(12.5);
    // The footer's items keep their order at the right end of the wider band.
    const double shift = page.printableWidth() - portraitWidth;
    for (const char* name : {"QRLabel5", "QRSysData1", "QRLabel6", "QRSysData2"})
        r.findElement(QString::fromLatin1(name))->frame.translate(shift, 0);
    // The issue date and time sized to its text: the 31.8 mm frame cuts the seconds off in Arial 10.
    r.findElement(QStringLiteral("QRSysData1"))->frame.setWidth(0);

    Band columns(Band::Kind::ColumnHeader, 11.1, QStringLiteral("ColumnHeaderBand1"));
    columns.font = arial(8);
    columns.add(coluna(QStringLiteral("Empresa"), 0.0, 11.4));
    columns.add(coluna(QStringLiteral("Data"), 15.6, 7.4));
    columns.add(coluna(QStringLiteral("Solicitação"), 29.4, 17.2, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Código"), 48.9, 10.8, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Material"), 63.5, 12.4));
    columns.add(coluna(QStringLiteral("Qtde."), 219.1, 15.1, Qt::AlignRight));
    columns.add(coluna(QStringLiteral("Valor"), 238.7, 14.0, Qt::AlignRight));
    // This caption is built directly rather than through coluna: it sits higher, at 1.6, and is
    // not wrapped, so the three words stay on one line.
    columns.add(Element::label(QStringLiteral("Prazo de Entrega"), 259.8, 1.6, 15.1).wrapped(false));
    columns.add(Element::hLine(9.5));
    r.setBand(columns);

    // One page per requester; the header is not repeated when a requester runs over a page.
    report::Group solicitante(QStringLiteral("SOLICITANTE"));
    solicitante.newPage = true;
    solicitante.repeatHeaderOnNewPage = false;
    // A group header is printed whenever the SOLICITANTE value changes between rows.
    Band cabecalho(Band::Kind::GroupHeader, 8.5, QStringLiteral("QRGroup1"));
    cabecalho.add(Element::label(QStringLiteral("Solicitante:"), 1.1, 1.5).withFont(arial(10, true)));
    cabecalho.add(Element::fieldText(QStringLiteral("SOLICITANTE"), 23.0, 1.8, 190)
                      .withName(QStringLiteral("SOLICITANTE"))
                      .withFont(arial(9, true)));
    cabecalho.add(Element::hLine(6.3));
    solicitante.header = cabecalho;
    Band rodape(Band::Kind::GroupFooter, 4.8, QStringLiteral("QRBand5"));
    rodape.backgroundColor = QColor(223, 223, 223);
    rodape.bottomBorderWeight = 0.75;
    rodape.add(Element::label(QStringLiteral("Total"), 0, 0.5).withFont(arial(9, false, true)));
    // Adds the VALOR_UNITARIO of each row of the current requester. The frame runs from 221.5 to
    // 253.3, ending where the detail VALOR_UNITARIO field ends (236.3 + 16.9 = 253.2).
    rodape.add(Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00"), 221.5, 0.5, 31.8)
                   .withName(QStringLiteral("TotalSolicitante"))
                   .withAlignment(Qt::AlignRight)
                   .withFont(arial(9, false, true)));
    solicitante.footer = rodape;
    r.addGroup(solicitante);

    Band detail(Band::Kind::Detail, 5.3, QStringLiteral("DetailBand1"));
    detail.font = arial(8);
    detail.add(campo(QStringLiteral("CODIGO_EMPRESA"), 0.0, 10.8, Qt::AlignRight));
    detail.add(campo(QStringLiteral("DATA"), 12.2, 16.1, Qt::AlignHCenter));
    detail.add(campo(QStringLiteral("NUMERO_SOLICITACAO"), 29.6, 17.2, Qt::AlignRight));
    detail.add(campo(QStringLiteral("CODIGO_MATERIAL"), 48.2, 13.2, Qt::AlignRight));
    detail.add(campo(QStringLiteral("MATERIAL"), 63.0, 155.0));
    detail.add(campo(QStringLiteral("QUANTIDADE"), 219.6, 14.8, Qt::AlignRight));
    detail.add(campo(QStringLiteral("VALOR_UNITARIO"), 236.3, 16.9, Qt::AlignRight)
                   .withFormat(QStringLiteral("###,##0.00")));
    detail.add(campo(QStringLiteral("PRAZO_ENTREGA"), 256.1, 19.1));
    r.setBand(detail);

    Band summary(Band::Kind::Summary, 5.0, QStringLiteral("SummaryBand1"));
    summary.backgroundColor = QColor(192, 192, 192);
    summary.add(Element::label(QStringLiteral("TOTAL GERAL"), 0.3, 0.5).withFont(arial(9, true, true)));
    // The grand total adds VALOR_UNITARIO over every row of the report. Its wider frame, 205.8 +
    // 47.4 = 253.2, ends at the same right edge as the requester totals.
    summary.add(Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00;;0"), 205.8, 0.5, 47.4)
                    .withName(QStringLiteral("TotalGeral"))
                    .withAlignment(Qt::AlignRight)
                    .withFont(arial(9, true, true)));
    r.setBand(summary);
}

} // namespace zavra::compras

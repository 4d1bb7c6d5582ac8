/*
 * Builds sample report layouts and in-memory rows for the report engine's bench and sample
 * programs. Both layouts first call addCompanyHeaderAndFooter, which puts the shared page header
 * (a logo drawn in code, the title and a rule) and footer on the report. Footer items are placed
 * for a 190 mm band and moved by the actual width. Each layout then adds its own bands.
 * requestRows and summaryRows give RowsDataSource columns named after the fields those bands read,
 * and draw on the same static material and requester lists.
 */
#pragma once
// Sample layouts and data for the report engine's benchmark and sample programs: a grouped
// landscape listing of purchase requests and a portrait request summary with a tall detail block, all on the company's
// common page header and footer.
#include "platform/report/Report.h"
#include "platform/report/RowsDataSource.h"

#include <QDate>
#include <QFont>
#include <QImage>
#include <QPainter>

namespace zavra::report::samples {

// Draws a 460×148 px logo in code, so the layouts need no image file. It is a filled rounded
// square with a letter centred in it, and two lines of text to its right, all on a white
// background.
inline QImage sampleLogo() {
    QImage logo(460, 148, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 51, 102));
    p.setPen(Qt::NoPen);
    // The square spans 4 to 144 px on both axes. The letter uses the same rectangle, so it is
    // centred in it. The text starts at x = 160, just past the square's right edge.
    p.drawRoundedRect(QRectF(4, 4, 140, 140), 24, 24);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(96);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 140, 140), Qt::AlignCenter, QStringLiteral("Z"));
    p.setPen(QColor(0, 51, 102));
    f.setPixelSize(78);
    p.setFont(f);
    p.drawText(QRectF(160, 0, 300, 100), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ZAVRA"));
    f.setPixelSize(26);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(162, 92, 300, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Sistemas Corporativos"));
    return logo;
}

// The common page header and footer of the printed layouts, on a band `width` mm wide.
inline void addCompanyHeaderAndFooter(Report& r, const QString& title, double width,
                                      double headerHeight = 14.8, double logoHeight = 12.4) {
    const TextFont arial10 = TextFont::of(QStringLiteral("Arial"), 10);
    // The header height and logo height default to 14.8 and 12.4 mm. The landscape listing passes
    // 13.0 and 10.8 instead.
    Band header(Band::Kind::PageHeader, headerHeight, QStringLiteral("QRBand2"));
    Element logo =
        Element::picture(sampleLogo(), 0.5, 0.5, 38.6, logoHeight).withName(QStringLiteral("QRImage1"));
    logo.imageStretch = true;
    header.add(logo);
    Element caption = Element::label(title, 0, 5.3)
                          .withName(QStringLiteral("QRLabel1"))
                          .withFont(TextFont::of(QStringLiteral("Tahoma"), 14))
                          .withAlignment(Qt::AlignRight);
    caption.alignToBand = true;
    header.add(caption);
    header.add(Element::hLine(13.0).withName(QStringLiteral("QRShape1")));
    r.setBand(header);

    // The footer items keep their places relative to the band's right end.
    const double shift = width - 190;
    Band footer(Band::Kind::PageFooter, 9.0, QStringLiteral("QRBand4"));
    footer.font = arial10;
    footer.add(Element::hLine(0).withName(QStringLiteral("QRShape2")));
    footer.add(Element::label(QStringLiteral("ZAVRA - Sistemas Corporativos"), 0.5, 1.1)
                   .withName(QStringLiteral("QRLabel4")));
    // With width 277 (the landscape listing), shift is 87 and this label sits at 199.4 mm. At
    // width 190, shift is 0 and it stays at 112.4 mm. The date field and the "Página:" label move
    // the same way.
    footer.add(
        Element::label(QStringLiteral("Emissão:"), 112.4 + shift, 1.1).withName(QStringLiteral("QRLabel5")));
    footer.add(Element::systemData(Element::SystemKind::DateTime, 128.1 + shift, 1.1, 31.8)
                   .withName(QStringLiteral("QRSysData1")));
    footer.add(
        Element::label(QStringLiteral("Página:"), 167.2 + shift, 1.1).withName(QStringLiteral("QRLabel6")));
    // The page number is placed from width itself rather than from shift. Its 7.9 mm box ends
    // exactly at the band's right edge, for example from 269.1 to 277 mm in the listing.
    footer.add(Element::systemData(Element::SystemKind::PageNumber, width - 7.9, 1.1, 7.9)
                   .withName(QStringLiteral("QRSysData2"))
                   .withAlignment(Qt::AlignRight));
    r.setBand(footer);
}

// Purchase requests grouped by requester, landscape, with totals per requester and overall.
inline Report requestListing() {
    Report r;
    r.setTitle(QStringLiteral("Solicitações de Compra"));
    r.setBaseFont(TextFont::of(QStringLiteral("Arial"), 8));
    r.pageSetup().orientation = QPageLayout::Landscape;
    // Width 277 matches the landscape page body. The smaller header and logo heights replace the
    // defaults of 14.8 and 12.4 mm.
    addCompanyHeaderAndFooter(r, QStringLiteral("Solicitações de Compra "), 277, 13.0, 10.8);

    Band columns(Band::Kind::ColumnHeader, 11.1);
    // Every column title sits 4.5 mm down in the 11.1 mm column header and is left-aligned unless
    // told otherwise. The right-aligned titles sit above the right-aligned numeric fields of the
    // detail band.
    auto head = [&](const char* text, double left, double width, Qt::Alignment a = Qt::AlignLeft) {
        columns.add(Element::label(QString::fromUtf8(text), left, 4.5, width).withAlignment(a));
    };
    head("Empresa", 0.0, 11.4);
    head("Data", 15.6, 7.4);
    head("Solicitação", 29.4, 17.2, Qt::AlignRight);
    head("Código", 48.9, 10.8, Qt::AlignRight);
    head("Material", 63.5, 12.4);
    head("Qtde.", 219.1, 15.1, Qt::AlignRight);
    head("Valor", 238.7, 14.0, Qt::AlignRight);
    // This is the only title placed higher (1.5 mm) and with wrapping turned off, unlike the other
    // titles added through head.
    columns.add(Element::label(QStringLiteral("Prazo de Entrega"), 259.8, 1.5, 15.1, 7).wrapped(false));
    columns.add(Element::hLine(9.5));
    r.setBand(columns);

    // The group keys on SOLICITANTE. requestRows emits rows in contiguous runs of the same
    // requester, so each run forms one group.
    Group group(QStringLiteral("SOLICITANTE"));
    // newPage starts each requester on a fresh page, which is the page-per-requester behaviour the
    // speed bench describes.
    group.newPage = true;
    group.header = Band(Band::Kind::GroupHeader, 8.5);
    group.header->add(Element::label(QStringLiteral("Solicitante:"), 1.1, 1.0)
                          .withFont(TextFont::of(QStringLiteral("Arial"), 10, true)));
    group.header->add(Element::fieldText(QStringLiteral("SOLICITANTE"), 23.0, 1.3)
                          .withFont(TextFont::of(QStringLiteral("Arial"), 9, true)));
    group.header->add(Element::hLine(6.3));
    group.footer = Band(Band::Kind::GroupFooter, 4.8);
    group.footer->backgroundColor = QColor(223, 223, 223);
    group.footer->bottomBorderWeight = 0.75;
    group.footer->font = TextFont::of(QStringLiteral("Arial"), 9, false, true);
    group.footer->add(Element::label(QStringLiteral("Total"), 0, 0.6));
    // In requestRows the VALOR_UNITARIO column already holds quantity times unit price. This
    // per-requester sum therefore adds up line values.
    group.footer->add(
        Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00"), 221.5, 0.6, 31.8)
            .withAlignment(Qt::AlignRight));
    r.addGroup(group);

    Band detail(Band::Kind::Detail, 5.3);
    // Every detail field sits 1.0 mm below the band top. The format stays empty unless given, and
    // only VALOR_UNITARIO gets one.
    auto field = [&](const char* name, double left, double width, Qt::Alignment a, const char* format = "") {
        detail.add(Element::fieldText(QString::fromLatin1(name), left, 1.0, width)
                       .withAlignment(a)
                       .withFormat(QString::fromLatin1(format)));
    };
    field("CODIGO_EMPRESA", 0.0, 10.8, Qt::AlignRight);
    field("DATA", 12.2, 16.1, Qt::AlignHCenter);
    field("NUMERO_SOLICITACAO", 29.6, 17.2, Qt::AlignRight);
    field("CODIGO_MATERIAL", 48.2, 13.2, Qt::AlignRight);
    field("MATERIAL", 63.0, 155.0, Qt::AlignLeft);
    field("QUANTIDADE", 219.6, 14.8, Qt::AlignRight);
    field("VALOR_UNITARIO", 236.3, 16.9, Qt::AlignRight, "###,##0.00");
    field("PRAZO_ENTREGA", 256.1, 19.1, Qt::AlignLeft);
    r.setBand(detail);

    // The grey summary band closes the report with the same VALOR_UNITARIO sum taken over all
    // rows. Its format string carries two more sections than the group footer's.
    Band summary(Band::Kind::Summary, 5.0);
    summary.backgroundColor = QColor(192, 192, 192);
    summary.font = TextFont::of(QStringLiteral("Arial"), 9, true, true);
    summary.add(Element::label(QStringLiteral("TOTAL GERAL"), 0.3, 0.7));
    summary.add(Element::sum(QStringLiteral("VALOR_UNITARIO"), QStringLiteral("#,###,###,##0.00;;0"), 205.8,
                             0.7, 47.4)
                    .withAlignment(Qt::AlignRight));
    r.setBand(summary);
    return r;
}

// Built once on first call and shared by both row builders. requestRows indexes it with (i * 7) %
// 10, and summaryRows reads positions 0 to 4 directly.
inline const QStringList& materialNames() {
    static const QStringList names = {
        QStringLiteral("PARAFUSO SEXTAVADO AÇO INOX M8 X 30 MM"),
        QStringLiteral("LUVA DE PROTEÇÃO NITRÍLICA TAMANHO G"),
        QStringLiteral("ÓLEO LUBRIFICANTE HIDRÁULICO ISO VG 68 - BALDE 20 L"),
        QStringLiteral("ROLAMENTO RÍGIDO DE ESFERAS 6205 2RS"),
        QStringLiteral("CABO ELÉTRICO FLEXÍVEL 2,5 MM² AZUL"),
        QStringLiteral("PAPEL SULFITE A4 75 G/M² - CAIXA COM 10 RESMAS"),
        QStringLiteral("FILTRO DE AR PARA COMPRESSOR SCHULZ"),
        QStringLiteral("CORREIA EM V PERFIL B 52"),
        QStringLiteral("DISJUNTOR TERMOMAGNÉTICO TRIPOLAR 32 A"),
        QStringLiteral("TINTA ESMALTE SINTÉTICO CINZA PLATINA 3,6 L"),
    };
    return names;
}

// There are six names. requestRows uses them for groups 0 to 5 and generates numbered names beyond
// that. summaryRows cycles through them with i % 6.
inline const QStringList& requesterNames() {
    static const QStringList names = {
        QStringLiteral("ANA PAULA CONCEIÇÃO"), QStringLiteral("ANTÔNIO CARLOS DE ASSIS"),
        QStringLiteral("BEATRIZ GONÇALVES"),   QStringLiteral("CÉSAR AUGUSTO MOREIRA"),
        QStringLiteral("DÉBORA LUÍZA FALCÃO"), QStringLiteral("FÁBIO JOSÉ ARAÚJO"),
    };
    return names;
}

// `rows` requests in `groups` requesters, ordered by requester, as the listing's query gives them.
inline RowsDataSource requestRows(int rows, int groups) {
    // The column order here must match the order of the values in each addRow call below, since
    // the values are given by position.
    RowsDataSource data(
        {QStringLiteral("SOLICITANTE"), QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"),
         QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("MATERIAL"),
         QStringLiteral("QUANTIDADE"), QStringLiteral("VALOR_UNITARIO"), QStringLiteral("PRAZO_ENTREGA")});
    const QDate start(2024, 1, 2);
    for (int i = 0; i < rows; ++i) {
        // The product is taken in 64 bits, so i * groups cannot overflow for large inputs. The
        // result splits the rows into equal contiguous runs: with 10000 rows and 50 groups, each
        // group has 200 rows and row 450 falls in group 2. With rows 0 the loop never runs, so
        // there is no division by zero.
        const int g = int(qint64(i) * groups / rows);
        // Groups past the six listed names get generated names, zero-padded to three digits: g = 6
        // gives "SOLICITANTE 007".
        const QString requester = g < requesterNames().size()
                                      ? requesterNames().at(g)
                                      : QStringLiteral("SOLICITANTE %1").arg(g + 1, 3, 10, QLatin1Char('0'));
        // Since 7 and 10 share no factor, m visits all ten materials: i = 0 to 3 give 0, 7, 4 and
        // 1.
        const int m = (i * 7) % materialNames().size();
        // For i = 1, m is 7: company 2, request number 1201, material code 10259, quantity 1 + 13
        // % 40 = 14, value 14 × (12.5 + 7 × 3.75) = 542.5, delivery "10 dias". The date cycles
        // over 90 days from start.
        data.addRow({requester, double(1 + i % 3), start.addDays(i % 90), double(1200 + i),
                     double(10000 + m * 37), materialNames().at(m), double(1 + (i * 13) % 40),
                     (1 + (i * 13) % 40) * (12.5 + m * 3.75),
                     QStringLiteral("%1 dias").arg(5 + (i % 6) * 5)});
    }
    return data;
}


// One tall block per purchase request: fields in Verdana, two stretching texts, recent history.
inline Report requestSummary() {
    Report r;
    r.setTitle(QStringLiteral("Solicitação de Compras"));
    r.setBaseFont(TextFont::of(QStringLiteral("Arial"), 8));
    addCompanyHeaderAndFooter(r, QStringLiteral("Solicitação de Compras"), 190);
    const TextFont v10b = TextFont::of(QStringLiteral("Verdana"), 10, true);
    const TextFont v10 = TextFont::of(QStringLiteral("Verdana"), 10);
    const TextFont v9b = TextFont::of(QStringLiteral("Verdana"), 9, true);
    const TextFont v9 = TextFont::of(QStringLiteral("Verdana"), 9);

    // One 93.9 mm detail band holds a whole request. The label and field lambdas take (top, left)
    // but pass them to Element as (left, top), so every call below reads vertical position first.
    Band d(Band::Kind::Detail, 93.9, QStringLiteral("DetailBand1"));
    auto label = [&](const char* text, double top, double left, const TextFont& f, double width = 0,
                     Qt::Alignment a = Qt::AlignLeft) {
        d.add(Element::label(QString::fromUtf8(text), left, top, width).withFont(f).withAlignment(a));
    };
    // Returns the element as stored in the band. Callers use it to set a height, a wrap or a
    // display format after adding it.
    auto field = [&](const char* name, double top, double left, const TextFont& f, double width = 0,
                     Qt::Alignment a = Qt::AlignLeft) -> Element& {
        return d.add(
            Element::fieldText(QString::fromLatin1(name), left, top, width).withFont(f).withAlignment(a));
    };
    label("Empresa:", 0.5, 2.1, v10b);
    field("RAZAO_SOCIAL", 0.5, 21.7, TextFont::of(QStringLiteral("Arial"), 10, true), 88);
    label("Solicitação", 0.5, 110.9, v10b);
    field("ANO_SOLICITACAO", 0.3, 139.2, TextFont::of(QStringLiteral("Arial"), 12, true), 13.2);
    label("/", 0.3, 153.5, TextFont::of(QStringLiteral("Verdana"), 12, true));
    field("NUMERO_SOLICITACAO", 0.3, 157.7, TextFont::of(QStringLiteral("Arial"), 12, true), 31.2);
    d.add(Element::hLine(5.8, 0.3, 188.4));
    label("Data:", 6.9, 21.4, v10b);
    field("DATA", 6.6, 33.3, v10);
    label("Data de Necessidade:", 6.6, 73.0, v10b);
    field("PREVISAO_ENTREGA", 6.6, 122.8, v10);
    label("Quantidade:", 12.2, 8.2, v10b);
    field("QUANTIDADE", 11.9, 33.3, v10, 17.2, Qt::AlignRight).displayFormat =
        QStringLiteral("#########0.00");
    field("CODIGO_UNIDADE_MEDIDA", 12.2, 51.3, v10);
    label("Solicitante:", 17.5, 10.3, v10b);
    field("SOLICITANTE", 17.2, 33.3, v10, 83.1);
    label("Material:", 22.8, 14.8, v10b);
    field("CODIGO_MATERIAL", 22.8, 33.3, v10, 20.1);
    // MATERIAL gets a fixed 11.9 mm frame, from 23.0 down to 34.9 mm, with wrapping on. This keeps
    // a long name clear of the "Família:" row at 35.5 mm.
    Element& material = field("MATERIAL", 23.0, 54.2, v10, 134.9);
    material.frame.setHeight(11.9);
    material.wrapped();
    label("Família:", 35.5, 16.4, v10b);
    field("FAMILIA", 35.5, 33.3, v10);
    label("Grupo:", 40.7, 19.1, v10b);
    field("GRUPO", 40.7, 33.3, v10);
    label("ICMS Entrada:", 46.0, 6.6, v9b, 25.4, Qt::AlignRight);
    field("ICMS_ENTRADA", 46.0, 33.3, v9);
    label("IPI Entrada:", 46.0, 52.4, v9b, 21.7, Qt::AlignRight);
    field("IPI_ENTRADA", 46.0, 75.1, v9);
    label("ICMS Saída:", 46.0, 93.1, v9b, 21.7, Qt::AlignRight);
    field("ICMS_SAIDA", 46.0, 116.2, v9);
    label("IPI Saída:", 46.0, 136.0, v9b, 18.3, Qt::AlignRight);
    field("IPI_SAIDA", 46.0, 155.0, v9);
    label("Observação:", 51.9, 7.7, v10b);
    Element& obs = field("OBSERVACAO", 51.9, 33.3, TextFont::of(QStringLiteral("Verdana"), 8), 155.6);
    // The observation frame runs from 51.9 to 63.5 mm, exactly where the rule below it is drawn.
    obs.frame.setHeight(11.6);
    obs.wrapped();
    d.add(Element::hLine(63.5, 0.3));
    // The four figure labels at 76.2 mm have no fields next to them. The history line at 88.9 mm
    // reuses this row's DATA, CODIGO_MATERIAL, MATERIAL and QUANTIDADE in the report's base font.
    label("Consumo nos últimos 3 meses", 64.0, 0.0, v10b);
    label("Média de Consumo:", 76.2, 1.1, v9b);
    label("Est. Mínimo:", 76.2, 61.4, v9b);
    label("Qtd Estoque:", 76.2, 109.0, v9b);
    label("Sugestão:", 76.2, 158.0, v9b);
    d.add(Element::hLine(81.0));
    const TextFont a8b = TextFont::of(QStringLiteral("Arial"), 8, true);
    label("Data", 84.1, 1.6, a8b);
    label("Material", 84.1, 23.0, a8b);
    label("Nome", 84.1, 40.5, a8b);
    label("Quantidade", 84.1, 141.3, a8b);
    field("DATA", 88.9, 1.6, r.baseFont());
    field("CODIGO_MATERIAL", 88.9, 12.4, r.baseFont(), 22.5, Qt::AlignRight);
    field("MATERIAL", 88.9, 40.2, r.baseFont(), 97.6);
    field("QUANTIDADE", 88.9, 140.5, r.baseFont(), 17.7, Qt::AlignRight);
    r.setBand(d);
    return r;
}

// Five fixed requests, with values listed in the column order above. Only row i = 1 carries the
// long material name and a two-line observation; the others use a short name from materialNames
// and an empty observation. The four tax columns are constant (18, 5, 12, 0) in every row.
inline RowsDataSource summaryRows() {
    RowsDataSource data(
        {QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("ANO_SOLICITACAO"),
         QStringLiteral("NUMERO_SOLICITACAO"), QStringLiteral("DATA"), QStringLiteral("PREVISAO_ENTREGA"),
         QStringLiteral("QUANTIDADE"), QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QStringLiteral("SOLICITANTE"),
         QStringLiteral("CODIGO_MATERIAL"), QStringLiteral("MATERIAL"), QStringLiteral("FAMILIA"),
         QStringLiteral("GRUPO"), QStringLiteral("ICMS_ENTRADA"), QStringLiteral("IPI_ENTRADA"),
         QStringLiteral("ICMS_SAIDA"), QStringLiteral("IPI_SAIDA"), QStringLiteral("OBSERVACAO")});
    for (int i = 0; i < 5; ++i)
        data.addRow({QStringLiteral("( 01) INDÚSTRIA METALÚRGICA SÃO JOÃO LTDA"), 2024.0, double(1501 + i),
                     QDate(2024, 3, 4 + i), QDate(2024, 3, 25 + i), 12.5 * (i + 1), QStringLiteral("UN"),
                     requesterNames().at(i % requesterNames().size()), double(10000 + i * 37),
                     i == 1
                         ? QStringLiteral("CONJUNTO DE REPARO PARA VÁLVULA DIRECIONAL HIDRÁULICA 4/3 VIAS "
                                          "CENTRO FECHADO, COM VEDAÇÕES EM VITON, MOLAS E ANÉIS DE ENCOSTO, "
                                          "APLICAÇÃO PRENSA DOBRADEIRA 100 T")
                         : materialNames().at(i),
                     double(10 + i), double(3), 18.0, 5.0, 12.0, 0.0,
                     i == 1 ? QStringLiteral("Comprar junto com o pedido de manutenção preventiva de abril.\n"
                                             "Fornecedor homologado: Hidráulica Paulista.")
                            : QString()});
    return data;
}

} // namespace zavra::report::samples

#pragma once
// Small builders shared by the report engine's tests: a listing report on A4 with the usual page
// header and footer, rows for it, and helpers to look at laid-out pages.
#include "platform/core/FormatSettings.h"
#include "platform/report/PrintOutput.h"
#include "platform/report/Report.h"
#include "platform/report/RowsDataSource.h"

#include <QDate>
#include <QDateTime>

namespace zavra::report::testkit {

struct LocaleGuard {
    FormatSettings saved = formatSettings();
    explicit LocaleGuard(const char* name) { setFormatLocale(QString::fromLatin1(name)); }
    ~LocaleGuard() { setFormatSettings(saved); }
};

// Restores the process-wide print settings a test changes; starts with no redirection from the
// environment.
struct PrintSettingsGuard {
    QByteArray env = qgetenv("ZAVRA_PRINT_TO_PDF");
    bool hadEnv = qEnvironmentVariableIsSet("ZAVRA_PRINT_TO_PDF");
    PrintSettingsGuard() { qunsetenv("ZAVRA_PRINT_TO_PDF"); }
    ~PrintSettingsGuard() {
        PrintOutput::clearPdfRedirect();
        if (hadEnv)
            qputenv("ZAVRA_PRINT_TO_PDF", env);
        else
            qunsetenv("ZAVRA_PRINT_TO_PDF");
    }
};

inline QDateTime printedAt() {
    return QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
}

// Portrait A4, 10 mm margins. Page header 14.8 (title right-aligned to the band, rule), column
// header 6, detail 5 (CODIGO, DESCRICAO, VALOR), page footer 9 (rule, system line, date and time,
// "Página N de M" right-aligned). Content room per page: 297 - 20 - 14.8 - 6 - 9 = 247.2 mm.
inline Report listingReport() {
    Report r;
    r.setTitle(QStringLiteral("Relação de Teste"));
    r.setBaseFont(TextFont::of(QStringLiteral("Arial"), 8));

    Band header(Band::Kind::PageHeader, 14.8);
    Element title = Element::label(QStringLiteral("Título do Relatório"), 0, 5.3)
                        .withName(QStringLiteral("QRLabel1"))
                        .withFont(TextFont::of(QStringLiteral("Tahoma"), 14))
                        .withAlignment(Qt::AlignRight);
    title.alignToBand = true;
    header.add(title);
    header.add(Element::hLine(13.0).withName(QStringLiteral("QRShape1")));
    r.setBand(header);

    Band columns(Band::Kind::ColumnHeader, 6);
    columns.add(Element::label(QStringLiteral("Código"), 0, 1, 15).withAlignment(Qt::AlignRight));
    columns.add(Element::label(QStringLiteral("Descrição"), 20, 1));
    columns.add(Element::label(QStringLiteral("Valor"), 150, 1, 40).withAlignment(Qt::AlignRight));
    r.setBand(columns);

    Band detail(Band::Kind::Detail, 5);
    detail.add(Element::fieldText(QStringLiteral("CODIGO"), 0, 0.5, 15)
                   .withName(QStringLiteral("codigo"))
                   .withAlignment(Qt::AlignRight));
    detail.add(
        Element::fieldText(QStringLiteral("DESCRICAO"), 20, 0.5, 120).withName(QStringLiteral("descricao")));
    detail.add(Element::fieldText(QStringLiteral("VALOR"), 150, 0.5, 40)
                   .withName(QStringLiteral("valor"))
                   .withAlignment(Qt::AlignRight)
                   .withFormat(QStringLiteral("###,##0.00")));
    r.setBand(detail);

    Band footer(Band::Kind::PageFooter, 9.0);
    footer.add(Element::hLine(0));
    footer.add(Element::label(QStringLiteral("ZAVRA - Sistemas Corporativos"), 0.5, 1.1)
                   .withFont(TextFont::of(QStringLiteral("Arial"), 10)));
    footer.add(Element::label(QStringLiteral("Emissão:"), 112.4, 1.1));
    footer.add(Element::systemData(Element::SystemKind::DateTime, 128.1, 1.1, 31.8)
                   .withName(QStringLiteral("emissao")));
    Element page =
        Element::systemData(Element::SystemKind::PageNOfM, 0, 1.1).withName(QStringLiteral("pagina"));
    page.alignToBand = true;
    page.alignment = Qt::AlignRight;
    footer.add(page);
    r.setBand(footer);
    return r;
}

inline QStringList listingColumns() {
    return {QStringLiteral("GRUPO"), QStringLiteral("CODIGO"), QStringLiteral("DESCRICAO"),
            QStringLiteral("VALOR"), QStringLiteral("OBSERVACAO")};
}

// `count` rows: code i+1, description "Item i+1", value (i+1) * 10.5.
inline RowsDataSource listingRows(int count, const QString& group = QStringLiteral("A")) {
    RowsDataSource rows(listingColumns());
    for (int i = 0; i < count; ++i)
        rows.addRow({group, double(i + 1), QStringLiteral("Item %1").arg(i + 1), (i + 1) * 10.5, QVariant()});
    return rows;
}

inline QStringList allTexts(const ReportDocument& doc) {
    QStringList out;
    for (int i = 0; i < doc.pageCount(); ++i)
        out << doc.page(i).texts();
    return out;
}

// The page (0-based) a text is on, -1 when on none.
inline int pageOf(const ReportDocument& doc, const QString& text) {
    for (int i = 0; i < doc.pageCount(); ++i)
        if (doc.page(i).findText(text)) return i;
    return -1;
}

} // namespace zavra::report::testkit

/*
 * Turns laid-out pages into drawing calls on a QPainter and drives the two outputs, a PDF file and
 * a printer. Page items are in millimetres. paintPage scales the painter down by kUnitsPerMm and
 * draws in layout units, the resolution fonts were measured at. writePdf and print first scale
 * device dots to millimetres, so the same items keep the same geometry on every device. Both
 * outputs use a zero-margin full-page layout, because item coordinates already include the
 * report's margins.
 */
#include "platform/report/ReportDocument.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportUnits.h"

#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace zavra::report {

namespace {

// Millimetres become layout units here, matching the painter scale that paintPage sets.
QRectF toUnits(const QRectF& mm) {
    return QRectF(mm.x() * kUnitsPerMm, mm.y() * kUnitsPerMm, mm.width() * kUnitsPerMm,
                  mm.height() * kUnitsPerMm);
}

QPen linePen(const QColor& color, double widthMm) {
    // Flat caps keep a line's ends at its endpoints instead of extending them by half the pen
    // width.
    QPen pen(color, widthMm * kUnitsPerMm, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

void paintItem(QPainter& painter, const PageItem& item) {
    switch (item.kind) {
    case PageItem::Kind::Rect: {
        const QRectF r = toUnits(item.rect);
        // The fill is painted before the border so the border stays visible over it.
        if (item.fill.isValid()) painter.fillRect(r, item.fill);
        if (item.penWidth > 0) {
            painter.setPen(linePen(item.color, item.penWidth));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
        break;
    }
    case PageItem::Kind::Line:
        painter.setPen(linePen(item.color, item.penWidth));
        painter.drawLine(QLineF(item.line.p1() * kUnitsPerMm, item.line.p2() * kUnitsPerMm));
        break;
    case PageItem::Kind::Image:
        // Only imageSource, the part of the picture inside the element's frame, is drawn into
        // rect.
        if (!item.image.isNull()) painter.drawImage(toUnits(item.rect), item.image, item.imageSource);
        break;
    case PageItem::Kind::Text: {
        const QRectF r = toUnits(item.rect);
        // Vertical alignment is dropped because each text item's rect is exactly one line tall and
        // anchored at its top. The text is drawn as a single line because the layout already broke
        // the lines.
        const int flags = int(item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop | Qt::TextSingleLine;
        painter.setFont(item.qfont);
        painter.setPen(item.font.color);
        if (item.clip) {
            // Only texts wider than their frame pay for a clip region (costly in PDF).
            painter.save();
            painter.setClipRect(r, Qt::IntersectClip);
            // Under a clip, TextDontClip leaves the trimming to the clip region alone.
            painter.drawText(r, flags | Qt::TextDontClip, item.text);
            painter.restore();
        } else {
            painter.drawText(r, flags | Qt::TextDontClip, item.text);
        }
        break;
    }
    }
}

} // namespace

ReportDocument::ReportDocument(PageSetup pageSetup, QString title, std::vector<ReportPage> pages)
    : m_pageSetup(pageSetup), m_title(std::move(title)), m_pages(std::move(pages)) {}

void ReportDocument::paintPage(int index, QPainter& painter) const {
    const ReportPage& p = page(index);
    painter.save();
    // Render hints are set between save and restore, so the caller's painter comes back unchanged.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.scale(1.0 / kUnitsPerMm, 1.0 / kUnitsPerMm);
    for (const PageItem& item : p.items)
        paintItem(painter, item);
    painter.restore();
}

bool ReportDocument::writePdf(const QString& path) const {
    if (m_pages.empty()) return false;
    QPdfWriter writer(path);
    writer.setPageLayout(m_pageSetup.fullPageLayout());
    // At 1200 dots per inch, dotsPerMm below is 1200 / 25.4, about 47.24 device dots per
    // millimetre.
    writer.setResolution(1200);
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("Zavra - Sistemas Corporativos"));
    QPainter painter;
    // begin fails when the file cannot be opened, and the path goes into the message.
    if (!painter.begin(&writer))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    const double dotsPerMm = writer.resolution() / kMmPerInch;
    for (int i = 0; i < pageCount(); ++i) {
        // The writer already holds its first page, so newPage comes only between pages.
        if (i > 0) writer.newPage();
        painter.save();
        painter.scale(dotsPerMm, dotsPerMm);
        paintPage(i, painter);
        painter.restore();
    }
    // end finishes writing the file, so a failure here also means the file could not be written.
    if (!painter.end())
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(path));
    return true;
}

void ReportDocument::print(QPrinter& printer) const {
    if (m_pages.empty()) return;
    printer.setFullPage(true);
    printer.setPageLayout(m_pageSetup.fullPageLayout());
    // A name set earlier, as PrintOutput does with the title, is kept.
    if (printer.docName().isEmpty()) printer.setDocName(m_title);
    // A page range chosen in a print dialog (1-based, 0 = all).
    const int from = printer.fromPage() > 0 ? std::min(printer.fromPage(), pageCount()) : 1;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), pageCount()) : pageCount();
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(
            QStringLiteral("Não foi possível iniciar a impressão em \"%1\".")
                .arg(printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName()));
    const double dotsPerMm = printer.resolution() / kMmPerInch;
    for (int i = from - 1; i < to; ++i) {
        // A new page comes before each page of the range except the first one printed.
        if (i > from - 1) printer.newPage();
        painter.save();
        painter.scale(dotsPerMm, dotsPerMm);
        paintPage(i, painter);
        painter.restore();
    }
    painter.end();
}

} // namespace zavra::report

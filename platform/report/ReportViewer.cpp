/*
 * Draws a ReportDocument one page at a time inside a scroll area and carries paging, zoom, status
 * text, printing and PDF output for the windows built on it. Zoom is held as a setting plus a
 * percentage and turned into pixels per millimetre from the viewport and paper size, and that
 * single figure drives the page size in pixels, the scroll bar ranges and the painting. Every
 * navigation goes through showPage, which clamps the index and always emits pageChanged and
 * refreshes the status; statusChanged and zoomChanged are only emitted when their value actually
 * changes. The painted page is cached as an image keyed by page index and scale, so scrolling only
 * blits it.
 */
#include "platform/report/ReportViewer.h"

#include "platform/report/PrintOutput.h"
#include "platform/report/Report.h"
#include "platform/report/ReportUnits.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zavra::report {

namespace {

// With no document the default PageSetup paper is used, so zoom and scroll bars can be worked out
// before a document arrives.
QSizeF paperOf(const ReportDocument* document) {
    return document ? document->pageSetup().paperSize() : PageSetup().paperSize();
}

// 1 % of the pinned 96 dpi, in pixels per mm: 0.96 / 25.4, about 0.038. It keeps a viewport
// smaller than its borders from producing a zero or negative scale.
constexpr double kMinPixelsPerMm = 0.01 * ReportViewer::kScreenDpi / kMmPerInch; // 1 %

} // namespace

// setZoomSetting also sets the scroll bar policies and ranges and announces the starting zoom.
ReportViewer::ReportViewer(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kScrollIncrement);
    horizontalScrollBar()->setSingleStep(kScrollIncrement);
    setZoomSetting(ZoomSetting::PageWidth);
}

ReportViewer::~ReportViewer() = default;

// m_cachePage is reset so the cached image is redrawn even when the new document's page index
// equals the old one. Scroll positions return to the top left.
void ReportViewer::setDocument(ReportDocument document) {
    m_document = std::make_shared<const ReportDocument>(std::move(document));
    m_page = 0;
    m_cachePage = -1;
    updateScrollBars();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    announceZoom();
    emit pageChanged(currentPage());
    pageStatus();
}

void ReportViewer::setReport(Report* report, DataSource* source) {
    m_report = report;
    m_source = source;
}

// If producing throws, the "generating" status is cleared and the exception rethrown; the previous
// document, if any, stays shown because setDocument was never reached.
void ReportViewer::generate() {
    if (!m_report || !m_source) throw std::logic_error("ReportViewer::generate without a report");
    setStatus(QStringLiteral("Gerando o relatório..."));
    try {
        setDocument(m_report->produce(*m_source));
    } catch (...) {
        setStatus(QString());
        throw;
    }
}

int ReportViewer::pageCount() const {
    return m_document ? m_document->pageCount() : 0;
}

int ReportViewer::currentPage() const {
    return pageCount() > 0 ? m_page + 1 : 0;
}

void ReportViewer::firstPage() {
    showPage(0);
}
void ReportViewer::priorPage() {
    showPage(m_page - 1);
}
void ReportViewer::nextPage() {
    showPage(m_page + 1);
}
void ReportViewer::lastPage() {
    showPage(pageCount() - 1);
}
void ReportViewer::gotoPage(int page) {
    showPage(page - 1);
}

// Every navigation reports the page shown, also when it stays the same (a page number beyond the
// report lands on the last page, and whoever asked learns which one).
void ReportViewer::showPage(int index) {
    const int count = pageCount();
    // Example: with 5 pages, index 9 becomes 4 and page 5 is reported; with no pages the index is
    // 0 and page 0 is reported.
    index = count > 0 ? std::clamp(index, 0, count - 1) : 0;
    if (index != m_page) {
        m_page = index;
        viewport()->update();
    }
    emit pageChanged(currentPage());
    pageStatus();
}

void ReportViewer::pageStatus() {
    if (!m_document)
        setStatus(QString());
    else if (m_document->isEmpty())
        setStatus(QStringLiteral("O relatório não tem páginas."));
    else
        setStatus(QStringLiteral("Página %1 de %2").arg(currentPage()).arg(pageCount()));
}

// Dedupes so statusChanged only fires for a real change, even though showPage calls this on every
// navigation.
void ReportViewer::setStatus(const QString& text) {
    if (text == m_status) return;
    m_status = text;
    emit statusChanged(m_status);
}

void ReportViewer::setZoomSetting(ZoomSetting setting) {
    m_zoomSetting = setting;
    // The fitting zooms fix which scroll bars show, so the fit does not change as a bar comes and
    // goes (and the view is settled at once, not after the bars' queued update).
    switch (setting) {
    case ZoomSetting::PageWidth:
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        break;
    case ZoomSetting::WholePage:
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        break;
    case ZoomSetting::Percentage:
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        break;
    }
    // Ranges are recomputed under the new policy and scale before the repaint, so the view is
    // consistent at once.
    updateScrollBars();
    viewport()->update();
    announceZoom();
}

// m_lastZoom starts at 0 while the zoom in force is at least 1 %, so the first call always emits.
void ReportViewer::announceZoom() {
    const int zoom = zoomPercentage();
    if (zoom != m_lastZoom) {
        m_lastZoom = zoom;
        emit zoomChanged(zoom);
    }
}

// Example: 5000 is stored as 1000 and 0 as 1.
void ReportViewer::setZoomPercentage(int percentage) {
    m_percentage = std::clamp(percentage, 1, 1000);
    setZoomSetting(ZoomSetting::Percentage);
}

// At 100 % a millimetre is 96 / 25.4, about 3.78 px. The fitting settings ignore m_percentage and
// use maximumViewportSize, the area without scroll bars. Example: page width with 860 px available
// and 200 mm paper gives (860 − 60) / 200 = 4 px/mm. Whole page takes the smaller of the width and
// height fits.
double ReportViewer::pixelsPerMm() const {
    const QSizeF paper = paperOf(m_document.get());
    const QSize avail = maximumViewportSize();
    double ppm = m_percentage / 100.0 * kScreenDpi / kMmPerInch;
    switch (m_zoomSetting) {
    case ZoomSetting::Percentage:
        break;
    case ZoomSetting::PageWidth: // the vertical bar always shows and is outside `avail`
        ppm = (avail.width() - 2 * kDeadSpace) / paper.width();
        break;
    case ZoomSetting::WholePage:
        ppm = std::min((avail.width() - 2 * kDeadSpace) / paper.width(),
                       (avail.height() - 2 * kDeadSpace) / paper.height());
        break;
    }
    return std::max(ppm, kMinPixelsPerMm);
}

// Example: 4 px/mm × 25.4 / 96 × 100 = 105.8, reported as 106.
int ReportViewer::zoomPercentage() const {
    return int(std::lround(pixelsPerMm() * kMmPerInch / kScreenDpi * 100));
}

QSize ReportViewer::pageSizePx() const {
    const QSizeF paper = paperOf(m_document.get());
    const double ppm = pixelsPerMm();
    return QSize(int(std::lround(paper.width() * ppm)), int(std::lround(paper.height() * ppm)));
}

// The scrolled content is the page plus the border on each side. Example: a 1200 px page in a 700
// px view gives a vertical range of 1260 − 700 = 560; a content smaller than the view gives 0.
void ReportViewer::updateScrollBars() {
    const QSize page = pageSizePx();
    const QSize content(page.width() + 2 * kDeadSpace, page.height() + 2 * kDeadSpace);
    const QSize view = viewport()->size();
    verticalScrollBar()->setRange(0, std::max(0, content.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
}

int ReportViewer::verticalPosition() const {
    return verticalScrollBar()->value();
}
void ReportViewer::setVerticalPosition(int position) {
    verticalScrollBar()->setValue(position);
}
int ReportViewer::horizontalPosition() const {
    return horizontalScrollBar()->value();
}
void ReportViewer::setHorizontalPosition(int position) {
    horizontalScrollBar()->setValue(position);
}
// The scroll bar maximum plus the visible height, so range − visible height is the scroll bar
// maximum, the bottom of the page.
int ReportViewer::verticalRange() const {
    return verticalScrollBar()->maximum() + visibleHeight();
}
int ReportViewer::horizontalRange() const {
    return horizontalScrollBar()->maximum() + visibleWidth();
}
int ReportViewer::visibleHeight() const {
    return viewport()->height();
}
int ReportViewer::visibleWidth() const {
    return viewport()->width();
}

// If PrintOutput throws, the status returns to the page line before the exception is rethrown. An
// empty result (nothing printed) also restores the page line.
QString ReportViewer::print(bool withDialog) {
    if (!m_document || m_document->isEmpty()) return {};
    setStatus(QStringLiteral("Imprimindo..."));
    QString where;
    try {
        where = PrintOutput::print(*m_document, this, withDialog);
    } catch (...) {
        pageStatus();
        throw;
    }
    if (where.isEmpty())
        pageStatus();
    else
        setStatus(QStringLiteral("Relatório enviado para %1").arg(where));
    return where;
}

// An exception from writePdf propagates before the status is changed.
void ReportViewer::savePdf(const QString& path) {
    if (!m_document || m_document->isEmpty()) return;
    m_document->writePdf(path);
    setStatus(QStringLiteral("Relatório gravado em %1").arg(path));
}

// The whole viewport is cleared to the dark palette colour, so an empty document shows only the
// background.
void ReportViewer::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), palette().color(QPalette::Dark));
    if (!m_document || m_document->isEmpty()) return;
    const QSize page = pageSizePx();
    int x = kDeadSpace - horizontalPosition();
    // When the page plus borders is narrower than the viewport it is centred and the horizontal
    // scroll is ignored.
    if (page.width() + 2 * kDeadSpace < viewport()->width()) x = (viewport()->width() - page.width()) / 2;
    const int y = kDeadSpace - verticalPosition();

    // The page is drawn once per page and zoom, then blitted while scrolling.
    const double ppm = pixelsPerMm();
    const double dpr = devicePixelRatioF();
    // The image is sized in device pixels but tagged with the ratio, so painting scales by ppm in
    // logical pixels. Example: ratio 2 makes the image twice the page's pixel size. The ratio is
    // part of the key, so moving to a screen with another ratio redraws.
    if (m_cachePage != m_page || m_cacheScale != ppm * dpr) {
        m_cache = QImage(QSize(int(std::ceil(page.width() * dpr)), int(std::ceil(page.height() * dpr))),
                         QImage::Format_ARGB32_Premultiplied);
        m_cache.setDevicePixelRatio(dpr);
        m_cache.fill(palette().color(QPalette::Base));
        QPainter p(&m_cache);
        p.scale(ppm, ppm);
        m_document->paintPage(m_page, p);
        m_cachePage = m_page;
        m_cacheScale = ppm * dpr;
    }
    // The shadow is drawn first, 3 px down and right, and the page image then covers all but its
    // offset edge.
    painter.fillRect(QRect(x + 3, y + 3, page.width(), page.height()), palette().color(QPalette::Shadow));
    painter.drawImage(QPoint(x, y), m_cache);
}

// The viewport's new size (the window's, or scroll bars that came or went).
void ReportViewer::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
    // Under page width or whole page the zoom follows the viewport size, so it may have changed.
    announceZoom();
}

// Painting reads the scroll positions itself, so a repaint is all scrolling needs.
void ReportViewer::scrollContentsBy(int, int) {
    viewport()->update();
}

// Page Down at the bottom of a page shows the next page from its top, Page Up at the top the
// previous one from its bottom; Ctrl+Home and Ctrl+End go to the first and last pages.
void ReportViewer::keyPressEvent(QKeyEvent* event) {
    const bool ctrl = event->modifiers() == Qt::ControlModifier;
    // The scroll bar maximum, the position at the bottom of the page.
    const int bottom = verticalRange() - visibleHeight();
    switch (event->key()) {
    case Qt::Key_PageDown:
        if (verticalPosition() < bottom) {
            setVerticalPosition(verticalPosition() + visibleHeight());
        } else if (m_page + 1 < pageCount()) {
            nextPage();
            setVerticalPosition(0);
        }
        break;
    case Qt::Key_PageUp:
        if (verticalPosition() > 0) {
            setVerticalPosition(verticalPosition() - visibleHeight());
        } else if (m_page > 0) {
            priorPage();
            setVerticalPosition(verticalRange() - visibleHeight());
        }
        break;
    case Qt::Key_Home:
        // Home without Ctrl only scrolls to the top of the current page; End likewise to its
        // bottom.
        if (ctrl) firstPage();
        setVerticalPosition(0);
        break;
    case Qt::Key_End:
        if (ctrl) lastPage();
        setVerticalPosition(bottom);
        break;
    default:
        // Other keys, arrows included, keep the scroll area's handling and are not accepted here.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

} // namespace zavra::report

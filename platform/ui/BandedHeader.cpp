/*
 * Draws a horizontal header that, once band captions are set, is twice as tall: band cells along
 * the top half and the usual column titles in the bottom half. setBands stores the captions and
 * asks for new geometry, and sizeHint doubles the height. paintSection pushes each title into the
 * lower half, and paintEvent then paints the band row over the top. Each column's band comes from
 * the QueryTableModel's GridColumn. Presses, releases and double clicks in the band row are
 * ignored, so they never reach the base header as title clicks.
 */
#include "platform/ui/BandedHeader.h"

#include "platform/ui/QueryTableModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>
#include <climits>

namespace zavra::ui {

BandedHeader::BandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

void BandedHeader::setBands(const QStringList& captions) {
    m_bands = captions;
    updateGeometry();
    viewport()->update();
}

QSize BandedHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    if (hasBands())
        s.setHeight(s.height() * 2);
    return s;
}

int BandedHeader::bandHeight() const { return hasBands() ? height() / 2 : 0; }

int BandedHeader::bandOf(int logicalIndex) const {
    // Under any other model, or for an out-of-range index, the column counts as having no band
    // (-1).
    const auto* m = qobject_cast<const QueryTableModel*>(model());
    if (!m || logicalIndex < 0 || logicalIndex >= m->columnCount())
        return -1;
    return m->column(logicalIndex).band;
}

QRect BandedHeader::bandRect(int band) const {
    // Both bounds start at the extremes so the first matching visible column sets them; when none
    // matches, left stays INT_MAX and the empty-rect branch below is taken.
    int left = INT_MAX, right = INT_MIN;
    for (int i = 0; i < count(); ++i) {
        if (isSectionHidden(i) || bandOf(i) != band)
            continue;
        const int x = sectionViewportPosition(i);
        left = std::min(left, x);
        right = std::max(right, x + sectionSize(i));
    }
    if (left >= right)
        return QRect();
    return QRect(left, 0, right - left, bandHeight());
}

void BandedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    QRect r = rect;
    // Without this the base header would fill the section's full height and the band row would
    // paint over the top of the title.
    if (hasBands())
        r.setTop(rect.top() + bandHeight());
    QHeaderView::paintSection(painter, r, logicalIndex);
}

void BandedHeader::paintEvent(QPaintEvent* event) {
    // The base class paints the titles first; the band cells are drawn on top of the upper half
    // afterwards.
    QHeaderView::paintEvent(event);
    if (!hasBands())
        return;
    QPainter painter(viewport());
    auto drawCell = [&](const QRect& rect, const QString& text) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = rect;
        opt.text = text;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.section = 0;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    };
    // Bands in visual order: consecutive columns of one band share a cell; a column without a band
    // gets an empty cell of its own.
    int runBand = -2, runLeft = 0, runRight = 0;
    auto flush = [&] {
        if (runBand == -2)
            return;
        // A band number with no caption in m_bands still gets a cell, with no text.
        const QString caption = runBand >= 0 && runBand < m_bands.size() ? m_bands.at(runBand) : QString();
        drawCell(QRect(runLeft, 0, runRight - runLeft, bandHeight()), caption);
    };
    for (int v = 0; v < count(); ++v) {
        const int logical = logicalIndex(v);
        if (isSectionHidden(logical))
            continue;
        const int band = bandOf(logical);
        const int x = sectionViewportPosition(logical);
        const int w = sectionSize(logical);
        if (band == runBand && band >= 0) {
            runRight = x + w;
            continue;
        }
        flush();
        runBand = band;
        runLeft = x;
        runRight = x + w;
    }
    // The last run is still open when the loop ends.
    flush();
}

void BandedHeader::mousePressEvent(QMouseEvent* event) {
    if (inBandRow(event->position().toPoint())) {
        // Recorded so the matching release is also withheld from the base class, even if the mouse
        // has moved into the title row by then.
        m_pressInBandRow = true;
        event->ignore();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void BandedHeader::mouseReleaseEvent(QMouseEvent* event) {
    if (m_pressInBandRow) {
        m_pressInBandRow = false;
        event->ignore();
        return;
    }
    QHeaderView::mouseReleaseEvent(event);
}

void BandedHeader::mouseDoubleClickEvent(QMouseEvent* event) {
    if (inBandRow(event->position().toPoint())) {
        event->ignore();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

} // namespace zavra::ui

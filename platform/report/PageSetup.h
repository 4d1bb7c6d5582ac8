#pragma once
// Paper, orientation and margins of a report, in millimetres. A value type.
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QSizeF>

namespace zavra::report {

struct PageSetup {
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins{10, 10, 10, 10}; // left, top, right, bottom

    // The paper as it lies (landscape swaps the sides), mm.
    QSizeF paperSize() const {
        const QSizeF s = QPageSize(paper).size(QPageSize::Millimeter);
        return orientation == QPageLayout::Landscape ? s.transposed() : s;
    }
    double printableWidth() const { return paperSize().width() - margins.left() - margins.right(); }
    double printableHeight() const { return paperSize().height() - margins.top() - margins.bottom(); }

    // The layout the PDF writer and the printer take: the whole sheet, no margins, since the
    // engine places every item relative to the paper's corner itself.
    QPageLayout fullPageLayout() const {
        return QPageLayout(QPageSize(paper), orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    }
};

} // namespace zavra::report

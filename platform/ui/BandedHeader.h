#pragma once
// The column header of a banded grid view: a row of band captions above the column titles, each
// band spanning the visible columns that belong to it (GridColumn::band). Without bands it is an
// ordinary header. Clicks on the band row are not title clicks.
//
// Owned by its DataGrid; user-interface thread only.
#include <QHeaderView>
#include <QStringList>

namespace zavra::ui {

class QueryTableModel;

class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget* parent = nullptr);

    void setBands(const QStringList& captions);
    const QStringList& bands() const { return m_bands; }
    bool hasBands() const { return !m_bands.isEmpty(); }
    // Height of the band row (0 without bands).
    int bandHeight() const;
    // Where a band is drawn, in viewport coordinates; empty when none of its columns is visible.
    QRect bandRect(int band) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int bandOf(int logicalIndex) const;
    bool inBandRow(const QPoint& pos) const { return hasBands() && pos.y() < bandHeight(); }

    QStringList m_bands;
    bool m_pressInBandRow = false;
};

} // namespace zavra::ui

#pragma once
// One positioned item of a laid-out page: a line of text in its box, a line, a rectangle or an
// image, in millimetres from the paper's top left corner. What the layout produces, what tests
// assert on and what every renderer draws. A value type.
#include "platform/report/TextFont.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>

namespace zavra::report {

struct PageItem {
    enum class Kind { Text, Line, Rect, Image };

    Kind kind = Kind::Text;
    QString element; // name of the element it comes from; empty for band backgrounds and borders
    QRectF rect;     // Text: the line's box (its height is the font's line spacing); Rect and
                     // Image: the area covered

    // Text: one line, never wrapped again by a renderer.
    QString text;
    TextFont font; // as the report named it
    QFont qfont;   // the installed font at layout resolution (ReportFonts::layoutFont)
    Qt::Alignment alignment = Qt::AlignLeft; // within rect
    bool clip = false;                       // wider than its frame: drawn cut at the frame's edges

    // Line and Rect.
    QLineF line;              // Line, mm
    double penWidth = 0;      // mm; Rect: 0 draws no border
    QColor color = Qt::black; // text, line or border colour
    QColor fill;              // Rect: invalid means no fill

    // Image: the part of the picture drawn into rect.
    QImage image;
    QRectF imageSource;
};

} // namespace zavra::report

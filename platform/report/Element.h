#pragma once
// One element of a band: a label, a data field, a line, a rectangle, an image, a system datum
// (date and time of printing, page number, "page N of M") or a sum of a field. Positioned in
// millimetres from the band's top left corner. A value type owned by its Band; a before-print hook
// may change it (a title, a heading text, a logo) through Report::findElement.
#include "platform/report/TextFont.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

namespace zavra::report {

struct Element {
    enum class Kind { Label, Field, Line, Rect, Image, SystemData, Sum };
    enum class SystemKind { Date, Time, DateTime, PageNumber, PageCount, PageNOfM };

    Kind kind = Kind::Label;
    QString name; // to find it from a before-print hook; tests find its items by it
    QRectF frame; // mm in the band; a text with width 0 sizes itself to its text
    bool visible = true;

    // Texts (Label, Field, SystemData, Sum).
    QString text;                 // Label: its text. SystemData: a template, "%1" the value, "%2" the
                                  // page count; without "%1" the text is a prefix. Empty: the value.
    QString field;                // Field, Sum, Image: the data source's field
    QString displayFormat;        // Field and Sum: number display format ("###,##0.00")
    std::optional<TextFont> font; // unset: the band's font, else the report's base font
    Qt::Alignment alignment = Qt::AlignLeft;
    bool alignToBand = false; // the frame spans the band's width; alignment places the text
    bool wordWrap = false;    // break lines at words to the frame's width (new lines always break)
    bool stretch = false;     // grow the frame down to show every line; elements below it move down
    SystemKind system = SystemKind::DateTime;

    // Lines and rectangles. A line runs from the frame's top left to its bottom right corner (a
    // horizontal rule has height 0); alignToBand makes it span the band.
    double lineWeight = 0.75; // points; 0 draws no border around a rectangle
    QColor lineColor = Qt::black;
    QColor fillColor; // Rect: invalid means no fill

    // Images: the picture (or the field holding it, as QImage or encoded bytes) and how it fits
    // its frame. No picture leaves the frame empty.
    QImage image;
    bool imageStretch = false;    // scale to the frame
    bool imageKeepAspect = false; // when stretching, keep the picture's proportions
    bool imageCenter = false;     // centre in the frame (else top left)

    static Element label(const QString& text, double left, double top, double width = 0, double height = 0) {
        Element e;
        e.kind = Kind::Label;
        e.text = text;
        e.frame = QRectF(left, top, width, height);
        return e;
    }
    static Element fieldText(const QString& field, double left, double top, double width = 0,
                             double height = 0) {
        Element e;
        e.kind = Kind::Field;
        e.field = field;
        e.frame = QRectF(left, top, width, height);
        return e;
    }
    static Element sum(const QString& field, const QString& displayFormat, double left, double top,
                       double width, double height = 0) {
        Element e;
        e.kind = Kind::Sum;
        e.field = field;
        e.displayFormat = displayFormat;
        e.frame = QRectF(left, top, width, height);
        return e;
    }
    static Element systemData(SystemKind system, double left, double top, double width = 0,
                              double height = 0) {
        Element e;
        e.kind = Kind::SystemData;
        e.system = system;
        e.frame = QRectF(left, top, width, height);
        return e;
    }
    // A horizontal rule at `top` from `left`, `width` long; a width of 0 spans the band.
    static Element hLine(double top, double left = 0, double width = 0, double weight = 0.75) {
        Element e;
        e.kind = Kind::Line;
        e.frame = QRectF(left, top, width, 0);
        e.alignToBand = width <= 0;
        e.lineWeight = weight;
        return e;
    }
    static Element rect(double left, double top, double width, double height, const QColor& fill) {
        Element e;
        e.kind = Kind::Rect;
        e.frame = QRectF(left, top, width, height);
        e.fillColor = fill;
        e.lineWeight = 0;
        return e;
    }
    static Element picture(const QImage& image, double left, double top, double width, double height) {
        Element e;
        e.kind = Kind::Image;
        e.image = image;
        e.frame = QRectF(left, top, width, height);
        return e;
    }

    // Small fluent helpers for building layouts in code.
    Element& withName(const QString& n) {
        name = n;
        return *this;
    }
    Element& withFont(const TextFont& f) {
        font = f;
        return *this;
    }
    Element& withAlignment(Qt::Alignment a) {
        alignment = a;
        return *this;
    }
    Element& withFormat(const QString& f) {
        displayFormat = f;
        return *this;
    }
    Element& wrapped(bool grow = true) {
        wordWrap = true;
        stretch = grow;
        return *this;
    }
};

} // namespace zavra::report

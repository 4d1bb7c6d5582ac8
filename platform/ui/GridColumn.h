#pragma once
// How a grid shows one field: caption, width, alignment, visibility, an optional tick box, the band
// it sits under and the summary its footer shows. A grid without defined columns shows every field
// of its dataset in order, titled by the field names.
//
// A plain value; the grid keeps its own copy.
#include <QString>
#include <Qt>

namespace zavra::ui {

struct GridColumn {
    enum class Summary { None, Count, Sum };

    QString fieldName;
    QString caption;               // empty: the field name
    int width = 0;                 // pixels; 0: from the field's width
    Qt::Alignment alignment;       // cells; empty: numbers right, everything else left
    Qt::Alignment headerAlignment; // empty: left
    bool visible = true;

    // A tick box instead of text: ticked when the value equals checkedValue. Editable only when
    // `editable` is set and the dataset keeps its changes in memory (cached mode); a click then
    // edits the record, stores checkedValue or uncheckedValue and posts it.
    bool checkBox = false;
    QString checkedValue = QStringLiteral("1");
    QString uncheckedValue = QStringLiteral("0");
    bool editable = false;

    int band = -1; // index among the grid's bands; -1: none

    // Footer: how many rows hold a value in this column, or their sum, with a display format
    // ("Total:,0", " ,0.00;- ,0.00").
    Summary summary = Summary::None;
    QString summaryFormat;

    static GridColumn of(const QString& fieldName, const QString& caption = QString(), int width = 0) {
        GridColumn c;
        c.fieldName = fieldName;
        c.caption = caption;
        c.width = width;
        return c;
    }
};

} // namespace zavra::ui

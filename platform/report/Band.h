#pragma once
// A band of a report: a horizontal strip of elements printed as a unit (page header, column
// header, group header or footer, detail, summary, page footer). Its height grows when a
// stretching element needs more room. A value type owned by its Report or Group.
#include "platform/report/Element.h"
#include "platform/report/TextFont.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace zavra::report {

struct Band {
    enum class Kind { PageHeader, ColumnHeader, GroupHeader, GroupFooter, Detail, Summary, PageFooter };

    Kind kind = Kind::Detail;
    QString name;
    double height = 0; // mm
    std::vector<Element> elements;
    std::optional<TextFont> font;  // for elements without a font of their own
    QColor backgroundColor;        // invalid: none
    double bottomBorderWeight = 0; // points; a line along the band's bottom edge when > 0
    bool visible = true;

    Band() = default;
    Band(Kind k, double h, const QString& n = {}) : kind(k), name(n), height(h) {}

    Element& add(const Element& element) {
        elements.push_back(element);
        return elements.back();
    }
};

} // namespace zavra::report

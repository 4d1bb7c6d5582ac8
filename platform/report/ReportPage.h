#pragma once
// One laid-out page: its items in painting order. A value type held by ReportDocument.
#include "platform/report/PageItem.h"

#include <QStringList>

#include <vector>

namespace zavra::report {

struct ReportPage {
    std::vector<PageItem> items;

    // The texts of the page in painting order: band by band down the page, each band's
    // elements in the order the band lists them.
    QStringList texts() const;
    // The first text item showing exactly `text`, or null.
    const PageItem* findText(const QString& text) const;
    // The items an element produced on this page (a wrapped text gives one item per line).
    std::vector<const PageItem*> itemsOf(const QString& elementName) const;
};

} // namespace zavra::report

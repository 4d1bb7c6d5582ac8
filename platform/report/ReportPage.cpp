/*
 * Answers queries about a page by scanning its items in painting order, so results keep that order
 * and the first match wins.
 */
#include "platform/report/ReportPage.h"

namespace zavra::report {

QStringList ReportPage::texts() const {
    QStringList out;
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text) out << item.text;
    return out;
}

// The pointer refers into items, so it dangles once items grows or the page is destroyed.
const PageItem* ReportPage::findText(const QString& text) const {
    for (const PageItem& item : items)
        if (item.kind == PageItem::Kind::Text && item.text == text) return &item;
    return nullptr;
}

// Matches items of any kind, not just texts; an unknown name gives an empty vector.
std::vector<const PageItem*> ReportPage::itemsOf(const QString& elementName) const {
    std::vector<const PageItem*> out;
    for (const PageItem& item : items)
        if (item.element == elementName) out.push_back(&item);
    return out;
}

} // namespace zavra::report

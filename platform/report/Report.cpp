/*
 * Keeps a report's fixed bands in five optional slots and its groups in a list. It finds elements
 * by name for before-print hooks and hands the report to the layout to produce a document. slot is
 * the single mapping from band kind to storage, so setBand, band and removeBand all agree on it.
 * The group kinds map to no slot.
 */
#include "platform/report/Report.h"

#include "platform/report/ReportLayout.h"

#include <stdexcept>

namespace zavra::report {

std::optional<Band>* Report::slot(Band::Kind kind) {
    switch (kind) {
    case Band::Kind::PageHeader:
        return &m_pageHeader;
    case Band::Kind::ColumnHeader:
        return &m_columnHeader;
    case Band::Kind::Detail:
        return &m_detail;
    case Band::Kind::Summary:
        return &m_summary;
    case Band::Kind::PageFooter:
        return &m_pageFooter;
    case Band::Kind::GroupHeader:
    case Band::Kind::GroupFooter:
        break;
    }
    // Group header and footer kinds give null. setBand turns that into an exception, band returns
    // null and removeBand does nothing.
    return nullptr;
}

Band& Report::setBand(const Band& band) {
    auto* s = slot(band.kind);
    if (!s) throw std::invalid_argument("group bands belong to a Group");
    *s = band;
    return **s;
}

Band* Report::band(Band::Kind kind) {
    auto* s = slot(kind);
    return s && s->has_value() ? &**s : nullptr;
}

const Band* Report::band(Band::Kind kind) const {
    // This reuses the non-const lookup, which only reads.
    return const_cast<Report*>(this)->band(kind);
}

void Report::removeBand(Band::Kind kind) {
    if (auto* s = slot(kind)) s->reset();
}

Group& Report::addGroup(const Group& group) {
    // The returned reference is valid only until the next addGroup, because push_back may
    // reallocate the vector.
    m_groups.push_back(group);
    return m_groups.back();
}

Element* Report::findElement(const QString& name) {
    auto search = [&](std::optional<Band>& b) -> Element* {
        if (b)
            for (Element& e : b->elements)
                if (e.name == name) return &e;
        return nullptr;
    };
    // Fixed bands are searched before groups and the first match wins, so with a duplicated name
    // the page header's element is found ahead of a group's.
    for (auto* b : {&m_pageHeader, &m_columnHeader, &m_detail, &m_summary, &m_pageFooter})
        if (Element* e = search(*b)) return e;
    for (Group& g : m_groups) {
        if (Element* e = search(g.header)) return e;
        if (Element* e = search(g.footer)) return e;
    }
    return nullptr;
}

ReportDocument Report::produce(DataSource& source, const QDateTime& printedAt) {
    // The hook runs before layout, so elements it changes show in the produced pages.
    if (m_beforePrint) m_beforePrint(*this);
    return ReportLayout::layout(*this, source,
                                printedAt.isValid() ? printedAt : QDateTime::currentDateTime());
}

} // namespace zavra::report

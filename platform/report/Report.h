#pragma once
// A band report: page setup, base font, the fixed bands (page header, column header, detail,
// summary, page footer), nested groups with their headers and footers, and a before-print hook.
// Built by a layout (in code) and produced into a ReportDocument over a DataSource; the caller
// owns the report, the source and the document. UI thread.
#include "platform/report/Band.h"
#include "platform/report/TextFont.h"
#include "platform/report/Group.h"
#include "platform/report/PageSetup.h"
#include "platform/report/ReportDocument.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace zavra::report {

class DataSource;

class Report {
public:
    using Hook = std::function<void(Report&)>;

    Report() = default;

    PageSetup& pageSetup() { return m_pageSetup; }
    const PageSetup& pageSetup() const { return m_pageSetup; }
    void setPageSetup(const PageSetup& setup) { m_pageSetup = setup; }

    const QString& title() const { return m_title; }
    void setTitle(const QString& title) { m_title = title; }

    const TextFont& baseFont() const { return m_baseFont; }
    void setBaseFont(const TextFont& font) { m_baseFont = font; }

    // Off: a report without rows produces no pages at all.
    bool isPrintIfEmpty() const { return m_printIfEmpty; }
    void setPrintIfEmpty(bool on) { m_printIfEmpty = on; }

    bool isPageHeaderOnFirstPage() const { return m_pageHeaderOnFirstPage; }
    void setPageHeaderOnFirstPage(bool on) { m_pageHeaderOnFirstPage = on; }
    bool isPageFooterOnLastPage() const { return m_pageFooterOnLastPage; }
    void setPageFooterOnLastPage(bool on) { m_pageFooterOnLastPage = on; }

    // The band of a kind other than the group bands; setBand replaces any band of that kind.
    // Throws std::invalid_argument for a group header or footer (they belong to a Group).
    Band& setBand(const Band& band);
    Band* band(Band::Kind kind);
    const Band* band(Band::Kind kind) const;
    void removeBand(Band::Kind kind);

    // Groups nest in the order they are added: the first is the outermost.
    Group& addGroup(const Group& group);
    std::vector<Group>& groups() { return m_groups; }
    const std::vector<Group>& groups() const { return m_groups; }

    // The element of that name in any band, or null.
    Element* findElement(const QString& name);

    // Runs before every production of the report (a preview followed by a print runs it twice):
    // the place to fill heading texts and load a logo.
    void setBeforePrint(Hook hook) { m_beforePrint = std::move(hook); }

    // Runs the before-print hook, then lays the report out over every row of `source`.
    // `printedAt` is the date and time printed by system data (now when invalid).
    ReportDocument produce(DataSource& source, const QDateTime& printedAt = {});

private:
    std::optional<Band>* slot(Band::Kind kind);

    PageSetup m_pageSetup;
    QString m_title;
    TextFont m_baseFont;
    bool m_printIfEmpty = false;
    bool m_pageHeaderOnFirstPage = true;
    bool m_pageFooterOnLastPage = true;
    std::optional<Band> m_pageHeader, m_columnHeader, m_detail, m_summary, m_pageFooter;
    std::vector<Group> m_groups;
    Hook m_beforePrint;
};

} // namespace zavra::report

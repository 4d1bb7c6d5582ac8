#pragma once
// A produced report: its page setup and laid-out pages. The one paint path of the engine:
// paintPage draws a page onto any painter, and the PDF writer, the printer and the viewer all go
// through it. Immutable once built; copies share nothing mutable. UI thread (fonts).
#include "platform/report/PageSetup.h"
#include "platform/report/ReportPage.h"

#include <QString>

#include <vector>

class QPainter;
class QPrinter;

namespace zavra::report {

class ReportDocument {
public:
    ReportDocument() = default;
    ReportDocument(PageSetup pageSetup, QString title, std::vector<ReportPage> pages);

    const PageSetup& pageSetup() const { return m_pageSetup; }
    const QString& title() const { return m_title; }
    int pageCount() const { return int(m_pages.size()); }
    bool isEmpty() const { return m_pages.empty(); }
    const ReportPage& page(int index) const { return m_pages.at(size_t(index)); }

    // Paints page `index` (0-based). The painter's coordinates must be millimetres from the
    // paper's top left corner; its state is restored afterwards.
    void paintPage(int index, QPainter& painter) const;

    // Writes every page to a PDF file (fonts embedded, texts searchable). Nothing is written for
    // a document without pages (returns false). Throws ReportError when the file cannot be written.
    bool writePdf(const QString& path) const;

    // Prints every page on a printer already chosen and set up; full-page coordinates, so the
    // page matches the PDF. Throws ReportError when the printer cannot start.
    void print(QPrinter& printer) const;

private:
    PageSetup m_pageSetup;
    QString m_title;
    std::vector<ReportPage> m_pages;
};

} // namespace zavra::report

#pragma once
// Lays a report out into pages of positioned items: the bands in print order, groups and their
// page breaks, sums, stretching texts that push what follows and continue on the next page, the
// page header and footer on every page, and the page numbers once the page count is known.
// Texts are measured with the fonts the renderers draw with (ReportFonts), so what a test sees on
// a laid-out page is what gets printed. Moves the source from its first row to its end; reads
// nothing else. UI thread.
#include "platform/report/ReportDocument.h"

#include <QDateTime>

namespace zavra::report {

class DataSource;
class Report;

class ReportLayout {
public:
    // Throws ReportError when the report names a field the source does not have or its fixed
    // bands leave no room for content; ConversionError when a summed value is not a number.
    static ReportDocument layout(const Report& report, DataSource& source, const QDateTime& printedAt);
};

} // namespace zavra::report

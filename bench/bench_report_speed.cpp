// How fast the report engine lays out and writes a large grouped listing: 10,000 request rows in
// 50 requesters (a new page per requester, totals per requester and overall), landscape A4.
// The target is under 5 s for layout plus PDF on the development machine.
//   bench_report_speed [rows] [groups]
#include "bench_report_layouts.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

using namespace zavra;
using namespace zavra::report;

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setFormatLocale(QStringLiteral("pt_BR"));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int groups = argc > 2 ? std::atoi(argv[2]) : 50;

    Report report = samples::requestListing();
    RowsDataSource data = samples::requestRows(rows, groups);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listagem.pdf"));

    QElapsedTimer clock;
    clock.start();
    const ReportDocument doc = report.produce(data);
    const double layoutMs = clock.nsecsElapsed() / 1e6;
    clock.restart();
    doc.writePdf(path);
    const double pdfMs = clock.nsecsElapsed() / 1e6;
    const double totalS = (layoutMs + pdfMs) / 1000;
    const qint64 bytes = QFileInfo(path).size();

    std::printf("report engine: %d rows in %d groups -> %d pages (%.1f MB PDF)\n", rows, groups,
                doc.pageCount(), bytes / 1e6);
    std::printf("  layout      %8.1f ms  (%.0f pages/s)\n", layoutMs, doc.pageCount() / (layoutMs / 1000));
    std::printf("  PDF         %8.1f ms  (%.0f pages/s)\n", pdfMs, doc.pageCount() / (pdfMs / 1000));
    std::printf("  total       %8.1f ms  (%.0f pages/s)  target < 5000 ms: %s\n", totalS * 1000,
                doc.pageCount() / totalS, totalS < 5 ? "met" : "MISSED");
    return totalS < 5 ? 0 : 1;
}

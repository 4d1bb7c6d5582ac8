// Writes sample reports to PDF files, to look at the engine's output the way a user would
// (convert them to PNG pages with: pdftoppm -r 60 -png FILE.pdf PREFIX).
//   bench_report_sample [output folder]   (default: <temp>/zavra-report-samples)
#include "bench_report_layouts.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>

using namespace zavra;
using namespace zavra::report;

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    setFormatLocale(QStringLiteral("pt_BR"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QDir::temp().filePath(QStringLiteral("zavra-report-samples"));
    QDir().mkpath(folder);
    const QDateTime printedAt(QDate(2024, 3, 5), QTime(14, 30, 15));

    struct Sample {
        const char* file;
        Report report;
        RowsDataSource rows;
    };
    Sample samples[] = {
        {"listagem-solicitacoes.pdf", samples::requestListing(), samples::requestRows(180, 3)},
        {"resumo-solicitacoes.pdf", samples::requestSummary(), samples::summaryRows()},
    };
    try {
        for (Sample& s : samples) {
            const ReportDocument doc = s.report.produce(s.rows, printedAt);
            const QString path = QDir(folder).filePath(QString::fromLatin1(s.file));
            doc.writePdf(path);
            std::printf("%s: %d pages\n", qPrintable(path), doc.pageCount());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
    return 0;
}

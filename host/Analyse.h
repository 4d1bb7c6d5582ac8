#pragma once
// "zavra analyse": the consumption analysis of the main window without a window, for scripts and
// measurement. It runs the window's own statement (purchase/AnaliseConsumo.h) through db::Query on
// the database file, with the filters given on the command line, and writes CSV: a header with the
// result's field names in the statement's order and COBERTURA, then one line per material.
//
// Called by main() with the arguments after "analyse"; returns the exit code (0 done, 1 failed,
// 2 wrong command line). Errors are one line on standard error. Called on one thread; the CSV
// lines are made on two.
#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace zavra::db {
class Query;
}

namespace zavra::host {

struct AnalyseOptions {
    QString dbPath;
    double company = 1; // the company box's default: the session's company, 1 unless told
    double material = 0, family = 0, group = 0, warehouse = 0, identification = 0;
    QString xyz = QStringLiteral("XYZ");
    std::optional<QDate> periodFrom, periodTo;
    bool minimum = false;
    std::optional<QDate> baseDate; // default: today
    QString csvPath;               // empty or "-": standard output
    bool decimalPoint = false;
    bool help = false;
};

struct AnalyseParse {
    AnalyseOptions options;
    QString error; // non-empty: the command line is wrong
};

AnalyseParse parseAnalyseOptions(const QStringList& arguments);
QString analyseUsage();

// Writes the open analysis as CSV: the header, then a line per row, each field as the window
// shows it (numbers with the process's decimal separator) and the coverage last, in UTF-8. The
// lines are made in blocks of `blockRows` rows, every other block on a second thread, and written
// in order. False when the device refused a write.
bool writeAnalysisCsv(QIODevice& out, const db::Query& analysis, int blockRows = 4096);

// The whole command.
int runAnalyse(const QStringList& arguments);

} // namespace zavra::host

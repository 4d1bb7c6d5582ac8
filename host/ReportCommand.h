#pragma once
// "zavra report requests": the material purchase request report without its window, for scripts.
// It fills the report's filter from the command line, checks it as the filter window does, runs
// the window's own statement template and produces the window's own layout
// (rules/RelatorioSolicitacaoMaterial.h) as PDF, or writes the rows as CSV.
//
// Called by main() with the arguments after "report" (a QGuiApplication exists for the PDF's
// fonts); returns the exit code (0 done, 1 failed, 2 wrong command line). Errors are one line on
// standard error. One thread.
#include "rules/RelatorioSolicitacaoMaterial.h"

#include <QString>
#include <QStringList>

namespace zavra::host {

struct ReportOptions {
    QString dbPath;
    QString user;                        // empty: the operating system user
    compras::relatorio::FiltroRelatorio filtro;
    QString pdfPath, csvPath;            // exactly one of them
    bool help = false;
};

struct ReportParse {
    ReportOptions options;
    QString error; // non-empty: the command line is wrong
};

ReportParse parseReportOptions(const QStringList& arguments);
QString reportUsage();

// The whole command ("requests" and its options).
int runReport(const QStringList& arguments);

} // namespace zavra::host

/*
 * Decides where a printed report goes. Under a PDF redirection it becomes a file, and otherwise it
 * goes to a system printer, reached through an optional installed dialog. The host's redirection
 * and the dialog are function-local statics, so they hold for the whole process and every call
 * shares them. print reads both at call time, so a change applies from the next print on. The host
 * setting takes precedence over the environment variable.
 */
#include "platform/report/PrintOutput.h"

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportError.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>

#include <optional>

namespace zavra::report {

namespace {

// Unset means the host has not chosen. An empty string stored here still counts as chosen and so
// hides the environment variable.
std::optional<QString>& hostRedirect() {
    static std::optional<QString> value;
    return value;
}

PrintOutput::PrintDialog& printDialog() {
    static PrintOutput::PrintDialog dialog;
    return dialog;
}

// A title made safe as a file name: letters, digits, '-' and '_' only, so a title can never
// reach outside the chosen folder.
QString fileNameFromTitle(const QString& title) {
    QString out;
    // Each run of other characters collapses into a single '_'; for example " Vendas / Mês 3 "
    // becomes "Vendas_Mês_3".
    for (const QChar c : title.trimmed()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_'))
            out += c;
        else if (!out.endsWith(QLatin1Char('_')))
            out += QLatin1Char('_');
    }
    while (out.endsWith(QLatin1Char('_')))
        out.chop(1);
    while (out.startsWith(QLatin1Char('_')))
        out.remove(0, 1);
    // The name is capped at 60 characters. A title with no letters or digits falls back to a fixed
    // name.
    out.truncate(60);
    return out.isEmpty() ? QStringLiteral("relatorio") : out;
}

} // namespace

void PrintOutput::setPdfRedirect(const QString& path) {
    hostRedirect() = path;
}

void PrintOutput::clearPdfRedirect() {
    hostRedirect().reset();
}

QString PrintOutput::pdfRedirect() {
    if (hostRedirect()) return *hostRedirect();
    return qEnvironmentVariable("ZAVRA_PRINT_TO_PDF");
}

void PrintOutput::setPrintDialog(PrintDialog dialog) {
    printDialog() = std::move(dialog);
}

QString PrintOutput::pdfPathFor(const QString& redirect, const QString& title) {
    const QFileInfo info(redirect);
    // A path counts as a folder only when it exists as one or ends in '/', so a folder that does
    // not exist yet needs the trailing slash. Any other path is the file itself and is
    // overwritten.
    const bool folder = info.isDir() || redirect.endsWith(QLatin1Char('/'));
    if (!folder) return redirect;
    QDir dir(redirect);
    if (!dir.exists() && !QDir().mkpath(redirect))
        throw ReportError(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(redirect));
    const QString stem = fileNameFromTitle(title) + QLatin1Char('_') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
    QString path = dir.filePath(stem + QStringLiteral(".pdf"));
    // Two prints in the same second would share a stem, so the second one gets stem_2.pdf, the
    // next stem_3.pdf, and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1_%2.pdf").arg(stem).arg(n));
    return path;
}

QString PrintOutput::print(const ReportDocument& document, QWidget* parent, bool withDialog) {
    // An empty document returns empty before any printer check, so a report without rows never
    // raises the no-printer error.
    if (document.isEmpty()) return {};
    const QString redirect = pdfRedirect();
    if (!redirect.isEmpty()) {
        const QString path = pdfPathFor(redirect, document.title());
        document.writePdf(path);
        return path;
    }
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw ReportError(QStringLiteral("Nenhuma impressora está instalada neste computador."));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(document.title());
    printer.setPageLayout(document.pageSetup().fullPageLayout());
    // Without an installed dialog, or with withDialog false, the print goes straight to the
    // printer QPrinter starts with. A cancelled dialog returns empty.
    if (withDialog && printDialog() && !printDialog()(printer, parent)) return {};
    document.print(printer);
    // When the dialog chose printing to a file, the file is reported; otherwise the printer's name
    // is.
    return printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
}

} // namespace zavra::report

#pragma once
// Where "printer" output goes: the system's default printer, or a PDF file instead (for machines
// without a printer and for tests). The redirection is the host's option (setPdfRedirect) or,
// when the host sets none, the environment variable ZAVRA_PRINT_TO_PDF; either names a PDF file
// (rewritten by every print) or a folder (an existing one, or a path ending in '/'), which gets a
// new file per print named after the report's title and the time.
// Process-wide settings; UI thread only.
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace zavra::report {

class ReportDocument;

class PrintOutput {
public:
    // Shows a print dialog for `printer`; false when the user cancels. The window layer installs
    // one that runs through its modal seam; without one, printing goes to the default printer.
    using PrintDialog = std::function<bool(QPrinter& printer, QWidget* parent)>;

    static void setPdfRedirect(const QString& path); // an empty path forces the system printer
    static void clearPdfRedirect();                  // back to the environment variable
    static QString pdfRedirect();

    static void setPrintDialog(PrintDialog dialog);

    // Prints the document; `withDialog` asks for the printer first (when a dialog is installed and
    // output is not redirected). Returns where it went: the PDF file or the printer's name; empty
    // when nothing was printed (no pages, dialog cancelled). Throws ReportError when there is no
    // printer or the file cannot be written.
    static QString print(const ReportDocument& document, QWidget* parent = nullptr, bool withDialog = false);

    // The file a print goes to under a redirection (a file, or a new name inside a folder).
    static QString pdfPathFor(const QString& redirect, const QString& title);
};

} // namespace zavra::report

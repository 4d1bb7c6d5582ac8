/*
 * Registers the report engine's three user-facing callbacks: the print dialog, the PDF save-as
 * chooser and the handler for exceptions raised inside a preview.
 */
#include "platform/ui/ReportHooks.h"

#include "platform/report/PrintOutput.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Application.h"
#include "platform/ui/Modal.h"

#include <QDialog>
#include <QFileDialog>
#include <QPrintDialog>

namespace zavra::ui {

void installReportHooks() {
    report::PrintOutput::setPrintDialog([](QPrinter& printer, QWidget* parent) {
        QPrintDialog dialog(&printer, parent);
        // Accepting reports true; the dialog has already written the user's choices into the
        // printer passed in.
        return runModal(dialog) == QDialog::Accepted;
    });
    report::ReportPreview::setFileChooser([](QWidget* parent, const QString& suggested) {
        QFileDialog dialog(parent, QStringLiteral("Salvar como PDF"), suggested,
                           QStringLiteral("Documentos PDF (*.pdf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("pdf"));
        // Cancelling, or accepting without a selected file, returns an empty string instead of a
        // path.
        if (runModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    });
    report::ReportPreview::setErrorHandler([](std::exception_ptr error, QWidget* window) {
        Application::instance().handleException(window, error);
    });
}

} // namespace zavra::ui

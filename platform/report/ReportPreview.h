#pragma once
// The report engine's own preview window: a produced report shown maximized, zoomed to fit the
// page, with paging, zoom, print and save as PDF. It is a plain top-level widget that emits
// finished() when closed; runPreview shows it and waits with a local event loop, so the caller
// gets control back only when it closes while the application's other windows stay usable (a
// caller that must not start a second action meanwhile guards itself). Tests drive the widget
// directly, without runPreview.
// The caller owns the window (it has no parent; create it on the stack or delete it). UI thread.
#include "platform/report/ReportDocument.h"

#include <QWidget>

#include <exception>
#include <functional>

class QComboBox;
class QLabel;
class QSpinBox;

namespace zavra::report {

class DataSource;
class Report;
class ReportViewer;

class ReportPreview : public QWidget {
    Q_OBJECT
public:
    // Asks where to save the PDF (suggested path given); empty when the user cancels. The window
    // layer installs one that runs through its modal seam; the default shows a file dialog.
    using FileChooser = std::function<QString(QWidget* parent, const QString& suggestedPath)>;
    // Receives a failure of printing or saving (the window layer hands it to the application's
    // error dialog); by default the message goes to the status line.
    using ErrorHandler = std::function<void(std::exception_ptr error, QWidget* window)>;

    explicit ReportPreview(ReportDocument document, QWidget* parent = nullptr);
    ~ReportPreview() override;

    ReportViewer* viewer() const { return m_viewer; }
    QSpinBox* pageBox() const { return m_pageBox; }
    QComboBox* zoomBox() const { return m_zoomBox; }
    QLabel* statusLabel() const { return m_status; }

    // The zoom list's entries in order and what each one sets.
    static QStringList zoomEntries();
    void applyZoomEntry(const QString& entry);

    void print();
    void saveAsPdf();

    static void setFileChooser(FileChooser chooser);
    static void setErrorHandler(ErrorHandler handler);

signals:
    void finished();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void guard(const std::function<void()>& action);

    ReportViewer* m_viewer = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCountLabel = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLabel* m_status = nullptr;
    bool m_finished = false;
};

// Shows the preview maximized and returns when it has been closed; a local event loop keeps the
// application's windows working meanwhile.
void runPreview(ReportPreview& preview);

// Produces the report over `source` and previews it (runPreview). A report without pages shows
// nothing; returns whether a preview was shown.
bool previewReport(Report& report, DataSource& source, QWidget* parent = nullptr);

} // namespace zavra::report

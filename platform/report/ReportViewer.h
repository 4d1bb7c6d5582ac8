#pragma once
// The widget that shows a produced report one page at a time: paging, zoom (page width, whole
// page or a percentage), scrolling, status text and printing. Both preview windows are built on
// it; their keys and buttons call its public operations, so it does no more than a viewer should
// (no toolbar of its own).
// A report can be given already produced (setDocument) or with its data, to be produced when the
// caller asks (setReport + generate), which runs the report's before-print hook and layout.
// The viewer owns its document; a Report and DataSource given to it stay the caller's and must
// outlive it or be replaced. UI thread.
#include "platform/report/ReportDocument.h"

#include <QAbstractScrollArea>
#include <QImage>

#include <memory>

namespace zavra::report {

class DataSource;
class Report;

class ReportViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    // Pixels per inch of the viewer at 100 %: pinned, so a zoom means the same on every screen.
    static constexpr double kScreenDpi = 96.0;
    // Blank border around the page, in pixels.
    static constexpr int kDeadSpace = 30;

    explicit ReportViewer(QWidget* parent = nullptr);
    ~ReportViewer() override;

    void setDocument(ReportDocument document);
    const ReportDocument* document() const { return m_document.get(); }

    void setReport(Report* report, DataSource* source);
    // Produces the report given by setReport into the viewer and shows its first page. Failures
    // (a database error from the source, a missing field) propagate to the caller.
    void generate();
    bool isGenerated() const { return m_document != nullptr; }

    int pageCount() const;
    int currentPage() const; // 1-based; 0 when there is nothing to show
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page); // clamped to the pages there are

    ZoomSetting zoomSetting() const { return m_zoomSetting; }
    void setZoomSetting(ZoomSetting setting);
    int zoomPercentage() const; // the zoom in force, also under page width and whole page
    void setZoomPercentage(int percentage);

    // The scroll box: positions in pixels; the range is the scrolled height (width), at least
    // the visible height (width), so range − visible height is the bottom of the page.
    int verticalPosition() const;
    void setVerticalPosition(int position);
    int horizontalPosition() const;
    void setHorizontalPosition(int position);
    int verticalRange() const;
    int horizontalRange() const;
    int visibleHeight() const;
    int visibleWidth() const;
    int scrollIncrement() const { return kScrollIncrement; }

    QString statusText() const { return m_status; }

    // Prints the document through PrintOutput (to the printer, or to PDF when redirected) and
    // reports where it went in the status text. Returns that place; empty when nothing printed.
    QString print(bool withDialog = false);
    // Writes the document to a PDF file.
    void savePdf(const QString& path);

signals:
    void pageChanged(int page);
    void statusChanged(const QString& text);
    void zoomChanged(int percentage); // the zoom in force changed (a setting, or the window's size)

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    static constexpr int kScrollIncrement = 16;

    double pixelsPerMm() const;
    QSize pageSizePx() const;
    void updateScrollBars();
    void setStatus(const QString& text);
    void showPage(int index);
    void pageStatus();
    void announceZoom();

    std::shared_ptr<const ReportDocument> m_document;
    Report* m_report = nullptr;
    DataSource* m_source = nullptr;
    int m_page = 0; // 0-based
    ZoomSetting m_zoomSetting = ZoomSetting::PageWidth;
    int m_percentage = 100;
    int m_lastZoom = 0; // the zoom last announced by zoomChanged
    QString m_status;
    QImage m_cache;
    int m_cachePage = -1;
    double m_cacheScale = 0;
};

} // namespace zavra::report

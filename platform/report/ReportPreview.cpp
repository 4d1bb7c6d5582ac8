/*
 * Shows a produced report in its own top-level window: a toolbar of actions, a page spin box, a
 * zoom list and a bold status line are wired around a ReportViewer that does the paging, zooming
 * and drawing. Viewer signals flow outward (page number into the spin box, status text into the
 * label), and user actions flow inward as calls on the viewer. Print and save run through guard,
 * which sends any exception to one process-wide error handler or, with none set, to the status
 * line. The file chooser and error handler are function-local statics shared by every preview.
 * closeEvent emits finished once per showing, which is what runPreview's local event loop waits
 * for.
 */
#include "platform/report/ReportPreview.h"

#include "platform/report/Report.h"
#include "platform/report/ReportViewer.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace zavra::report {

namespace {

// Held in a function-local static, so setFileChooser replaces it for every preview in the process;
// the default opens a save dialog filtered to PDF files.
ReportPreview::FileChooser& fileChooser() {
    static ReportPreview::FileChooser chooser = [](QWidget* parent, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Salvar como PDF"), suggested,
                                            QStringLiteral("Arquivos PDF (*.pdf)"));
    };
    return chooser;
}

// Empty until setErrorHandler installs one; guard tests it for emptiness and otherwise writes the
// message to the status line. Shared by all previews.
ReportPreview::ErrorHandler& errorHandler() {
    static ReportPreview::ErrorHandler handler;
    return handler;
}

// Rethrows the stored exception to read its what() text; anything not derived from std::exception
// gets a fixed message. It is only called from inside a catch block, so the pointer always holds
// an exception.
QString messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

} // namespace

// The order is relied on: applyZoomEntry compares against entries 0, 1 and 2 by position, and the
// constructor selects index 1 to match the whole-page setting. Every later entry ends in '%' and
// is read as a percentage.
QStringList ReportPreview::zoomEntries() {
    return {QStringLiteral("Largura da Página"),
            QStringLiteral("Página Inteira"),
            QStringLiteral("Tamanho Normal"),
            QStringLiteral("10%"),
            QStringLiteral("25%"),
            QStringLiteral("50%"),
            QStringLiteral("75%"),
            QStringLiteral("100%"),
            QStringLiteral("150%")};
}

// The title is read here and below (page count) before the document is moved into the viewer at
// the end. An empty title leaves the bare window caption.
ReportPreview::ReportPreview(ReportDocument document, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(document.title().isEmpty() ? QStringLiteral("Visualização")
                                              : QStringLiteral("Visualização - %1").arg(document.title()));
    resize(979, 692);

    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_viewer = new ReportViewer(this);
    m_viewer->setObjectName(QStringLiteral("viewer"));

    // The helper returns the action so each caller can chain a tooltip. Qt::WindowShortcut keeps
    // the key live anywhere in this window, including while the viewer has focus, and `this` as
    // the connection context drops the slot when the preview is destroyed.
    auto addAction = [&](const QString& name, const QString& text, QStyle::StandardPixmap icon,
                         const QKeySequence& key, auto slot) {
        QAction* a = bar->addAction(style()->standardIcon(icon), text);
        a->setObjectName(name);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Escape goes through close() and so through closeEvent, which emits finished.
    addAction(QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStyle::SP_DialogCloseButton,
              QKeySequence(Qt::Key_Escape), [this] { close(); })
        ->setToolTip(QStringLiteral("Fechar a janela"));
    addAction(QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStyle::SP_FileIcon,
              QKeySequence(Qt::CTRL | Qt::Key_P), [this] { print(); })
        ->setToolTip(QStringLiteral("Imprimir o relatório"));
    addAction(QStringLiteral("B_SalvaPdf"), QStringLiteral("Salvar &PDF"), QStyle::SP_DialogSaveButton,
              QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveAsPdf(); })
        ->setToolTip(QStringLiteral("Salvar o relatório em um arquivo PDF"));
    bar->addSeparator();
    addAction(QStringLiteral("B_Primeira"), QString(), QStyle::SP_MediaSkipBackward,
              QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { m_viewer->firstPage(); })
        ->setToolTip(QStringLiteral("Primeira página"));
    // Previous and next have no toolbar shortcut; Page Up and Page Down reach the viewer's own key
    // handling.
    addAction(QStringLiteral("B_Anterior"), QString(), QStyle::SP_MediaSeekBackward, QKeySequence(), [this] {
        m_viewer->priorPage();
    })->setToolTip(QStringLiteral("Página anterior"));
    m_pageBox = new QSpinBox(bar);
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    m_pageBox->setToolTip(QStringLiteral("Ir para a página ..."));
    m_pageBox->setAlignment(Qt::AlignCenter);
    // With keyboard tracking off, valueChanged fires only when the edit is committed, so typing 12
    // goes straight to page 12 instead of first jumping to page 1.
    m_pageBox->setKeyboardTracking(false);
    bar->addWidget(m_pageBox);
    m_pageCountLabel = new QLabel(bar);
    bar->addWidget(m_pageCountLabel);
    addAction(QStringLiteral("B_Proxima"), QString(), QStyle::SP_MediaSeekForward, QKeySequence(), [this] {
        m_viewer->nextPage();
    })->setToolTip(QStringLiteral("Próxima página"));
    addAction(QStringLiteral("B_Ultima"), QString(), QStyle::SP_MediaSkipForward,
              QKeySequence(Qt::CTRL | Qt::Key_End), [this] { m_viewer->lastPage(); })
        ->setToolTip(QStringLiteral("Última página"));
    bar->addSeparator();
    m_zoomBox = new QComboBox(bar);
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    m_zoomBox->setToolTip(QStringLiteral("Zoom"));
    m_zoomBox->addItems(zoomEntries());
    bar->addWidget(m_zoomBox);

    m_status = new QLabel(QStringLiteral("..."), this);
    m_status->setObjectName(QStringLiteral("L_Status"));
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_viewer, 1);
    layout->addWidget(m_status);

    connect(m_viewer, &ReportViewer::statusChanged, m_status, &QLabel::setText);
    // Blocking the spin box while echoing the viewer's page stops valueChanged from calling
    // gotoPage back into the viewer, which would navigate and emit pageChanged a second time.
    connect(m_viewer, &ReportViewer::pageChanged, this, [this](int page) {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->setValue(page);
    });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { m_viewer->gotoPage(page); });
    // textActivated fires on a user's choice (also re-picking the same entry), not on the
    // programmatic setCurrentIndex below, so building the window does not trigger it. Focus then
    // returns to the page box.
    connect(m_zoomBox, &QComboBox::textActivated, this, [this](const QString& entry) {
        applyZoomEntry(entry);
        m_pageBox->setFocus();
    });

    // Example: 5 pages give the range 1 to 5 and the label " de 5 "; 0 pages give 0 to 0. The
    // range is set before setDocument, whose pageChanged then writes a page number already inside
    // it.
    const int pages = document.pageCount();
    m_pageBox->setRange(pages > 0 ? 1 : 0, std::max(pages, 0));
    m_pageCountLabel->setText(QStringLiteral(" de %1 ").arg(pages));
    // Fits the whole page, as the preview opens.
    m_viewer->setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    // Index 1 is the whole-page entry, so the list agrees with the setting just applied;
    // setCurrentIndex does not emit textActivated, so applyZoomEntry is not run again.
    m_zoomBox->setCurrentIndex(1);
    m_viewer->setDocument(std::move(document));
    // Keys sent to the window while it has focus go to the viewer, so page and scroll keys work
    // without clicking into the page.
    setFocusProxy(m_viewer);
}

ReportPreview::~ReportPreview() = default;

// Text is matched, not the index. Example: "75%" has its last character chopped to "75" and sets
// 75 %; "Tamanho Normal" sets 100 %. Text matching none of the cases leaves the zoom unchanged.
// The list's selection is then synced with its signals blocked; text not in the list (index -1)
// leaves the selection as is.
void ReportPreview::applyZoomEntry(const QString& entry) {
    const QStringList entries = zoomEntries();
    if (entry == entries.at(0))
        m_viewer->setZoomSetting(ReportViewer::ZoomSetting::PageWidth);
    else if (entry == entries.at(1))
        m_viewer->setZoomSetting(ReportViewer::ZoomSetting::WholePage);
    else if (entry == entries.at(2))
        m_viewer->setZoomPercentage(100);
    else if (entry.endsWith(QLatin1Char('%')))
        m_viewer->setZoomPercentage(entry.chopped(1).toInt());
    const int index = m_zoomBox->findText(entry);
    if (index >= 0 && index != m_zoomBox->currentIndex()) {
        const QSignalBlocker block(m_zoomBox);
        m_zoomBox->setCurrentIndex(index);
    }
}

// Catches every exception, not only std::exception, so none escapes from a toolbar slot into the
// Qt event loop; the handler is also given this window.
void ReportPreview::guard(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        if (errorHandler())
            errorHandler()(std::current_exception(), this);
        else
            m_status->setText(messageOf(std::current_exception()));
    }
}

void ReportPreview::print() {
    // true asks the viewer to show the print dialog first.
    guard([this] { m_viewer->print(true); });
}

// Does nothing when there is no document or it is empty. Example: title " Vendas/Mês " is trimmed
// and gets '/' replaced, suggesting "Vendas_Mês.pdf" in the home folder; an empty title suggests
// "relatorio.pdf". A cancelled chooser returns empty and stops here; "saida.PDF" is kept as is,
// "saida" becomes "saida.pdf".
void ReportPreview::saveAsPdf() {
    guard([this] {
        const ReportDocument* doc = m_viewer->document();
        if (!doc || doc->isEmpty()) return;
        QString name = doc->title().trimmed();
        name.replace(QLatin1Char('/'), QLatin1Char('_'));
        const QString suggested = QDir::home().filePath(
            (name.isEmpty() ? QStringLiteral("relatorio") : name) + QStringLiteral(".pdf"));
        QString path = fileChooser()(this, suggested);
        if (path.isEmpty()) return;
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) path += QStringLiteral(".pdf");
        m_viewer->savePdf(path);
    });
}

void ReportPreview::setFileChooser(FileChooser chooser) {
    fileChooser() = std::move(chooser);
}

void ReportPreview::setErrorHandler(ErrorHandler handler) {
    errorHandler() = std::move(handler);
}

// Only an accepted close counts, and m_finished keeps a second close of the same showing from
// emitting finished again.
void ReportPreview::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted() && !m_finished) {
        m_finished = true;
        emit finished();
    }
}

void ReportPreview::showEvent(QShowEvent* event) {
    m_finished = false; // a window shown again finishes again
    QWidget::showEvent(event);
}

// Listening to destroyed as well ends the loop if the window is deleted without being closed. exec
// is skipped when the window did not become visible, since then no close would ever come to end
// the loop.
void runPreview(ReportPreview& preview) {
    QEventLoop loop;
    QObject::connect(&preview, &ReportPreview::finished, &loop, &QEventLoop::quit);
    QObject::connect(&preview, &QObject::destroyed, &loop, &QEventLoop::quit);
    preview.showMaximized();
    preview.raise();
    preview.activateWindow();
    if (preview.isVisible()) loop.exec();
}

// The report is produced before any window exists; an empty document returns false without showing
// anything. The parent only lends its icon: the preview stays parentless and lives on this stack
// until runPreview returns.
bool previewReport(Report& report, DataSource& source, QWidget* parent) {
    ReportDocument document = report.produce(source);
    if (document.isEmpty()) return false;
    ReportPreview preview(std::move(document));
    if (parent) preview.setWindowIcon(parent->windowIcon());
    runPreview(preview);
    return true;
}

} // namespace zavra::report

/*
 * Routes every modal showing through one replaceable Modal kept in a process-wide slot. instance()
 * fills the slot lazily with an EventLoopModal, setInstance() swaps it, and ModalScope installs a
 * ScriptedModal for its lifetime and then puts the previous runner back. A non-dialog widget is
 * made to block through a local event loop, which quits when the window is hidden, closed or
 * destroyed.
 */
#include "platform/ui/Modal.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>

namespace zavra::ui {

namespace {
std::unique_ptr<Modal>& current() {
    static std::unique_ptr<Modal> m;
    return m;
}

// Ends a local loop when the watched window is hidden or destroyed.
class CloseWatcher : public QObject {
public:
    CloseWatcher(QWidget& w, QEventLoop& loop) : m_loop(loop) { w.installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Hide || e->type() == QEvent::Close)
            m_loop.quit();
        // Returning false lets the Hide or Close event still reach the window; the filter only
        // watches.
        return false;
    }

private:
    QEventLoop& m_loop;
};

int waitUntilClosed(QWidget& window) {
    // The window may delete itself while the loop runs; the QPointer is then null and no result is
    // read from it.
    QPointer<QWidget> guard(&window);
    QEventLoop loop;
    CloseWatcher watcher(window, loop);
    QObject::connect(&window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window.show();
    window.raise();
    window.activateWindow();
    // A window that is not visible after show() would never send the Hide that ends the loop, so
    // the wait is skipped.
    if (window.isVisible())
        loop.exec();
    if (!guard)
        return 0;
    if (auto* d = qobject_cast<QDialog*>(guard.data()))
        return d->result();
    return 0;
}

QString nameOf(const QWidget& w) {
    return w.objectName().isEmpty() ? QString::fromLatin1(w.metaObject()->className()) : w.objectName();
}
} // namespace

Modal& Modal::instance() {
    // This also runs after setInstance(nullptr), so a null replacement brings back the event-loop
    // runner on the next call.
    if (!current())
        current() = std::make_unique<EventLoopModal>();
    return *current();
}

std::unique_ptr<Modal> Modal::setInstance(std::unique_ptr<Modal> modal) {
    std::unique_ptr<Modal> previous = std::move(current());
    current() = std::move(modal);
    return previous;
}

int EventLoopModal::run(QWidget& window) {
    if (auto* d = qobject_cast<QDialog*>(&window))
        return d->exec();
    const Qt::WindowModality before = window.windowModality();
    window.setWindowModality(Qt::ApplicationModal);
    const int r = waitUntilClosed(window);
    // The previous modality is restored, so the same window can later be shown non-modally.
    window.setWindowModality(before);
    return r;
}

int EventLoopModal::showAndWait(QWidget& window) {
    window.setWindowModality(Qt::NonModal);
    return waitUntilClosed(window);
}

int ScriptedModal::run(QWidget& window) {
    m_shown.push_back(nameOf(window));
    auto* dialog = qobject_cast<QDialog*>(&window);
    // The result is cleared first, so the returned code comes from what the script did and not
    // from an earlier showing.
    if (dialog)
        dialog->setResult(0);
    if (m_scripts.empty()) {
        ++m_unexpected;
        if (dialog)
            dialog->setResult(QDialog::Rejected);
        return dialog ? dialog->result() : 0;
    }
    ModalScript script = std::move(m_scripts.front());
    m_scripts.pop_front();
    QPointer<QWidget> guard(&window);
    window.show();
    script(window);
    if (!guard)
        return 0;
    window.hide();
    return dialog ? dialog->result() : 0;
}

int ScriptedModal::showAndWait(QWidget& window) { return run(window); }

ModalScope::ModalScope() {
    auto m = std::make_unique<ScriptedModal>();
    m_modal = m.get();
    m_previous = Modal::setInstance(std::move(m));
}

ModalScope::~ModalScope() { Modal::setInstance(std::move(m_previous)); }

} // namespace zavra::ui

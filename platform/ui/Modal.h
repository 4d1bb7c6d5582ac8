#pragma once
// Every modal showing of a window goes through Modal, so windows can be driven without a human.
// run(): show modally and wait until closed (QDialog::exec for dialogs; other widgets are shown
// application-modal with a local event loop). showAndWait(): show without blocking the other
// windows and wait until this one is closed (the report previews). Production uses EventLoopModal;
// tests install a ScriptedModal. One instance per process; user-interface thread only.
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace zavra::ui {

class Modal {
public:
    virtual ~Modal() = default;
    // Returns the dialog's result code (QDialog::Accepted / Rejected or done()'s value); 0 for a
    // plain widget.
    virtual int run(QWidget& window) = 0;
    virtual int showAndWait(QWidget& window) = 0;

    static Modal& instance();
    // Takes ownership; null restores the event-loop runner. Returns the previous one.
    static std::unique_ptr<Modal> setInstance(std::unique_ptr<Modal> modal);
};

class EventLoopModal : public Modal {
public:
    int run(QWidget& window) override;
    int showAndWait(QWidget& window) override;
};

// A script acting on a shown window as the user would (type, click, Enter, Esc, accept).
using ModalScript = std::function<void(QWidget& window)>;

// Runs the next queued script on each window shown through the seam: the window is shown, the
// script runs, the window is hidden and its result returned. A window shown with no script left is
// rejected at once and recorded as unexpected.
class ScriptedModal : public Modal {
public:
    int run(QWidget& window) override;
    int showAndWait(QWidget& window) override;

    void queue(ModalScript script) { m_scripts.push_back(std::move(script)); }
    // Object names (or class names) of the windows shown, in order.
    const std::vector<QString>& shown() const { return m_shown; }
    int unexpected() const { return m_unexpected; }
    bool allScriptsUsed() const { return m_scripts.empty(); }

private:
    std::deque<ModalScript> m_scripts;
    std::vector<QString> m_shown;
    int m_unexpected = 0;
};

// Installs a ScriptedModal for the scope's life.
class ModalScope {
public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    ScriptedModal& operator*() { return *m_modal; }
    ScriptedModal* operator->() { return m_modal; }

private:
    ScriptedModal* m_modal;
    std::unique_ptr<Modal> m_previous;
};

inline int runModal(QWidget& window) { return Modal::instance().run(window); }
inline int showAndWait(QWidget& window) { return Modal::instance().showAndWait(window); }

} // namespace zavra::ui

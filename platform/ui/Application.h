#pragma once
// The module's application object: the owner of the module-wide windows and the one place where an
// exception that escaped a window handler ends up. The module installs its error dialog as the
// exception hook; with no hook installed the message goes to a plain error box.
// One per process; user-interface thread only.
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace zavra::ui {

class Application {
public:
    // sender: the object whose handler failed (may be null).
    using ExceptionHook = std::function<void(QObject* sender, std::exception_ptr error)>;

    static Application& instance();

    void setExceptionHook(ExceptionHook hook);
    void clearExceptionHook();
    bool hasExceptionHook() const { return static_cast<bool>(m_hook); }

    // Hands a failure to the hook (Abort is dropped). A failure that arrives while the hook handles
    // another one (a window the hook opened failing to print, say) reaches the hook once more, one
    // level deep; deeper than that, or when the hook itself fails, the original message is shown in
    // a plain error box instead, so a broken hook can neither end the program nor recurse.
    void handleException(QObject* sender, std::exception_ptr error);

    // The default handling: the failure's message in an error box.
    static void showDefault(std::exception_ptr error);

    // The text of a failure (what() of a std::exception, a generic text otherwise).
    static QString messageOf(std::exception_ptr error);

    // Parent of the module-wide singletons (search dialogs, error dialog, data module).
    QObject* owner();

private:
    ExceptionHook m_hook;
    static constexpr int kMaxHookDepth = 2; // the hook, and one failure while it runs
    int m_hookDepth = 0;
    QObject* m_owner = nullptr;
};

} // namespace zavra::ui

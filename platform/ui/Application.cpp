/*
 * Routes exceptions from window actions to one process-wide handler: Abort is always swallowed,
 * anything else goes to the installed hook or, when there is none, it throws, or hooks nest too
 * deeply, to the default error display. The instance also creates, on first request, a parentless
 * QObject that owner() keeps returning.
 */
#include "platform/ui/Application.h"

#include "platform/ui/Abort.h"
#include "platform/ui/Prompter.h"

namespace zavra::ui {

Application& Application::instance() {
    static Application app;
    return app;
}

void Application::setExceptionHook(ExceptionHook hook) { m_hook = std::move(hook); }

void Application::clearExceptionHook() { m_hook = nullptr; }

QString Application::messageOf(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro desconhecido.");
    }
}

void Application::showDefault(std::exception_ptr error) {
    try {
        showError(messageOf(error));
    } catch (...) {
        // Nothing left to tell the user with; never let it escape into the event loop.
    }
}

// A null pointer and Abort are dropped before any hook runs. The depth counter covers a hook whose
// own failure is handled here again: past kMaxHookDepth the default display is used instead. The
// hook is copied so a hook that replaces itself does not destroy the function while it runs; an
// Abort from the hook is dropped and any other exception falls back to the default display.
void Application::handleException(QObject* sender, std::exception_ptr error) {
    if (!error)
        return;
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        return;
    } catch (...) {
    }
    if (!m_hook || m_hookDepth >= kMaxHookDepth) {
        showDefault(error);
        return;
    }
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(m_hookDepth);
    try {
        ExceptionHook hook = m_hook; // the hook may replace itself
        hook(sender, error);
    } catch (const Abort&) {
    } catch (...) {
        showDefault(error);
    }
}

// Created on first call without a parent, so the instance keeps the same object for every later
// call.
QObject* Application::owner() {
    if (!m_owner) {
        m_owner = new QObject();
        m_owner->setObjectName(QStringLiteral("ModuleApplication"));
    }
    return m_owner;
}

} // namespace zavra::ui

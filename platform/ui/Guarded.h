#pragma once
// The event boundary. Every signal handler and event override that runs module code runs inside
// guarded(): Abort is dropped silently, any other failure goes to the application's exception hook,
// and nothing crosses Qt's event loop.
//
//   connect(button, &QPushButton::clicked, this, ui::guard(this, [this] { b_executaClick(); }));
#include "platform/ui/Abort.h"
#include "platform/ui/Application.h"

#include <type_traits>
#include <utility>

namespace zavra::ui {

// Runs f; returns true when it finished, false when it stopped (silently or with an error).
template <class F>
bool guarded(QObject* sender, F&& f) noexcept {
    try {
        std::forward<F>(f)();
        return true;
    } catch (const Abort&) {
    } catch (...) {
        Application::instance().handleException(sender, std::current_exception());
    }
    return false;
}

// Wraps a handler for connect(): the signal's arguments are passed on when the handler takes
// them, dropped when it takes none.
template <class F>
auto guard(QObject* sender, F f) {
    return [sender, f = std::move(f)](auto&&... args) mutable {
        guarded(sender, [&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    };
}

} // namespace zavra::ui

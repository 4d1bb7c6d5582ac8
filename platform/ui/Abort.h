#pragma once
// The silent stop: a window that has already told the user what is wrong (or has nothing to say)
// throws Abort to end the action. guarded() drops it at the event boundary; it never reaches the
// exception hook and shows nothing.
#include <exception>

namespace zavra::ui {

class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

[[noreturn]] inline void abort() { throw Abort(); }

} // namespace zavra::ui

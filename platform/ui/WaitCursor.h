#pragma once
// The hourglass for long work: shown while the object lives, restored when it goes, also when the
// work throws. Nests. User-interface thread only.
namespace zavra::ui {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace zavra::ui

#pragma once
// The clipboard, as a seam: production writes the system clipboard; tests read what was put there
// without touching it. User-interface thread only.
#include <QString>

#include <functional>

namespace zavra::ui {

class Clipboard {
public:
    static void setText(const QString& text);
    static QString text();
    // Replaces the clipboard with a sink (tests); an empty function restores the system clipboard.
    static void setSink(std::function<void(const QString&)> sink);
};

} // namespace zavra::ui

/*
 * Sends text either to a sink installed by tests or to the system clipboard. A function-local
 * static keeps the last text set, so text() answers while a sink is installed, and also when the
 * application has no clipboard.
 */
#include "platform/ui/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zavra::ui {

namespace {
std::function<void(const QString&)>& sink() {
    static std::function<void(const QString&)> s;
    return s;
}
QString& lastText() {
    static QString t;
    return t;
}
} // namespace

void Clipboard::setText(const QString& text) {
    lastText() = text;
    if (sink()) {
        sink()(text);
        return;
    }
    if (QClipboard* c = QGuiApplication::clipboard())
        c->setText(text);
}

QString Clipboard::text() {
    if (sink())
        return lastText();
    if (QClipboard* c = QGuiApplication::clipboard())
        return c->text();
    // With no QClipboard available, the last text set here is the answer.
    return lastText();
}

void Clipboard::setSink(std::function<void(const QString&)> s) { sink() = std::move(s); }

} // namespace zavra::ui

#include "platform/ui/PopupMenuKeys.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

namespace zavra::ui {

PopupMenuKeys::PopupMenuKeys(QWidget* window) : QObject(window), m_window(window) {
    qApp->installEventFilter(this);
}

PopupMenuKeys::~PopupMenuKeys() { qApp->removeEventFilter(this); }

void PopupMenuKeys::attach(QWidget* control, QMenu* menu) {
    m_menus.insert(control, menu);
    for (QAction* a : menu->actions())
        a->setShortcutContext(Qt::WidgetShortcut);
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    QPointer<QMenu> guard(menu);
    connect(control, &QWidget::customContextMenuRequested, menu, [control, guard](const QPoint& pos) {
        if (guard)
            guard->popup(control->mapToGlobal(pos));
    });
}

QMenu* PopupMenuKeys::menuOf(QWidget* control) const { return m_menus.value(control).data(); }

bool PopupMenuKeys::handleKey(QWidget* receiver, QKeyEvent* event) {
    int key = event->key();
    if (key == Qt::Key_Enter)
        key = Qt::Key_Return; // the keypad's Enter is Enter too
    if (key == Qt::Key_unknown || key == 0 || key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
        key == Qt::Key_Meta)
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const QKeySequence pressed(QKeyCombination(mods, Qt::Key(key)));
    for (QWidget* w = receiver; w; w = w == m_window ? nullptr : w->parentWidget()) {
        QMenu* menu = menuOf(w);
        if (!menu)
            continue;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isEnabled() || a->shortcut() != pressed)
                continue;
            a->trigger();
            return true;
        }
    }
    return false;
}

bool PopupMenuKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* receiver = qobject_cast<QWidget*>(watched);
    if (!receiver || receiver->window() != m_window || !m_window->isVisible())
        return false;
    // A key travels up to the parents when a control ignores it; the walk above already covered
    // them, so a key no menu took at the receiver is left alone on its way up.
    return handleKey(receiver, static_cast<QKeyEvent*>(event));
}

} // namespace zavra::ui

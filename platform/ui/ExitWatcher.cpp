#include "platform/ui/ExitWatcher.h"

#include "platform/ui/Guarded.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

namespace zavra::ui {

ExitWatcher::ExitWatcher(QWidget* box, QObject* sender, std::function<void()> onExit, QAbstractButton* searchButton)
    : QObject(box), m_box(box), m_sender(sender), m_onExit(std::move(onExit)), m_searchButton(searchButton) {
    box->installEventFilter(this);
}

bool ExitWatcher::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_box || m_delivering)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        m_entered = true;
        break;
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (!m_entered || reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        m_entered = false;
        // The box finishes losing the focus first, so a check that gives it back leaves it in
        // the state of a box that has the focus.
        m_delivering = true;
        QCoreApplication::sendEvent(m_box, event);
        m_delivering = false;
        guarded(m_sender, m_onExit);
        return true;
    }
    case QEvent::KeyPress:
        // F3 with any shift state presses the search button.
        if (m_searchButton && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F3) {
            if (m_searchButton->isEnabled())
                m_searchButton->click();
            return true;
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace zavra::ui

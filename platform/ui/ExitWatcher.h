#pragma once
// The "exit" of an edit box as the module's windows know it: the check a box runs when the user
// leaves it for another control of the same window (Tab, Enter, a click), and F3 pressing the
// box's search button.
//
// Only a box that was entered is left: focus lost because another window became active (a message
// box, a search dialog) or a menu opened is not an exit, and neither is a focus change that passes
// over a box without giving it the focus. The check runs inside ui::guarded, so a silent stop ends
// it quietly and any other failure goes to the error dialog; a check that sends the focus back to
// its box is safe (Qt then never gives the focus to the control the user was going to).
//
// Owned by the box (Qt parent); the search button must live as long as the box. User-interface
// thread only.
#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;

namespace zavra::ui {

class ExitWatcher : public QObject {
    Q_OBJECT
public:
    // sender: the object whose handler fails, for the error dialog (normally the window).
    ExitWatcher(QWidget* box, QObject* sender, std::function<void()> onExit, QAbstractButton* searchButton = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_box;
    QObject* m_sender;
    std::function<void()> m_onExit;
    QAbstractButton* m_searchButton;
    bool m_entered = false;
    bool m_delivering = false;
};

} // namespace zavra::ui

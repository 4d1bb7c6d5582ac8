#pragma once
// The shortcuts of popup menus, as the module's windows expect them: a key pressed in a control
// is first offered to the items of that control's popup menu, then to its parents' menus, up to
// the window's own. So a menu hung on a search panel can give Enter one meaning there while the
// window's menu gives it another everywhere else. The menus also open on a right click.
//
// The menus' items get widget-only shortcut contexts, so Qt never fires them on its own; this
// object routes the keys (an event filter on the application, acting on the window's controls
// only). Owned by the window (Qt child). User-interface thread only.
#include <QHash>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QMenu;
class QWidget;

namespace zavra::ui {

class PopupMenuKeys : public QObject {
    Q_OBJECT
public:
    explicit PopupMenuKeys(QWidget* window);
    ~PopupMenuKeys() override;

    // The control's popup menu (the window itself may have one).
    void attach(QWidget* control, QMenu* menu);
    QMenu* menuOf(QWidget* control) const;

    // Offers a key pressed in `receiver` to the menus; true when an item took it.
    bool handleKey(QWidget* receiver, QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    QHash<QWidget*, QPointer<QMenu>> m_menus;
};

} // namespace zavra::ui

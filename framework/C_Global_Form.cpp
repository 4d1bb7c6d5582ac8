/*
 * Builds the base window's frame: a white strip made of a 5-pixel top band, the 29-pixel tool bar
 * row and a 3-pixel bevel (37 pixels in all), above a content area that takes the rest.
 * EnterKeyRule filters every key press of the application. For an Enter aimed at the focused
 * control of its own window, it moves a grid to its next visible column, leaves Enter to a memo
 * under variant B, and otherwise moves the focus as Tab would.
 */
#include "framework/C_Global_Form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zavra::framework {

TF_Global_Form::TF_Global_Form(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = new QWidget(this);
    Panel_ToolBar->setObjectName(QStringLiteral("Panel_ToolBar"));
    Panel_ToolBar->setAutoFillBackground(true);
    QPalette white = Panel_ToolBar->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel_ToolBar->setPalette(white);
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = new QWidget(Panel_ToolBar);
    Panel_TopToolBar->setObjectName(QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = new QWidget(Panel_ToolBar);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(29);
    m_toolBarLayout = new QHBoxLayout(ToolBar1);
    m_toolBarLayout->setContentsMargins(0, 0, 0, 0);
    m_toolBarLayout->setSpacing(0);
    // The row starts with only a stretch, so buttons inserted in front of it stay left-aligned.
    m_toolBarLayout->addStretch(1);
    strip->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(3);
    strip->addWidget(Bevel_Panel);

    outer->addWidget(Panel_ToolBar);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentArea"));
    outer->addWidget(m_content, 1);

    setClientSize(400, 212);
}

void TF_Global_Form::setClientSize(int width, int height) { resize(width, height); }

EnterKeyRule::EnterKeyRule(QWidget* window, EnterRule rule) : QObject(window), m_window(window), m_rule(rule) {
    // Filtering the whole application lets the rule see a key before the window's controls do. The
    // filter is a child of the window, so it goes away with it.
    qApp->installEventFilter(this);
}

bool EnterKeyRule::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    auto* target = qobject_cast<QWidget*>(watched);
    // Both tests keep keys aimed at other windows, including dialogs opened from this one, out of
    // the rule.
    if (!target || !m_window->isAncestorOf(target) || target->window() != m_window)
        return false;
    // The event reaches the filter once per receiver: act on the focused control's copy only.
    QWidget* focused = m_window->focusWidget();
    if (target != focused)
        return false;
    return apply(m_window, focused, m_rule);
}

bool EnterKeyRule::apply(QWidget* window, QWidget* focused, EnterRule rule) {
    if (!focused)
        return false;
    QAbstractItemView* grid = nullptr;
    // Walks up from the focused control to the window, so an editor open inside a grid cell counts
    // as the grid.
    for (QWidget* w = focused; w && w != window; w = w->parentWidget())
        if ((grid = qobject_cast<QAbstractItemView*>(w)))
            break;
    if (grid) {
        QAbstractItemModel* model = grid->model();
        if (model && model->columnCount() > 0) {
            QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            const int column = current.isValid() ? current.column() : -1;
            // The next visible column, wrapping to the first.
            auto* table = qobject_cast<QTableView*>(grid);
            const int count = model->columnCount();
            int next = column;
            // Example with 4 columns and column 3 current: next wraps to 0, and if column 0 is
            // hidden it goes on to 1. With no current cell the column starts at -1, so the search
            // begins at column 0. The loop is bounded by count steps.
            for (int step = 0; step < count; ++step) {
                next = next < count - 1 ? next + 1 : 0;
                if (!table || !table->isColumnHidden(next))
                    break;
            }
            // An empty model (0 rows) leaves the grid as it is.
            if (row < model->rowCount())
                grid->setCurrentIndex(model->index(row, next));
        }
        return false; // the grid receives the key as well
    }
    if (rule == EnterRule::MemoKeepsEnter &&
        (qobject_cast<QPlainTextEdit*>(focused) || qobject_cast<QTextEdit*>(focused)))
        return false; // Enter makes a new line
    // Exactly what Tab does: the next control in tab order.
    QWidget* next = focused->nextInFocusChain();
    while (next && next != focused &&
           (!(next->focusPolicy() & Qt::TabFocus) || !next->isVisible() || !next->isEnabled() ||
            !window->isAncestorOf(next)))
        next = next->nextInFocusChain();
    // When no other control qualifies, the chain comes back to the focused one and the focus stays
    // where it is, yet the key is still swallowed.
    if (next && next != focused)
        next->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace zavra::framework

#pragma once
// Base windows of the module: a white tool bar strip across the top with the exit button at its left
// end, Esc as a second way to press the exit button, and the Enter-key rule (Enter moves on as Tab
// does). Derived windows add their controls below the strip (contentArea()) and keep all of this
// unless they replace a handler.
//
//   TF_Global_Form  -> TF_Single_Form   (variant A of the Enter rule; "&Sair", "Cerra la pantalla")
//   TF_Global_Form5 -> TF_Single_Form5  (variant B: a memo keeps Enter; "Fechar a tela")
//                      -> TF_Consult_Form5 (standard buttons, ordering a grid by a column title)
//
// Windows are QDialogs so the caller can show them modally or not; the caller owns and releases
// them (the bases never delete themselves). User-interface thread only.
#include <QDialog>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace zavra::framework {

class TF_Global_Form : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form(QWidget* parent = nullptr);

    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;

    // Where derived windows put their controls.
    QWidget* contentArea() const { return m_content; }
    // The tool bar row, for derived windows that add buttons after the exit button.
    QHBoxLayout* toolBarLayout() const { return m_toolBarLayout; }

protected:
    // 96-dpi client size of the window definition.
    void setClientSize(int width, int height);

private:
    QWidget* m_content = nullptr;
    QHBoxLayout* m_toolBarLayout = nullptr;
};

// Which Enter-key rule a window follows.
enum class EnterRule { MoveFocus, MemoKeepsEnter };

// Applies the Enter-key rule to key presses aimed at any control of a window, before the control
// sees them (the window's key preview). Used by the single-form bases and by the windows that
// repeat the rule without deriving from them.
class EnterKeyRule : public QObject {
    Q_OBJECT
public:
    EnterKeyRule(QWidget* window, EnterRule rule);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The rule itself, for a given focused control; true when the key is swallowed.
    static bool apply(QWidget* window, QWidget* focused, EnterRule rule);

private:
    QWidget* m_window;
    EnterRule m_rule;
};

} // namespace zavra::framework

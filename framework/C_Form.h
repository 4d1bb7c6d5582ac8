#pragma once
// TF_Single_Form: the ordinary window of the module (exit button "&Sair", Esc, Enter-key rule
// variant A). See C_Global_Form.h for the family.
#include "framework/C_Global_Form.h"

class QAction;
class QMenu;
class QToolButton;

namespace zavra::framework {

class TF_Single_Form : public TF_Global_Form {
    Q_OBJECT
public:
    explicit TF_Single_Form(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    // Closes the window. Derived windows may replace it; Esc runs whatever the button runs.
    virtual void B_SairClick();
    // Esc: a click of the exit button.
    void Sair1Click();
    // Lets pending repaints happen before creation goes on.
    void FormCreate();

private:
    EnterKeyRule* m_enterRule;
};

// Makes the flat, bold navy tool bar button of the module's windows.
QToolButton* makeToolButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                            int width, bool glyphAbove);

// The exit button at the left of a base window's tool bar and the popup menu whose item Sair1
// (shortcut Esc) presses it.
struct ExitControls {
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;
};
ExitControls makeExitControls(TF_Global_Form& window, const QString& hint, const QString& menuCaption, int width,
                              bool glyphAbove);

} // namespace zavra::framework

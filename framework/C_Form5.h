#pragma once
// TF_Single_Form5: the newer ordinary window (exit button "&Sair" with the glyph above, hint
// "Fechar a tela", Esc, Enter-key rule variant B: a memo keeps Enter for new lines).
#include "framework/C_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace zavra::framework {

class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);

    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* Sair1 = nullptr;

protected:
    virtual void B_SairClick();
    void Sair1Click();
    void FormCreate();

private:
    EnterKeyRule* m_enterRule;
};

} // namespace zavra::framework

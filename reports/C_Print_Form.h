#pragma once
// TF_Print_Form: the base of the report filter windows. A white tool bar with "&Visualiza",
// "&Imprime" and "&Sair"; the two report buttons run the derived window's B_VisualizaClick /
// B_ImprimeClick through a guard that first takes the focus off the current control (its exit
// step runs) and ignores a second click while an action started here is still running (a preview
// keeps this window usable). Both report buttons are enabled on showing only when the connected
// user holds the "print" right on the window's name (its object name, e.g.
// "F_Rel_Solicitacao_Material_Compra"). Enter moves to the next control (in a data grid, to the
// next column). PopupMenu1's Ctrl+L, Ctrl+P and Esc press the three buttons.
//
// While an action runs the window refuses to close, so a preview never outlives the data it
// shows. The caller creates the window, shows it modally (ui::runModal) and releases it.
// User-interface thread only.
#include <QDialog>

class QAction;
class QMenu;
class QToolButton;
class QVBoxLayout;

namespace zavra::compras {

class TF_Print_Form : public QDialog {
    Q_OBJECT
public:
    explicit TF_Print_Form(QWidget* parent = nullptr);

    QWidget* Panel_ToolBar = nullptr;
    QToolButton* B_Visualiza = nullptr;
    QToolButton* B_Imprime = nullptr;
    QToolButton* B_Sair = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Visualiza1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* Sair1 = nullptr;

    // Where derived windows put their controls.
    QWidget* contentArea() const { return m_content; }

    // A preview or print started from this window is running.
    bool botaoClicado() const { return BotaoClicado; }

protected:
    // The report actions of a derived window; Sender is the button clicked, so one handler serving
    // both buttons tells preview from print by comparing it with B_Visualiza. The base does nothing.
    virtual void B_VisualizaClick(QObject* Sender);
    virtual void B_ImprimeClick(QObject* Sender);
    // Closes the window.
    virtual void B_SairClick();

    void FormShow();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // The guard around both report buttons.
    void guarda(QToolButton* botao);

    bool BotaoClicado = false;
    QWidget* m_content = nullptr;
};

} // namespace zavra::compras

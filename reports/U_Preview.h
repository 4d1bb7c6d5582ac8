#pragma once
// TF_Preview ("Visualização"): the module's viewer window for a report with its data. Execute
// binds the report to the viewer ppViewer1 and shows the window modally; the report is produced
// once per showing, when the page box NumEdit1 (first in tab order) first gets the focus. The user
// pages with the four buttons, the page box and its keys (Page Up/Down run on across pages, Ctrl+
// Home/End go to the first/last page), zooms with the zoom list, prints with "&Imprime" (Ctrl+P)
// and leaves with "&Sair" (Esc); the status line shows the viewer's status.
//
// The caller owns the report and its data source and keeps them alive during Execute; it creates
// the window for one preview and releases it afterwards, also when Execute fails. Failures while
// producing or printing go to the application's error dialog. User-interface thread only.
#include <QDialog>

class QAction;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenu;
class QToolButton;

namespace zavra::report {
class DataSource;
class Report;
class ReportViewer;
} // namespace zavra::report

namespace zavra::compras {

class TNumEdit;

class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);

    // Shows the report over `source` and returns when the window has been closed.
    void Execute(report::Report& report, report::DataSource& source);

    QToolButton* B_Sair = nullptr;
    QToolButton* B_Imprime = nullptr;
    QGroupBox* Panel_Paginacao = nullptr;
    QToolButton* SpeedButton3 = nullptr; // first page
    QToolButton* SpeedButton4 = nullptr; // previous page
    TNumEdit* NumEdit1 = nullptr;
    QToolButton* SpeedButton5 = nullptr; // next page
    QToolButton* SpeedButton6 = nullptr; // last page
    QGroupBox* Panel_Zoom = nullptr;
    QComboBox* OmbrixComboBox1 = nullptr;
    report::ReportViewer* ppViewer1 = nullptr;
    QLabel* L_Status = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Imprime1 = nullptr;
    QAction* IrParaPagina1 = nullptr;
    QAction* Zoom1 = nullptr;
    QAction* Sair1 = nullptr;

    // The report has been produced into the viewer during this showing.
    bool Executed = false;

    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    // The paging keys of the page box; true when the key is taken (Enter only).
    bool NumEdit1KeyDown(QKeyEvent* event);
    void OmbrixComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void B_ImprimeClick();
    void B_SairClick();

protected:
    void showEvent(QShowEvent* event) override;
};

// The preview window of the print running now (null outside it).
extern TF_Preview* F_Preview;

} // namespace zavra::compras

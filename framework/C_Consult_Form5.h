#pragma once
// TF_Consult_Form5: the consultation window. Adds the standard tool bar buttons (Localizar,
// Detalhes, Imprime, Gráfico) and ordering of a data grid by a click on a column title. Derived
// windows give the buttons their meaning or hide them, and bind CliqueTitulo to their grids.
#include "framework/C_Form5.h"

#include <memory>

class QPrintDialog;
class QPrinter;
class QToolButton;

namespace zavra::db {
class Query;
}
namespace zavra::ui {
class DataGrid;
}

namespace zavra::framework {

class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QToolButton* B_Localiza = nullptr;
    QToolButton* b_detalhe = nullptr;
    QToolButton* b_imprime = nullptr;
    QToolButton* b_grafico = nullptr;
    // The printer selection dialog of derived windows that print; made on first use, with the
    // printer it sets up, and owned by the window.
    QPrintDialog* PrintDialog1 = nullptr;
    QPrinter* printer() const { return m_printer.get(); }

    // Shows PrintDialog1 modally (through the modal seam); true when the user chose a printer.
    bool executaPrintDialog1();

    // Orders the grid's query by the clicked column (ascending), keeping any filter: the
    // statement's lines from the last ORDER BY marker on are replaced.
    void CliqueTitulo(ui::DataGrid& grid, int column);
    // The same on a query and a field name, for windows that order a dataset themselves.
    static void ordenaPorCampo(db::Query& query, const QString& fieldName);

    // Leaves the window with no focused control.
    void B_LocalizaClick();
    // Binds CliqueTitulo to a grid's title clicks.
    void bindTitleClicks(ui::DataGrid& grid);

private:
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace zavra::framework

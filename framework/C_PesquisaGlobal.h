#pragma once
// The parameter-search dialog (first generation). The caller writes its statement straight into
// the dialog's Query, comparing the searched column with the bind parameter :WordSearch (for
// example "Where nome like :WordSearch"), gives any other parameter its value, sets ResultField
// and WordSearch, and calls Open. The typed text, upper-cased (a-z only) and trimmed, becomes a
// LIKE pattern by the "Modo de Pesquisa" buttons and is bound to :WordSearch. A column title click
// orders by that column, alternating ascending and descending (OrdenaPorTitulo).
//
// One instance for the module (F_PesquisaGlobal), created at library start and freed by LibExit;
// shown modally through ui::runModal. User-interface thread only.
#include "framework/C_PesquisaBase.h"

#include <vector>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace zavra::framework {

class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(db::Database& database, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal() override;

    // Shows the caller's statement and returns field ResultField (1-based) of the row picked with
    // OK, or Null; after OK the whole row is kept for GetResults. A statement the server rejects
    // throws before the dialog shows.
    db::Variant Open();
    // Column `index` (1-based) of the row picked by the last successful Open.
    db::Variant GetResults(int index) const;
    // Orders the grid's query by the clicked column, alternating ascending and descending; a
    // statement that will not run so is put back after the message "Erro no filtro!".
    void OrdenaPorTitulo(ui::DataGrid* grid, int column);

    int ResultField = 1;
    bool WordSearch = false;

    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    QAction* Pesquisar2 = nullptr;

    void FormShow();
    void B_PesquisaClick();
    void Pesquisar2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setSearchParameter();

    std::vector<db::Variant> Results;
};

extern TF_PesquisaGlobal* F_PesquisaGlobal;

} // namespace zavra::framework

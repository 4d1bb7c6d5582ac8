#pragma once
// The multi-select search dialog of the report filters: the field search of TF_PesquisaGlobal5
// (same choosers, case modes, comparisons with the typed value always bound, one row found accepted
// at once) over a caller's statement, grown with
//  - a status column: when a result column is named ATIVO (or the caller names its flag column)
//    the boxes "Ativos"/"Inativos" restrict the list to rows holding 1 or 0 there, and inactive
//    rows are drawn in red;
//  - multiple selection: a first column SEL (0/1) shown as tick boxes, edited in the query's
//    cache only (nothing reaches the server), with "Selecionar Todos", "Desmarcar Todos" and
//    "Inverter Seleção";
//  - a list of texts as result instead of one value.
//
// The caller fills parametrosPesquisa before each Open (only what differs from the defaults: every
// field goes back to its default after each use). One instance for the module
// (F_PesquisaGlobal5Report), created at library start and freed by LibExit; shown modally through
// ui::runModal. User-interface thread only.
#include "framework/C_PesquisaCampo.h"

#include <optional>

class QCheckBox;

namespace zavra::framework {

struct TParametrosPesquisa {
    QString Sql;                 // the caller's SELECT statement
    int ResultField = 1;         // 1-based among the data columns (after SEL in multiple selection)
    int DefaultField = 2;        // 1-based among the field chooser's entries
    int DefaultOperator = 3;     // 1-based in the operator chooser: 3 is "Contendo"
    QString nomeCampoAtivo;      // the status column (an identifier); empty: ATIVO when the result has it
    pgStyle Style = pgWordSearch; // carried; the dialog always shows its search panel
    bool utilizaMultiplasSelecao = false;
};

class TF_PesquisaGlobal5Report : public TF_PesquisaCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(db::Database& database, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    TParametrosPesquisa parametrosPesquisa;

    // Puts parametrosPesquisa back to its defaults.
    void ReiniciaParametros();

    // One lookup with parametrosPesquisa. After OK: in single selection the result column of the
    // current row (an empty text on an empty list); in multiple selection the one row of a one-row
    // list, else the ticked rows in the list's order (possibly none). Nothing after Cancel. When
    // the lookup cannot open (the server rejects the statement, too many columns, a status column
    // that is not an identifier) the failure goes to the application's error dialog and the result
    // is nothing. The parameters are back at their defaults afterwards in every case.
    std::optional<QStringList> Open();

    // The statement as the dialog wraps it, opened.
    void MontaConsulta();

    QToolButton* B_Localiza = nullptr;
    QFrame* pnlAtivo = nullptr;
    QCheckBox* chkAtivos = nullptr;
    QCheckBox* chkInativos = nullptr;
    ui::DataGrid* cxGrid1 = nullptr; // the list (DBGrid1 of the shared base)
    QFrame* pnlMultiplasSelecao = nullptr;
    QToolButton* b_SelecionarTodos = nullptr;
    QToolButton* b_DesmarcarTodos = nullptr;
    QToolButton* b_InverterSelecao = nullptr;

    // Handlers.
    void B_LocalizaClick();
    void Localizar1Click();
    void cxGrid1DblClick();
    void b_SelecionarTodosClick();
    void b_DesmarcarTodosClick();
    void b_InverterSelecaoClick();

    // Grid column numbers: the tick box, the nine text columns after it, the hidden status column.
    static constexpr int grdColunSelecionado = 0;
    static constexpr int grdAtivo = 10;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList wrapped() const;
    QStringList openSteps();
    void bindColumns();
    // Filters by the panel and the status boxes and reopens the list (no row count rule).
    void filtraLista();
    // What showing the dialog does: status boxes back to "Ativos", one search with the text left
    // in the box. A single row found here does not close the dialog.
    void prepareShowing();
    void tick(const std::function<int(int)>& value);

    bool m_statusShown = false; // the status panel is part of this lookup
    int m_selField = -1;        // the SEL field, -1 in single selection
    int m_statusField = -1;     // the status field, -1 when none
};

extern TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report;

} // namespace zavra::framework

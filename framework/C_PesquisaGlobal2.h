#pragma once
// The field-search dialog: lists the rows of a caller's statement, narrows them by a typed value
// compared with a chosen column, orders them by a click on a column title, and returns one column
// of the row the user picks (Null when the user cancels, or accepts an empty list). Every code box
// of the module fills itself through it.
//
// The caller's statement is wrapped so the dialog can filter and order by its column aliases:
//     SELECT * FROM (
//     <the caller's statement, one entry>
//     )
//     /* Clausula WHERE */
//     /* Clausula ORDER BY */
// A search puts its filter line right after the WHERE marker; a title click replaces everything
// from the ORDER BY marker on. The typed value always travels as a bound parameter. The search
// button sits in the panel.
//
// One instance for the module (F_PesquisaGlobal2), created at library start and freed by LibExit,
// reused by every lookup; shown modally through ui::runModal. Between lookups it keeps its query
// closed, its statement, and the search box, choosers and case mode as the user left them.
// User-interface thread only.
#include "framework/C_PesquisaCampo.h"

namespace zavra::framework {

class TF_PesquisaGlobal2 : public TF_PesquisaCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(db::Database& database, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal2() override;

    // Shows the rows of SQL and returns field ResultField (1-based) of the row picked with OK, or
    // Null. DefaultField and DefaultOperator (1-based) preselect the choosers. A statement the
    // server rejects throws before the dialog shows.
    db::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    QToolButton* B_Pesquisa = nullptr;

    // Handlers.
    void B_PesquisaClick();
    void Localizar1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// The module's instance (library start creates it, LibExit frees it).
extern TF_PesquisaGlobal2* F_PesquisaGlobal2;

} // namespace zavra::framework

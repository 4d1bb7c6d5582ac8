#pragma once
// The field-search dialog with an initial order (fifth generation): the same wrapped statement,
// comparisons and title-click ordering as TF_PesquisaGlobal2 (see C_PesquisaCampo.h), plus:
//  - an order column for the first listing ("ORDER BY "<column>"" after the ORDER BY marker);
//  - a column named ROWID is counted by ResultField and DefaultField but never shown nor offered;
//  - a search that finds exactly one row accepts it at once, as OK would; one that finds several
//    moves to the first and ends the command silently (the focus stays where it was);
//  - the search button sits in the tool bar and is enabled only while the search box holds text.
//
// One instance for the module (F_PesquisaGlobal5), created at library start and freed by LibExit;
// shown modally through ui::runModal. User-interface thread only.
#include "framework/C_PesquisaCampo.h"

namespace zavra::framework {

class TF_PesquisaGlobal5 : public TF_PesquisaCampo {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(db::Database& database, QWidget* parent = nullptr);
    ~TF_PesquisaGlobal5() override;

    // As TF_PesquisaGlobal2::Open; DefaultOperator follows this dialog's chooser order (1
    // "Iniciado", 2 "Finalizado", 3 "Contendo", then "=" to "<>"); OrderField, when not empty, is
    // the column the list is first ordered by.
    db::Variant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                     const QString& OrderField);

    QToolButton* B_Localiza = nullptr;

    // Searches; with one row found the dialog accepts it, with several the command stops silently.
    void B_LocalizaClick();
    void Localizar1Click();
    void QueryAfterOpen();

protected:
    void showEvent(QShowEvent* event) override;
    void fieldsListed() override;
};

extern TF_PesquisaGlobal5* F_PesquisaGlobal5;

} // namespace zavra::framework

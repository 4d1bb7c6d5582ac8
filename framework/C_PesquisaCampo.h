#pragma once
// What the field-search dialogs (TF_PesquisaGlobal2, TF_PesquisaGlobal5) share: the caller's
// statement wrapped so the dialog can filter and order by its column aliases (see
// pesquisa::wrappedStatement), the column chooser ComboBox1, the operator chooser ComboBox2, the
// search box, the case mode buttons, the hidden "&Tabela" button, the search (a filter line after
// the WHERE marker, the typed value always a bound parameter) and the title click (ORDER BY after
// its marker). Each dialog lays out the panel and says what searching does after the filter.
//
// Only TF_PesquisaGlobal2 and TF_PesquisaGlobal5 derive from it; ownership as TF_PesquisaBase.
// User-interface thread only.
#include "framework/C_PesquisaBase.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace zavra::framework {

// What a search dialog shows: the bare list, or the list with the search panel.
enum pgStyle { pgSingle = 0, pgWordSearch = 1 };

class TF_PesquisaCampo : public TF_PesquisaBase {
    Q_OBJECT
public:
    // The comparison for an operator and a value; binds the value (see pesquisa::predicado).
    QString Predicado(const QString& operador, const QString& valor);

    QToolButton* B_Tabela = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QAction* Localizar1 = nullptr;

    // Orders the list by the clicked column.
    void DBGrid1TitleClick(int column);

protected:
    // `operators`: the entries of ComboBox2, in this dialog's order.
    TF_PesquisaCampo(db::Database& database, const Look& look, const QStringList& operators, QWidget* parent);

    // One lookup of the wrapped statement `lines`: with the panel (Style pgWordSearch) the choosers
    // list the statement's columns, DefaultField and DefaultOperator (1-based) preselected, and
    // `searchButton` shows. See TF_PesquisaBase::lookup for the result.
    db::Variant lookupFields(const QStringList& lines, int ResultField, int DefaultField, int DefaultOperator,
                             pgStyle Style, QWidget* searchButton);
    // The column chooser was just filled and its default chosen.
    virtual void fieldsListed() {}
    // Filters the list by the chosen column, operator, case mode and the typed value; the list is
    // open again afterwards.
    void search();

    bool m_panelShown = false; // the last lookup shows the search panel

    // The case mode chosen with the radio buttons.
    pesquisa::CaseMode caseMode() const;
};

} // namespace zavra::framework

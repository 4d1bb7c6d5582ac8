/*
 * Builds the search-panel controls that the field-search dialogs share, and runs their lookup,
 * search and title-click ordering against the dialog's Query. The constructor creates the controls
 * without placing them, because each derived dialog lays them out. It also sets a tab chain that
 * ends at the grid and sends title clicks to DBGrid1TitleClick. lookupFields reloads the statement
 * inside TF_PesquisaBase::lookup, shows or hides the panel, and refills the column chooser. search
 * and DBGrid1TitleClick pass the chooser and case state to pesquisa helpers and then reopen Query.
 * m_panelShown keeps the last lookup's panel state for the derived dialogs to read.
 */
#include "framework/C_PesquisaCampo.h"

#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/PopupMenuKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

namespace zavra::framework {

TF_PesquisaCampo::TF_PesquisaCampo(db::Database& database, const Look& look, const QStringList& operators,
                                   QWidget* parent)
    : TF_PesquisaBase(database, look, parent) {
    addToolBarDivider();
    B_Tabela = addToolButton(QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"));
    // Kept hidden; TF_PesquisaGlobal5 still passes it to addToolButton when it adds B_Localiza.
    B_Tabela->hide();

    // The panel's controls; each dialog lays them out.
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    // The derived dialog supplies these entries in its own order, so the same DefaultOperator
    // selects different operators: 1 is "Contendo" in TF_PesquisaGlobal2 but "Iniciado" in
    // TF_PesquisaGlobal5.
    ComboBox2->addItems(operators);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    QFont small(QStringLiteral("Tahoma"));
    small.setPixelSize(10);
    small.setBold(true);
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        r->setFont(small);
    // Upper case is the starting mode, and caseMode also falls back to it when neither of the
    // other two buttons is checked.
    RadioMaiuscula->setChecked(true);

    Localizar1 = panelItem();
    keys()->attach(this, PopupMenu1);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);

    // The handler is wrapped by ui::guard.
    connect(DBGrid1, &ui::DataGrid::titleClicked, this, ui::guard(this, [this](int c) { DBGrid1TitleClick(c); }));
}

db::Variant TF_PesquisaCampo::lookupFields(const QStringList& lines, int ResultField, int DefaultField,
                                           int DefaultOperator, pgStyle Style, QWidget* searchButton) {
    return lookup(
        [&] {
            // Runs as lookup's preparation step, so a statement that fails to open stops the
            // lookup before the dialog shows.
            Query.close();
            Query.setSql(lines);
            Query.open();

            // Recorded for derived dialogs; TF_PesquisaGlobal5::showEvent reads it to choose where
            // focus goes.
            m_panelShown = Style == pgWordSearch;
            searchButton->setVisible(m_panelShown);
            Panel1->setVisible(m_panelShown);
            Pesquisar1->setEnabled(m_panelShown);
            if (m_panelShown) {
                ComboBox1->clear();
                ComboBox1->addItems(Query.fieldNames());
                // DefaultField is 1-based: 2 selects the statement's second column, and 0 gives
                // index -1, which leaves no current entry.
                ComboBox1->setCurrentIndex(DefaultField - 1);
                // The hook runs after the default is selected, so an override that removes an
                // entry (ROWID in TF_PesquisaGlobal5) works on a chooser whose choice is already
                // made.
                fieldsListed();
                ComboBox2->setCurrentIndex(DefaultOperator - 1);
            }
        },
        ResultField);
}

QString TF_PesquisaCampo::Predicado(const QString& operador, const QString& valor) {
    return pesquisa::predicado(Query, operador, valor);
}

pesquisa::CaseMode TF_PesquisaCampo::caseMode() const {
    if (RadioMinuscula->isChecked())
        return pesquisa::CaseMode::Minusculas;
    if (RadioIdentico->isChecked())
        return pesquisa::CaseMode::Identico;
    return pesquisa::CaseMode::Maiusculas;
}

void TF_PesquisaCampo::search() {
    // The hourglass stays until the function returns, and that includes the reopen.
    ui::WaitCursor wait;
    pesquisa::filtra(Query, ComboBox1->currentText(), caseMode(), ComboBox2->currentText(), Word_Search->text(),
                     [this](const QString& o, const QString& v) { return Predicado(o, v); });
    // filtra changes the statement, so the query is opened again to show the filtered rows.
    Query.open();
}

void TF_PesquisaCampo::DBGrid1TitleClick(int column) {
    ui::WaitCursor wait;
    // Orders by the field behind the clicked grid column; the column index is not used directly.
    pesquisa::ordena(Query, DBGrid1->columnFieldName(column));
    Query.open();
}

} // namespace zavra::framework

/*
 * Runs the field-search dialog whose search button, B_Localiza, sits in the tool bar and is
 * enabled only while the search box holds text; it also hides any ROWID column. Open wraps the
 * caller's SQL, may add an ORDER BY line for OrderField, and calls lookupFields with B_Localiza as
 * the button to show or hide. QueryAfterOpen is hooked to Query's afterOpen event, which the
 * destructor clears, and it hides ROWID grid columns after every open. fieldsListed removes ROWID
 * from the column chooser. B_LocalizaClick searches, accepts a lone row as OK would, and with
 * several rows moves to the first and aborts.
 */
#include "framework/C_PesquisaGlobal5.h"

#include "platform/ui/Abort.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/PopupMenuKeys.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::framework {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
// The comparison ignores case, so "rowid" and "RowId" count as ROWID.
bool isRowId(const QString& name) { return name.toUpper() == QStringLiteral("ROWID"); }
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(db::Database& database, QWidget* parent)
    : TF_PesquisaCampo(database,
                       {QStringLiteral("F_PesquisaGlobal5"), QSize(540, 438), 65, true, QStringLiteral("&Localizar"),
                        QStringLiteral("Localizar1")},
                       {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                        QStringLiteral(">="), QStringLiteral("<>")},
                       parent) {
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), B_Tabela);
    // The search box starts empty, so the button starts disabled; textChanged keeps it in step
    // from then on.
    B_Localiza->setEnabled(false);

    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    auto* radios = new QVBoxLayout();
    radios->setSpacing(0);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        radios->addWidget(r);
    panel->addWidget(ComboBox1);
    panel->addWidget(ComboBox2);
    panel->addWidget(Word_Search, 1);
    panel->addLayout(radios);
    keys()->attach(Word_Search, PopupMenu2); // the search box only: Enter elsewhere in the panel is OK

    // The hook is cleared in the destructor, so no later open of Query calls QueryAfterOpen on a
    // destroyed object.
    Query.events().afterOpen = [this](db::Query&) { QueryAfterOpen(); };

    connect(B_Localiza, &QToolButton::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    // The keyboard paths search whether or not the button is enabled.
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guard(this, [this] { Localizar1Click(); }));
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() { Query.events().afterOpen = nullptr; }

db::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField) {
    QStringList lines = pesquisa::wrappedStatement(SQL);
    // The column is trimmed and quoted: "nome " adds "ORDER BY " followed by
    // pesquisa::quoted("nome") after the wrapped statement.
    if (!OrderField.isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + pesquisa::quoted(OrderField.trimmed()));
    return lookupFields(lines, ResultField, DefaultField, DefaultOperator, Style, B_Localiza);
}

void TF_PesquisaGlobal5::fieldsListed() {
    // The selection is made first and stays on its entry when ROWID goes.
    for (int i = ComboBox1->count() - 1; i >= 0; --i)
        if (isRowId(ComboBox1->itemText(i))) {
            ComboBox1->removeItem(i);
            break;
        }
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_panelShown) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        // Selecting all lets new typing replace the text left over from the previous lookup.
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    // Every open rebuilds the grid's columns, so ROWID is hidden again each time, and each
    // matching column is hidden.
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (isRowId(DBGrid1->columnFieldName(c)))
            DBGrid1->setColumnVisible(c, false);
}

void TF_PesquisaGlobal5::B_LocalizaClick() {
    search();
    // When no row is found, neither branch runs and the empty list stays on screen.
    const int rows = Query.recordCount();
    if (rows == 1) {
        B_OKClick(); // the only row is the answer
    } else if (rows >= 2) {
        Query.first();
        ui::abort(); // nothing else: the focus stays where it was
    }
}

void TF_PesquisaGlobal5::Localizar1Click() {
    B_LocalizaClick();
    // With several rows ui::abort ends the command first, so the grid takes focus only in the
    // other cases.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

} // namespace zavra::framework

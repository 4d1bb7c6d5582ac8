/*
 * Places the shared panel controls in a single row with the search button last, and sends the
 * button, Pesquisar1 and Localizar1 to the shared search. Open wraps the caller's SQL with
 * pesquisa::wrappedStatement and runs lookupFields, which shows or hides B_Pesquisa along with the
 * panel. When the dialog shows, focus goes to the search box if it is visible and enabled,
 * otherwise to the grid.
 */
#include "framework/C_PesquisaGlobal2.h"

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

namespace zavra::framework {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

TF_PesquisaGlobal2::TF_PesquisaGlobal2(db::Database& database, QWidget* parent)
    : TF_PesquisaCampo(database,
                       {QStringLiteral("F_PesquisaGlobal2"), QSize(705, 440), 76, false, QStringLiteral("&Pesquisar"),
                        QStringLiteral("Localizar1")},
                       {QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                        QStringLiteral(">="), QStringLiteral("<>")},
                       parent) {
    Panel1->setFixedHeight(51);
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    Word_Search->setFixedWidth(196);
    B_Pesquisa = makeSearchButton();
    B_Pesquisa->setAutoRaise(true);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    // This order sets the left-to-right order of the row: column, operator, value, case modes,
    // button.
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBox1, ComboBox2, Word_Search, RadioMaiuscula,
                                                     RadioMinuscula, RadioIdentico, B_Pesquisa})
        panel->addWidget(w);
    panel->addStretch(1);
    keys()->attach(Panel1, PopupMenu2);

    connect(B_Pesquisa, &QToolButton::clicked, this, ui::guard(this, [this] { B_PesquisaClick(); }));
    // Pesquisar1 goes through the button's click, so both routes run B_PesquisaClick.
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_Pesquisa->click(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guard(this, [this] { Localizar1Click(); }));

    centreOnScreen();
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

db::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style) {
    // Passing B_Pesquisa means pgSingle hides the button together with the panel.
    return lookupFields(pesquisa::wrappedStatement(SQL), ResultField, DefaultField, DefaultOperator, Style,
                        B_Pesquisa);
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // isVisibleTo is measured against the dialog, so a hidden panel sends focus to the grid even
    // before the dialog itself is visible.
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal2::B_PesquisaClick() { search(); }

void TF_PesquisaGlobal2::Localizar1Click() {
    // After the search, focus moves to the grid for picking a row.
    B_PesquisaClick();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

} // namespace zavra::framework

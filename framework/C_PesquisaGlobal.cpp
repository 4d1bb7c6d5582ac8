/*
 * Runs the first-generation parameter search. The caller writes a statement into Query that
 * compares a column with :WordSearch, and the dialog binds a LIKE pattern built from the search
 * box and the mode buttons. The constructor lays out the mode row and the search row in Panel1 and
 * wires the search button, both search actions and the grid's title click. Open runs FormShow
 * inside TF_PesquisaBase::lookup, and its last callback copies every field of Query's current row
 * into Results, which GetResults reads 1-based. OrdenaPorTitulo splits the grid's statement text
 * at its first "where" and "order by" and rebuilds it with a new ORDER BY, restoring the old text
 * if the result fails to open.
 */
#include "framework/C_PesquisaGlobal.h"

#include "platform/ui/Abort.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/PopupMenuKeys.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace zavra::framework {

// The module's single instance.
TF_PesquisaGlobal* F_PesquisaGlobal = nullptr;

TF_PesquisaGlobal::TF_PesquisaGlobal(db::Database& database, QWidget* parent)
    : TF_PesquisaBase(database,
                      {QStringLiteral("F_PesquisaGlobal"), QSize(426, 336), 76, false, QStringLiteral("&Pesquisar"),
                       QStringLiteral("Pesquisar2")},
                      parent) {
    Panel1->setFixedHeight(62);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    panel->setSpacing(2);
    auto* modes = new QHBoxLayout();
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont italic(QStringLiteral("Times New Roman"));
    italic.setItalic(true);
    RadioButton1 = new QRadioButton(QStringLiteral("Conteúdo"), Panel1);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setToolTip(QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"));
    RadioButton2 = new QRadioButton(QStringLiteral("Iniciado por"), Panel1);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setToolTip(QStringLiteral("Considera o início do campo para executar a pesquisa"));
    RadioButton3 = new QRadioButton(QStringLiteral("Finalizado por"), Panel1);
    RadioButton3->setObjectName(QStringLiteral("RadioButton3"));
    RadioButton3->setToolTip(QStringLiteral("Considera o final do campo para executar a pesquisa"));
    RadioButton1->setChecked(true);
    modes->addWidget(Label1);
    for (QRadioButton* r : {RadioButton1, RadioButton2, RadioButton3}) {
        r->setFont(italic);
        modes->addWidget(r);
    }
    modes->addStretch(1);
    auto* search = new QHBoxLayout();
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(311);
    B_Pesquisa = makeSearchButton();
    search->addWidget(Word_Search);
    search->addWidget(B_Pesquisa);
    search->addStretch(1);
    panel->addLayout(modes);
    panel->addLayout(search);

    // No menu of the window's own: F3, Enter-for-OK and Esc belong to the grid.
    Pesquisar2 = panelItem();
    keys()->attach(Panel1, PopupMenu2);

    setTabOrder(RadioButton1, RadioButton2);
    setTabOrder(RadioButton2, RadioButton3);
    setTabOrder(RadioButton3, Word_Search);
    setTabOrder(Word_Search, DBGrid1);

    connect(B_Pesquisa, &QToolButton::clicked, this, ui::guard(this, [this] { B_PesquisaClick(); }));
    // Pesquisar1 goes through the button's click, so the menu and the button share one path.
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_Pesquisa->click(); }));
    connect(Pesquisar2, &QAction::triggered, this, ui::guard(this, [this] { Pesquisar2Click(); }));
    connect(DBGrid1, &ui::DataGrid::titleClicked, this,
            ui::guard(this, [this](int c) { OrdenaPorTitulo(DBGrid1, c); }));

    centreOnScreen();
}

TF_PesquisaGlobal::~TF_PesquisaGlobal() = default;

void TF_PesquisaGlobal::setSearchParameter() {
    // With " ab " typed, the pattern is "AB%" under "Iniciado por", "%AB" under "Finalizado por"
    // and "%AB%" under "Conteúdo".
    const QString value = pesquisa::maiusculas(Word_Search->text()).trimmed();
    QString pattern;
    if (RadioButton2->isChecked())
        pattern = value + QLatin1Char('%');
    else if (RadioButton3->isChecked())
        pattern = QLatin1Char('%') + value;
    else
        pattern = QLatin1Char('%') + value + QLatin1Char('%');
    Query.param(QStringLiteral("WordSearch")).setAsText(pattern);
}

void TF_PesquisaGlobal::FormShow() {
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch)
        setSearchParameter(); // from the empty box: every row whose column is not null
    // Closing first makes the reopen run with the newly bound parameter, even on an instance
    // reused from an earlier lookup.
    Query.close();
    Query.open();
}

db::Variant TF_PesquisaGlobal::Open() {
    // FormShow before showing, so a statement the server rejects abandons the lookup.
    return lookup([this] { FormShow(); }, ResultField, [this] {
        std::vector<db::Variant> row;
        if (Query.isActive())
            for (int f = 0; f < Query.fieldCount(); ++f)
                row.push_back(Query.field(f).value());
        Results = std::move(row);
    });
}

db::Variant TF_PesquisaGlobal::GetResults(int index) const {
    // The valid range is 1 to Results.size(). With 3 columns, index 3 returns Results[2], while 0
    // or 4 throws std::out_of_range.
    if (index < 1 || index > static_cast<int>(Results.size()))
        throw std::out_of_range(
            QStringLiteral("Coluna %1 fora do resultado da pesquisa (%2 colunas).").arg(index).arg(Results.size())
                .toStdString());
    return Results[static_cast<size_t>(index - 1)];
}

void TF_PesquisaGlobal::showEvent(QShowEvent* event) {
    // The base handler runs first, and then focus goes to the search box if word search is on,
    // otherwise to the grid.
    QDialog::showEvent(event);
    if (WordSearch)
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal::keyPressEvent(QKeyEvent* event) {
    // Esc cancels only from the grid (its menu takes it there); elsewhere it does nothing.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_PesquisaGlobal::B_PesquisaClick() {
    ui::WaitCursor wait;
    setSearchParameter();
    Query.close();
    Query.open();
}

void TF_PesquisaGlobal::Pesquisar2Click() {
    B_PesquisaClick();
    // Searches, then moves focus to the grid so the user can pick from the new list.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal::OrdenaPorTitulo(ui::DataGrid* grid, int column) {
    // Kept in an optional so the hourglass can be dropped before the error message.
    std::optional<ui::WaitCursor> wait(std::in_place);
    // Without a grid or a dataset there is nothing to reorder, so the function returns without a
    // message.
    db::Query* query = grid ? grid->dataSet() : nullptr;
    if (!query)
        return;
    const QStringList lines = query->sql();
    QString text; // every line followed by a line break, as the statement's text is kept
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // These values are saved before setSql and set again after it, in both the normal path and the
    // recovery path, so bound values such as :WordSearch still hold after the rewrite.
    const db::Params kept = query->params();

    const QString lower = text.toLower();
    // These are the first occurrences anywhere in the text, found in the lower-cased copy, so
    // "WHERE" and "Order By" are both found.
    const int w = static_cast<int>(lower.indexOf(QStringLiteral("where")));
    const int o = static_cast<int>(lower.indexOf(QStringLiteral("order by")));
    // With "select * from t where a=1\r\n", end points just before the "\r\n"; w is 16, and the
    // filter starts at 22 and is "a=1".
    const int end = static_cast<int>(text.size()) - 2; // less the final line break
    // Gives an empty piece when the range is empty or reversed. For example, when "order by" comes
    // before "where", the filter comes out empty.
    auto piece = [&](int from, int to) { return from < to ? text.mid(from, to - from) : QString(); };
    QString base = text;
    QString filter;
    QString oldOrder;
    // Each part starts at the second character after its keyword.
    if (w >= 0 && o < 0) {
        base = text.left(w);
        filter = piece(w + 6, end);
    } else if (o >= 0 && w < 0) {
        base = text.left(o);
        oldOrder = piece(o + 9, end);
    } else if (w >= 0 && o >= 0) {
        base = text.left(w);
        filter = piece(w + 6, o);
        oldOrder = piece(o + 9, end);
    }
    QString statement = base;
    // The old filter is kept, trimmed, and a blank one is dropped.
    if (!filter.trimmed().isEmpty())
        statement += QStringLiteral(" where ") + filter.trimmed();
    const QString name = pesquisa::quoted(grid->columnFieldName(column));
    const QString ascending = QStringLiteral(" ASC /* ORDER ASC */");
    const QString direction = text.contains(QStringLiteral(" order by ") + name + ascending)
                                  ? QStringLiteral(" DESC /* ORDER DESC */")
                                  : ascending;
    // An order written by this function carries a direction after the name, so it never equals the
    // bare quoted name and the new order is always added.
    if (oldOrder != name)
        statement += QStringLiteral(" order by ") + name + direction;

    // The rebuilt statement replaces the old lines as a single line.
    query->setSql(QStringList{statement});
    query->params() = kept;
    try {
        query->close();
        query->open();
    } catch (const std::exception&) {
        wait.reset(); // the message is not shown under the hourglass
        ui::showError(QStringLiteral("Erro no filtro!"), this);
        // Puts back the original lines and parameters and reopens them, so the grid shows what it
        // showed before the click.
        query->setSql(lines);
        query->params() = kept;
        query->close();
        query->open();
        // Once the message has been shown and the old statement restored, ui::abort ends the
        // command.
        ui::abort();
    }
}

} // namespace zavra::framework

/*
 * Holds the statement editing behind the search dialogs and the dialog frame they share. A search
 * statement is a list of lines in which two comment markers fence the filter and the ordering.
 * filtra rewrites the lines between the markers, ordena rewrites everything from the ORDER BY
 * marker on, and predicado binds the typed value as a parameter. The dialog routes every way of
 * accepting through B_OK, and lookup runs one modal search.
 */
#include "framework/C_PesquisaBase.h"

#include "framework/C_Form.h"
#include "platform/db/Param.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PopupMenuKeys.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zavra::framework {

// ---- the comparison machinery -----------------------------------------------------------------

namespace pesquisa {

QString maiusculas(QString text) {
    // Only the ASCII letters change, so "ação" becomes "AçãO".
    for (QChar& c : text)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

QString minusculas(QString text) {
    for (QChar& c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return text;
}

QString quoted(const QString& name) {
    QString inner = name;
    // Example: a column named my"col becomes "my""col", so the name cannot end the identifier
    // early.
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int lastLineContaining(const QStringList& lines, const QString& text) {
    // Searches from the end, so when a marker's text also occurs earlier, the last occurrence is
    // the one used.
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

QStringList wrappedStatement(const QString& sql) {
    // The dialog's statement becomes a subquery, so the filter and ordering lines after it refer
    // to its result columns. The WHERE marker is at index 3 and the ORDER BY marker at index 4.
    return {QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(")"), marcadorWhere, marcadorOrderBy};
}

QString predicado(db::Query& query, const QString& operador, const QString& valor) {
    const QString v = valor.trimmed();
    QString comparison;
    QString bound = v;
    if (operador == QStringLiteral("Contendo")) {
        comparison = QStringLiteral("LIKE");
        bound = QLatin1Char('%') + v + QLatin1Char('%');
    } else if (operador == QStringLiteral("Iniciado")) {
        comparison = QStringLiteral("LIKE");
        bound = v + QLatin1Char('%');
    } else if (operador == QStringLiteral("Finalizado")) {
        comparison = QStringLiteral("LIKE");
        bound = QLatin1Char('%') + v;
    } else if (operador == QStringLiteral("=") || operador == QStringLiteral("<") || operador == QStringLiteral("<=") ||
               operador == QStringLiteral(">") || operador == QStringLiteral(">=") ||
               operador == QStringLiteral("<>")) {
        comparison = operador;
    } else {
        // This throws before the parameter is set, so an unknown operator leaves the query
        // untouched.
        throw std::invalid_argument(QStringLiteral("Operador de pesquisa desconhecido: '%1'")
                                        .arg(operador)
                                        .toStdString());
    }
    // The typed text never becomes statement text: it is a value of type text.
    query.param(parametroValor).setAsText(bound);
    // Example: "  abc " with "Contendo" is bound as "%abc%", and the function returns " LIKE
    // :VALOR_PESQUISA".
    return QLatin1Char(' ') + comparison + QStringLiteral(" :") + parametroValor;
}

void filtra(db::Query& query, const QString& campo, CaseMode mode, const QString& operador, const QString& texto,
            const std::function<QString(const QString&, const QString&)>& comparacao) {
    QStringList lines = query.sql();
    const int where = lastLineContaining(lines, marcadorWhere);
    const int order = lastLineContaining(lines, marcadorOrderBy);
    // The WHERE marker must come before the ORDER BY marker; a statement built by wrappedStatement
    // has both.
    if (where < 0 || order < 0 || order < where)
        throw std::logic_error("a consulta de pesquisa não tem as marcas de filtro e ordem");
    // Everything from the WHERE marker up to the ORDER BY marker goes: the previous filter too.
    const QString marker = lines.at(where);
    // On a fresh wrapped statement where is 3 and order is 4, so only the marker line goes. After
    // an earlier filter, the marker and the old WHERE line both go.
    lines.erase(lines.begin() + where, lines.begin() + order);

    QString value;
    QString expression;
    switch (mode) {
    case CaseMode::Maiusculas:
        value = maiusculas(texto);
        expression = QStringLiteral("Upper(%1)").arg(quoted(campo));
        break;
    case CaseMode::Minusculas:
        value = minusculas(texto);
        expression = QStringLiteral("Lower(%1)").arg(quoted(campo));
        break;
    case CaseMode::Identico:
        value = texto;
        expression = quoted(campo);
        break;
    }
    // comparacao receives the value already converted for the case mode. The lines are only a
    // copy, so a throw from comparacao leaves the query's statement as it was.
    const QString comparison = comparacao(operador, value);
    // The marker goes back to its place and the new WHERE line follows it, so the ORDER BY marker
    // again comes right after the filter.
    lines.insert(where, marker);
    lines.insert(where + 1, QStringLiteral("WHERE ") + expression + comparison);
    query.setSql(lines);
}

void ordena(db::Query& query, const QString& campo) {
    QStringList lines = query.sql();
    const int order = lastLineContaining(lines, marcadorOrderBy);
    // Without a marker nothing is removed and both lines are appended at the end. Example:
    // ordena(q, "NOME") ends the lines with the marker and ORDER BY "NOME".
    if (order >= 0)
        lines.erase(lines.begin() + order, lines.end());
    lines.append(marcadorOrderBy);
    lines.append(QStringLiteral("ORDER BY ") + quoted(campo));
    query.setSql(lines);
}

} // namespace pesquisa

// ---- the window -------------------------------------------------------------------------------

QWidget* makeSearchToolBar(QWidget* window, QHBoxLayout** buttons) {
    auto* strip = new QWidget(window);
    strip->setObjectName(QStringLiteral("Panel_ToolBar"));
    strip->setAutoFillBackground(true);
    QPalette white = strip->palette();
    white.setColor(QPalette::Window, Qt::white);
    strip->setPalette(white);
    strip->setFixedHeight(37);
    auto* column = new QVBoxLayout(strip);
    // The 5-pixel top margin, the 29-pixel row and the 3-pixel bevel add up to the strip's fixed
    // 37 pixels.
    column->setContentsMargins(0, 5, 0, 0);
    column->setSpacing(0);
    auto* bar = new QWidget(strip);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setFixedHeight(29);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addWidget(bar);
    auto* bevel = new QFrame(strip);
    bevel->setObjectName(QStringLiteral("Bevel_Panel"));
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Sunken);
    bevel->setFixedHeight(3);
    column->addWidget(bevel);
    *buttons = row;
    return strip;
}

// DataSource1 is built on &Query, so the declaration of Query must stay before it in the class.
TF_PesquisaBase::TF_PesquisaBase(db::Database& database, const Look& look, QWidget* parent)
    : QDialog(parent), Query(database, QStringLiteral("Query")), m_buttonWidth(look.buttonWidth),
      m_glyphAbove(look.glyphAbove) {
    setObjectName(look.name);
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(look.size);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = makeSearchToolBar(this, &m_toolBarRow);
    // The stretch comes first and addToolButton inserts at count - 1, in front of it, so "&OK"
    // then "&Cancela" sit left-aligned and later buttons follow them.
    m_toolBarRow->addStretch(1);
    B_OK = addToolButton(QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = addToolButton(QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"));
    outer->addWidget(Panel_ToolBar);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    outer->addWidget(Panel1);

    DBGrid1 = new ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(&DataSource1);
    QFont titles = DBGrid1->horizontalHeader()->font();
    titles.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titles);
    outer->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(look.searchCaption);
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcut(QKeySequence(Qt::Key_Return));
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    m_panelItem = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    m_panelItem->setObjectName(look.panelItemName);
    m_panelItem->setShortcut(QKeySequence(Qt::Key_Return));
    // No menu bar: F3, Enter-for-OK and Esc belong to the grid (and to wherever a dialog hangs
    // PopupMenu1 besides).
    m_keys = new ui::PopupMenuKeys(this);
    m_keys->attach(DBGrid1, PopupMenu1);

    connect(B_OK, &QToolButton::clicked, this, ui::guard(this, [this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, ui::guard(this, [this] { B_CancelaClick(); }));
    // The menu items click their buttons.
    connect(OK1, &QAction::triggered, this, ui::guard(this, [this] { B_OK->click(); }));
    connect(Cancela1, &QAction::triggered, this, ui::guard(this, [this] { B_Cancela->click(); }));
    connect(DBGrid1, &ui::DataGrid::dblClick, this, ui::guard(this, [this] { B_OK->click(); }));
}

TF_PesquisaBase::~TF_PesquisaBase() = default;

QToolButton* TF_PesquisaBase::addToolButton(const QString& name, const QString& caption, const QString& hint,
                                            QWidget* before) {
    QToolButton* b = makeToolButton(m_toolBarRow->parentWidget(), name, caption, hint, m_buttonWidth, m_glyphAbove);
    // The row ends with its stretch: new buttons go in front of it.
    const int at = before ? m_toolBarRow->indexOf(before) : m_toolBarRow->count() - 1;
    m_toolBarRow->insertWidget(at, b);
    return b;
}

void TF_PesquisaBase::addToolBarDivider() {
    auto* d = new QFrame(m_toolBarRow->parentWidget());
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedWidth(8);
    m_toolBarRow->insertWidget(m_toolBarRow->count() - 1, d);
}

QToolButton* TF_PesquisaBase::makeSearchButton() {
    auto* b = new QToolButton(Panel1);
    b->setObjectName(QStringLiteral("B_Pesquisa"));
    b->setText(QStringLiteral("&Pesquisar"));
    b->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TF_PesquisaBase::centreOnScreen() {
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

db::Variant TF_PesquisaBase::lookup(const std::function<void()>& prepare, int resultField,
                                    const std::function<void()>& accepted) {
    // The query is closed again whatever happens, so nothing of this lookup is in use afterwards.
    struct CloseQuery {
        db::Query& q;
        ~CloseQuery() { q.close(); }
    } closeQuery{Query};

    prepare();
    const int result = ui::runModal(*this);

    db::Variant value;
    // Any result other than Accepted gives Null, whether it comes from B_CancelaClick's done(2) or
    // from closing the window.
    if (result != QDialog::Accepted)
        return value;
    // resultField is 1-based, so 3 reads field index 2 of the current row.
    if (Query.isActive())
        value = Query.field(resultField - 1).value();
    // The value is read before accepted runs, and the query closes only on return, when closeQuery
    // is destroyed.
    if (accepted)
        accepted();
    return value;
}

void TF_PesquisaBase::B_OKClick() { done(QDialog::Accepted); }

void TF_PesquisaBase::B_CancelaClick() { done(2); }

} // namespace zavra::framework

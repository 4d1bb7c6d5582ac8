#include "framework/C_PesquisaGlobal2.h"

#include "framework/C_Form.h"
#include "platform/db/Param.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PopupMenuKeys.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zavra::framework {

TF_PesquisaGlobal2* F_PesquisaGlobal2 = nullptr;

// ---- the comparison machinery -----------------------------------------------------------------

namespace pesquisa {

QString maiusculas(QString text) {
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
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

int lastLineContaining(const QStringList& lines, const QString& text) {
    for (int i = static_cast<int>(lines.size()) - 1; i >= 0; --i)
        if (lines.at(i).contains(text))
            return i;
    return -1;
}

QStringList wrappedStatement(const QString& sql) {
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
        throw std::invalid_argument(QStringLiteral("Operador de pesquisa desconhecido: '%1'")
                                        .arg(operador)
                                        .toStdString());
    }
    // The typed text never becomes statement text: it is a value of type text.
    query.param(parametroValor).setAsText(bound);
    return QLatin1Char(' ') + comparison + QStringLiteral(" :") + parametroValor;
}

void filtra(db::Query& query, const QString& campo, CaseMode mode, const QString& operador, const QString& texto,
            const std::function<QString(const QString&, const QString&)>& comparacao) {
    QStringList lines = query.sql();
    const int where = lastLineContaining(lines, marcadorWhere);
    const int order = lastLineContaining(lines, marcadorOrderBy);
    if (where < 0 || order < 0 || order < where)
        throw std::logic_error("a consulta de pesquisa não tem as marcas de filtro e ordem");
    // Everything from the WHERE marker up to the ORDER BY marker goes: the previous filter too.
    const QString marker = lines.at(where);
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
    const QString comparison = comparacao(operador, value);
    lines.insert(where, marker);
    lines.insert(where + 1, QStringLiteral("WHERE ") + expression + comparison);
    query.setSql(lines);
}

void ordena(db::Query& query, const QString& campo) {
    QStringList lines = query.sql();
    const int order = lastLineContaining(lines, marcadorOrderBy);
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

namespace {
QFrame* divider(QWidget* parent) {
    auto* d = new QFrame(parent);
    d->setFrameShape(QFrame::VLine);
    d->setFrameShadow(QFrame::Sunken);
    d->setFixedWidth(8);
    return d;
}
} // namespace

TF_PesquisaGlobal2::TF_PesquisaGlobal2(db::Database& database, QWidget* parent)
    : QDialog(parent), Query(database, QStringLiteral("Query")) {
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(705, 440);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QHBoxLayout* bar = nullptr;
    Panel_ToolBar = makeSearchToolBar(this, &bar);
    QWidget* toolBar = bar->parentWidget();
    B_OK = makeToolButton(toolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), 76, false);
    B_Cancela = makeToolButton(toolBar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(), 76, false);
    B_Tabela = makeToolButton(toolBar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString(), 76, false);
    B_Tabela->hide();
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addWidget(divider(toolBar));
    bar->addWidget(B_Tabela);
    bar->addStretch(1);
    outer->addWidget(Panel_ToolBar);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(51);
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 4, 6, 4);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems({QStringLiteral("Contendo"), QStringLiteral("Iniciado"), QStringLiteral("Finalizado"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
    QFont bold = ComboBox2->font();
    bold.setBold(true);
    ComboBox2->setFont(bold);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setFixedWidth(196);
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
    RadioMaiuscula->setChecked(true);
    B_Pesquisa = new QToolButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    B_Pesquisa->setText(QStringLiteral("&Pesquisar"));
    B_Pesquisa->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    B_Pesquisa->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    B_Pesquisa->setAutoRaise(true);
    B_Pesquisa->setFocusPolicy(Qt::NoFocus);
    panel->addWidget(ComboBox1);
    panel->addWidget(ComboBox2);
    panel->addWidget(Word_Search);
    panel->addWidget(RadioMaiuscula);
    panel->addWidget(RadioMinuscula);
    panel->addWidget(RadioIdentico);
    panel->addWidget(B_Pesquisa);
    panel->addStretch(1);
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
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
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
    Localizar1 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    m_keys = new ui::PopupMenuKeys(this);
    m_keys->attach(this, PopupMenu1);
    m_keys->attach(DBGrid1, PopupMenu1);
    m_keys->attach(Panel1, PopupMenu2);

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);

    connect(B_OK, &QToolButton::clicked, this, ui::guard(this, [this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, ui::guard(this, [this] { B_CancelaClick(); }));
    connect(B_Pesquisa, &QToolButton::clicked, this, ui::guard(this, [this] { B_PesquisaClick(); }));
    // The menu items click their buttons.
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_Pesquisa->click(); }));
    connect(OK1, &QAction::triggered, this, ui::guard(this, [this] { B_OK->click(); }));
    connect(Cancela1, &QAction::triggered, this, ui::guard(this, [this] { B_Cancela->click(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guard(this, [this] { Localizar1Click(); }));
    connect(DBGrid1, &ui::DataGrid::titleClicked, this, ui::guard(this, [this](int c) { DBGrid1TitleClick(c); }));
    connect(DBGrid1, &ui::DataGrid::dblClick, this, ui::guard(this, [this] { B_OK->click(); }));

    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

TF_PesquisaGlobal2::~TF_PesquisaGlobal2() = default;

db::Variant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style) {
    // The query is closed again whatever happens, so nothing of this lookup is in use afterwards.
    struct CloseQuery {
        db::Query& q;
        ~CloseQuery() { q.close(); }
    } closeQuery{Query};

    Query.close();
    Query.setSql(pesquisa::wrappedStatement(SQL));
    Query.open();

    const bool panel = Style == pgWordSearch;
    B_Pesquisa->setVisible(panel);
    Panel1->setVisible(panel);
    Pesquisar1->setEnabled(panel);
    if (panel) {
        ComboBox1->clear();
        ComboBox1->addItems(Query.fieldNames());
        ComboBox1->setCurrentIndex(DefaultField - 1);
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    const int result = ui::runModal(*this);

    db::Variant value;
    if (result == QDialog::Accepted && Query.isActive())
        value = Query.field(ResultField - 1).value();
    return value;
}

QString TF_PesquisaGlobal2::Predicado(const QString& operador, const QString& valor) {
    return pesquisa::predicado(Query, operador, valor);
}

pesquisa::CaseMode TF_PesquisaGlobal2::caseMode() const {
    if (RadioMinuscula->isChecked())
        return pesquisa::CaseMode::Minusculas;
    if (RadioIdentico->isChecked())
        return pesquisa::CaseMode::Identico;
    return pesquisa::CaseMode::Maiusculas;
}

void TF_PesquisaGlobal2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (Word_Search->isVisibleTo(this) && Word_Search->isEnabled())
        Word_Search->setFocus(Qt::OtherFocusReason);
    else
        DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal2::B_OKClick() { done(QDialog::Accepted); }

void TF_PesquisaGlobal2::B_CancelaClick() { done(2); }

void TF_PesquisaGlobal2::B_PesquisaClick() {
    ui::WaitCursor wait;
    pesquisa::filtra(Query, ComboBox1->currentText(), caseMode(), ComboBox2->currentText(), Word_Search->text(),
                     [this](const QString& o, const QString& v) { return Predicado(o, v); });
    Query.open();
}

void TF_PesquisaGlobal2::Localizar1Click() {
    B_PesquisaClick();
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal2::DBGrid1TitleClick(int column) {
    ui::WaitCursor wait;
    pesquisa::ordena(Query, DBGrid1->columnFieldName(column));
    Query.open();
}

} // namespace zavra::framework

#include "framework/C_PesquisaGlobal5.h"

#include "framework/C_Form.h"
#include "platform/ui/Abort.h"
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
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::framework {

TF_PesquisaGlobal5* F_PesquisaGlobal5 = nullptr;

namespace {
bool isRowId(const QString& name) { return name.toUpper() == QStringLiteral("ROWID"); }
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(db::Database& database, QWidget* parent)
    : QDialog(parent), Query(database, QStringLiteral("Query")) {
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    resize(540, 438);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    QHBoxLayout* bar = nullptr;
    Panel_ToolBar = makeSearchToolBar(this, &bar);
    QWidget* toolBar = bar->parentWidget();
    B_OK = makeToolButton(toolBar, QStringLiteral("B_OK"), QStringLiteral("&OK"), QString(), 65, true);
    B_Cancela = makeToolButton(toolBar, QStringLiteral("B_Cancela"), QStringLiteral("&Cancela"), QString(), 65, true);
    B_Localiza = makeToolButton(toolBar, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                QStringLiteral("Localiza um registro"), 65, true);
    B_Localiza->setEnabled(false);
    B_Tabela = makeToolButton(toolBar, QStringLiteral("B_Tabela"), QStringLiteral("&Tabela"), QString(), 65, true);
    B_Tabela->hide();
    auto* divider = new QFrame(toolBar);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    divider->setFixedWidth(8);
    bar->addWidget(B_OK);
    bar->addWidget(B_Cancela);
    bar->addWidget(divider);
    bar->addWidget(B_Localiza);
    bar->addWidget(B_Tabela);
    bar->addStretch(1);
    outer->addWidget(Panel_ToolBar);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setFixedWidth(145);
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setFixedWidth(81);
    ComboBox2->addItems({QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                         QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                         QStringLiteral(">="), QStringLiteral("<>")});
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
    auto* radios = new QVBoxLayout();
    radios->setSpacing(0);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        r->setFont(small);
        radios->addWidget(r);
    }
    RadioMaiuscula->setChecked(true);
    panel->addWidget(ComboBox1);
    panel->addWidget(ComboBox2);
    panel->addWidget(Word_Search, 1);
    panel->addLayout(radios);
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
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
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
    m_keys->attach(Word_Search, PopupMenu2); // the search box only: Enter elsewhere in the panel is OK

    setTabOrder(ComboBox1, ComboBox2);
    setTabOrder(ComboBox2, Word_Search);
    setTabOrder(Word_Search, RadioMaiuscula);
    setTabOrder(RadioMaiuscula, RadioMinuscula);
    setTabOrder(RadioMinuscula, RadioIdentico);
    setTabOrder(RadioIdentico, DBGrid1);

    Query.events().afterOpen = [this](db::Query&) { QueryAfterOpen(); };

    connect(B_OK, &QToolButton::clicked, this, ui::guard(this, [this] { B_OKClick(); }));
    connect(B_Cancela, &QToolButton::clicked, this, ui::guard(this, [this] { B_CancelaClick(); }));
    connect(B_Localiza, &QToolButton::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    // The keyboard paths search whether or not the button is enabled.
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(OK1, &QAction::triggered, this, ui::guard(this, [this] { B_OK->click(); }));
    connect(Cancela1, &QAction::triggered, this, ui::guard(this, [this] { B_Cancela->click(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guard(this, [this] { Localizar1Click(); }));
    connect(DBGrid1, &ui::DataGrid::titleClicked, this, ui::guard(this, [this](int c) { DBGrid1TitleClick(c); }));
    connect(DBGrid1, &ui::DataGrid::dblClick, this, ui::guard(this, [this] { B_OK->click(); }));
}

TF_PesquisaGlobal5::~TF_PesquisaGlobal5() { Query.events().afterOpen = nullptr; }

db::Variant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                     pgStyle Style, const QString& OrderField) {
    struct CloseQuery {
        db::Query& q;
        ~CloseQuery() { q.close(); }
    } closeQuery{Query};

    Query.close();
    QStringList lines = pesquisa::wrappedStatement(SQL);
    if (!OrderField.isEmpty())
        lines.append(QStringLiteral("ORDER BY ") + pesquisa::quoted(OrderField.trimmed()));
    Query.setSql(lines);
    Query.open();

    m_panelShown = Style == pgWordSearch;
    B_Localiza->setVisible(m_panelShown);
    Panel1->setVisible(m_panelShown);
    Pesquisar1->setEnabled(m_panelShown);
    if (m_panelShown) {
        ComboBox1->clear();
        ComboBox1->addItems(Query.fieldNames());
        // The selection is made first and stays on its entry when ROWID goes.
        ComboBox1->setCurrentIndex(DefaultField - 1);
        for (int i = ComboBox1->count() - 1; i >= 0; --i)
            if (isRowId(ComboBox1->itemText(i))) {
                ComboBox1->removeItem(i);
                break;
            }
        ComboBox2->setCurrentIndex(DefaultOperator - 1);
    }

    const int result = ui::runModal(*this);

    db::Variant value;
    if (result == QDialog::Accepted && Query.isActive())
        value = Query.field(ResultField - 1).value();
    return value;
}

QString TF_PesquisaGlobal5::Predicado(const QString& operador, const QString& valor) {
    return pesquisa::predicado(Query, operador, valor);
}

pesquisa::CaseMode TF_PesquisaGlobal5::caseMode() const {
    if (RadioMinuscula->isChecked())
        return pesquisa::CaseMode::Minusculas;
    if (RadioIdentico->isChecked())
        return pesquisa::CaseMode::Identico;
    return pesquisa::CaseMode::Maiusculas;
}

void TF_PesquisaGlobal5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_panelShown) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal5::QueryAfterOpen() {
    for (int c = 0; c < DBGrid1->columnCount(); ++c)
        if (isRowId(DBGrid1->columnFieldName(c)))
            DBGrid1->setColumnVisible(c, false);
}

void TF_PesquisaGlobal5::B_OKClick() { done(QDialog::Accepted); }

void TF_PesquisaGlobal5::B_CancelaClick() { done(2); }

void TF_PesquisaGlobal5::B_LocalizaClick() {
    {
        ui::WaitCursor wait;
        pesquisa::filtra(Query, ComboBox1->currentText(), caseMode(), ComboBox2->currentText(), Word_Search->text(),
                         [this](const QString& o, const QString& v) { return Predicado(o, v); });
        Query.open();
    }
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
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5::DBGrid1TitleClick(int column) {
    ui::WaitCursor wait;
    pesquisa::ordena(Query, DBGrid1->columnFieldName(column));
    Query.open();
}

} // namespace zavra::framework

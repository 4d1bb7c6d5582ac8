/*
 * Runs a modal lookup over a caller's SELECT statement. The statement is wrapped as a subquery
 * aliased T, with WHERE and ORDER BY marker lines after it. It is first opened with no rows, so
 * bindColumns can map its fields to a tick column, up to nine text columns and a hidden status
 * column. Each search (button, menu, status box) rebuilds the wrapped statement, lets
 * pesquisa::filtra add the panel's condition, appends the status condition and reopens; a search
 * that finds one row accepts at once. Ticks are edits in the query's cache, and on OK openSteps
 * reads the result from the current row or from the ticked rows.
 */
#include "framework/C_PesquisaGlobal5Report.h"

#include "platform/db/Field.h"
#include "platform/ui/Abort.h"
#include "platform/ui/Application.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/PopupMenuKeys.h"
#include "platform/ui/QueryTableModel.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/WaitCursor.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace zavra::framework {

// The module's single instance; null until it is created.
TF_PesquisaGlobal5Report* F_PesquisaGlobal5Report = nullptr;

namespace {

// Field names are compared upper-cased, so a column named sel or Ativo matches these too.
const QString campoSel = QStringLiteral("SEL");
const QString campoAtivo = QStringLiteral("ATIVO");
// The grid always has exactly nine text columns; a query with more data columns than this makes
// bindColumns throw.
constexpr int colunasDeDados = 9;

// The status column is written into the statement: a plain identifier only.
bool isIdentifier(const QString& name) {
    // Compiled once. Example: SITUACAO and FLAG_1 match; "A.B", "1X" and "X = 1 OR 1" do not, so
    // none of them can reach the SQL text.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    return identifier.match(name).hasMatch();
}

// Without focus, clicking one of these buttons leaves the focus in the grid or the search box.
QToolButton* pictureButton(QWidget* parent, const QString& name, const QString& hint, QStyle::StandardPixmap icon) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setFixedSize(28, 27);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The operator list is indexed 1-based by DefaultOperator, so the default of 3 selects "Contendo".
TF_PesquisaGlobal5Report::TF_PesquisaGlobal5Report(db::Database& database, QWidget* parent)
    : TF_PesquisaCampo(database,
                       {QStringLiteral("F_PesquisaGlobal5Report"), QSize(526, 380), 65, true,
                        QStringLiteral("&Localizar"), QStringLiteral("Localizar1")},
                       {QStringLiteral("Iniciado"), QStringLiteral("Finalizado"), QStringLiteral("Contendo"),
                        QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
                        QStringLiteral(">="), QStringLiteral("<>")},
                       parent) {
    B_Localiza = addToolButton(QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                               QStringLiteral("Localiza um registro"), B_Tabela);
    // Enabled only while the search box holds text (see the textChanged connection below).
    B_Localiza->setEnabled(false);
    Localizar1->setText(QStringLiteral("Localizar"));

    // The search panel: choosers and search box over the status boxes, case modes at the right.
    Panel1->setFixedHeight(57);
    auto* panel = new QHBoxLayout(Panel1);
    panel->setContentsMargins(6, 2, 6, 2);
    auto* left = new QVBoxLayout();
    left->setSpacing(2);
    auto* firstRow = new QHBoxLayout();
    firstRow->addWidget(ComboBox1);
    firstRow->addWidget(ComboBox2);
    firstRow->addWidget(Word_Search, 1);
    left->addLayout(firstRow);
    pnlAtivo = new QFrame(Panel1);
    pnlAtivo->setObjectName(QStringLiteral("pnlAtivo"));
    auto* status = new QHBoxLayout(pnlAtivo);
    status->setContentsMargins(0, 0, 0, 0);
    chkAtivos = new QCheckBox(QStringLiteral("Ativos"), pnlAtivo);
    chkAtivos->setObjectName(QStringLiteral("chkAtivos"));
    chkAtivos->setChecked(true);
    chkInativos = new QCheckBox(QStringLiteral("Inativos"), pnlAtivo);
    chkInativos->setObjectName(QStringLiteral("chkInativos"));
    status->addWidget(chkAtivos);
    status->addWidget(chkInativos);
    status->addStretch(1);
    left->addWidget(pnlAtivo);
    panel->addLayout(left, 1);
    // The three case-mode radios are stacked in a column at the right of the panel.
    auto* radios = new QVBoxLayout();
    radios->setSpacing(0);
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico})
        radios->addWidget(r);
    panel->addLayout(radios);
    keys()->attach(Word_Search, PopupMenu2); // Enter in the search box searches; elsewhere it is OK

    // An alias of the base's grid, not a second grid: every grid setting below applies to DBGrid1.
    cxGrid1 = DBGrid1;
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setRowSelect(true);
    // A selected row is always white on dark blue, whatever its status; any other row is black, or
    // red when its status field does not read exactly "1".
    cxGrid1->setCellStyleHook([this](const ui::CellContext& cell, ui::CellStyle& style) {
        if (cell.selected) {
            style.foreground = Qt::white;
            style.background = QColor(10, 36, 106);
            return;
        }
        // Each guard counts the row as active: no status panel, no status field, or no data set.
        // Example: a status value of "0" or an empty value gives red.
        const bool active = !m_statusShown || m_statusField < 0 || !cell.dataSet ||
                            cell.dataSet->valueAt(cell.row, m_statusField).toText() == QStringLiteral("1");
        style.foreground = active ? QColor(Qt::black) : QColor(Qt::red);
    });

    pnlMultiplasSelecao = new QFrame(this);
    pnlMultiplasSelecao->setObjectName(QStringLiteral("pnlMultiplasSelecao"));
    pnlMultiplasSelecao->setFixedHeight(25);
    auto* ticks = new QHBoxLayout(pnlMultiplasSelecao);
    ticks->setContentsMargins(2, 0, 2, 0);
    ticks->setSpacing(2);
    b_SelecionarTodos = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_SelecionarTodos"),
                                      QStringLiteral("Selecionar Todos"), QStyle::SP_DialogApplyButton);
    b_DesmarcarTodos = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_DesmarcarTodos"),
                                     QStringLiteral("Desmarcar Todos"), QStyle::SP_DialogResetButton);
    b_InverterSelecao = pictureButton(pnlMultiplasSelecao, QStringLiteral("b_InverterSelecao"),
                                      QStringLiteral("Inverter Seleção"), QStyle::SP_BrowserReload);
    for (QToolButton* b : {b_SelecionarTodos, b_DesmarcarTodos, b_InverterSelecao})
        ticks->addWidget(b);
    ticks->addStretch(1);
    // The tick panel is appended below the base dialog's content in its vertical layout.
    static_cast<QVBoxLayout*>(layout())->addWidget(pnlMultiplasSelecao);

    // Ticks are edits of the cache: the query never writes to the server.
    Query.setCachedUpdates(true);

    // This grid orders nothing by its titles (the status line follows the ORDER BY marker), and a
    // double click has rules of its own.
    disconnect(DBGrid1, &ui::DataGrid::titleClicked, this, nullptr);
    // The base's double-click handler is dropped so that cxGrid1DblClick, connected next, is the
    // only one.
    disconnect(DBGrid1, &ui::DataGrid::dblClick, this, nullptr);
    connect(cxGrid1, &ui::DataGrid::dblClick, this, ui::guard(this, [this] { cxGrid1DblClick(); }));

    connect(B_Localiza, &QToolButton::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    // Pesquisar1 is not tied to this state, so the menu can still search with an empty box.
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString& text) { B_Localiza->setEnabled(!text.isEmpty()); });
    connect(Pesquisar1, &QAction::triggered, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(Localizar1, &QAction::triggered, this, ui::guard(this, [this] { Localizar1Click(); }));
    // clicked fires only on user clicks, so the programmatic setChecked calls in prepareShowing do
    // not start a search.
    connect(chkAtivos, &QCheckBox::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(chkInativos, &QCheckBox::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
    connect(b_SelecionarTodos, &QToolButton::clicked, this, ui::guard(this, [this] { b_SelecionarTodosClick(); }));
    connect(b_DesmarcarTodos, &QToolButton::clicked, this, ui::guard(this, [this] { b_DesmarcarTodosClick(); }));
    connect(b_InverterSelecao, &QToolButton::clicked, this, ui::guard(this, [this] { b_InverterSelecaoClick(); }));

    // Starts from the defaults that every Open also returns to.
    ReiniciaParametros();
}

// The hook's lambda captures this; clearing it keeps the grid from calling into a dialog that is
// being destroyed.
TF_PesquisaGlobal5Report::~TF_PesquisaGlobal5Report() { cxGrid1->setCellStyleHook(nullptr); }

void TF_PesquisaGlobal5Report::ReiniciaParametros() { parametrosPesquisa = TParametrosPesquisa(); }

// Example: "select a, b from x" becomes the lines "SELECT T.*  FROM (", "select a, b from x", ") T
// ", then the WHERE marker and the ORDER BY marker, which later steps insert or append after.
QStringList TF_PesquisaGlobal5Report::wrapped() const {
    return {QStringLiteral("SELECT T.*  FROM ("), parametrosPesquisa.Sql, QStringLiteral(") T "),
            pesquisa::marcadorWhere, pesquisa::marcadorOrderBy};
}

void TF_PesquisaGlobal5Report::MontaConsulta() {
    // Closed before the statement changes, then reopened with the plain wrapped statement.
    Query.close();
    Query.setSql(wrapped());
    Query.open();
}

std::optional<QStringList> TF_PesquisaGlobal5Report::Open() {
    // The parameters serve one lookup, whatever its end.
    struct Reset {
        // The destructor runs on every exit from Open, including exceptions. It runs after the
        // return value is built, so openSteps still reads an open query.
        TF_PesquisaGlobal5Report& d;
        ~Reset() {
            d.ReiniciaParametros();
            d.Query.close();
        }
    } reset{*this};
    try {
        const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
        // Shown only for a multiple-selection lookup.
        pnlMultiplasSelecao->setVisible(multiple);
        // The columns first, without rows: the search on showing lists them right after.
        QStringList semLinhas = wrapped();
        // In the wrapped list the WHERE marker sits at index 3, so the false condition goes at
        // index 4, just before the ORDER BY marker. The query then opens with its columns but with
        // no rows.
        semLinhas.insert(semLinhas.indexOf(pesquisa::marcadorWhere) + 1, QStringLiteral("WHERE 1 = 0"));
        Query.close();
        Query.setSql(semLinhas);
        Query.open();
        // May throw for a missing SEL column, more than nine data columns, or a status name that
        // is not an identifier; the catch (...) below reports it.
        bindColumns();
        B_Localiza->setVisible(true);
        Panel1->setVisible(true);
        Pesquisar1->setEnabled(true);
        m_panelShown = true;
        // The 1-based defaults become 0-based indexes. Example: DefaultField 2 gives index 1, the
        // second data column in ComboBox1.
        ComboBox1->setCurrentIndex(parametrosPesquisa.DefaultField - 1);
        ComboBox2->setCurrentIndex(parametrosPesquisa.DefaultOperator - 1);
        // The first real search. The status check in filtraLista passes here because
        // prepareShowing ticks "Ativos" first.
        prepareShowing();
        if (ui::runModal(*this) != QDialog::Accepted)
            return std::nullopt;
        return openSteps();
    } catch (const ui::Abort&) {
        return std::nullopt;
    } catch (...) {
        // Not a silent cancel: the user learns why the list did not come.
        ui::Application::instance().handleException(this, std::current_exception());
        return std::nullopt;
    }
}

// The result of an accepted lookup.
QStringList TF_PesquisaGlobal5Report::openSteps() {
    QStringList result;
    // bindColumns sets m_selField only in multiple selection, so this matches
    // utilizaMultiplasSelecao.
    const bool multiple = m_selField >= 0;
    // Example, single selection: fields CODIGO, NOME with ResultField 2 give index 1, NOME.
    // Multiple selection: fields SEL, CODIGO, NOME with ResultField 2 give index 2, NOME, because
    // SEL takes index 0.
    const int field = multiple ? parametrosPesquisa.ResultField : parametrosPesquisa.ResultField - 1;
    // On an empty list, single selection returns one empty text and multiple selection returns an
    // empty list.
    if (!Query.isActive() || Query.isEmpty()) {
        if (!multiple)
            result.append(QString());
        return result;
    }
    // The index counts every query field, including SEL and the status field; the message reports
    // the caller's 1-based value.
    if (field < 0 || field >= Query.fieldCount())
        throw std::invalid_argument(QStringLiteral("Pesquisa: a coluna de resultado %1 não existe na consulta.")
                                        .arg(parametrosPesquisa.ResultField)
                                        .toStdString());
    // A one-row list returns that row even if it is not ticked. Query.field reads the current row,
    // which is the one the user left selected.
    if (!multiple || Query.recordCount() == 1) {
        result.append(Query.field(field).asText());
        return result;
    }
    // Ticked rows come back in query order; a tick counts only when its text is exactly "1".
    for (int r = 0; r < Query.recordCount(); ++r)
        if (Query.valueAt(r, m_selField).toText() == QStringLiteral("1"))
            result.append(Query.valueAt(r, field).toText());
    return result;
}

// Which field each grid column shows, which columns show, and what the choosers offer.
void TF_PesquisaGlobal5Report::bindColumns() {
    const bool multiple = parametrosPesquisa.utilizaMultiplasSelecao;
    const QStringList names = Query.fieldNames();

    // A reference: the detected or upper-cased name is written back into the parameters, and
    // filtraLista later puts it into the statement.
    QString& status = parametrosPesquisa.nomeCampoAtivo;
    if (status.isEmpty()) {
        // Only a result column named exactly ATIVO is a status column (not INATIVO, not DATA_ATIVOS).
        for (const QString& n : names)
            if (n.toUpper() == campoAtivo)
                status = campoAtivo;
    } else if (!isIdentifier(status)) {
        // The name is rejected before it can be written into any statement.
        throw std::invalid_argument(
            QStringLiteral("Pesquisa: o nome da coluna de situação '%1' não é um identificador.").arg(status).toStdString());
    }
    // Upper-cased so that it matches the upper-cased field names in the loop below.
    status = status.toUpper();
    m_statusShown = !status.isEmpty();
    pnlAtivo->setVisible(m_statusShown);

    // Reset on every bind, so nothing from the previous lookup carries over.
    m_selField = -1;
    m_statusField = -1;
    QStringList data;
    std::vector<int> dataFields;
    // Each field is the status field, else the first SEL (multiple selection only), else data; a
    // second SEL counts as data. Example: SEL, CODIGO, NOME, ATIVO in multiple selection gives
    // m_selField 0, m_statusField 3 and data [CODIGO, NOME].
    for (int i = 0; i < names.size(); ++i) {
        const QString upper = names.at(i).toUpper();
        if (m_statusShown && upper == status)
            m_statusField = i;
        else if (multiple && upper == campoSel && m_selField < 0)
            m_selField = i;
        else {
            data.append(names.at(i));
            dataFields.push_back(i);
        }
    }
    if (multiple && m_selField < 0)
        throw std::invalid_argument("Pesquisa: a seleção múltipla pede a coluna SEL na consulta.");
    if (data.size() > colunasDeDados)
        throw std::invalid_argument(QStringLiteral("Pesquisa: a consulta tem %1 colunas; o máximo é %2.")
                                        .arg(data.size())
                                        .arg(colunasDeDados)
                                        .toStdString());

    // Grid column 0 is the tick, 1 to 9 are text and 10 is status, matching grdColunSelecionado
    // and grdAtivo. Example: with two data columns, grid columns 3 to 9 are hidden and unbound.
    std::vector<ui::GridColumn> columns;
    // The tick column exists in single selection too, but hidden and unbound.
    ui::GridColumn tick = ui::GridColumn::of(multiple ? names.at(m_selField) : QString(), QString(), 41);
    tick.checkBox = true;
    tick.editable = true;
    tick.visible = multiple;
    columns.push_back(tick);
    for (int c = 0; c < colunasDeDados; ++c) {
        ui::GridColumn text;
        if (c < static_cast<int>(dataFields.size()))
            text = ui::GridColumn::of(names.at(dataFields[c]));
        else
            text.visible = false;
        columns.push_back(text);
    }
    // The status column stays hidden; the style hook reads the status from the data set, not from
    // the grid.
    ui::GridColumn flag = ui::GridColumn::of(m_statusField >= 0 ? names.at(m_statusField) : QString());
    flag.visible = false;
    columns.push_back(flag);
    cxGrid1->setColumns(std::move(columns));
    if (multiple)
        cxGrid1->gridModel()->setColumnCaption(grdColunSelecionado, QStringLiteral(" ")); // empty would be the field name

    // Many columns: each as wide as its content; few: they share the grid's width.
    QHeaderView* header = cxGrid1->horizontalHeader();
    // Counts the data columns plus the tick. Example: 3 data columns in single selection give 3,
    // so they stretch; the same 3 with ticks give 4, so each fits its content.
    const bool fit = data.size() + (multiple ? 1 : 0) > 3;
    // Only text columns get a mode; the tick and status columns keep the header's default.
    for (int c = 1; c <= colunasDeDados; ++c)
        header->setSectionResizeMode(c, fit ? QHeaderView::ResizeToContents : QHeaderView::Stretch);
    // Lowers the minimum to at most 41 so the tick column can keep its 41-pixel width.
    header->setMinimumSectionSize(std::min(header->minimumSectionSize(), 41));

    ComboBox1->clear();
    // The chooser lists only the data columns, so DefaultField counts among these.
    ComboBox1->addItems(data);
}

void TF_PesquisaGlobal5Report::prepareShowing() {
    {
        // While the blockers live, the two setChecked calls emit no signals.
        const QSignalBlocker a(chkAtivos);
        const QSignalBlocker i(chkInativos);
        chkAtivos->setChecked(true);
        chkInativos->setChecked(false);
    }
    filtraLista();
}

// The search box takes the focus with its text selected, so typing replaces the previous search.
void TF_PesquisaGlobal5Report::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Word_Search->setFocus(Qt::OtherFocusReason);
    Word_Search->selectAll();
}

void TF_PesquisaGlobal5Report::filtraLista() {
    // With the status panel shown, both boxes unticked is refused: the message is shown, then
    // abort leaves the query as it was.
    if (m_statusShown && !chkAtivos->isChecked() && !chkInativos->isChecked()) {
        ui::showInformation(QStringLiteral("Informe uma das situações, \"Ativo\" ou \"Inativo\" !"), this);
        ui::abort();
    }
    ui::WaitCursor wait;
    Query.close();
    // Resetting the statement drops the previous search's filter and status lines.
    Query.setSql(wrapped());
    pesquisa::filtra(Query, ComboBox1->currentText(), caseMode(), ComboBox2->currentText(), Word_Search->text(),
                     [this](const QString& o, const QString& v) { return Predicado(o, v); });
    if (m_statusShown) {
        const QString& status = parametrosPesquisa.nomeCampoAtivo;
        QString line;
        // Example: only "Inativos" ticked gives " AND ATIVO = 0 ". With both boxes ticked the line
        // stays empty and the list shows every status.
        if (chkAtivos->isChecked() && !chkInativos->isChecked())
            line = QStringLiteral(" AND ") + status + QStringLiteral(" = 1 ");
        else if (chkInativos->isChecked() && !chkAtivos->isChecked())
            line = QStringLiteral(" AND ") + status + QStringLiteral(" = 0 ");
        // Follows the ORDER BY marker, a comment: it continues the WHERE line.
        Query.addSql(line);
    }
    Query.open();
}

void TF_PesquisaGlobal5Report::B_LocalizaClick() {
    filtraLista();
    // With no rows the handler simply returns, and the dialog stays open on an empty list.
    const int rows = Query.recordCount();
    if (rows == 1) {
        B_OKClick(); // the only row is the answer
    } else if (rows >= 2) {
        // The first row becomes current, so OK would return it.
        Query.first();
        ui::abort(); // nothing else: the focus stays where it was
    }
}

void TF_PesquisaGlobal5Report::Localizar1Click() {
    B_LocalizaClick();
    // When two or more rows are found, the abort in B_LocalizaClick leaves before this line.
    cxGrid1->setFocus(Qt::OtherFocusReason);
}

void TF_PesquisaGlobal5Report::cxGrid1DblClick() {
    // On an empty or closed list a double click does nothing.
    if (!Query.isActive() || Query.isEmpty())
        return;
    if (m_selField >= 0) {
        // In multiple selection the clicked row is ticked before accepting, so it joins any rows
        // already ticked.
        Query.edit();
        Query.field(m_selField).setAsFloat(1);
        Query.post();
    }
    // Goes through the button's own click, so the base's OK handling runs.
    B_OK->click();
}

// value maps a row's old tick (0 or 1) to its new one. Nothing happens in single selection or on
// an empty list; a closed query is opened first.
void TF_PesquisaGlobal5Report::tick(const std::function<int(int)>& value) {
    if (m_selField < 0)
        return;
    if (!Query.isActive())
        Query.open();
    if (Query.isEmpty())
        return;
    const int keep = Query.recNo();
    // Controls are disabled so the grid does not redraw on every row; Enable's destructor turns
    // them back on even if edit or post throws.
    Query.disableControls();
    struct Enable {
        db::Query& q;
        ~Enable() { q.enableControls(); }
    } enable{Query};
    // Fetched once: the field reads and writes whichever record is current as the loop moves.
    db::Field& sel = Query.field(m_selField);
    for (Query.first(); !Query.isEof(); Query.next()) {
        Query.edit();
        // Any text other than "1" counts as 0. Example: an empty value is treated as 0, so
        // Inverter makes it 1.
        sel.setAsFloat(value(sel.asText() == QStringLiteral("1") ? 1 : 0));
        Query.post();
    }
    // The user's current row is restored after the loop.
    Query.setRecNo(keep);
}

void TF_PesquisaGlobal5Report::b_SelecionarTodosClick() {
    tick([](int) { return 1; });
}

void TF_PesquisaGlobal5Report::b_DesmarcarTodosClick() {
    tick([](int) { return 0; });
}

void TF_PesquisaGlobal5Report::b_InverterSelecaoClick() {
    // Example: 1 becomes 0 and 0 becomes 1.
    tick([](int was) { return was == 0 ? 1 : 0; });
}

} // namespace zavra::framework

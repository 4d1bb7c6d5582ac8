/*
 * Adds a consultation tool bar to the single form. After B_Sair come a divider and four buttons in
 * this order: Localizar, Detalhes, Imprime, Gráfico, with Gráfico hidden; only Localizar is
 * connected here. The print dialog and its printer are made on first use and reused afterwards. A
 * grid whose title clicks are bound sorts by the clicked column: its query's SQL is cut at the
 * ORDER BY marker, a new ORDER BY is appended, and the query is reopened.
 */
#include "framework/C_Consult_Form5.h"

#include "framework/C_Form.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/Modal.h"
#include "platform/ui/WaitCursor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

namespace zavra::framework {

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent) {
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    // Inserting at, then advancing it, keeps each new widget right after the one before, starting
    // just past B_Sair.
    int at = toolBarLayout()->indexOf(B_Sair) + 1;
    auto* divider = new QFrame(ToolBar1);
    divider->setFrameShape(QFrame::VLine);
    toolBarLayout()->insertWidget(at++, divider);
    B_Localiza = makeToolButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                QStringLiteral("Localiza um registro"), 65, true);
    b_detalhe = makeToolButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                               QStringLiteral("Exibir detalhes do item selecionado"), 65, true);
    b_imprime = makeToolButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                               QStringLiteral("Imprimir os dados da consulta"), 65, true);
    b_grafico = makeToolButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                               QStringLiteral("Exibir o gráfico da consulta"), 65, true);
    b_grafico->setVisible(false);
    for (QToolButton* b : {B_Localiza, b_detalhe, b_imprime, b_grafico})
        toolBarLayout()->insertWidget(at++, b);
    connect(B_Localiza, &QToolButton::clicked, this, ui::guard(this, [this] { B_LocalizaClick(); }));
}

TF_Consult_Form5::~TF_Consult_Form5() {
    // m_printer is a member, so it is destroyed when this body ends. The dialog is a Qt child that
    // would otherwise be deleted later, by the base destructors.
    delete PrintDialog1; // before the printer it refers to
}

// The first call creates the printer and the dialog. Later calls reuse them, so earlier printer
// choices carry over. The result is true only when the user accepts.
bool TF_Consult_Form5::executaPrintDialog1() {
    if (!PrintDialog1) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        PrintDialog1 = new QPrintDialog(m_printer.get(), this);
        PrintDialog1->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return ui::runModal(*PrintDialog1) == QDialog::Accepted;
}

void TF_Consult_Form5::B_LocalizaClick() {
    // Localizar here only takes the focus off the current widget.
    if (QWidget* f = focusWidget())
        f->clearFocus();
}

void TF_Consult_Form5::ordenaPorCampo(db::Query& query, const QString& fieldName) {
    ui::WaitCursor wait;
    QStringList lines = query.sql();
    int marker = -1;
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(QStringLiteral("/* Clausula ORDER BY */")))
            marker = i;
    if (marker >= 0)
        lines = lines.mid(0, marker);
    else
        lines << QStringLiteral("/* Clausula WHERE */");
    lines << QStringLiteral("/* Clausula ORDER BY */");
    QString quoted = fieldName;
    // Double quotes in the name are doubled: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    lines << QStringLiteral("ORDER BY \"") + quoted + QLatin1Char('"');
    query.setSql(lines);
    query.open();
}

void TF_Consult_Form5::CliqueTitulo(ui::DataGrid& grid, int column) {
    db::Query* query = grid.dataSet();
    // A grid with no dataset is ignored.
    if (!query)
        return;
    ordenaPorCampo(*query, grid.columnFieldName(column));
}

void TF_Consult_Form5::bindTitleClicks(ui::DataGrid& grid) {
    // Each title click is sent, through ui::guard, to CliqueTitulo with that column.
    connect(&grid, &ui::DataGrid::titleClicked, this,
            ui::guard(this, [this, &grid](int column) { CliqueTitulo(grid, column); }));
}

} // namespace zavra::framework

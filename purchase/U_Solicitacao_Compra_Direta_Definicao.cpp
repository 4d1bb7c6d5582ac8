// The window definition of the main window: its statements, controls, captions, hints, layout,
// tab order and event bindings (what a form file holds). The handlers are in
// U_Solicitacao_Compra_Direta.cpp.
#include "purchase/U_Solicitacao_Compra_Direta.h"

#include "platform/ui/BandedHeader.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/DbLookupComboBox.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/DbText.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/ExitWatcher.h"
#include "purchase/AnaliseConsumo.h"
#include "rules/SolicitacaoStatements.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace zavra::compras {

namespace {

// Bold navy, as the name labels and the added tool bar buttons are.
void navyBold(QWidget* w) {
    // The font and palette are copied from the widget, so only the weight and the text colours
    // change.
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 128));
    // Both roles are set because labels paint their text with WindowText and buttons with
    // ButtonText.
    p.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    w->setPalette(p);
}

QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    return g;
}

QPushButton* pushButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    // The tooltip is empty when no hint is given.
    b->setAutoDefault(false); // Enter is the window's Enter-key rule, never a default button
    return b;
}

// A lookup (speed) button beside a code box: it never takes the focus, so pressing it is not an
// exit of the box the user is in.
QToolButton* lookupButton(QWidget* parent, const QString& name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(QStringLiteral("..."));
    // Fixed at 22 by 21 so every row's button is the same size.
    b->setFixedSize(22, 21);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

} // namespace

// Sets statements and query events only; no query is opened here.
void TF_Solicitacao_Compra_Direta::buildStatements() {
    // Lists the companies the user may see plus a row with key 0 shown as "<Todas>"; the code is
    // zero-padded to two digits in front of the name.
    Q_Empresa.setSql({
        QStringLiteral("select /*PRG# 2075*/ * from("),
        QStringLiteral("select codigo_empresa,"),
        QStringLiteral("       '('||to_char(codigo_empresa,'09')||') '||razao_social razao_social"),
        QStringLiteral("from zavra_fis.empresa"),
        QStringLiteral("where zavra.permissao_empresa(empresa.codigo_empresa) = 1"),
        QStringLiteral("union all"),
        QStringLiteral("select 0, '<Todas>' from dual"),
        QStringLiteral(")order by razao_social"),
    });

    // visualizaSugestaoCompra reads only the first row of this table.
    Q_ParametroMateriais.setSql({QStringLiteral("SELECT /*PRG# 2075*/ * FROM ZAVRA_MAT.PARAMETRO_MATERIAIS")});

    // Returns the material only when the connected user has request permission in its active
    // group; Edit1Exit treats an empty result as a refusal.
    q_validacao.setSql({QStringLiteral(
        "select /*PRG #1597*/ M.codigo_familia, M.codigo_grupo, M.codigo_material, M.codigo_almoxarifado, "
        "nvl(M.aplicacao_direta,0) aplicacao_direta, M.tipo_material "
        "FROM ZAVRA_MAT.Material M, ZAVRA_MAT.GRUPO_USUARIO U, ZAVRA_MAT.GRUPO G "
        "WHERE M.CODIGO_FAMILIA = G.CODIGO_FAMILIA AND M.CODIGO_GRUPO = G.CODIGO_GRUPO "
        "AND G.CODIGO_GRUPO = U.CODIGO_GRUPO AND U.CODIGO_FAMILIA = M.CODIGO_FAMILIA "
        "AND U.USUARIO = TRIM(USER) AND G.ATIVO = 1 AND U.SOLICITA_COMPRA = 1 "
        "AND M.codigo_material = :cod_material")});

    // Kept as designed and never opened; b_executaClick copies its statement into Q_Material.
    Q_BacMateriais.setSql(analise::sqlAnalise());
    // A text field tamanhoCobertura wide that exists only in memory; onCalcFields fills it for
    // each row.
    Q_Material.addCalculatedField(analise::campoCobertura, db::Variant::Type::Text, analise::tamanhoCobertura);
    Q_Material.events().afterOpen = [this](db::Query& q) { Q_MaterialAfterOpen(q); };
    Q_Material.events().onCalcFields = [this](db::Query& q) { Q_MaterialCalcFields(q); };
    Q_Material.events().afterScroll = [this](db::Query& q) { Q_MaterialAfterScroll(q); };

    // With :todas = 'S', all of the material's observations match; otherwise only the one with the
    // material's highest id. The OR includes that latest row in both cases.
    Q_Observacao_Material.setSql({
        QStringLiteral("SELECT /*PRG# 2075*/ * FROM("),
        QStringLiteral("SELECT m.codigo_material, m.nome, om.observacao "),
        QStringLiteral("FROM zavra_mat.observacao_material om,"),
        QStringLiteral("     zavra_mat.material m"),
        QStringLiteral("WHERE om.codigo_material = m.codigo_material"),
        QStringLiteral("AND ((om.codigo_material = :codigo_material AND :todas = 'S') "),
        QStringLiteral("     OR id_observacao_material = (SELECT MAX(id_observacao_material) "),
        QStringLiteral("                                    FROM zavra_mat.observacao_material "),
        QStringLiteral("                                   WHERE codigo_material = :codigo_material))"),
        QStringLiteral(")"),
    });

    // The request list: one placeholder row whose values fix the columns' types and text widths;
    // the rows live in memory only. A text column is as wide as the table column recording writes
    // it to, so the list never cuts what the user typed.
    const auto numero = [](const char* column) { return QStringLiteral("       (0) ") + QLatin1String(column); };
    // A quoted run of spaces fixes the text width: texto(3, "CODIGO_UNIDADE_MEDIDA") gives '   '
    // CODIGO_UNIDADE_MEDIDA, three characters wide.
    const auto texto = [](int width, const char* column) {
        return QStringLiteral("       '") + QString(width, QLatin1Char(' ')) + QStringLiteral("' ") + QLatin1String(column);
    };
    // The rows the rules write through escreveLinha fill these columns.
    QStringList colunas{
        numero("ANO_SOLICITACAO"),
        numero("NUMERO_SOLICITACAO"),
        numero("CODIGO_EMPENHO"),
        numero("CODIGO_OBJETO_CUSTO"),
        numero("CODIGO_OBJETO_CUSTO_ORCAMENTO"),
        numero("ANO_PROCESSO_COMPRA"),
        numero("NUMERO_PROCESSO"),
        QStringLiteral("       SYSDATE PREVISAO_ENTREGA"),
        QStringLiteral("       SYSDATE DATA"),
        numero("CODIGO_EMPRESA"),
        texto(1024, "OBSERVACAO"),
        texto(3, "CODIGO_UNIDADE_MEDIDA"),
        numero("CODIGO_FUNCIONARIO"),
        numero("CODIGO_MATERIAL"),
        texto(44, "NOME"),
        numero("ESTOQUE_ATUAL"),
        numero("MEDIA_CONSUMO"),
        numero("SUGESTAO_COMPRA"),
        numero("QUANTIDADE"),
        texto(1, "APROVADO"),
        texto(18, "AUTORIZANTE"),
        texto(18, "MARCA"),
        numero("CODIGO_USUARIO"),
        numero("TIPO"),
        numero("FORMA"),
        numero("CODIGO_ANTIGO"),
        texto(400, "USO_INTERNO"),
        numero("PRIORIDADE"),
        numero("CODIGO_ALMOXARIFADO"),
        numero("SEQUENCIAL_ORDEM_SERVICO"),
        texto(100, "DESCRICAO_ORDEM_SERVICO"),
    };
    // A comma goes after every column except the last, which comes just before FROM.
    for (int i = 0; i + 1 < colunas.size(); ++i)
        colunas[i] += QLatin1Char(',');
    QStringList lista{QStringLiteral("SELECT /*PRG# 2075*/ ")};
    lista << colunas << QStringLiteral("  FROM DUAL") << QString() << QString();
    Q_Solicitacao_Compra.setSql(lista);
    // Inserts and deletes stay in the query's cache and are not sent to the server by this window.
    Q_Solicitacao_Compra.setCachedUpdates(true);
    Q_Solicitacao_Compra.events().afterOpen = [this](db::Query& q) { Q_Solicitacao_CompraAfterOpen(q); };
    // The requester is written as each line is inserted, before b_adicionaClick writes the rest.
    Q_Solicitacao_Compra.events().afterInsert = [this](db::Query& q) { Q_Solicitacao_CompraAfterInsert(q); };

    // These statements come from the request rules, so they match what the rules expect.
    Q_Numero_Solicitacao.setSql(solicitacao::sql::numeroSolicitacao);
    Q_Verifica_Solicitacao.setSql(solicitacao::sql::verificaSolicitacao);
}

void TF_Solicitacao_Compra_Direta::buildWindow() {
    QWidget* area = contentArea();
    auto* main = new QVBoxLayout(area);
    main->setContentsMargins(4, 4, 4, 4);
    main->setSpacing(4);

    // Tool bar: after the exit button.
    b_imprime_solicitacao = framework::makeToolButton(ToolBar1, QStringLiteral("b_imprime_solicitacao"),
                                                      QStringLiteral("&Relatório"),
                                                      QStringLiteral("Exibe filtro para relatório"), 80, false);
    b_imprime = framework::makeToolButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime Resumo"),
                                          QString(), 110, false);
    b_cancela = framework::makeToolButton(ToolBar1, QStringLiteral("b_cancela"), QStringLiteral("Ca&ncela"),
                                          QStringLiteral("Cancela"), 80, false);
    // Indexes 1 to 3 put Relatório, Imprime Resumo and Cancela in that order after the first tool
    // bar button.
    toolBarLayout()->insertWidget(1, b_imprime_solicitacao);
    toolBarLayout()->insertWidget(2, b_imprime);
    toolBarLayout()->insertWidget(3, b_cancela);

    // ---- filter panel ----
    auto* filtros = new QWidget(area);
    filtros->setObjectName(QStringLiteral("Panel_Filtro"));
    auto* filtrosLayout = new QHBoxLayout(filtros);
    filtrosLayout->setContentsMargins(0, 0, 0, 0);

    auto* codigos = new QGridLayout;
    codigos->setHorizontalSpacing(4);
    codigos->setVerticalSpacing(3);
    Label22 = label(filtros, QStringLiteral("Label22"), QStringLiteral("Empresa"));
    DBLookupComboBox1 = new ui::DbLookupComboBox(filtros);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    // The box lists Q_Empresa's names and reports the chosen CODIGO_EMPRESA as its key value.
    DBLookupComboBox1->setListSource(&DS_Empresa);
    DBLookupComboBox1->setKeyField(QStringLiteral("CODIGO_EMPRESA"));
    DBLookupComboBox1->setListField(QStringLiteral("RAZAO_SOCIAL"));
    DBLookupComboBox1->setMinimumWidth(320);
    codigos->addWidget(Label22, 0, 0);
    // The company spans the box, button and name columns, since it has no lookup button.
    codigos->addWidget(DBLookupComboBox1, 0, 1, 1, 3);

    struct Linha {
        const char* rotulo;
        QLineEdit** box;
        const char* boxName;
        QToolButton** button;
        const char* buttonName;
        QLabel** name;
        const char* nameName;
    };
    // Each row wires a box, its lookup button and its name label into the members the handlers
    // use.
    const Linha linhas[] = {
        {"Material", &Edit1, "Edit1", &b_material, "b_material", &Label5, "Label5"},
        {"Identificação", &Edit5, "Edit5", &b_identificacao, "b_identificacao", &Label18, "Label18"},
        {"Família", &Edit2, "Edit2", &b_familia, "b_familia", &Label6, "Label6"},
        {"Grupo", &Edit3, "Edit3", &b_grupo, "b_grupo", &Label7, "Label7"},
        {"Almoxarifado", &Edit4, "Edit4", &b_almoxarifado, "b_almoxarifado", &Label8, "Label8"},
    };
    // Row 0 holds the company, so the code rows start at 1.
    int row = 1;
    for (const Linha& l : linhas) {
        // Every box starts with "0", so codigo reads 0 (no filter) before the user types.
        codigos->addWidget(new QLabel(QString::fromUtf8(l.rotulo), filtros), row, 0);
        *l.box = new QLineEdit(QStringLiteral("0"), filtros);
        (*l.box)->setObjectName(QLatin1String(l.boxName));
        (*l.box)->setFixedWidth(80);
        codigos->addWidget(*l.box, row, 1);
        *l.button = lookupButton(filtros, QLatin1String(l.buttonName));
        codigos->addWidget(*l.button, row, 2);
        *l.name = label(filtros, QLatin1String(l.nameName), QString());
        navyBold(*l.name);
        (*l.name)->setMinimumWidth(260);
        codigos->addWidget(*l.name, row, 3);
        ++row;
    }
    // Only the name column stretches, so extra width goes to the names.
    codigos->setColumnStretch(3, 1);
    // The codes and the criteria share the panel's width in a 3 to 2 ratio.
    filtrosLayout->addLayout(codigos, 3);

    auto* direita = new QGridLayout;
    GroupBox1 = groupBox(filtros, QStringLiteral("GroupBox1"), QStringLiteral("Critérios de Seleção: "));
    auto* criterios = new QGridLayout(GroupBox1);
    CheckBox2 = new QCheckBox(QStringLiteral("Período"), GroupBox1);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    DateEdit1 = new ui::DateEdit(GroupBox1);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit2 = new ui::DateEdit(GroupBox1);
    DateEdit2->setObjectName(QStringLiteral("DateEdit2"));
    for (ui::DateEdit* d : {DateEdit1, DateEdit2})
        d->setFixedWidth(90);
    CheckBox1 = new QCheckBox(QStringLiteral("Materiais que atingiram estoque mínimo"), GroupBox1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    criterios->addWidget(CheckBox2, 0, 0);
    criterios->addWidget(DateEdit1, 0, 1);
    criterios->addWidget(new QLabel(QStringLiteral("a"), GroupBox1), 0, 2);
    criterios->addWidget(DateEdit2, 0, 3);
    // The minimum-stock check spans all four criteria columns.
    criterios->addWidget(CheckBox1, 1, 0, 1, 4);
    direita->addWidget(GroupBox1, 0, 0, 1, 3);

    GroupBox2 = groupBox(filtros, QStringLiteral("GroupBox2"), QStringLiteral(" Classificação XYZ "));
    auto* xyz = new QHBoxLayout(GroupBox2);
    CheckBox3 = new QCheckBox(QStringLiteral("X"), GroupBox2);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("Y"), GroupBox2);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    CheckBox5 = new QCheckBox(QStringLiteral("Z"), GroupBox2);
    CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
    for (QCheckBox* c : {CheckBox3, CheckBox4, CheckBox5}) {
        // All three classes start checked, so the first execution includes X, Y and Z.
        c->setChecked(true);
        xyz->addWidget(c);
    }
    direita->addWidget(GroupBox2, 1, 0);

    GroupBox3 = groupBox(filtros, QStringLiteral("GroupBox3"), QStringLiteral("Data Base"));
    auto* base = new QHBoxLayout(GroupBox3);
    DateEdit3 = new ui::DateEdit(GroupBox3);
    DateEdit3->setObjectName(QStringLiteral("DateEdit3"));
    DateEdit3->setFixedWidth(90);
    base->addWidget(DateEdit3);
    direita->addWidget(GroupBox3, 1, 1);

    b_executa = framework::makeToolButton(filtros, QStringLiteral("b_executa"), QStringLiteral("&Executa"),
                                          QStringLiteral("Executa a consulta"), 80, false);
    b_executa->setFixedHeight(40);
    // Aligned to the bottom of the row shared with the classes and the base date.
    direita->addWidget(b_executa, 1, 2, Qt::AlignBottom);
    filtrosLayout->addLayout(direita, 2);
    main->addWidget(filtros);

    // ---- analysis grid ----
    GroupBox4 = groupBox(area, QStringLiteral("GroupBox4"), QStringLiteral("Materiais"));
    auto* materiais = new QVBoxLayout(GroupBox4);
    materiais->setContentsMargins(2, 2, 2, 2);
    cxGrid1 = new ui::DataGrid(GroupBox4);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setDataSource(&DS_Material);
    // Both grids are read-only; lines change only through the buttons and the detail window.
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    const auto coluna = [](const char* field, const char* caption, int width, int band) {
        ui::GridColumn c = ui::GridColumn::of(QLatin1String(field), QString::fromUtf8(caption), width);
        c.headerAlignment = Qt::AlignCenter;
        // Band 0 is unnamed; band 1, "Sugestão", spans the last four columns.
        c.band = band;
        return c;
    };
    cxGrid1->setColumns({
        coluna("CODIGO_MATERIAL", "Código", 60, 0),
        coluna("NOME", "Material", 250, 0),
        coluna("CODIGO_UNIDADE_MEDIDA", "Unid", 40, 0),
        coluna("CONSUMO_MES_ATUAL", "Mês Atual", 75, 0),
        coluna("POSICAO", "Posição", 75, 0),
        coluna("XYZ", "XYZ", 35, 0),
        coluna("ESTOQUE_MINIMO", "Mínimo", 75, 0),
        coluna("ESTOQUE_MAXIMO", "Máximo", 75, 0),
        coluna("LEAD_TIME", "Lead Time", 65, 0),
        coluna("MEDIA_CONSUMO", "Média Trimestre", 100, 0),
        coluna("ESTOQUE_ATUAL", "Saldo", 80, 0),
        coluna("OC_PENDENTE", "Ordem Compra Pendente", 150, 1),
        coluna("CONSUMO_RESSUPRIMENTOS", "Consumo Ressuprimentos", 155, 1),
        coluna("DISPONIVEL", "Disponível", 80, 1),
        coluna("SUGESTAO_COMPRA", "Sugestão", 80, 1),
    });
    cxGrid1->setBands({QString(), QStringLiteral("Sugestão")});
    materiais->addWidget(cxGrid1);
    // The stretch factors give the analysis grid 3 parts of the height and the request list 2.
    main->addWidget(GroupBox4, 3);

    // ---- details of the current material ----
    auto* detalhes = new QHBoxLayout;
    GroupBox5 = groupBox(area, QStringLiteral("GroupBox5"), QStringLiteral("Detalhes do Material:"));
    auto* valores = new QGridLayout(GroupBox5);
    valores->setVerticalSpacing(2);
    struct Valor {
        ui::DbText** text;
        const char* name;
        const char* caption;
        const char* field;
    };
    const Valor campos[] = {
        {&DBText1, "DBText1", "Família", "FAMILIA"},
        {&DBText2, "DBText2", "Grupo", "GRUPO"},
        {&DBText3, "DBText3", "Consumo Mês Anterior", "CONSUMO_MES_ANTERIOR"},
        {&DBText4, "DBText4", "Custo Médio", "CUSTO_MEDIO"},
        {&DBText5, "DBText5", "Ordem Compra Pendente", "QUANTIDADE_PENDENTE"},
        {&DBText6, "DBText6", "Solicitação Pendente", "QUANTIDADE_SOLICITACAO"},
        {&DBText7, "DBText7", "Estoque Máximo", "ESTOQUE_MAXIMO"},
        {&DBText8, "DBText8", "Entradas no Mês", "ENTRADA_MES"},
        {&DBText9, "DBText9", "Cobetura", "Cobertura"},
    };
    int i = 0;
    // All nine texts follow the current analysis row through DS_Material.
    for (const Valor& v : campos) {
        *v.text = new ui::DbText(GroupBox5);
        (*v.text)->setObjectName(QLatin1String(v.name));
        (*v.text)->setDataSource(&DS_Material);
        (*v.text)->setDataField(QLatin1String(v.field));
        navyBold(*v.text);
        (*v.text)->setMinimumWidth(i < 2 ? 180 : 90);
        auto* caption = new QLabel(QString::fromUtf8(v.caption), GroupBox5);
        // Three values per column pair: i = 3 (DBText4) goes to row 0, columns 2 and 3, and i = 8
        // (DBText9) to row 2, columns 4 and 5.
        valores->addWidget(caption, i % 3, (i / 3) * 2);
        valores->addWidget(*v.text, i % 3, (i / 3) * 2 + 1);
        ++i;
    }
    detalhes->addWidget(GroupBox5, 3);
    GroupBox6 = groupBox(area, QStringLiteral("GroupBox6"), QStringLiteral("Observação"));
    auto* obs = new QVBoxLayout(GroupBox6);
    obs->setContentsMargins(2, 2, 2, 2);
    DBMemo1 = new ui::DbMemo(GroupBox6);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    DBMemo1->setDataSource(&DS_Observacao_Material);
    DBMemo1->setDataField(QStringLiteral("OBSERVACAO"));
    // Read-only for both the data and the editor; its background takes the window's button colour.
    DBMemo1->setDataReadOnly(true);
    DBMemo1->setReadOnly(true);
    QPalette cinza = DBMemo1->palette();
    cinza.setColor(QPalette::Base, palette().color(QPalette::Button));
    DBMemo1->setPalette(cinza);
    DBMemo1->setFixedHeight(60);
    obs->addWidget(DBMemo1);
    detalhes->addWidget(GroupBox6, 2);
    main->addLayout(detalhes);

    // ---- buttons of the request list ----
    auto* botoes = new QHBoxLayout;
    b_seleciona = pushButton(area, QStringLiteral("b_seleciona"), QStringLiteral("S&elecionar tudo"));
    b_adiciona = pushButton(area, QStringLiteral("b_adiciona"), QStringLiteral("&Adiciona"));
    b_remove = pushButton(area, QStringLiteral("b_remove"), QStringLiteral("Re&move"));
    B_Altera = pushButton(area, QStringLiteral("B_Altera"), QStringLiteral("A&ltera"),
                          QStringLiteral("Altera o registro corrente"));
    SpeedButton1 = pushButton(area, QStringLiteral("SpeedButton1"), QStringLiteral("&Todas OBS"));
    for (QPushButton* b : {b_seleciona, b_adiciona, b_remove, B_Altera, SpeedButton1})
        botoes->addWidget(b);
    botoes->addStretch(1);
    main->addLayout(botoes);

    // ---- request list ----
    GroupBox7 = groupBox(area, QStringLiteral("GroupBox7"), QStringLiteral("S&olicitação de Compra"));
    auto* lista = new QVBoxLayout(GroupBox7);
    lista->setContentsMargins(2, 2, 2, 2);
    DBGrid2 = new ui::DataGrid(GroupBox7);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(&DS_Solicitacao_Compra);
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows with multiple selection, so b_selecionaClick can mark every line and b_imprime
    // prints the marked ones.
    DBGrid2->setRowSelect(true);
    DBGrid2->setMultiSelect(true);
    const auto centrada = [](const char* field, const char* caption, int width) {
        ui::GridColumn c = ui::GridColumn::of(QLatin1String(field), QString::fromUtf8(caption), width);
        c.alignment = Qt::AlignCenter;
        c.headerAlignment = Qt::AlignCenter;
        return c;
    };
    DBGrid2->setColumns({
        centrada("CODIGO_EMPRESA", "Empresa", 60),
        centrada("ANO_SOLICITACAO", "Ano", 50),
        centrada("NUMERO_SOLICITACAO", "Solicitação", 80),
        centrada("CODIGO_MATERIAL", "Material", 70),
        centrada("NOME", "Nome", 280),
        centrada("QUANTIDADE", "Quantidade", 90),
        centrada("ESTOQUE_ATUAL", "Estoque Atual", 100),
        centrada("MEDIA_CONSUMO", "Consumo Trimestral", 140),
        centrada("SUGESTAO_COMPRA", "Sugestão Compra", 125),
    });
    // Only the header font is bold; the cells keep the grid's font.
    QFont titulos = DBGrid2->horizontalHeader()->font();
    titulos.setBold(true);
    DBGrid2->horizontalHeader()->setFont(titulos);
    lista->addWidget(DBGrid2);
    main->addWidget(GroupBox7, 2);

    // Tab order of the filter panel: the codes, the criteria, the classes, the base date, the
    // company last; then the grids and the list's buttons.
    QWidget* ordem[] = {Edit1,     Edit5,     Edit2,     Edit3,     Edit4,  CheckBox2,   DateEdit1,
                        DateEdit2, CheckBox1, CheckBox3, CheckBox4, CheckBox5, DateEdit3, DBLookupComboBox1,
                        cxGrid1,   DBMemo1,   b_seleciona, b_adiciona, b_remove, B_Altera, SpeedButton1,
                        DBGrid2};
    // Chains each widget to the next: Edit1 to Edit5, Edit5 to Edit2, and so on to DBGrid2.
    for (size_t k = 0; k + 1 < std::size(ordem); ++k)
        setTabOrder(ordem[k], ordem[k + 1]);
    DBMemo1->setFocusPolicy(Qt::NoFocus); // read-only and greyed: never a stop of Tab
}

void TF_Solicitacao_Compra_Direta::connectHandlers() {
    // Each click runs its handler through ui::guard, as the other handlers do.
    const auto bind = [this](QAbstractButton* b, void (TF_Solicitacao_Compra_Direta::*h)()) {
        connect(b, &QAbstractButton::clicked, this, ui::guard(this, [this, h] { (this->*h)(); }));
    };
    bind(b_material, &TF_Solicitacao_Compra_Direta::b_materialClick);
    bind(b_identificacao, &TF_Solicitacao_Compra_Direta::b_identificacaoClick);
    bind(b_familia, &TF_Solicitacao_Compra_Direta::b_familiaClick);
    bind(b_grupo, &TF_Solicitacao_Compra_Direta::b_grupoClick);
    bind(b_almoxarifado, &TF_Solicitacao_Compra_Direta::b_almoxarifadoClick);
    bind(b_executa, &TF_Solicitacao_Compra_Direta::b_executaClick);
    bind(b_adiciona, &TF_Solicitacao_Compra_Direta::b_adicionaClick);
    bind(B_Altera, &TF_Solicitacao_Compra_Direta::B_AlteraClick);
    bind(b_remove, &TF_Solicitacao_Compra_Direta::b_removeClick);
    bind(b_cancela, &TF_Solicitacao_Compra_Direta::b_cancelaClick);
    bind(b_seleciona, &TF_Solicitacao_Compra_Direta::b_selecionaClick);
    bind(SpeedButton1, &TF_Solicitacao_Compra_Direta::SpeedButton1Click);
    bind(b_imprime, &TF_Solicitacao_Compra_Direta::b_imprimeClick);
    bind(b_imprime_solicitacao, &TF_Solicitacao_Compra_Direta::b_imprime_solicitacaoClick);
    // toggled also fires when the program changes the check, not only on a click.
    connect(CheckBox2, &QCheckBox::toggled, this, ui::guard(this, [this] { CheckBox2Click(); }));

    // The watchers are children of this window; the destructor deletes them before FormDestroy.
    new ui::ExitWatcher(Edit1, this, [this] { Edit1Exit(); }, b_material);
    new ui::ExitWatcher(Edit5, this, [this] { Edit5Exit(); }, b_identificacao);
    new ui::ExitWatcher(Edit2, this, [this] { Edit2Exit(); }, b_familia);
    new ui::ExitWatcher(Edit3, this, [this] { Edit3Exit(); }, b_grupo);
    new ui::ExitWatcher(Edit4, this, [this] { Edit4Exit(); }, b_almoxarifado);
}

} // namespace zavra::compras

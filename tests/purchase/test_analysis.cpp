// The consumption analysis run from the main window: its figures on hand-built rows, the
// purchase suggestion, the filters (classes, minimum stock, codes, period, base date), the
// coverage text, the three-month window across the year, the checks that stop it, and what it does
// to the rest of the window (formats, buttons, focus, the observation memo, the request list).
#include "MainWindowTestSupport.h"

#include "platform/core/FormatSettings.h"
#include "platform/ui/BandedHeader.h"
#include "platform/ui/DbLookupComboBox.h"
#include "platform/ui/DbMemo.h"
#include "platform/ui/DbText.h"
#include "platform/ui/QueryTableModel.h"
#include "purchase/AnaliseConsumo.h"

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include <cmath>

using namespace zavra;
using namespace zavra::test;
namespace analise = zavra::compras::analise;

namespace {

// Fixture for the consumption analysis: each test builds its rows through the shared main window
// support, opens the window, and presses the execute button through the helpers below.
class AnalysisTest : public MainWindowTest {
protected:
    // Clicks the execute button without reading the result; tests that check messages, focus or
    // failures use this and then inspect the window themselves.
    void execute() { w->b_executa->click(); }
    // Executes with the default filters and returns the codes listed.
    std::vector<double> run() {
        execute();
        // A closed grid gives an empty vector, the same as an empty result, so tests telling a
        // failure from an empty list also check isActive.
        return w->Q_Material.isActive() ? codes() : std::vector<double>{};
    }
    void movement(long long material, const std::string& day, double in, double out, double cost = 1) {
        // The second argument is fixed at 1 for every movement in these tests, and the cost
        // defaults to 1 when a test does not care about value.
        db().movement(material, 1, day, in, out, cost);
    }
};

} // namespace

// One material with every kind of movement, order and request, so each computed column can be
// checked against numbers worked out by hand.
TEST_F(AnalysisTest, FiguresOfOneMaterial) {
    // Stock 78 on 15/03/2024: 100 received in January at 2.00, 30 out in February, 12 out and 20 in at
    // 3.00 in March.
    material(10, "PARAFUSO", "X", 100, 300, 2);
    // The entry at 2.00 sets the value of the 58 units left after the 42 out; the later entry at
    // 3.00 adds 20 more, giving (116 + 60) / 78 for the average cost.
    movement(10, "2024-01-10", 100, 0, 2);
    movement(10, "2024-02-05", 0, 30);
    movement(10, "2024-03-05", 0, 12);
    movement(10, "2024-03-10", 20, 0, 3);
    // Open orders: 40 still to come for company 1, 5 for company 2; a closed order counts nothing.
    db().insert("EMPRESA", {{"CODIGO_EMPRESA", 2}, {"RAZAO_SOCIAL", "OUTRA"}});
    // Orders 1 and 2 have situation "A" and both count; order 3 has "E" and its 99 are ignored.
    db().insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 1}, {"CODIGO_EMPRESA", 1},
                                 {"DATA", "2024-03-01 00:00:00"}, {"SITUACAO", "A"}});
    db().insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 2}, {"CODIGO_EMPRESA", 2},
                                 {"DATA", "2024-03-01 00:00:00"}, {"SITUACAO", "A"}});
    db().insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 3}, {"CODIGO_EMPRESA", 1},
                                 {"DATA", "2024-03-01 00:00:00"}, {"SITUACAO", "E"}});
    // 50 ordered with 10 already received leaves 40 pending for company 1; item 2 sets no received
    // quantity and counts its full 5.
    db().insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", 1}, {"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 1},
                                      {"CODIGO_MATERIAL", 10}, {"QUANTIDADE", 50.0}, {"QUANTIDADE_RECEBIDA", 10.0}});
    db().insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", 2}, {"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 2},
                                      {"CODIGO_MATERIAL", 10}, {"QUANTIDADE", 5.0}});
    db().insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", 3}, {"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", 3},
                                      {"CODIGO_MATERIAL", 10}, {"QUANTIDADE", 99.0}});
    // An approved request of 7 not yet bought.
    db().insert("SOLICITACAO_COMPRA", {{"ANO_SOLICITACAO", 2024}, {"NUMERO_SOLICITACAO", 1}, {"CODIGO_EMPRESA", 1},
                                       {"CODIGO_MATERIAL", 10}, {"CODIGO_ALMOXARIFADO", 1}, {"DATA", "2024-03-02 00:00:00"},
                                       {"QUANTIDADE", 7.0}, {"APROVADO", "S"}});
    open();
    // Asserted, not expected: the field reads below need the grid positioned on a row.
    ASSERT_EQ(run(), (std::vector<double>{10}));
    EXPECT_EQ(analise().field(QStringLiteral("NOME")).asText(), QStringLiteral("PARAFUSO"));
    EXPECT_EQ(analise().field(QStringLiteral("XYZ")).asText(), QStringLiteral("X"));
    EXPECT_EQ(analise().field(QStringLiteral("CODIGO_UNIDADE_MEDIDA")).asText(), QStringLiteral("UN"));
    EXPECT_EQ(analise().field(QStringLiteral("FAMILIA")).asText(), QStringLiteral("FAMÍLIA DE TESTE"));
    EXPECT_EQ(analise().field(QStringLiteral("GRUPO")).asText(), QStringLiteral("GRUPO DE TESTE"));
    const struct {
        const char* field;
        double expected;
    } figures[] = {
        {"ESTOQUE_ATUAL", 78},
        {"ESTOQUE_MINIMO", 100},
        {"ESTOQUE_MAXIMO", 300},
        {"CODIGO_ALMOXARIFADO", 1},
        {"CONSUMO_MES_ATUAL", 12},
        {"CONSUMO_MES_ANTERIOR", 30},
        {"ENTRADA_MES", 20},
        {"QUANTIDADE_PENDENTE", 45}, // every company
        {"OC_PENDENTE", 40},         // the company of the box
        {"QUANTIDADE_SOLICITACAO", 7},
        {"CUSTO_MEDIO", (58 * 2.0 + 20 * 3.0) / 78},
        {"POSICAO", 78 - 100},
        {"MEDIA_CONSUMO", 42.0 / 3}, // January to the end of March
        {"CONSUMO_MEDIO", 42.0 / 13},
        {"CONSUMO_PERIODO", 0}, // no period: today only
        {"LEAD_TIME", 2},
        {"CONSUMO_RESSUPRIMENTOS", 28},
        {"DISPONIVEL", 78 + 40 - 28},
        {"SUGESTAO_COMPRA", 300 - 90},
    };
    // Chain of the suggestion: average 14 a month times lead time 2 gives 28; available is 78 + 40
    // - 28 = 90, below the minimum 100, so the suggestion is 300 - 90 = 210. Only the box
    // company's 40 enter the sum, not the 45 or the 7 requested.
    for (const auto& f : figures)
        EXPECT_NEAR(value(QLatin1String(f.field)), f.expected, 1e-9) << f.field;
    // The coverage in weeks: 78 / (42 / 13) = 24.142857..., cut to ten characters.
    EXPECT_EQ(analise().field(QStringLiteral("Cobertura")).asText(), QStringLiteral("24,1428571"));

    // The base date governs stock and the months: on 20/02/2024 the stock was 70.
    w->DateEdit3->setDate(QDate(2024, 2, 20));
    execute();
    EXPECT_EQ(value(QStringLiteral("ESTOQUE_ATUAL")), 70);
    EXPECT_EQ(value(QStringLiteral("CONSUMO_MES_ATUAL")), 30);
    EXPECT_EQ(value(QStringLiteral("CONSUMO_MES_ANTERIOR")), 0);
    EXPECT_EQ(value(QStringLiteral("ENTRADA_MES")), 0);
    EXPECT_NEAR(value(QStringLiteral("MEDIA_CONSUMO")), 14, 1e-9) << "the three months follow today, not the base date";

    // "<Todas>" in the company box: open orders of every company.
    w->DBLookupComboBox1->setKeyValue(db::Variant(0.0));
    execute();
    EXPECT_EQ(value(QStringLiteral("OC_PENDENTE")), 45);
}

// Each row feeds the suggestion rule: when available is below the minimum, the suggestion is
// maximum minus available, else 0. Row 5 shows that available equal to the minimum does not count
// as below.
TEST_F(AnalysisTest, SuggestionFormulaOnHandBuiltRows) {
    const struct {
        long long code;
        double in, out; // stock = in - out, all out in the last three months
        std::optional<double> minimo;
        double maximo, leadTime, ordered;
        double disponivel, sugestao;
    } rows[] = {
        {1, 50, 0, 10, 100, 0, 0, 50, 0},       // above the minimum
        {2, 5, 0, 10, 100, 0, 0, 5, 95},        // below: up to the maximum
        {3, 5, 0, std::nullopt, 100, 0, 0, 5, 0}, // null minimum: never a suggestion
        {4, 50, 30, 10, 60, 2, 0, 0, 60},       // 20 in stock, 10 a month for 2 (lead time)
        {5, 0, 0, 0, 10, 0, 0, 0, 0},           // nothing, minimum 0: not below
        {6, 8, 0, 10, 40, 0, 5, 13, 0},         // the open order lifts it above
        {7, 8, 0, 10, 40, 0, 1, 9, 31},
        {8, 30, 30, 0, 50, 3, 0, -30, 80},      // negative available
    };
    // Gives each order and its single item a distinct number; these orders set no situation and
    // are still counted as pending, as rows 6 and 7 show.
    int order = 1;
    for (const auto& r : rows) {
        material(r.code, "MATERIAL " + std::to_string(r.code), "X", r.minimo, r.maximo, r.leadTime);
        // January 5 and February 5 both fall in the three-month window before 15/03/2024, so the
        // average is out / 3; for row 4 that is 30 / 3 = 10, and 10 times lead time 2 takes the 20
        // in stock down to 0 available.
        if (r.in > 0)
            movement(r.code, "2024-01-05", r.in, 0);
        if (r.out > 0)
            movement(r.code, "2024-02-05", 0, r.out);
        if (r.ordered > 0) {
            db().insert("ORDEM_COMPRA", {{"ANO_ORDEM_COMPRA", 2024}, {"NUMERO_ORDEM_COMPRA", order},
                                         {"CODIGO_EMPRESA", 1}, {"DATA", "2024-03-01 00:00:00"}});
            db().insert("ITEM_ORDEM_COMPRA", {{"ID_ITEM_COMPRA", order}, {"ANO_ORDEM_COMPRA", 2024},
                                              {"NUMERO_ORDEM_COMPRA", order}, {"CODIGO_MATERIAL", r.code},
                                              {"QUANTIDADE", r.ordered}});
            ++order;
        }
    }
    open();
    // Every row is listed, including the null minimum and the zero maximum, since no filter box is
    // checked.
    ASSERT_EQ(run().size(), std::size(rows));
    for (const auto& r : rows) {
        goTo(static_cast<double>(r.code));
        EXPECT_NEAR(value(QStringLiteral("ESTOQUE_ATUAL")), r.in - r.out, 1e-9) << r.code;
        EXPECT_NEAR(value(QStringLiteral("DISPONIVEL")), r.disponivel, 1e-9) << r.code;
        EXPECT_NEAR(value(QStringLiteral("SUGESTAO_COMPRA")), r.sugestao, 1e-9) << r.code;
    }
}

// The three class boxes map to classes X, Y and Z in that order; each combination lists only the
// matching materials, ordered by name.
TEST_F(AnalysisTest, ClassBoxesKeepOnlyTheirClasses) {
    material(1, "A X", "X");
    material(2, "B Y", "Y");
    material(3, "C Z", "Z");
    // A material with no class is left out even when all three boxes are checked.
    material(4, "D SEM CLASSE", nullptr);
    open();
    const struct {
        bool x, y, z;
        std::vector<double> listed;
    } cases[] = {
        {true, true, true, {1, 2, 3}}, // a material without class is never listed
        {false, true, false, {2}},
        {true, false, true, {1, 3}},
        {false, false, false, {}},
    };
    for (const auto& c : cases) {
        w->CheckBox3->setChecked(c.x);
        w->CheckBox4->setChecked(c.y);
        w->CheckBox5->setChecked(c.z);
        EXPECT_EQ(run(), c.listed) << c.x << c.y << c.z;
        // An empty result still leaves the grid active; only the add button follows whether rows
        // came back.
        EXPECT_TRUE(w->Q_Material.isActive());
        EXPECT_EQ(w->b_adiciona->isEnabled(), !c.listed.empty());
    }
}

// The minimum-stock box keeps stock at or below the minimum, but only when the minimum is set and
// the maximum is above zero.
TEST_F(AnalysisTest, MinimumStockFilter) {
    const struct {
        long long code;
        double stock;
        std::optional<double> minimo;
        double maximo;
        bool listed;
    } rows[] = {
        {1, 5, 10, 50, true},   // below
        {2, 10, 10, 50, true},  // at the minimum
        {3, 20, 10, 50, false}, // above
        {4, 0, 0, 0, false},    // no maximum
        {5, 0, std::nullopt, 50, false},
    };
    std::vector<double> expected;
    for (const auto& r : rows) {
        material(r.code, "M" + std::to_string(r.code), "X", r.minimo, r.maximo);
        if (r.stock > 0)
            movement(r.code, "2024-01-05", r.stock, 0);
        if (r.listed)
            expected.push_back(static_cast<double>(r.code));
    }
    open();
    // Unchecked, the box filters nothing: all five rows come back.
    EXPECT_EQ(run().size(), std::size(rows));
    w->CheckBox1->setChecked(true);
    EXPECT_EQ(run(), expected);
}

// Only material 1 survives: material 2 is made through db().material instead of the fixture
// helper, material 3 has its stock row set inactive, and material 4 is moved to the inactive group
// 2.
TEST_F(AnalysisTest, OnlyActiveStockRowsOfActiveGroupsAreListed) {
    material(1, "COM ESTOQUE");
    db().material(2, "SEM LINHA DE ESTOQUE");
    material(3, "ESTOQUE INATIVO");
    exec("UPDATE ESTOQUE SET ATIVO = 0 WHERE CODIGO_MATERIAL = 3");
    db().insert("GRUPO", {{"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 2}, {"NOME", "DESATIVADO"}, {"ATIVO", 0}});
    material(4, "GRUPO INATIVO");
    exec("UPDATE MATERIAL SET CODIGO_GRUPO = 2 WHERE CODIGO_MATERIAL = 4");
    open();
    EXPECT_EQ(run(), (std::vector<double>{1}));
}

// Group code 5 exists in two families, so the group box alone, with the family at 0, matches
// materials 2 and 3 across both.
TEST_F(AnalysisTest, CodeBoxesFilterTheMaterials) {
    db().insert("FAMILIA", {{"CODIGO_FAMILIA", 2}, {"NOME", "OUTRA FAMÍLIA"}});
    db().insert("GRUPO", {{"CODIGO_FAMILIA", 2}, {"CODIGO_GRUPO", 5}, {"NOME", "OUTRO GRUPO"}});
    db().insert("GRUPO", {{"CODIGO_FAMILIA", 1}, {"CODIGO_GRUPO", 5}, {"NOME", "GRUPO CINCO"}});
    db().insert("IDENTIFICACAO", {{"CODIGO_IDENTIFICACAO", 2}, {"DESCRICAO", "OUTRA"}, {"CONFIRMA", 0}, {"COMPRA", 1}});
    db().insert("ALMOXARIFADO", {{"CODIGO_ALMOXARIFADO", 3}, {"NOME", "MANUTENÇÃO"}, {"CODIGO_EMPRESA", 1}});
    material(1, "A");
    material(2, "B");
    exec("UPDATE MATERIAL SET CODIGO_FAMILIA = 2, CODIGO_GRUPO = 5 WHERE CODIGO_MATERIAL = 2");
    material(3, "C");
    exec("UPDATE MATERIAL SET CODIGO_GRUPO = 5, CODIGO_IDENTIFICACAO = 2 WHERE CODIGO_MATERIAL = 3");
    material(4, "D");
    exec("UPDATE ESTOQUE SET CODIGO_ALMOXARIFADO = 3 WHERE CODIGO_MATERIAL = 4");
    open();
    // The group box starts disabled and is enabled here by hand, without going through the family
    // box.
    w->Edit3->setEnabled(true);
    const struct {
        QLineEdit* box;
        const char* text;
        std::vector<double> listed;
    } cases[] = {
        {w->Edit1, "3", {3}},     {w->Edit2, "2", {2}}, {w->Edit3, "5", {2, 3}},
        {w->Edit5, "2", {3}},     {w->Edit4, "3", {4}}, {w->Edit4, "1", {1, 2, 3}},
        {w->Edit1, " 2 ", {2}},
    };
    for (const auto& c : cases) {
        // Every box goes back to "0" before each case, so only the one box under test filters; " 2
        // " shows that surrounding spaces are accepted.
        for (QLineEdit* b : {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5})
            b->setText(QStringLiteral("0"));
        c.box->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(run(), c.listed) << qPrintable(c.box->objectName()) << " = " << c.text;
    }
    // None of these texts reaches the error dialog.
    EXPECT_EQ(errorShown(), QString());
}

// primeiraData gives the first day of the month two months back, crossing the year: 20/01/2024
// starts on 01/11/2023.
TEST_F(AnalysisTest, ThreeMonthAverageStartsTwoMonthsBackAcrossTheYear) {
    const struct {
        QDate today;
        QDate first;
    } months[] = {{QDate(2024, 1, 20), QDate(2023, 11, 1)}, {QDate(2024, 2, 29), QDate(2023, 12, 1)},
                  {QDate(2024, 3, 1), QDate(2024, 1, 1)},   {QDate(2024, 12, 31), QDate(2024, 10, 1)}};
    for (const auto& m : months)
        EXPECT_EQ(analise::primeiraData(m.today), m.first) << qPrintable(m.today.toString(Qt::ISODate));

    // Exits of 10 in October, 30 in November, 60 in December, 90 in January, 120 in February.
    material(1, "M");
    movement(1, "2023-10-01", 1000, 0);
    movement(1, "2023-10-15", 0, 10);
    movement(1, "2023-11-15", 0, 30);
    movement(1, "2023-12-15", 0, 60);
    movement(1, "2024-01-05", 0, 90);
    movement(1, "2024-02-05", 0, 120);
    const struct {
        QDate today;
        double average;
    } cases[] = {{QDate(2024, 1, 20), (30 + 60 + 90) / 3.0}, {QDate(2024, 2, 10), (60 + 90 + 120) / 3.0}};
    for (const auto& c : cases) {
        // Today must be set before the window opens, and the window is dropped after each case so
        // the next date gets a fresh one.
        setToday(c.today);
        open();
        run();
        EXPECT_NEAR(value(QStringLiteral("MEDIA_CONSUMO")), c.average, 1e-9) << qPrintable(c.today.toString(Qt::ISODate));
        w.reset();
    }
}

// Coverage is stock divided by the weekly average, written with the locale's decimal separator and
// cut to ten characters. A whole quotient gets "Semanas" stuck on, as in 0.125 giving "0.125Seman"
// and -1.5 giving "-1,5Semana". A zero average gives "0 Semanas" with a space.
TEST_F(AnalysisTest, CoverageText) {
    const struct {
        double stock, average;
        const char* locale;
        const char* text;
    } cases[] = {
        {7, 3, "pt_BR", "2,33333333"}, {7, 3, "en_US", "2.33333333"}, {6, 3, "pt_BR", "2Semanas"},
        {0, 3, "pt_BR", "0Semanas"},   {5, 0, "pt_BR", "0 Semanas"},  {1, 8, "en_US", "0.125Seman"},
        {-3, 2, "pt_BR", "-1,5Semana"},
    };
    for (const auto& c : cases) {
        setFormatLocale(QString::fromLatin1(c.locale));
        EXPECT_EQ(analise::cobertura(c.stock, c.average), QString::fromUtf8(c.text)) << c.stock << "/" << c.average;
    }

    // Through the window: an average of 3 a week is 39 out in the 13 weeks up to the base date.
    setFormatLocale(QStringLiteral("pt_BR"));
    material(1, "SETE");
    // 46 in and 39 out leave 7; 39 out over 13 weeks is 3 a week, so 7 / 3. Material 2 leaves 6, a
    // whole 2. Material 3 moved only in June 2023, outside the 13 weeks, so its average is 0.
    movement(1, "2024-01-02", 46, 0);
    movement(1, "2024-02-02", 0, 39);
    material(2, "SEIS");
    movement(2, "2024-01-02", 45, 0);
    movement(2, "2024-02-02", 0, 39);
    material(3, "PARADO");
    movement(3, "2023-06-02", 5, 0);
    open();
    run();
    const struct {
        double code;
        const char* text;
    } rows[] = {{1, "2,33333333"}, {2, "2Semanas"}, {3, "0 Semanas"}};
    for (const auto& r : rows) {
        goTo(r.code);
        EXPECT_EQ(analise().field(QStringLiteral("Cobertura")).asText(), QString::fromUtf8(r.text));
        EXPECT_EQ(w->DBText9->text(), QString::fromUtf8(r.text)) << "the details panel shows it";
    }
}

TEST_F(AnalysisTest, PeriodChecksStopTheExecution) {
    material(1, "M");
    open();
    run();
    ASSERT_TRUE(w->Q_Material.isActive());
    // The request list is emptied through Limpa_Dados and then given one line, so each failed
    // check can be shown to leave it untouched.
    w->Limpa_Dados();
    w->Q_Solicitacao_Compra.append();
    w->Q_Solicitacao_Compra.field(QStringLiteral("CODIGO_MATERIAL")).setAsFloat(1);
    w->Q_Solicitacao_Compra.post();

    // Checking the period box enables both date boxes; every case below runs with the period on.
    w->CheckBox2->click();
    const struct {
        const char* from;
        const char* to;
        const char* message;
        const char* focus;
    } cases[] = {
        {nullptr, nullptr, "Período incorreto! ", "DateEdit1"},
        {"01/02/2024", nullptr, "Período incorreto! ", "DateEdit1"},
        {nullptr, "01/02/2024", "Período incorreto! ", "DateEdit1"},
        {"31/02/2024", "01/03/2024", "Período incorreto! ", "DateEdit1"}, // not a date
        {"02/02/2024", "01/02/2024", "A Data Final deve ser maior que a Inicial !", "DateEdit2"},
    };
    for (const auto& c : cases) {
        w->DateEdit1->setText(c.from ? QString::fromLatin1(c.from) : QString());
        w->DateEdit2->setText(c.to ? QString::fromLatin1(c.to) : QString());
        // The focus is put elsewhere first, so the focus check proves the failed check moved it to
        // the named date box.
        w->Edit1->setFocus();
        // Cleared each time so that exactly one message per execution is required.
        prompter->clear();
        execute();
        ASSERT_EQ(prompter->records().size(), 1u) << c.message;
        EXPECT_EQ(prompter->records()[0].kind, ui::MessageKind::Error);
        EXPECT_EQ(prompter->records()[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.focus));
        // The previous result and the request list stay.
        EXPECT_TRUE(w->Q_Material.isActive());
        EXPECT_EQ(w->Q_Solicitacao_Compra.recordCount(), 1);
    }
    EXPECT_EQ(errorShown(), QString());
}

// The period keeps only materials with a movement between the two dates, both days included;
// without it every material is listed, ordered by name ("MOVIDO EM DEZEMBRO", "MOVIDO EM
// FEVEREIRO", "NUNCA MOVIDO").
TEST_F(AnalysisTest, PeriodFilterKeepsMaterialsMovedInThePeriod) {
    material(1, "MOVIDO EM FEVEREIRO");
    movement(1, "2024-01-10", 100, 0);
    movement(1, "2024-02-10", 0, 15);
    movement(1, "2024-02-29", 0, 5);
    material(2, "MOVIDO EM DEZEMBRO");
    movement(2, "2023-12-01", 100, 0);
    material(3, "NUNCA MOVIDO");
    open();
    EXPECT_EQ(run(), (std::vector<double>{2, 1, 3})) << "ordered by name";
    // With no period, the statement still holds the filter marker; a period replaces it with an
    // EXISTS on the stock account table.
    EXPECT_TRUE(w->Q_Material.sqlText().contains(analise::marcadorFiltro));

    w->CheckBox2->click();
    w->DateEdit1->setDate(QDate(2024, 2, 1));
    w->DateEdit2->setDate(QDate(2024, 2, 29));
    EXPECT_EQ(run(), (std::vector<double>{1}));
    // 15 on 10/02 plus 5 on 29/02: 20, so the end date is inclusive.
    EXPECT_EQ(value(QStringLiteral("CONSUMO_PERIODO")), 20) << "the last day of the period counts";
    EXPECT_FALSE(w->Q_Material.sqlText().contains(analise::marcadorFiltro));
    EXPECT_TRUE(w->Q_Material.sqlText().contains(QStringLiteral("EXISTS (SELECT 1 FROM ZAVRA_MAT.CONTA_CORRENTE_ESTOQUE")));

    // Each execution starts again from the statement as designed: filters never pile up.
    w->DateEdit1->setDate(QDate(2023, 12, 1));
    w->DateEdit2->setDate(QDate(2023, 12, 1));
    EXPECT_EQ(run(), (std::vector<double>{2}));
    w->CheckBox2->click();
    EXPECT_EQ(run(), (std::vector<double>{2, 1, 3})) << "ordered by name";
    // The source query keeps the designed statement and stays closed, which is why repeated
    // executions never add filters on top of one another.
    EXPECT_EQ(w->Q_BacMateriais.sql(), analise::sqlAnalise());
    EXPECT_FALSE(w->Q_BacMateriais.isActive());
}

TEST_F(AnalysisTest, ExecutionRefreshesTheWindow) {
    material(1, "BETA");
    movement(1, "2024-01-10", 1234.5, 0);
    material(2, "ALFA");
    // Observations are inserted with ids 1, 3, 2, so "latest" here means the highest id (ÚLTIMA),
    // not the last one inserted (SEGUNDA).
    db().insert("OBSERVACAO_MATERIAL", {{"ID_OBSERVACAO_MATERIAL", 1}, {"CODIGO_MATERIAL", 1}, {"OBSERVACAO", "PRIMEIRA"}});
    db().insert("OBSERVACAO_MATERIAL", {{"ID_OBSERVACAO_MATERIAL", 3}, {"CODIGO_MATERIAL", 1}, {"OBSERVACAO", "ÚLTIMA"}});
    db().insert("OBSERVACAO_MATERIAL", {{"ID_OBSERVACAO_MATERIAL", 2}, {"CODIGO_MATERIAL", 1}, {"OBSERVACAO", "SEGUNDA"}});
    open();
    // Opening the window does not execute: both queries stay closed until the button is pressed.
    EXPECT_FALSE(w->Q_Material.isActive());
    EXPECT_FALSE(w->Q_Observacao_Material.isActive());

    // The request list holds lines from before.
    w->Limpa_Dados();
    for (int i = 0; i < 3; ++i) {
        w->Q_Solicitacao_Compra.append();
        w->Q_Solicitacao_Compra.field(QStringLiteral("NUMERO_SOLICITACAO")).setAsFloat(i + 1);
        w->Q_Solicitacao_Compra.post();
    }
    ASSERT_EQ(w->Q_Solicitacao_Compra.recordCount(), 3);

    EXPECT_EQ(run(), (std::vector<double>{2, 1})) << "ordered by name";
    // A successful execution clears earlier request lines but leaves the list open, gives the grid
    // the focus and enables the add button.
    EXPECT_EQ(w->Q_Solicitacao_Compra.recordCount(), 0) << "executing empties the request list";
    EXPECT_TRUE(w->Q_Solicitacao_Compra.isActive());
    EXPECT_TRUE(w->cxGrid1->hasFocus());
    EXPECT_TRUE(w->b_adiciona->isEnabled());

    // Formats: two decimals with grouping for the quantities, the code as it is.
    goTo(1);
    // 1234.5 shown with pt_BR grouping and two decimals; the code field keeps no format.
    EXPECT_EQ(analise().field(QStringLiteral("ESTOQUE_ATUAL")).displayText(), QStringLiteral("1.234,50"));
    EXPECT_EQ(analise().field(QStringLiteral("SUGESTAO_COMPRA")).displayText(), QStringLiteral("0,00"));
    EXPECT_EQ(analise().field(QStringLiteral("CODIGO_MATERIAL")).displayText(), QStringLiteral("1"));
    for (const QString& f : analise::camposFormatados())
        EXPECT_EQ(analise().field(f).displayFormat(), QStringLiteral("###,##0.00")) << qPrintable(f);
    const int saldo = w->cxGrid1->gridModel()->columnOfField(QStringLiteral("ESTOQUE_ATUAL"));
    // Row 1 of the grid is BETA (code 1), since ALFA sorts first by name.
    EXPECT_EQ(w->cxGrid1->model()->index(1, saldo).data().toString(), QStringLiteral("1.234,50"));

    // The memo follows the row: the material's latest observation, or nothing.
    EXPECT_EQ(w->DBMemo1->toPlainText(), QStringLiteral("ÚLTIMA"));
    EXPECT_TRUE(w->DBMemo1->isReadOnly());
    // ALFA has no observation, so the memo goes empty when the row changes.
    goTo(2);
    EXPECT_EQ(w->DBMemo1->toPlainText(), QString());
    EXPECT_EQ(w->DBText1->text(), QStringLiteral("FAMÍLIA DE TESTE"));

    // An empty result: "&Adiciona" off, no observation.
    goTo(1);
    // Code 999 matches no material; setting the text does not leave the box, so no existence
    // message is shown and the execution just returns no rows.
    w->Edit1->setText(QStringLiteral("999"));
    EXPECT_EQ(run(), std::vector<double>{});
    EXPECT_FALSE(w->b_adiciona->isEnabled());
    EXPECT_EQ(w->DBMemo1->toPlainText(), QString());
}

// Each box text that is not a whole number makes the execution fail with the conversion error, as
// "abc", "1.5", empty and "1 2" show. Unlike the period checks, this closes the grid left open by
// the earlier run, while the request list keeps its line.
TEST_F(AnalysisTest, AFailedExecutionLeavesTheGridClosedAndTheListAsItWas) {
    material(1, "M");
    open();
    run();
    w->Limpa_Dados();
    w->Q_Solicitacao_Compra.append();
    w->Q_Solicitacao_Compra.post();
    const struct {
        QLineEdit* box;
        const char* text;
    } cases[] = {{w->Edit1, "abc"}, {w->Edit5, "1.5"}, {w->Edit2, ""}, {w->Edit3, "1 2"}};
    for (const auto& c : cases) {
        for (QLineEdit* b : {w->Edit1, w->Edit2, w->Edit3, w->Edit4, w->Edit5})
            b->setText(QStringLiteral("0"));
        c.box->setText(QString::fromUtf8(c.text));
        // Counting before and after demands exactly one new error dialog per case.
        const long before = shownCount(QStringLiteral("F_Erro"));
        execute();
        EXPECT_EQ(shownCount(QStringLiteral("F_Erro")), before + 1) << c.text;
        EXPECT_TRUE(errorShown().contains(QStringLiteral("não é um valor numérico válido"))) << qPrintable(errorShown());
        EXPECT_FALSE(w->Q_Material.isActive());
        EXPECT_EQ(w->Q_Solicitacao_Compra.recordCount(), 1);
    }
}

// Fifteen columns: the first eleven sit under the unnamed band and the last four (pending order,
// resupply consumption, available, suggestion) under "Sugestão".
TEST_F(AnalysisTest, TheGridShowsTheBandsAndCaptions) {
    open();
    const QStringList captions{
        QStringLiteral("Código"),   QStringLiteral("Material"), QStringLiteral("Unid"),
        QStringLiteral("Mês Atual"), QStringLiteral("Posição"), QStringLiteral("XYZ"),
        QStringLiteral("Mínimo"),   QStringLiteral("Máximo"),   QStringLiteral("Lead Time"),
        QStringLiteral("Média Trimestre"), QStringLiteral("Saldo"), QStringLiteral("Ordem Compra Pendente"),
        QStringLiteral("Consumo Ressuprimentos"), QStringLiteral("Disponível"), QStringLiteral("Sugestão")};
    QStringList shown;
    auto* model = w->cxGrid1->gridModel();
    for (int c = 0; c < model->columnCount(); ++c)
        shown << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(shown, captions);
    EXPECT_EQ(w->cxGrid1->bandedHeader()->bands(), (QStringList{QString(), QStringLiteral("Sugestão")}));
    for (int c = 0; c < model->columnCount(); ++c)
        EXPECT_EQ(model->column(c).band, c < 11 ? 0 : 1) << c;
}

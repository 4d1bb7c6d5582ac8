// The material purchase request report's rules on hand-built requests: the templates as written,
// what each listing and each filter keeps, the period and code checks, the grouped layout with its
// totals, and the CSV.
#include "tests/rules/RelatorioTestDb.h"

#include "platform/report/ReportDocument.h"
#include "platform/report/ReportPage.h"
#include "platform/ui/QueryReportSource.h"
#include "rules/RelatorioSolicitacaoMaterial.h"
#include "rules/U_Relatorio_Solicitacao_Material_Compra.h"

#include <QFile>
#include <QTextStream>

using namespace zavra;
using namespace zavra::compras;
using namespace zavra::compras::relatorio;

namespace {

// The base class supplies database, fixture, request() and numbers(), together with hand-built
// requests 1 to 7 of the requesters ANA and BRUNO.
class RelatorioSolicitacaoTest : public test::RelatorioTest {
protected:
    // The period is the whole of March 2024, and the listing defaults to Atendidas.
    static FiltroRelatorio marco(Listagem listagem = Listagem::Atendidas) {
        FiltroRelatorio f;
        f.dataInicial = QDate(2024, 3, 1);
        f.dataFinal = QDate(2024, 3, 31);
        f.listagem = listagem;
        return f;
    }

    // Prepares a query named "Q_Solicitacao" for the filter and returns its request numbers in
    // result order, so expected vectors also check the ordering.
    std::vector<int> listed(const FiltroRelatorio& f) {
        db::Query q(database, QStringLiteral("Q_Solicitacao"));
        preparaConsulta(q, f);
        q.open();
        return numbers(q);
    }

    // Unlike the request-line test's helper, this returns the lines themselves, to compare with
    // the templates' QStringLists.
    static QStringList corpus(const char* file) {
        QFile f(QStringLiteral(ZAVRA_TEST_FIXTURES "/corpus/") + QString::fromLatin1(file));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
        QString text = QString::fromUtf8(f.readAll());
        while (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        return text.split(QLatin1Char('\n'));
    }

    // Gathers the texts of every page in page order, so a value can be searched for after a given
    // label across pages.
    static QStringList allTexts(const report::ReportDocument& doc) {
        QStringList out;
        for (int i = 0; i < doc.pageCount(); ++i)
            out << doc.page(i).texts();
        return out;
    }
};

} // namespace

TEST_F(RelatorioSolicitacaoTest, TemplatesAreTheStatementsAsWritten) {
    EXPECT_EQ(Q_Atendidas(), corpus("relatorio_atendidas.sql"));
    EXPECT_EQ(Q_Nao_Atendidas(), corpus("relatorio_nao_atendidas.sql"));
    EXPECT_EQ(Q_Virtual(), corpus("relatorio_virtual.sql"));
    // Both written-off listings share the very same template object; only the BAIXADA parameter
    // tells them apart.
    EXPECT_EQ(&modelo(Listagem::Baixadas), &Q_Virtual());
    EXPECT_EQ(&modelo(Listagem::NaoBaixadas), &Q_Virtual());
}

// Order is part of the expectation: by requester name, then material name, then date.
TEST_F(RelatorioSolicitacaoTest, EachListingKeepsItsRequestsOrderedByRequesterMaterialAndDate) {
    const struct {
        Listagem listagem;
        std::vector<int> expected;
    } cases[] = {
        {Listagem::Atendidas, {1, 4}},       // process set; 6 is of a company the user may not see
        {Listagem::NaoAtendidas, {2, 7, 3}}, // ANA: ARRUELA, BUCHA; then BRUNO
        {Listagem::Baixadas, {2, 4}},
        {Listagem::NaoBaixadas, {7, 1, 3}},  // ANA: BUCHA before PARAFUSO
    };
    for (const auto& c : cases)
        EXPECT_EQ(listed(marco(c.listagem)), c.expected) << static_cast<int>(c.listagem);
}

// A code of zero leaves its column unfiltered, and each non-zero code narrows all four listings.
// Company 2 empties every listing. A group with family 0 filters across families, and a one-day
// period keeps only that day's requests.
TEST_F(RelatorioSolicitacaoTest, CodesNotZeroFilterEveryTemplate) {
    const struct {
        const char* what;
        void (*set)(FiltroRelatorio&);
        std::vector<int> atendidas, naoAtendidas, baixadas, naoBaixadas;
    } cases[] = {
        {"requester", [](FiltroRelatorio& f) { f.funcionario = 20; }, {4}, {3}, {4}, {3}},
        {"material", [](FiltroRelatorio& f) { f.material = 1; }, {1}, {3}, {}, {1, 3}},
        {"company without rights", [](FiltroRelatorio& f) { f.empresa = 2; }, {}, {}, {}, {}},
        {"warehouse", [](FiltroRelatorio& f) { f.almoxarifado = 2; }, {4}, {2, 7}, {2, 4}, {7}},
        {"family", [](FiltroRelatorio& f) { f.familia = 2; }, {4}, {2, 7}, {2, 4}, {7}},
        {"family and group", [](FiltroRelatorio& f) { f.familia = 2; f.grupo = 2; }, {}, {7}, {}, {7}},
        {"group of every family", [](FiltroRelatorio& f) { f.grupo = 1; }, {1, 4}, {2, 3}, {2, 4}, {1, 3}},
        {"equal dates", [](FiltroRelatorio& f) { f.dataInicial = f.dataFinal = QDate(2024, 3, 10); }, {1}, {}, {}, {1}},
    };
    for (const auto& c : cases) {
        const Listagem listagens[] = {Listagem::Atendidas, Listagem::NaoAtendidas, Listagem::Baixadas,
                                      Listagem::NaoBaixadas};
        const std::vector<int>* expected[] = {&c.atendidas, &c.naoAtendidas, &c.baixadas, &c.naoBaixadas};
        // listagens[i] and expected[i] are paired by position, so both arrays must keep the same
        // order.
        for (int i = 0; i < 4; ++i) {
            FiltroRelatorio f = marco(listagens[i]);
            c.set(f);
            EXPECT_EQ(listed(f), *expected[i]) << c.what << " / listing " << i;
        }
    }
}

// The parameter types differ per template: FUNCIONARIO is Integer in Atendidas, while the virtual
// template's CODIGO_FUNCIONARIO is Float. Family -3 is passed as 0, so the list is not narrowed by
// family and keeps only requester 10's request 1.
TEST_F(RelatorioSolicitacaoTest, ParametersTakeTheirTypesAndNegativeFamilyMeansAllInTheProcessListings) {
    db::Query q(database);
    FiltroRelatorio f = marco();
    f.funcionario = 10;
    f.familia = -3;
    preparaConsulta(q, f);
    EXPECT_EQ(q.param(QStringLiteral("FUNCIONARIO")).dataType(), db::Param::DataType::Integer);
    EXPECT_EQ(q.param(QStringLiteral("ALMOXARIFADO")).dataType(), db::Param::DataType::Float);
    EXPECT_EQ(q.param(QStringLiteral("DATA_INICIAL")).dataType(), db::Param::DataType::Date);
    EXPECT_EQ(q.param(QStringLiteral("codigo_familia")).value().toFloat(), 0.0);
    q.open();
    EXPECT_EQ(numbers(q), (std::vector<int>{1}));

    // The same query is prepared again for another listing. BAIXADA is "S" for Baixadas and "N"
    // for NaoBaixadas.
    f.listagem = Listagem::Baixadas;
    preparaConsulta(q, f);
    EXPECT_EQ(q.param(QStringLiteral("CODIGO_FUNCIONARIO")).dataType(), db::Param::DataType::Float);
    EXPECT_EQ(q.param(QStringLiteral("BAIXADA")).value().toText(), QStringLiteral("S"));
    f.listagem = Listagem::NaoBaixadas;
    preparaConsulta(q, f);
    EXPECT_EQ(q.param(QStringLiteral("BAIXADA")).value().toText(), QStringLiteral("N"));
}

TEST_F(RelatorioSolicitacaoTest, PeriodAndCodeChecks) {
    const QDate a(2024, 3, 1), b(2024, 3, 31);
    // Equal dates are accepted. A missing date and a start after the end each have their own
    // message.
    EXPECT_EQ(verificaPeriodo(a, b), std::nullopt);
    EXPECT_EQ(verificaPeriodo(a, a), std::nullopt);
    EXPECT_EQ(verificaPeriodo(std::nullopt, b), QStringLiteral("Data(s) Inválidas !"));
    EXPECT_EQ(verificaPeriodo(a, std::nullopt), QStringLiteral("Data(s) Inválidas !"));
    EXPECT_EQ(verificaPeriodo(b, a), QStringLiteral("Data Inicial não pode ser maior que Data Final !"));

    // Reversed dates make preparaConsulta throw std::invalid_argument, and the query's SQL text is
    // left untouched.
    FiltroRelatorio reversed = marco();
    std::swap(reversed.dataInicial, reversed.dataFinal);
    db::Query q(database);
    q.setSqlText(QStringLiteral("select 1 from dual"));
    EXPECT_THROW(preparaConsulta(q, reversed), std::invalid_argument);
    EXPECT_EQ(q.sqlText(), QStringLiteral("select 1 from dual")) << "refused before the statement changes";

    // Family and group codes 0 to 99 pass; -1, 100 and 250 are refused.
    for (double ok : {0.0, 1.0, 99.0}) {
        EXPECT_EQ(verificaFamilia(ok), std::nullopt) << ok;
        EXPECT_EQ(verificaGrupo(ok), std::nullopt) << ok;
    }
    for (double bad : {-1.0, 100.0, 250.0}) {
        EXPECT_EQ(verificaFamilia(bad), QStringLiteral("Família Inválida !")) << bad;
        EXPECT_EQ(verificaGrupo(bad), QStringLiteral("Grupo Inválido !")) << bad;
    }
}

TEST_F(RelatorioSolicitacaoTest, TheLayoutGroupsByRequesterOnePagePerGroupWithTotals) {
    db::Query q(database, QStringLiteral("Q_Solicitacao"));
    // The landscape printable width of 277 is the 297 mm sheet less two 10 mm margins.
    preparaConsulta(q, marco(Listagem::NaoBaixadas)); // ANA: 7 (BUCHA 4,00), 1 (PARAFUSO 10,00); BRUNO: 3 (2,50)
    q.open();
    TF_Relatorio_Solicitacao_Material_Compra r;
    EXPECT_EQ(r.report().pageSetup().orientation, QPageLayout::Landscape);
    EXPECT_NEAR(r.report().pageSetup().printableWidth(), 277.0, 0.01);
    ui::QueryReportSource source(q);
    const report::ReportDocument doc = r.produce(source, QDateTime(QDate(2024, 5, 2), QTime(9, 30)));
    EXPECT_EQ(doc.title(), QStringLiteral("Solicitações de Compra "));
    // Each requester starts a page, and the group total restarts. ANA's total is 4,00 + 10,00 =
    // 14,00. TOTAL GERAL, 14,00 + 2,50 = 16,50, appears only on the last page.
    ASSERT_EQ(doc.pageCount(), 2) << "a new page for each requester";

    const QStringList first = doc.page(0).texts();
    for (const char* text : {"Solicitações de Compra ", "Empresa", "Data", "Solicitação", "Código", "Material", "Qtde.",
                             "Valor", "Solicitante:", "ANA", "BUCHA", "PARAFUSO", "25/03/2024", "10/03/2024",
                             "4,00", "10,00", "Total", "14,00", "ZAVRA - Sistemas Corporativos", "Emissão:"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(text)) || doc.page(0).findText(QString::fromUtf8(text)))
            << text << " on page 1: " << qPrintable(first.join(QLatin1Char('|')));
    EXPECT_FALSE(first.contains(QStringLiteral("BRUNO")));
    EXPECT_FALSE(first.contains(QStringLiteral("TOTAL GERAL")));

    const QStringList second = doc.page(1).texts();
    for (const char* text : {"BRUNO", "15/03/2024", "2,50", "Total", "TOTAL GERAL", "16,50", "Empresa"})
        EXPECT_TRUE(second.contains(QString::fromUtf8(text))) << text << ": " << qPrintable(second.join(QLatin1Char('|')));
    // "2,50" appears twice, once in BRUNO's row and once in his group total, because his sum does
    // not carry ANA's 14,00.
    EXPECT_EQ(second.count(QStringLiteral("2,50")), 2) << "the row and BRUNO's total (the sum starts again)";

    // The page number sits at the right end of the landscape page (10 mm margin on a 297 mm sheet).
    const auto pageNumber = doc.page(1).itemsOf(QStringLiteral("QRSysData2"));
    ASSERT_EQ(pageNumber.size(), 1u);
    // The page number's right edge is 297 - 10 = 287 mm.
    EXPECT_NEAR(pageNumber[0]->rect.right(), 287.0, 0.5);
}

TEST_F(RelatorioSolicitacaoTest, NoRowsNoPagesAndAZeroGrandTotalPrintsZero) {
    db::Query q(database);
    FiltroRelatorio f = marco();
    f.funcionario = 99;
    preparaConsulta(q, f);
    q.open();
    TF_Relatorio_Solicitacao_Material_Compra r;
    ui::QueryReportSource source(q);
    // Requester 99 has no requests, and an empty source produces no pages at all.
    EXPECT_EQ(r.produce(source).pageCount(), 0);

    // A request of a material without cost: its value and the totals are zero.
    fixture.material(4, "SEM CUSTO", 1);
    request(8, 20, 4, QDate(2024, 3, 5), 2, true, false);
    f.funcionario = 20;
    f.material = 4;
    preparaConsulta(q, f);
    q.open();
    ASSERT_EQ(numbers(q), (std::vector<int>{8}));
    ui::QueryReportSource again(q);
    const report::ReportDocument doc = r.produce(again);
    ASSERT_EQ(doc.pageCount(), 1);
    const QStringList texts = allTexts(doc);
    // indexOf returns a qsizetype; -1 means the grand-total label is missing, which the next
    // assertion catches.
    const int geral = static_cast<int>(texts.indexOf(QStringLiteral("TOTAL GERAL")));
    ASSERT_GE(geral, 0);
    // A zero grand total must be printed as "0" somewhere after its label, not left blank.
    EXPECT_TRUE(texts.mid(geral).contains(QStringLiteral("0"))) << qPrintable(texts.join(QLatin1Char('|')));
}

TEST_F(RelatorioSolicitacaoTest, CsvHasTheFieldsAndOneLinePerRequest) {
    db::Query q(database);
    preparaConsulta(q, marco(Listagem::Atendidas));
    q.open();
    QString text;
    QTextStream out(&text);
    writeCsv(q, out);
    out.flush();
    // SkipEmptyParts drops the empty piece after the final newline, so only the header and the two
    // Atendidas requests remain.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("DATA,NUMERO_SOLICITACAO,CODIGO_MATERIAL,QUANTIDADE,PRAZO_ENTREGA,SOLICITANTE,"
                                       "MATERIAL,CODIGO_EMPRESA,VALOR_UNITARIO"));
    // Dates are written as dd/MM/yyyy and whole numbers without decimals. Here the delivery date
    // lies 30 days after the request date: 10/03 gives 09/04.
    EXPECT_EQ(lines[1], QStringLiteral("10/03/2024,1,1,4,09/04/2024,ANA,PARAFUSO,1,10"));
    EXPECT_EQ(lines[2], QStringLiteral("20/03/2024,4,2,5,19/04/2024,BRUNO,ARRUELA,1,50"));
}

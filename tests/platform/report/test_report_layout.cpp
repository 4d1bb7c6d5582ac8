// Layout of band reports into pages: what lands on which page and where.
#include "ReportTestKit.h"

#include "platform/core/ConversionError.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportLayout.h"
#include "platform/report/ReportUnits.h"

#include <QFontInfo>
#include <QFontMetricsF>

#include <gtest/gtest.h>

using namespace zavra;
using namespace zavra::report;
using namespace zavra::report::testkit;

namespace {

// kContentTop is 10 + 14.8 + 6 = 30.8 mm, where the first detail band starts. kContentBottom is
// 278 mm, where the page footer starts.
constexpr double kTol = 0.01;                   // mm
constexpr double kContentTop = 10 + 14.8 + 6;   // margin + page header + column header
constexpr double kContentBottom = 297 - 10 - 9; // above the page footer

// Throws, naming the text, when it is not on the page, so the test fails with a message instead of
// dereferencing null.
const PageItem& textItem(const ReportDocument& doc, int page, const QString& text) {
    const PageItem* item = doc.page(page).findText(text);
    if (!item) throw std::runtime_error(("text not on page: " + text).toStdString());
    return *item;
}

// Converts the layout font's line spacing to millimetres. That is the height each line of wrapped
// text takes.
double lineSpacingMm(const TextFont& font) {
    return unitsToMm(QFontMetricsF(ReportFonts::layoutFont(font)).lineSpacing());
}

// Adds the listing's GRUPO group, which starts a new page and has an 8.5 mm header and a 4.8 mm
// footer. The footer has a grey background, a bottom rule and a sum of VALOR. The summary band
// sums VALOR over the whole report. Its format's empty second section and "0" third section make a
// zero total print as "0".
Report groupedReport() {
    Report r = listingReport();
    Group g(QStringLiteral("GRUPO"));
    g.newPage = true;
    g.header = Band(Band::Kind::GroupHeader, 8.5);
    g.header->add(
        Element::label(QStringLiteral("Solicitante:"), 1.1, 0.5).withFont(TextFont::of("Arial", 10, true)));
    g.header->add(Element::fieldText(QStringLiteral("GRUPO"), 23.0, 0.5).withName(QStringLiteral("grupo")));
    g.header->add(Element::hLine(6.3));
    g.footer = Band(Band::Kind::GroupFooter, 4.8);
    g.footer->backgroundColor = QColor(223, 223, 223);
    g.footer->bottomBorderWeight = 0.75;
    g.footer->add(Element::label(QStringLiteral("Total"), 0, 0.3));
    g.footer->add(Element::sum(QStringLiteral("VALOR"), QStringLiteral("#,###,###,##0.00"), 150, 0.3, 40)
                      .withName(QStringLiteral("totalGrupo"))
                      .withAlignment(Qt::AlignRight));
    r.addGroup(g);
    Band summary(Band::Kind::Summary, 5);
    summary.add(Element::label(QStringLiteral("TOTAL GERAL"), 0.3, 0.3));
    summary.add(Element::sum(QStringLiteral("VALOR"), QStringLiteral("#,###,###,##0.00;;0"), 150, 0.3, 40)
                    .withName(QStringLiteral("totalGeral"))
                    .withAlignment(Qt::AlignRight));
    r.setBand(summary);
    return r;
}

// Codes keep counting across groups, so the second group's first row is code 61 after 60 rows of
// "Ana". Every row is worth 10.0, which makes each group's sum 10 times its row count.
RowsDataSource groupedRows(const std::vector<std::pair<QString, int>>& groups) {
    RowsDataSource rows(listingColumns());
    int code = 0;
    for (const auto& [name, count] : groups)
        for (int i = 0; i < count; ++i) {
            ++code;
            rows.addRow({name, double(code), QStringLiteral("Item %1").arg(code), 10.0, QVariant()});
        }
    return rows;
}

} // namespace

// 247.2 / 5 = 49.44, so 49 rows fit on each page. Page 0 holds items 1 to 49 and page 1 holds
// items 50 to 98. Page 2 holds items 99 to 120, and row 100's value of 100 × 10.5 prints as
// "1.050,00".
TEST(ReportLayout, RowsFlowOverPagesAtTheirPositions) {
    LocaleGuard locale("pt_BR");
    Report r = listingReport();
    RowsDataSource rows = listingRows(120); // 49 rows of 5 mm fit in 247.2 mm
    const ReportDocument doc = r.produce(rows, printedAt());

    ASSERT_EQ(doc.pageCount(), 3);
    EXPECT_EQ(pageOf(doc, "Item 49"), 0);
    EXPECT_EQ(pageOf(doc, "Item 50"), 1);
    EXPECT_EQ(pageOf(doc, "Item 99"), 2);
    EXPECT_EQ(pageOf(doc, "Item 120"), 2);

    // First row under the column header, each row 5 mm below the previous; the next page starts
    // again under its headers.
    EXPECT_NEAR(textItem(doc, 0, "Item 1").rect.top(), kContentTop + 0.5, kTol);
    // Rows are 5 mm apart, and the field sits 0.5 mm into its band.
    EXPECT_NEAR(textItem(doc, 0, "Item 2").rect.top(), kContentTop + 5.5, kTol);
    EXPECT_NEAR(textItem(doc, 1, "Item 50").rect.top(), kContentTop + 0.5, kTol);
    EXPECT_NEAR(textItem(doc, 0, "Item 1").rect.left(), 10 + 20, kTol);

    // Right-aligned value in its frame, formatted.
    EXPECT_EQ(pageOf(doc, "1.050,00"), 2); // row 100
    // The VALOR frame spans 150 to 190 mm of the band, so with the 10 mm margin its right edge is
    // at 200.
    const PageItem& v1 = textItem(doc, 0, "10,50");
    EXPECT_EQ(v1.alignment, Qt::AlignRight);
    EXPECT_NEAR(v1.rect.right(), 10 + 150 + 40, kTol);

    // Every page has its headers and footer, with the page count known.
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(doc.page(p).findText("Título do Relatório")) << p;
        EXPECT_TRUE(doc.page(p).findText("Descrição")) << p;
        EXPECT_TRUE(doc.page(p).findText(QStringLiteral("Página %1 de 3").arg(p + 1))) << p;
        EXPECT_TRUE(doc.page(p).findText("05/03/2024 14:30:15")) << p;
    }
    // The footer sits at the bottom of the printable area; the title ends at the band's right edge.
    EXPECT_NEAR(textItem(doc, 2, "ZAVRA - Sistemas Corporativos").rect.top(), kContentBottom + 1.1, kTol);
    // The title is aligned to the band, so with AlignRight it ends at the right margin, 210 − 10 =
    // 200. It keeps the Tahoma name it was given, but its font is Liberation Sans.
    const PageItem& title = textItem(doc, 0, "Título do Relatório");
    EXPECT_NEAR(title.rect.right(), 200, kTol);
    EXPECT_EQ(title.alignment, Qt::AlignRight);
    EXPECT_NEAR(title.rect.top(), 10 + 5.3, kTol);
    EXPECT_EQ(title.font.family, "Tahoma");
    EXPECT_EQ(title.qfont.family(), "Liberation Sans");
    // Page number right-aligned to the footer's edge.
    EXPECT_NEAR(textItem(doc, 1, "Página 2 de 3").rect.right(), 200, kTol);
}

// 60 rows take two pages in every case. The first row moves up by the page header's 14.8 mm when
// that header is left off page 0. The footer's count stays "de 2" even when page 2 has no footer.
TEST(ReportLayout, PageHeaderAndFooterOptionsForFirstAndLastPages) {
    struct Case {
        bool headerOnFirst, footerOnLast;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        Report r = listingReport();
        r.setPageHeaderOnFirstPage(c.headerOnFirst);
        r.setPageFooterOnLastPage(c.footerOnLast);
        RowsDataSource rows = listingRows(60);
        const ReportDocument doc = r.produce(rows, printedAt());
        ASSERT_EQ(doc.pageCount(), 2);
        EXPECT_EQ(doc.page(0).findText("Título do Relatório") != nullptr, c.headerOnFirst);
        EXPECT_TRUE(doc.page(1).findText("Título do Relatório"));
        EXPECT_TRUE(doc.page(0).findText("Página 1 de 2"));
        EXPECT_EQ(doc.page(1).findText("Página 2 de 2") != nullptr, c.footerOnLast);
        // Without the page header the first row moves up by its height.
        const double top = textItem(doc, 0, "Item 1").rect.top();
        EXPECT_NEAR(top, (c.headerOnFirst ? kContentTop : kContentTop - 14.8) + 0.5, kTol);
    }
}

// Ana's header plus 47 rows takes 8.5 + 235 = 243.5 mm, and a 48th row would reach 248.5, past
// 247.2. So 13 rows and her footer go on page 1, and newPage puts Bruno and Carla on pages of
// their own.
TEST(ReportLayout, GroupsStartNewPagesWithoutRepeatingTheirHeaderAndResetTheirSums) {
    LocaleGuard locale("pt_BR");
    Report r = groupedReport();
    RowsDataSource rows = groupedRows({{"Ana", 60}, {"Bruno", 3}, {"Carla", 2}});
    const ReportDocument doc = r.produce(rows, printedAt());

    // Ana: header + 47 rows on page 1, 13 rows and her footer on page 2; Bruno and Carla each on
    // a page of their own; the summary after Carla's footer.
    ASSERT_EQ(doc.pageCount(), 4);
    // Counts the group header's GRUPO field on a page, which is one item per printed group header.
    const auto headers = [&](int page) { return int(doc.page(page).itemsOf("grupo").size()); };
    EXPECT_EQ(headers(0), 1);
    EXPECT_EQ(headers(1), 0) << "the group header is not repeated on the page it runs over to";
    EXPECT_EQ(headers(2), 1);
    EXPECT_EQ(headers(3), 1);
    EXPECT_EQ(pageOf(doc, "Item 47"), 0);
    EXPECT_EQ(pageOf(doc, "Item 48"), 1);
    EXPECT_NEAR(textItem(doc, 1, "Item 48").rect.top(), kContentTop + 0.5, kTol);
    EXPECT_EQ(pageOf(doc, "Bruno"), 2);
    EXPECT_NEAR(textItem(doc, 2, "Bruno").rect.top(), kContentTop + 0.5, kTol);

    // Sums per group start again with each group; the summary sums everything, once.
    QStringList groupTotals;
    for (int p = 0; p < doc.pageCount(); ++p)
        for (const PageItem* item : doc.page(p).itemsOf("totalGrupo"))
            groupTotals << item->text;
    // The group totals are 60 × 10, 3 × 10 and 2 × 10, so each group's sum starts again at zero.
    // The summary gives 650, the sum of all 65 rows.
    EXPECT_EQ(groupTotals, (QStringList{"600,00", "30,00", "20,00"}));
    EXPECT_EQ(allTexts(doc).count("TOTAL GERAL"), 1);
    EXPECT_EQ(pageOf(doc, "TOTAL GERAL"), 3);
    EXPECT_EQ(doc.page(3).itemsOf("totalGeral").at(0)->text, "650,00");

    // The footer comes right after the group's last row, with its grey background and bottom rule.
    const PageItem& lastAna = textItem(doc, 1, "Item 60");
    // The footer starts where Item 60's band ends: the item's top minus its 0.5 mm offset, plus
    // the 5 mm band height.
    const double footerTop = lastAna.rect.top() - 0.5 + 5;
    EXPECT_NEAR(doc.page(1).itemsOf("totalGrupo").at(0)->rect.top(), footerTop + 0.3, kTol);
    bool background = false, bottomRule = false;
    for (const PageItem& item : doc.page(1).items) {
        if (item.kind == PageItem::Kind::Rect && item.fill == QColor(223, 223, 223)) {
            background = true;
            EXPECT_NEAR(item.rect.top(), footerTop, kTol);
            EXPECT_NEAR(item.rect.height(), 4.8, kTol);
            // The background spans the full width between the margins, 210 − 20 = 190 mm.
            EXPECT_NEAR(item.rect.width(), 190, kTol);
        }
        if (item.kind == PageItem::Kind::Line && std::abs(item.line.y1() - (footerTop + 4.8)) < kTol)
            bottomRule = true;
    }
    EXPECT_TRUE(background);
    EXPECT_TRUE(bottomRule);
}

// Inner groups break on DESCRICAO. Their sums are 1 + 2 = 3 for X's "a", 4 for "b" and 8 for Y's
// "a". With newPage off, all four rows fit on one page.
TEST(ReportLayout, RepeatedGroupHeaderAndNestedGroups) {
    Report r = groupedReport();
    r.groups()[0].repeatHeaderOnNewPage = true;
    r.groups()[0].newPage = false;
    Group inner(QStringLiteral("DESCRICAO"));
    inner.footer = Band(Band::Kind::GroupFooter, 5);
    inner.footer->add(Element::sum(QStringLiteral("VALOR"), "0", 150, 0, 40).withName(QStringLiteral("sub")));
    r.addGroup(inner);
    RowsDataSource rows(listingColumns());
    // Outer group "X" with inner groups "a" (2 rows) and "b" (1 row), then outer "Y" with "a".
    rows.addRow({"X", 1.0, "a", 1.0, QVariant()});
    rows.addRow({"X", 2.0, "a", 2.0, QVariant()});
    rows.addRow({"X", 3.0, "b", 4.0, QVariant()});
    rows.addRow({"Y", 4.0, "a", 8.0, QVariant()});
    const ReportDocument doc = r.produce(rows, printedAt());
    QStringList subs;
    for (const PageItem* item : doc.page(0).itemsOf("sub"))
        subs << item->text;
    EXPECT_EQ(subs, (QStringList{"3", "4", "8"})) << "an outer break closes the inner group too";
    ASSERT_EQ(doc.pageCount(), 1);

    // A group running over a page repeats its header there when asked to.
    Report big = groupedReport();
    big.groups()[0].repeatHeaderOnNewPage = true;
    RowsDataSource many = groupedRows({{"Ana", 60}});
    const ReportDocument doc2 = big.produce(many, printedAt());
    ASSERT_EQ(doc2.pageCount(), 2);
    EXPECT_EQ(doc2.page(1).itemsOf("grupo").size(), 1u);
    EXPECT_NEAR(doc2.page(1).itemsOf("grupo").at(0)->rect.top(), kContentTop + 0.5, kTol);
}

// The memo's frame is 4 mm tall at y 4.5, and its four lines (the empty one kept) take 4 × ls. The
// band grows by 4 × ls − 4. "below" at 8.5 lies under the memo and moves down by that growth.
// "beside" at x 150 is outside the memo's 20 to 140 mm span and stays at 6.
TEST(ReportLayout, StretchingTextGrowsItsBandAndPushesWhatFollows) {
    Report r = listingReport();
    Band& detail = *r.band(Band::Kind::Detail);
    detail.height = 10;
    detail.add(Element::fieldText(QStringLiteral("OBSERVACAO"), 20, 4.5, 120, 4)
                   .withName(QStringLiteral("memo"))
                   .wrapped());
    detail.add(Element::label(QStringLiteral("abaixo"), 0, 8.5).withName(QStringLiteral("below")));
    detail.add(Element::label(QStringLiteral("ao lado"), 150, 6).withName(QStringLiteral("beside")));
    RowsDataSource rows(listingColumns());
    rows.addRow({"A", 1.0, "Item 1", 1.0, QStringLiteral("primeira\nsegunda\n\nquarta")});
    rows.addRow({"A", 2.0, "Item 2", 1.0, QStringLiteral("curta")});
    const ReportDocument doc = r.produce(rows, printedAt());
    ASSERT_EQ(doc.pageCount(), 1);

    const double ls = lineSpacingMm(TextFont::of("Arial", 8));
    const auto memo = doc.page(0).itemsOf("memo");
    ASSERT_EQ(memo.size(), 5u) << "four lines (the empty one kept) plus the second row's";
    EXPECT_EQ(memo[0]->text, "primeira");
    EXPECT_EQ(memo[2]->text, "");
    EXPECT_EQ(memo[3]->text, "quarta");
    EXPECT_NEAR(memo[3]->rect.top(), kContentTop + 4.5 + 3 * ls, kTol);

    // The second row's one-line memo fits its 4 mm frame, so that row keeps its 10 mm height. Its
    // "below" label is simply 8.5 mm into a band that starts at 10 + growth.
    const double growth = 4 * ls - 4;
    const auto below = doc.page(0).itemsOf("below");
    const auto beside = doc.page(0).itemsOf("beside");
    EXPECT_NEAR(below[0]->rect.top(), kContentTop + 8.5 + growth, kTol) << "below the memo: moved down";
    EXPECT_NEAR(beside[0]->rect.top(), kContentTop + 6, kTol) << "beside the memo: stays";
    // The next row starts after the grown band; a memo that fits its frame grows nothing.
    EXPECT_NEAR(textItem(doc, 0, "Item 2").rect.top(), kContentTop + 10 + growth + 0.5, kTol);
    EXPECT_NEAR(below[1]->rect.top(), kContentTop + 10 + growth + 8.5, kTol);
}

// The 30 mm frame forces many lines and must split a word with no spaces. Every line is measured
// with its own font to stay within the frame without clipping. Spaces are removed before
// comparing, so the test only checks that no character is lost or added by the breaks.
TEST(ReportLayout, WordWrapKeepsEveryWordWithinTheFrame) {
    Report r = listingReport();
    r.band(Band::Kind::Detail)
        ->add(Element::fieldText(QStringLiteral("OBSERVACAO"), 20, 4.5, 30, 4)
                  .withName(QStringLiteral("memo"))
                  .wrapped());
    const QString text =
        QStringLiteral("Descrição completa do erro de contabilização com acentuação: ação, razão, período, "
                       "espécie e um identificador_muito_longo_sem_espacos_que_precisa_ser_quebrado_no_meio");
    RowsDataSource rows(listingColumns());
    rows.addRow({"A", 1.0, "Item 1", 1.0, text});
    const ReportDocument doc = r.produce(rows, printedAt());
    const auto lines = doc.page(0).itemsOf("memo");
    ASSERT_GT(lines.size(), 4u);
    QString joined;
    for (const PageItem* line : lines) {
        const double width = unitsToMm(QFontMetricsF(line->qfont).horizontalAdvance(line->text));
        EXPECT_LE(width, 30 + kTol) << line->text.toStdString();
        EXPECT_FALSE(line->clip);
        joined += line->text;
    }
    QString expected = text;
    expected.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    EXPECT_EQ(joined, expected);
}

// Only row 11 carries the 150-line memo. At about 3.25 mm a line that is roughly 487 mm, more than
// two 247.2 mm content areas.
TEST(ReportLayout, MemoLongerThanAPageContinuesOnTheNextPages) {
    Report r = listingReport();
    r.band(Band::Kind::Detail)
        ->add(Element::fieldText(QStringLiteral("OBSERVACAO"), 20, 4.5, 120, 4)
                  .withName(QStringLiteral("memo"))
                  .wrapped());
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("Linha %1").arg(i, 3, 10, QLatin1Char('0'));
    RowsDataSource rows = listingRows(30);
    RowsDataSource withMemo(listingColumns());
    for (int i = 0; i < 30; ++i)
        withMemo.addRow({"A", double(i + 1), QStringLiteral("Item %1").arg(i + 1), 1.0,
                         i == 10 ? QVariant(lines.join('\n')) : QVariant()});
    const ReportDocument doc = r.produce(withMemo, printedAt());

    // 150 lines of about 3.25 mm need two pages and a bit; the rows after it follow the memo.
    ASSERT_GE(doc.pageCount(), 3);
    // On each page, the memo's lines must stay above the footer and must not overlap one another.
    // Empty items are skipped, so the lines found must be the 150 texts, each once and in order.
    QStringList seen;
    for (int p = 0; p < doc.pageCount(); ++p) {
        double lastBottom = 0;
        for (const PageItem* item : doc.page(p).itemsOf("memo")) {
            if (item->text.isEmpty()) continue;
            seen << item->text;
            EXPECT_LE(item->rect.bottom(), kContentBottom + kTol) << "page " << p;
            EXPECT_GE(item->rect.top(), lastBottom - kTol);
            lastBottom = item->rect.bottom();
        }
    }
    EXPECT_EQ(seen, lines) << "every line once, in order";
    // Row 11 starts on page 1 (it fits there: a band taller than a page is cut, not moved), and
    // its memo continues at the top of the next page's content area.
    EXPECT_EQ(pageOf(doc, "Item 11"), 0);
    // The memo continues on the page after the one holding its first line. It resumes within 0.5
    // mm of the content top.
    const int second = pageOf(doc, seen.at(0)) + 1;
    const auto continued = doc.page(second).itemsOf("memo");
    ASSERT_FALSE(continued.empty());
    EXPECT_NEAR(continued.front()->rect.top(), kContentTop, 0.5);
    // Row 12 comes right after the memo's last line.
    const int last = pageOf(doc, "Linha 150");
    EXPECT_EQ(pageOf(doc, "Item 12"), last);
    EXPECT_GT(textItem(doc, last, "Item 12").rect.top(), textItem(doc, last, "Linha 150").rect.top());
    EXPECT_EQ(pageOf(doc, "Item 30"), doc.pageCount() - 1);
}

// Under pt_BR, an unformatted number shows its decimals with a comma. "###,##0.00" adds dots for
// thousands and rounds to two places. The third section of "#,###,###,##0.00;;0" makes zero print
// as "0". A number format leaves text untouched, and null shows as empty.
TEST(ReportLayout, DisplayFormatsAndValueTexts) {
    LocaleGuard locale("pt_BR");
    Report r;
    Band detail(Band::Kind::Detail, 5);
    detail.add(Element::fieldText("N", 0, 0, 30).withName("plain"));
    detail.add(Element::fieldText("N", 40, 0, 30).withName("money").withFormat("###,##0.00"));
    detail.add(Element::fieldText("N", 80, 0, 30).withName("zero").withFormat("#,###,###,##0.00;;0"));
    detail.add(Element::fieldText("D", 120, 0, 30).withName("date"));
    detail.add(Element::fieldText("T", 160, 0, 30).withName("text").withFormat("###,##0.00"));
    r.setBand(detail);
    RowsDataSource rows({"N", "D", "T"});
    rows.addRow({1234567.891, QDate(2024, 3, 5), "sem número"});
    rows.addRow({0.0, QDateTime(QDate(2024, 3, 5), QTime(8, 5, 0)), QVariant()});
    rows.addRow({-1234.5, QVariant(), "Ação"});
    const ReportDocument doc = r.produce(rows, printedAt());
    auto column = [&](const char* name) {
        QStringList out;
        for (const PageItem* item : doc.page(0).itemsOf(name))
            out << item->text;
        return out;
    };
    EXPECT_EQ(column("plain"), (QStringList{"1234567,891", "0", "-1234,5"}));
    EXPECT_EQ(column("money"), (QStringList{"1.234.567,89", "0,00", "-1.234,50"}));
    EXPECT_EQ(column("zero"), (QStringList{"1.234.567,89", "0", "-1.234,50"}));
    EXPECT_EQ(column("date"), (QStringList{"05/03/2024", "05/03/2024 08:05:00", ""}));
    EXPECT_EQ(column("text"), (QStringList{"sem número", "", "Ação"}));
}

// Without data the report makes no pages at all. setPrintIfEmpty makes one page with its page
// bands and the summary's zero total, but no group header since there is no group.
TEST(ReportLayout, EmptyDataGivesNoPagesUnlessPrintIfEmpty) {
    Report r = groupedReport();
    RowsDataSource none(listingColumns());
    EXPECT_EQ(r.produce(none, printedAt()).pageCount(), 0);

    LocaleGuard locale("pt_BR");
    r.setPrintIfEmpty(true);
    const ReportDocument doc = r.produce(none, printedAt());
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_TRUE(doc.page(0).findText("Título do Relatório"));
    EXPECT_TRUE(doc.page(0).findText("Página 1 de 1"));
    EXPECT_EQ(doc.page(0).itemsOf("totalGeral").at(0)->text, "0");
    EXPECT_TRUE(doc.page(0).itemsOf("grupo").empty());
}

// The callback gets the report before each produce, and its edits show on the pages. Here it
// rewrites the title through findElement, which returns null for an unknown name.
TEST(ReportLayout, BeforePrintRunsOnEveryProduction) {
    Report r = listingReport();
    int runs = 0;
    r.setBeforePrint([&](Report& report) {
        ++runs;
        report.findElement("QRLabel1")->text = QStringLiteral("Solicitações de Compra %1").arg(runs);
    });
    RowsDataSource rows = listingRows(3);
    EXPECT_TRUE(r.produce(rows, printedAt()).page(0).findText("Solicitações de Compra 1"));
    EXPECT_TRUE(r.produce(rows, printedAt()).page(0).findText("Solicitações de Compra 2"));
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(r.findElement("nada"), nullptr);
}

// A field missing from the data raises a ReportError that names it. Summing text in VALOR fails
// with ConversionError. A 280 mm page header cannot fit the 277 mm between the margins, so it
// raises ReportError.
TEST(ReportLayout, BadInputGivesClearErrors) {
    Report r = listingReport();
    r.band(Band::Kind::Detail)->add(Element::fieldText("NAO_EXISTE", 0, 0));
    RowsDataSource rows = listingRows(1);
    try {
        r.produce(rows, printedAt());
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("NAO_EXISTE"));
    }

    Report sums = groupedReport();
    RowsDataSource text(listingColumns());
    text.addRow({"A", 1.0, "x", "doze", QVariant()});
    EXPECT_THROW(sums.produce(text, printedAt()), ConversionError);

    Report tall = listingReport();
    tall.band(Band::Kind::PageHeader)->height = 280;
    EXPECT_THROW(tall.produce(rows, printedAt()), ReportError);
}

// A frame with a width keeps that width and clips text that is too wide, here 200 W's in 120 mm. A
// label with width 0 is sized to its own text and is not clipped.
TEST(ReportLayout, TextsTooWideForTheirFrameAreClippedAndAutoSizedOnesAreNot) {
    Report r = listingReport();
    RowsDataSource rows(listingColumns());
    const QString longText = QString(200, QLatin1Char('W'));
    rows.addRow({"A", 1.0, longText, 1.0, QVariant()});
    const ReportDocument doc = r.produce(rows, printedAt());
    const PageItem& wide = textItem(doc, 0, longText);
    EXPECT_TRUE(wide.clip);
    EXPECT_NEAR(wide.rect.width(), 120, kTol);
    const PageItem& label = textItem(doc, 0, "Descrição"); // width 0: sized to its text
    EXPECT_FALSE(label.clip);
    EXPECT_NEAR(label.rect.width(), unitsToMm(QFontMetricsF(label.qfont).horizontalAdvance("Descrição")),
                kTol);
}

TEST(ReportLayout, ImagesFitTheirFramesOrLeaveThemEmpty) {
    // 7874 dots per metre makes the natural size 400 × 1000 / 7874 = 50.8 mm by 12.7 mm. With
    // keepAspect, a 4:1 picture in the 40 mm frame is 10 mm tall, and centring puts it at (40 −
    // 10) / 2 = 15.
    QImage logo(400, 100, QImage::Format_RGB32); // 4:1, at 200 dots per inch: 50.8 x 12.7 mm
    logo.fill(Qt::blue);
    logo.setDotsPerMeterX(7874);
    logo.setDotsPerMeterY(7874);
    struct Case {
        bool stretch, keepAspect, center;
        QRectF expected; // band coordinates, frame 40 x 40 at (0, 0)
    };
    const double natW = 400 * 1000.0 / 7874, natH = 100 * 1000.0 / 7874;
    const Case cases[] = {
        {true, false, false, QRectF(0, 0, 40, 40)},
        {true, true, false, QRectF(0, 0, 40, 10)},
        {true, true, true, QRectF(0, 15, 40, 10)},
        {false, false, true, QRectF(0, 20 - natH / 2, 40, natH)}, // centred, cut at the frame's sides
        {false, false, false, QRectF(0, 0, 40, natH)},            // cut at the frame's right side
    };
    for (const Case& c : cases) {
        Report r;
        Band header(Band::Kind::PageHeader, 45);
        Element e = Element::picture(logo, 0, 0, 40, 40).withName("logo");
        e.imageStretch = c.stretch;
        e.imageKeepAspect = c.keepAspect;
        e.imageCenter = c.center;
        header.add(e);
        header.add(Element::picture(QImage(), 50, 0, 40, 40).withName("empty"));
        r.setBand(header);
        RowsDataSource rows = listingRows(1);
        const ReportDocument doc = r.produce(rows, printedAt());
        const auto items = doc.page(0).itemsOf("logo");
        ASSERT_EQ(items.size(), 1u);
        // Removes the 10 mm margins to get band coordinates.
        const QRectF got = items[0]->rect.translated(-10, -10);
        EXPECT_NEAR(got.left(), c.expected.left(), kTol);
        EXPECT_NEAR(got.top(), c.expected.top(), kTol);
        EXPECT_NEAR(got.width(), c.expected.width(), kTol);
        EXPECT_NEAR(got.height(), c.expected.height(), kTol);
        // Without stretch, only 40 of the 50.8 mm show, so 400 × 40 / 50.8 ≈ 315 pixels are taken
        // from the image. Centred, the source starts 400 × 10.8 / 2 / 50.8 ≈ 42.5 pixels in. An
        // element with an empty image prints nothing.
        if (!c.stretch) { // only 40 of the picture's 50.8 mm show
            EXPECT_NEAR(items[0]->imageSource.width(), 400 * 40 / natW, 0.01);
            EXPECT_NEAR(items[0]->imageSource.left(), c.center ? 400 * (natW - 40) / 2 / natW : 0, 0.01);
        }
        EXPECT_TRUE(doc.page(0).itemsOf("empty").empty());
    }
}

// Each asked family maps to an installed font that QFontInfo must confirm. The pixel size is 10 /
// 72 × 720 = 100.
TEST(ReportLayout, FontsMapToInstalledMetricTwins) {
    struct Case {
        const char* asked;
        const char* installed;
    };
    for (const Case c :
         {Case{"Arial", "Liberation Sans"}, Case{"Tahoma", "Liberation Sans"},
          Case{"MS Sans Serif", "Liberation Sans"}, Case{"Verdana", "DejaVu Sans"},
          Case{"Times New Roman", "Liberation Serif"}, Case{"Courier New", "Liberation Mono"}}) {
        const QFont font = ReportFonts::layoutFont(TextFont::of(c.asked, 10));
        EXPECT_EQ(font.family(), c.installed);
        EXPECT_EQ(QFontInfo(font).family(), c.installed) << "font installed: " << c.installed;
        EXPECT_EQ(font.pixelSize(), 100) << "10 points at 720 dots per inch";
    }
    // Labels placed for Verdana 10 bold end just before the column of values at 33.3 mm, as their
    // author laid them out; a narrower font would leave them ragged.
    const QFont bold = ReportFonts::layoutFont(TextFont::of("Verdana", 10, true));
    const QFontMetricsF fm(bold);
    struct Label {
        const char* text;
        double left;
    };
    for (const Label l : {Label{"Quantidade:", 8.2}, Label{"Solicitante:", 10.3}, Label{"Material:", 14.8},
                          Label{"Família:", 16.4}, Label{"Grupo:", 19.1}, Label{"Observação:", 7.7}}) {
        // Each label's end is its left position plus its text width in Verdana bold. It must land
        // between 31.5 and 33.3 mm.
        const double end = l.left + unitsToMm(fm.horizontalAdvance(QString::fromUtf8(l.text)));
        EXPECT_GT(end, 31.5) << l.text;
        EXPECT_LT(end, 33.3) << l.text;
    }
}

// The sized element is measured to its text. The framed copy keeps its 50 mm frame and right
// alignment. %1 and %2 in the text become the values, and otherwise the text is a prefix. With 120
// rows there are 3 pages, so page 2 reads "2" and "3" for its page number and page count.
TEST(ReportLayout, SystemDataTexts) {
    struct Case {
        Element::SystemKind kind;
        const char* text; // template or prefix
        const char* onPage2;
    };
    const Case cases[] = {
        {Element::SystemKind::Date, "", "05/03/2024"},
        {Element::SystemKind::Time, "", "14:30:15"},
        {Element::SystemKind::DateTime, "Emitido em %1", "Emitido em 05/03/2024 14:30:15"},
        {Element::SystemKind::PageNumber, "Pag.: ", "Pag.: 2"},
        {Element::SystemKind::PageCount, "", "3"},
        {Element::SystemKind::PageNOfM, "", "Página 2 de 3"},
        {Element::SystemKind::PageNOfM, "Folha %1/%2", "Folha 2/3"},
    };
    // Each case adds both elements to the footer, whose band starts at 278 mm. So the framed
    // element's top is kContentBottom + 5.
    for (const Case& c : cases) {
        Report r = listingReport();
        Band& footer = *r.band(Band::Kind::PageFooter);
        Element sized = Element::systemData(c.kind, 20, 5).withName("sized"); // width 0: sized to its text
        sized.text = QString::fromUtf8(c.text);
        Element framed = sized;
        framed.name = "framed";
        framed.frame = QRectF(100, 5, 50, 0);
        framed.alignment = Qt::AlignRight;
        footer.add(sized);
        footer.add(framed);
        RowsDataSource rows = listingRows(120);
        const ReportDocument doc = r.produce(rows, printedAt());
        ASSERT_EQ(doc.pageCount(), 3);
        const PageItem* s = doc.page(1).itemsOf("sized").at(0);
        const PageItem* f = doc.page(1).itemsOf("framed").at(0);
        EXPECT_EQ(s->text, QString::fromUtf8(c.onPage2));
        EXPECT_EQ(f->text, QString::fromUtf8(c.onPage2));
        EXPECT_NEAR(s->rect.left(), 10 + 20, kTol);
        EXPECT_NEAR(s->rect.width(), unitsToMm(QFontMetricsF(s->qfont).horizontalAdvance(s->text)), kTol);
        EXPECT_NEAR(f->rect.left(), 10 + 100, kTol);
        EXPECT_NEAR(f->rect.width(), 50, kTol);
        EXPECT_NEAR(f->rect.top(), kContentBottom + 5, kTol);
    }
}

/*
 * Lays a Report out over a DataSource into pages of positioned items. LayoutRun plans once: it
 * resolves fonts, gives each named field a row slot, allocates sum accumulators and checks that
 * the fixed bands leave room. run then walks the rows once. It reads each row's slots, compares
 * group keys with the previous row to close and reopen groups, accumulates sums and places detail
 * bands. Each band is rendered into a Block relative to its own corner and then placed at the
 * running y, breaking pages and splitting tall blocks. Page numbers are written as placeholders
 * and rewritten once the page count is known.
 */
#include "platform/report/ReportLayout.h"

#include "platform/core/ConversionError.h"
#include "platform/core/Formats.h"
#include "platform/report/DataSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportUnits.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace zavra::report {

namespace {

// This tolerance lets rounding in summed heights pass, so a band that fits exactly is not pushed
// onto a new page.
constexpr double kEps = 0.001; // mm

// How an element is printed in this run: its resolved font and the slots of its data.
struct ElementPlan {
    const Element* element = nullptr;
    TextFont font;
    QFont qfont;
    // QFontMetricsF has no default constructor; planBand replaces this value with the element's
    // own metrics.
    QFontMetricsF metrics{QFont()};
    double lineMm = 0;
    int slot = -1;    // Field, Sum, Image: the row slot of its field
    int sumSlot = -1; // Sum: its accumulator
};

struct BandPlan {
    const Band* band = nullptr;
    std::vector<ElementPlan> elements;
    std::vector<int> byTop; // element indices ordered by their top
};

// The values of the fields the report reads, for one row.
struct RowValues {
    std::vector<QVariant> values;
    // These are filled only for slots marked as text in m_slotAsText; other entries stay empty.
    std::vector<QString> texts; // the source's display text, for slots printed as text
};

// A page number, count or "page N of M" waiting for the page count.
struct Pending {
    // The index of the placeholder text item in its block. put rebases it to an index in its page.
    size_t item = 0;
    const ElementPlan* plan = nullptr;
    double frameLeft = 0; // mm
    double frameWidth = 0;
    // True for a frame of width 0, whose box follows the text's own width when it is resolved.
    bool autoSize = false;
};

struct PlacedPending {
    int page = 0;
    Pending pending;
};

// A band laid out for one row, in mm from the band's top left corner.
struct Block {
    double height = 0;
    std::vector<PageItem> items;
    std::vector<Pending> pendings;
};

bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return true;
    default:
        return false;
    }
}

double toNumber(const QVariant& v) {
    // Bools count as 1 or 0; strings are parsed as numbers.
    if (isNumber(v) || v.typeId() == QMetaType::Bool) return v.toDouble();
    return textToFloat(v.toString()); // throws ConversionError naming the text
}

bool sameKey(const QVariant& a, const QVariant& b) {
    // Two nulls are the same key, and a null never equals a value. Numbers compare by value across
    // types, so an int 3 followed by a double 3.0 starts no new group.
    if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
    if (isNumber(a) && isNumber(b)) return a.toDouble() == b.toDouble();
    return a == b;
}

void chopTrailingSpaces(QString& s) {
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
}

// Lines of a text broken at words (or anywhere within a word too long for the width); new lines
// always break, and empty lines are kept.
QStringList wrapLines(const QString& text, const QFont& font, double widthMm) {
    QStringList out;
    // The width is converted to the layout units the font was sized in, since QTextLayout measures
    // in those.
    const double width = mmToUnits(widthMm);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        // An empty paragraph yields no QTextLine, so it is added explicitly to keep blank lines.
        if (paragraph.isEmpty()) {
            out << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // A space at a break would widen the line and shift right-aligned or centred text.
            chopTrailingSpaces(piece);
            out << piece;
        }
        layout.endLayout();
    }
    return out;
}

QString systemText(const Element& e, const QString& value, int pageCount) {
    if (e.text.isEmpty()) {
        // A template containing %1 has both %1 and %2 replaced. For example, "Pág. %1/%2" on page
        // 3 of 7 gives "Pág. 3/7". A text without %1 is a prefix, so "Página " with 3 gives
        // "Página 3". Callers pass a page count of 0 for dates and times, which only matters if
        // their template uses %2.
        if (e.system == Element::SystemKind::PageNOfM)
            return QStringLiteral("Página %1 de %2").arg(value).arg(pageCount);
        return value;
    }
    if (!e.text.contains(QLatin1String("%1"))) return e.text + value;
    QString s = e.text;
    s.replace(QLatin1String("%1"), value);
    s.replace(QLatin1String("%2"), QString::number(pageCount));
    return s;
}

// These page data are the ones whose text depends on the page count, so their items are recorded
// as pendings.
bool isPageDatum(const Element& e) {
    return e.kind == Element::Kind::SystemData &&
           (e.system == Element::SystemKind::PageNumber || e.system == Element::SystemKind::PageCount ||
            e.system == Element::SystemKind::PageNOfM);
}

class LayoutRun {
public:
    LayoutRun(const Report& report, DataSource& source, const QDateTime& printedAt)
        : m_report(report), m_source(source), m_printedAt(printedAt), m_setup(report.pageSetup()) {
        m_bandWidth = m_setup.printableWidth();
        m_paper = m_setup.paperSize();
        plan();
    }

    ReportDocument run() {
        // first decides whether there are rows at all. With none and printIfEmpty off, the
        // document has no pages, which writePdf and print treat as nothing to output.
        const bool any = m_source.first();
        if (!any && !m_report.isPrintIfEmpty()) return ReportDocument(m_setup, m_report.title(), {});
        // The first row is read before the first page starts, so data fields in the page
        // header show it (a material's code and name above its observations).
        if (any) {
            readRow(m_cur);
            // Page headers and footers rendered at page breaks show m_lastRow.
            m_lastRow = &m_cur;
        }
        startPage();
        if (any) {
            // On the first row every group opens, outermost first, with its header showing that
            // row.
            openGroups(0, m_cur);
            for (;;) {
                // The row is added to the sums before its detail band is placed, so a sum shown in
                // the detail band is a running total that includes the row.
                accumulate(m_cur);
                if (m_detail.band) placeContent(m_detail, &m_cur);
                if (!m_source.next()) break;
                // swap reuses both buffers and leaves the previous row in m_prev for the key
                // comparison.
                std::swap(m_prev, m_cur);
                readRow(m_cur);
                const int changed = firstChangedGroup();
                // When group i's key changes, group i and every group inside it close, innermost
                // first, with footers showing the previous row. They then reopen with headers
                // showing the new row, while the outer groups stay open.
                if (changed >= 0) {
                    // Pointing m_lastRow at the previous row makes a page break during the footers
                    // print page bands and repeated headers with the row those footers belong to.
                    m_lastRow = &m_prev;
                    closeGroups(changed, m_prev);
                    m_lastRow = &m_cur;
                    openGroups(changed, m_cur);
                }
            }
            // After the last row every group closes, with footers showing that row.
            closeGroups(0, m_cur);
        }
        // The summary sees the last row, or no row when there were none, in which case its field
        // elements print empty.
        if (m_summary.band) placeContent(m_summary, any ? &m_cur : nullptr);
        finishPage(true);
        // Page-number placeholders are rewritten only after the final page, when the total page
        // count is known.
        resolvePendings();
        return ReportDocument(m_setup, m_report.title(), std::move(m_pages));
    }

private:
    // ---- planning: fonts, field slots and sum accumulators, once per run

    int slotFor(const QString& field, bool asText) {
        // Fields are matched without regard to case, so "Total" and "TOTAL" share one slot and are
        // read once per row.
        const QString key = field.toLower();
        auto it = m_slotByName.constFind(key);
        int slot;
        if (it == m_slotByName.constEnd()) {
            const int index = m_source.fieldIndex(field);
            // An unknown field fails the whole run here during planning, naming the field and the
            // report.
            if (index < 0)
                throw ReportError(QStringLiteral("O campo \"%1\" não existe nos dados do relatório \"%2\".")
                                      .arg(field, m_report.title()));
            slot = int(m_sourceIndex.size());
            m_sourceIndex.push_back(index);
            m_slotAsText.push_back(false);
            m_slotByName.insert(key, slot);
        } else {
            slot = *it;
        }
        // A slot is read as display text if any element prints it as text, even when another
        // element reads its value.
        if (asText) m_slotAsText[size_t(slot)] = true;
        return slot;
    }

    void planBand(BandPlan& plan, const Band* band, int resetGroup) {
        // An invisible band is left unplanned, with a null band, so it never renders and counts as
        // 0 mm of height. Its fields are not checked against the source.
        if (!band || !band->visible) return;
        plan.band = band;
        // The font is the element's own, otherwise the band's, otherwise the report's base font.
        const TextFont bandFont = band->font.value_or(m_report.baseFont());
        for (const Element& e : band->elements) {
            ElementPlan ep;
            ep.element = &e;
            ep.font = e.font.value_or(bandFont);
            ep.qfont = ReportFonts::layoutFont(ep.font);
            ep.metrics = QFontMetricsF(ep.qfont);
            ep.lineMm = unitsToMm(ep.metrics.lineSpacing());
            if (e.kind == Element::Kind::Field && !e.field.isEmpty())
                ep.slot = slotFor(e.field, true);
            else if (e.kind == Element::Kind::Image && !e.field.isEmpty())
                ep.slot = slotFor(e.field, false);
            else if (e.kind == Element::Kind::Sum) {
                ep.slot = slotFor(e.field, false);
                ep.sumSlot = int(m_sums.size());
                m_sums.push_back(0);
                m_sumField.push_back(ep.slot);
                m_sumResetGroup.push_back(resetGroup);
            }
            plan.elements.push_back(ep);
        }
        plan.byTop.resize(plan.elements.size());
        for (size_t i = 0; i < plan.byTop.size(); ++i)
            plan.byTop[i] = int(i);
        // The sort is stable, so elements with equal tops keep their order in the band.
        std::stable_sort(plan.byTop.begin(), plan.byTop.end(), [&](int a, int b) {
            return plan.elements[size_t(a)].element->frame.top() <
                   plan.elements[size_t(b)].element->frame.top();
        });
    }

    void plan() {
        planBand(m_pageHeader, m_report.band(Band::Kind::PageHeader), -1);
        planBand(m_columnHeader, m_report.band(Band::Kind::ColumnHeader), -1);
        planBand(m_detail, m_report.band(Band::Kind::Detail), -1);
        planBand(m_summary, m_report.band(Band::Kind::Summary), -1);
        planBand(m_pageFooter, m_report.band(Band::Kind::PageFooter), -1);
        const auto& groups = m_report.groups();
        m_groupHeaders.resize(groups.size());
        m_groupFooters.resize(groups.size());
        for (size_t i = 0; i < groups.size(); ++i) {
            // The key is read as a raw value rather than text, so sameKey compares the source's
            // values and not formatted strings.
            m_groupKey.push_back(slotFor(groups[i].keyField, false));
            planBand(m_groupHeaders[i], groups[i].header ? &*groups[i].header : nullptr, int(i));
            planBand(m_groupFooters[i], groups[i].footer ? &*groups[i].footer : nullptr, int(i));
        }
        // This is the room on a page holding only the page header, column header and footer. For
        // example, A4 portrait is 297 mm; with 10 mm margins, a 20 mm header, an 8 mm column
        // header and a 10 mm footer, the room is 297 − 10 − 10 − 10 − 20 − 8 = 239 mm. The page
        // header is counted even when the first page omits it.
        m_freshAvailable = m_paper.height() - m_setup.margins.bottom() - bandHeight(m_pageFooter) -
                           m_setup.margins.top() - bandHeight(m_pageHeader) - bandHeight(m_columnHeader);
        if (m_freshAvailable < 1.0)
            throw ReportError(QStringLiteral("O cabeçalho e o rodapé do relatório \"%1\" não deixam espaço "
                                             "para o conteúdo da página.")
                                  .arg(m_report.title()));
    }

    static double bandHeight(const BandPlan& p) { return p.band ? p.band->height : 0; }

    // ---- rows, groups and sums

    void readRow(RowValues& row) {
        // Every row has one entry per slot, in slot order; m_sourceIndex maps each slot to the
        // source's field index.
        row.values.resize(m_sourceIndex.size());
        row.texts.resize(m_sourceIndex.size());
        for (size_t i = 0; i < m_sourceIndex.size(); ++i) {
            row.values[i] = m_source.value(m_sourceIndex[i]);
            if (m_slotAsText[i]) row.texts[i] = m_source.displayText(m_sourceIndex[i]);
        }
    }

    int firstChangedGroup() const {
        for (size_t i = 0; i < m_groupKey.size(); ++i) {
            const size_t s = size_t(m_groupKey[i]);
            // Groups are checked outermost first, so the outermost change decides how many groups
            // close.
            if (!sameKey(m_prev.values[s], m_cur.values[s])) return int(i);
        }
        return -1;
    }

    void accumulate(const RowValues& row) {
        for (size_t i = 0; i < m_sums.size(); ++i) {
            const QVariant& v = row.values[size_t(m_sumField[i])];
            // Null values are skipped rather than counted as zero, while a non-numeric text throws
            // ConversionError.
            if (!v.isNull()) m_sums[i] += toNumber(v);
        }
    }

    void openGroups(int from, const RowValues& row) {
        const auto& groups = m_report.groups();
        for (size_t i = size_t(from); i < groups.size(); ++i) {
            m_openGroups = int(i); // the groups outside this one repeat their headers on a new page
            for (size_t s = 0; s < m_sums.size(); ++s)
                if (m_sumResetGroup[s] == int(i)) m_sums[s] = 0;
            // A page break is taken only when the page already has content, so a group starting at
            // the top of a page leaves no blank page.
            if (groups[i].newPage && m_pageHasContent) newPage();
            if (m_groupHeaders[i].band) placeContent(m_groupHeaders[i], &row);
        }
        // Once all groups are open, a page break inside a detail repeats every header marked to
        // repeat.
        m_openGroups = int(groups.size());
    }

    void closeGroups(int from, const RowValues& row) {
        // Footers close innermost first, down to the group that changed.
        for (int i = int(m_report.groups().size()) - 1; i >= from; --i) {
            m_openGroups = i; // a page break inside a footer repeats no header of its own group
            if (m_groupFooters[size_t(i)].band) placeContent(m_groupFooters[size_t(i)], &row);
        }
    }

    // ---- one band for one row

    QString fieldText(const ElementPlan& ep, const RowValues* row) const {
        // Without a row, as in a summary over no rows, a field prints empty.
        if (!row) return {};
        const QVariant& v = row->values[size_t(ep.slot)];
        // A display format applies only to numeric values; anything else prints the source's
        // display text.
        if (!ep.element->displayFormat.isEmpty() && isNumber(v))
            return formatFloat(v.toDouble(), ep.element->displayFormat);
        return row->texts[size_t(ep.slot)];
    }

    QString elementText(const ElementPlan& ep, const RowValues* row) const {
        const Element& e = *ep.element;
        switch (e.kind) {
        case Element::Kind::Label:
            return e.text;
        case Element::Kind::Field:
            return ep.slot >= 0 ? fieldText(ep, row) : QString();
        case Element::Kind::Sum: {
            const double sum = m_sums[size_t(ep.sumSlot)];
            return e.displayFormat.isEmpty() ? floatToText(sum) : formatFloat(sum, e.displayFormat);
        }
        case Element::Kind::SystemData:
            switch (e.system) {
            case Element::SystemKind::Date:
                return systemText(e, dateToText(m_printedAt.date()), 0);
            case Element::SystemKind::Time:
                return systemText(e, m_printedAt.time().toString(QStringLiteral("hh:mm:ss")), 0);
            case Element::SystemKind::DateTime:
                return systemText(e,
                                  dateToText(m_printedAt.date()) + QLatin1Char(' ') +
                                      m_printedAt.time().toString(QStringLiteral("hh:mm:ss")),
                                  0);
            default:
                return QStringLiteral("0"); // resolved when the page count is known
            }
        default:
            return {};
        }
    }

    // Text lines of an element and the height they take.
    struct TextOut {
        QStringList lines;
        double height = 0; // mm, after stretching
    };

    TextOut layoutText(const ElementPlan& ep, const QString& rawText, double frameWidth) const {
        const Element& e = *ep.element;
        TextOut out;
        QString text = rawText;
        // Carriage returns are removed so that CRLF text splits at '\n' without stray characters.
        text.remove(QLatin1Char('\r'));
        // Wrapping needs a width, so a self-sizing frame of width 0 breaks only at new lines.
        if (e.wordWrap && frameWidth > 0)
            out.lines = wrapLines(text, ep.qfont, frameWidth);
        else
            out.lines = text.split(QLatin1Char('\n'));
        // A frame of height 0 counts as one line tall.
        const double frameHeight = e.frame.height() > 0 ? e.frame.height() : ep.lineMm;
        const double needed = out.lines.size() * ep.lineMm;
        if (e.stretch || e.frame.height() <= 0) {
            out.height = std::max(frameHeight, needed);
        } else {
            // A fixed frame shows the lines that fit (always the first one).
            const int fit = std::max(1, int(std::floor(frameHeight / ep.lineMm + 0.01)));
            if (out.lines.size() > fit) out.lines = out.lines.mid(0, fit);
            out.height = frameHeight;
        }
        return out;
    }

    // The box of a text line: its frame, or the text itself for a frame of width 0.
    static QRectF textBox(double frameLeft, double frameWidth, double textWidth, double top, double height) {
        return QRectF(frameLeft, top, frameWidth > 0 ? frameWidth : textWidth, height);
    }

    void emitTextLines(Block& block, const ElementPlan& ep, const QStringList& lines, double frameLeft,
                       double frameWidth, double top, bool pending) const {
        const Element& e = *ep.element;
        for (int i = 0; i < lines.size(); ++i) {
            PageItem item;
            item.kind = PageItem::Kind::Text;
            item.element = e.name;
            item.text = lines[i];
            item.font = ep.font;
            item.qfont = ep.qfont;
            item.alignment = e.alignment & Qt::AlignHorizontal_Mask;
            // The advance is measured in layout units and converted back to millimetres.
            const double textWidth = unitsToMm(ep.metrics.horizontalAdvance(item.text));
            item.rect = textBox(frameLeft, frameWidth, textWidth, top + i * ep.lineMm, ep.lineMm);
            // Only fixed-width frames clip; a self-sized box always fits its text.
            item.clip = frameWidth > 0 && textWidth > frameWidth + kEps;
            if (pending)
                block.pendings.push_back({block.items.size(), &ep, frameLeft, frameWidth, frameWidth <= 0});
            block.items.push_back(std::move(item));
        }
    }

    void emitImage(Block& block, const ElementPlan& ep, const RowValues* row, const QRectF& frame) const {
        const Element& e = *ep.element;
        QImage image = e.image;
        // An element bound to a field ignores its own picture. A null value, or one that is
        // neither QImage nor bytes, leaves the frame empty.
        if (ep.slot >= 0) {
            image = QImage();
            if (row) {
                const QVariant& v = row->values[size_t(ep.slot)];
                if (v.typeId() == QMetaType::QImage)
                    image = v.value<QImage>();
                else if (v.typeId() == QMetaType::QByteArray)
                    image = QImage::fromData(v.toByteArray());
            }
        }
        if (image.isNull() || frame.width() <= 0 || frame.height() <= 0) return; // an empty frame
        // Natural size from the picture's resolution (96 dots per inch when it has none).
        const double dpmX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() : 96 / 0.0254;
        QSizeF size(image.width() * 1000.0 / dpmX, image.height() * 1000.0 / dpmY);
        if (e.imageStretch) {
            if (e.imageKeepAspect)
                size.scale(frame.size(), Qt::KeepAspectRatio);
            else
                size = frame.size();
        }
        QPointF at = frame.topLeft();
        if (e.imageCenter) at = frame.center() - QPointF(size.width() / 2, size.height() / 2);
        const QRectF target(at, size);
        // A picture larger than its frame, or centred past its edges, is cut to the frame.
        const QRectF shown = target.intersected(frame);
        if (shown.isEmpty()) return;
        // The part of the picture that falls inside the frame.
        const double sx = image.width() / target.width();
        const double sy = image.height() / target.height();
        PageItem item;
        item.kind = PageItem::Kind::Image;
        item.element = e.name;
        item.rect = shown;
        item.image = image;
        // sx and sy are picture pixels per millimetre of target. For example, a 400 px picture
        // drawn 200 mm wide gives 2 px/mm, so a visible part starting 10 mm into the target starts
        // at source x 20.
        item.imageSource = QRectF((shown.left() - target.left()) * sx, (shown.top() - target.top()) * sy,
                                  shown.width() * sx, shown.height() * sy);
        block.items.push_back(std::move(item));
    }

    // There are two passes. The first, in top order, lays out texts and finds how far each element
    // moves because a stretching text above it grew. The second emits items in the band's own
    // element order.
    Block render(const BandPlan& plan, const RowValues* row) const {
        const Band& band = *plan.band;
        Block block;
        const size_t n = plan.elements.size();
        std::vector<double> shift(n, 0);
        std::vector<TextOut> texts(n);
        std::vector<QString> raw(n);
        struct Grown {
            double bottom;
            double delta;
        };
        std::vector<Grown> grown;
        double growth = 0;
        // Elements entirely below a stretching text move down by as much as it grew (and by
        // what moved it).
        for (int idx : plan.byTop) {
            const ElementPlan& ep = plan.elements[size_t(idx)];
            const Element& e = *ep.element;
            if (!e.visible) continue;
            double s = 0;
            for (const Grown& g : grown)
                if (g.bottom <= e.frame.top() + kEps) s = std::max(s, g.delta);
            shift[size_t(idx)] = s;
            const bool isText = e.kind == Element::Kind::Label || e.kind == Element::Kind::Field ||
                                e.kind == Element::Kind::Sum || e.kind == Element::Kind::SystemData;
            if (!isText) continue;
            raw[size_t(idx)] = elementText(ep, row);
            const double frameWidth = e.alignToBand ? m_bandWidth : e.frame.width();
            texts[size_t(idx)] = layoutText(ep, raw[size_t(idx)], frameWidth);
            const double frameHeight = e.frame.height() > 0 ? e.frame.height() : ep.lineMm;
            const double extra = texts[size_t(idx)].height - frameHeight;
            if (extra > kEps) {
                grown.push_back({e.frame.top() + frameHeight, s + extra});
                growth = std::max(growth, s + extra);
            }
        }
        // The band grows by the largest delta, which makes room for the lowest moved or grown
        // element.
        block.height = band.height + std::max(0.0, growth);

        // The background is the block's first item, so it is painted beneath every element and
        // covers the grown height.
        if (band.backgroundColor.isValid()) {
            PageItem bg;
            bg.kind = PageItem::Kind::Rect;
            bg.rect = QRectF(0, 0, m_bandWidth, block.height);
            bg.fill = band.backgroundColor;
            block.items.push_back(bg);
        }
        for (size_t i = 0; i < n; ++i) {
            const ElementPlan& ep = plan.elements[i];
            const Element& e = *ep.element;
            if (!e.visible) continue;
            const double top = e.frame.top() + shift[i];
            // An element aligned to the band spans the printable width from the band's left edge.
            const double left = e.alignToBand ? 0 : e.frame.left();
            const double width = e.alignToBand ? m_bandWidth : e.frame.width();
            switch (e.kind) {
            case Element::Kind::Line: {
                PageItem item;
                item.kind = PageItem::Kind::Line;
                item.element = e.name;
                item.line = QLineF(left, top, left + width, top + e.frame.height());
                item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
                // Weights under 0.25 pt are drawn at 0.25 pt, so a line with weight 0 still shows.
                item.penWidth = pointsToMm(std::max(e.lineWeight, 0.25));
                item.color = e.lineColor;
                block.items.push_back(item);
                break;
            }
            case Element::Kind::Rect: {
                PageItem item;
                item.kind = PageItem::Kind::Rect;
                item.element = e.name;
                item.rect = QRectF(left, top, width, e.frame.height());
                item.fill = e.fillColor;
                // Weight 0 gives pen width 0, which paintItem draws with no border.
                item.penWidth = e.lineWeight > 0 ? pointsToMm(e.lineWeight) : 0;
                item.color = e.lineColor;
                block.items.push_back(item);
                break;
            }
            case Element::Kind::Image:
                emitImage(block, ep, row, QRectF(left, top, width, e.frame.height()));
                break;
            default:
                // Label, Field, Sum and SystemData reach this branch; only page numbers and counts
                // are recorded as pending.
                emitTextLines(block, ep, texts[i].lines, left, width, top, isPageDatum(e));
                break;
            }
        }
        // The bottom border sits at the grown height, below everything the band drew.
        if (band.bottomBorderWeight > 0) {
            PageItem line;
            line.kind = PageItem::Kind::Line;
            line.line = QLineF(0, block.height, m_bandWidth, block.height);
            line.rect = QRectF(line.line.p1(), line.line.p2());
            line.penWidth = pointsToMm(band.bottomBorderWeight);
            block.items.push_back(line);
        }
        return block;
    }

    // ---- pages

    void put(Block& block, double y) {
        ReportPage& page = m_pages.back();
        // Block coordinates start at the band's corner; the left margin and the current y place
        // them on the paper.
        const QPointF offset(m_setup.margins.left(), y);
        // base turns a pending's index within the block into its index within the page.
        const size_t base = page.items.size();
        for (PageItem& item : block.items) {
            item.rect.translate(offset);
            item.line.translate(offset);
            page.items.push_back(std::move(item));
        }
        for (Pending p : block.pendings) {
            p.item += base;
            p.frameLeft += offset.x();
            m_pendings.push_back({int(m_pages.size()) - 1, p});
        }
    }

    void startPage() {
        m_pages.emplace_back();
        m_y = m_setup.margins.top();
        m_pageHasContent = false;
        const bool first = m_pages.size() == 1;
        // Only the first page can omit the page header, and only when the report asks for that.
        if (m_pageHeader.band && (!first || m_report.isPageHeaderOnFirstPage())) {
            Block b = render(m_pageHeader, m_lastRow);
            put(b, m_y);
            m_y += b.height;
        }
        if (m_columnHeader.band) {
            Block b = render(m_columnHeader, m_lastRow);
            put(b, m_y);
            m_y += b.height;
        }
        // The content area ends above the footer's planned height, which is also where finishPage
        // places the footer.
        m_contentBottom = m_paper.height() - m_setup.margins.bottom() - bandHeight(m_pageFooter);
    }

    void finishPage(bool last) {
        // Only the last page can omit the footer.
        if (m_pageFooter.band && (!last || m_report.isPageFooterOnLastPage())) {
            Block b = render(m_pageFooter, m_lastRow);
            put(b, m_contentBottom);
        }
    }

    void newPage() {
        finishPage(false);
        startPage();
        const auto& groups = m_report.groups();
        // Only the headers of groups outside m_openGroups repeat, rendered with the current row;
        // each may itself break the page through place.
        for (int i = 0; i < m_openGroups; ++i)
            if (groups[size_t(i)].repeatHeaderOnNewPage && m_groupHeaders[size_t(i)].band) {
                Block b = render(m_groupHeaders[size_t(i)], m_lastRow);
                place(b);
            }
    }

    void placeContent(const BandPlan& plan, const RowValues* row) {
        Block b = render(plan, row);
        place(b);
    }

    // Places a band where the page goes on: on this page when it fits, else on the next one; a
    // band taller than a whole page is cut between text lines and continues on the next pages.
    void place(Block& block) {
        for (;;) {
            const double available = m_contentBottom - m_y;
            // The block fits in the room left on this page, within the tolerance.
            if (block.height <= available + kEps) {
                put(block, m_y);
                m_y += block.height;
                m_pageHasContent = true;
                return;
            }
            // A block that would fit on an empty page moves whole to the next page rather than
            // being split.
            if (m_pageHasContent && block.height <= m_freshAvailable + kEps) {
                newPage();
                continue;
            }
            Block rest;
            // Otherwise the block is cut at the room left. If nothing fits above the cut on a page
            // with content, it goes to a new page; on an empty page, force allows cutting anyway.
            if (!split(block, available, rest, !m_pageHasContent)) {
                newPage();
                continue;
            }
            // The top part fills this page, and the rest continues at the top of the next page,
            // where it may be split again.
            put(block, m_y);
            m_y += block.height;
            m_pageHasContent = true;
            newPage();
            block = std::move(rest);
        }
    }

    // Cuts `block` at `cut` mm (moved up so that no text line is cut in two); `block` keeps the
    // top part, `rest` gets the remainder. False when nothing fits above the cut.
    static bool split(Block& block, double cut, Block& rest, bool force) {
        const double wanted = cut;
        // Moving the cut up to one line's top can make it cross the line above, so the scan
        // repeats until no text line straddles the cut.
        for (bool moved = true; moved;) {
            moved = false;
            for (const PageItem& item : block.items)
                if (item.kind == PageItem::Kind::Text && item.rect.top() < cut - kEps &&
                    item.rect.bottom() > cut + kEps) {
                    cut = item.rect.top();
                    moved = true;
                }
        }
        // Only force accepts the original cut when even the first line does not fit; otherwise the
        // split fails.
        if (cut <= kEps) {
            if (!force) return false;
            cut = wanted; // a single line taller than the page: cut it anyway
        }
        if (cut <= kEps) return false;
        Block top;
        top.height = cut;
        rest = Block();
        // The rest's height is measured from the cut, so its items are shifted up by the cut.
        rest.height = std::max(0.0, block.height - cut);
        std::vector<int> where(block.items.size(), 0); // 1 top, 2 rest
        std::vector<size_t> newIndex(block.items.size(), 0);
        for (size_t i = 0; i < block.items.size(); ++i) {
            PageItem& item = block.items[i];
            const double t = item.rect.top();
            const double b = item.rect.bottom();
            const bool straddles = t < cut - kEps && b > cut + kEps;
            // Rectangles and lines that cross the cut are divided. The lower piece is shifted up
            // so that it starts at the top of the rest.
            if (straddles && (item.kind == PageItem::Kind::Rect || item.kind == PageItem::Kind::Line)) {
                PageItem lower = item;
                if (item.kind == PageItem::Kind::Rect) {
                    item.rect.setBottom(cut);
                    lower.rect.setTop(cut);
                } else {
                    const QLineF l = item.line;
                    // For example, a line from y 0 to 20 cut at 5 has f = 0.25. A line that
                    // straddles cannot be horizontal, so the divisor is never zero.
                    const double f = (cut - l.y1()) / (l.y2() - l.y1());
                    const QPointF mid = l.pointAt(f);
                    const bool down = l.y1() < l.y2();
                    item.line = down ? QLineF(l.p1(), mid) : QLineF(mid, l.p2());
                    lower.line = down ? QLineF(mid, l.p2()) : QLineF(l.p1(), mid);
                    item.rect = QRectF(item.line.p1(), item.line.p2()).normalized();
                    lower.rect = QRectF(lower.line.p1(), lower.line.p2()).normalized();
                }
                lower.rect.translate(0, -cut);
                lower.line.translate(0, -cut);
                top.items.push_back(std::move(item));
                rest.items.push_back(std::move(lower));
                where[i] = 1;
                newIndex[i] = top.items.size() - 1;
            } else if (t < cut - kEps ||
                       (t <= cut + kEps && b <= cut + kEps && item.kind != PageItem::Kind::Text)) {
                where[i] = 1;
                // Items starting above the cut stay on top. So do non-text items lying exactly on
                // the cut, such as a rule at the bottom edge. A text line starting at the cut goes
                // to the rest.
                newIndex[i] = top.items.size();
                top.items.push_back(std::move(item));
            } else {
                // Items below the cut move up by the cut so that they sit relative to the rest's
                // top.
                item.rect.translate(0, -cut);
                item.line.translate(0, -cut);
                where[i] = 2;
                newIndex[i] = rest.items.size();
                rest.items.push_back(std::move(item));
            }
        }
        // Each pending follows its item into whichever part received it, with the index remapped.
        for (Pending p : block.pendings) {
            const size_t old = p.item;
            p.item = newIndex[old];
            (where[old] == 1 ? top : rest).pendings.push_back(p);
        }
        block = std::move(top);
        return true;
    }

    void resolvePendings() {
        const int count = int(m_pages.size());
        for (const PlacedPending& pp : m_pendings) {
            // Every placeholder item sits on the page recorded with it, at the index put rebased
            // it to.
            PageItem& item = m_pages[size_t(pp.page)].items[pp.pending.item];
            const ElementPlan& ep = *pp.pending.plan;
            const Element& e = *ep.element;
            // Page numbers start at 1.
            const int number = pp.page + 1;
            const QString value =
                QString::number(e.system == Element::SystemKind::PageCount ? count : number);
            item.text = systemText(e, value, count);
            const double textWidth = unitsToMm(ep.metrics.horizontalAdvance(item.text));
            // The box is rebuilt because the text changed width; a self-sized box takes the new
            // text's width.
            item.rect = textBox(pp.pending.frameLeft, pp.pending.frameWidth, textWidth, item.rect.top(),
                                item.rect.height());
            // Self-sized boxes never clip.
            item.clip = !pp.pending.autoSize && textWidth > pp.pending.frameWidth + kEps;
        }
    }

    const Report& m_report;
    DataSource& m_source;
    QDateTime m_printedAt;
    PageSetup m_setup;
    QSizeF m_paper;
    double m_bandWidth = 0;
    double m_freshAvailable = 0;

    BandPlan m_pageHeader, m_columnHeader, m_detail, m_summary, m_pageFooter;
    std::vector<BandPlan> m_groupHeaders, m_groupFooters;
    std::vector<int> m_groupKey;

    QHash<QString, int> m_slotByName;
    std::vector<int> m_sourceIndex;
    std::vector<bool> m_slotAsText;
    std::vector<double> m_sums;
    std::vector<int> m_sumField;
    std::vector<int> m_sumResetGroup;

    RowValues m_cur, m_prev;
    // The row that page bands and repeated headers show at a page break: the current row, or the
    // previous one while footers close.
    const RowValues* m_lastRow = nullptr;
    // The number of outer groups whose headers newPage repeats.
    int m_openGroups = 0;

    std::vector<ReportPage> m_pages;
    std::vector<PlacedPending> m_pendings;
    // The running top of free space on the current page, in millimetres from the paper's top.
    double m_y = 0;
    double m_contentBottom = 0;
    bool m_pageHasContent = false;
};

} // namespace

ReportDocument ReportLayout::layout(const Report& report, DataSource& source, const QDateTime& printedAt) {
    // Each call builds a fresh run, so no state carries over between productions.
    LayoutRun run(report, source, printedAt);
    return run.run();
}

} // namespace zavra::report

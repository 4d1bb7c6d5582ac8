/*
 * Stores result rows as 64-bit cells. A cell is either a double's bits or a tag in its top 16 bits
 * with a 48-bit payload: an integer, a date relative to wallClockBase, an index into a pool
 * (texts, blobs, wide integers), or an arena offset and length. Cells live in blocks of
 * kBlockSlots slots, each slot m_columns cells wide, and m_order maps row positions to slots, so
 * inserting and removing rows move only slot numbers. Loading writes through setLoadedText and
 * setLoadedFloat, which share repeated texts per column until finishLoading. Edits go through
 * encode, which reuses the previous cell's pool entry.
 */
#include "platform/db/RowStore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace zavra::db {

namespace {

// Tags live in the high 16 bits of a negative NaN. Every NaN a float may carry is stored as the
// one positive quiet NaN, and -infinity (0xFFF0 with a zero payload) is below the tags, so a
// tagged cell is never a float.
enum Tag : std::uint64_t {
    NullTag = 0xFFF1,
    TextTag = 0xFFF2,
    BlobTag = 0xFFF3,
    IntegerTag = 0xFFF4,
    DateTimeTag = 0xFFF5,
    WideIntegerTag = 0xFFF6,
    WideDateTimeTag = 0xFFF7,
    ArenaTextTag = 0xFFF8, // payload: offset in the arena (32 bits), length (16 bits)
};

constexpr std::uint64_t payloadMask = (std::uint64_t(1) << 48) - 1;
// The signed 48-bit range: integers from -2^47 to 2^47 - 1 fit in a cell; anything outside goes to
// m_wide.
constexpr qint64 payloadMin = -(qint64(1) << 47);
constexpr qint64 payloadMax = (qint64(1) << 47) - 1;
constexpr std::uint64_t nullCell = std::uint64_t(NullTag) << 48;
constexpr std::uint64_t canonicalNaN = 0x7FF8000000000000ULL;
// Wall clocks are stored relative to 01/01/2000 so that years -2459 to 6459 fit the payload.
constexpr qint64 wallClockBase = 2451545LL * 86400000LL;

// Any high half outside the tag range reads as a float. -1.0 has high bits 0xBFF0, so it gives 0.
unsigned tagOf(std::uint64_t cell) {
    const unsigned high = static_cast<unsigned>(cell >> 48);
    return high >= NullTag && high <= ArenaTextTag ? high : 0;
}

// The payload is cut to 48 bits, so -1 is stored as 0xFFFFFFFFFFFF.
std::uint64_t make(Tag tag, std::uint64_t payload) { return (std::uint64_t(tag) << 48) | (payload & payloadMask); }

// Sign-extends from bit 47, so payload 0xFFFFFFFFFFFF reads back as -1.
qint64 signedPayload(std::uint64_t cell) {
    std::uint64_t p = cell & payloadMask;
    if (p & (std::uint64_t(1) << 47))
        p |= ~payloadMask;
    return static_cast<qint64>(p);
}

std::uint64_t floatCell(double v) {
    if (std::isnan(v))
        return canonicalNaN;
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

// Compares the whole cell; encode only ever produces NullTag with a zero payload.
bool RowStore::isNull(int row, int column) const { return cell(slot(row), column) == nullCell; }

Variant RowStore::cellValue(Cell c) const {
    switch (tagOf(c)) {
    case 0: {
        double v;
        std::memcpy(&v, &c, sizeof v);
        return Variant(v);
    }
    case NullTag:
        return Variant();
    case TextTag:
        return Variant(m_texts[c & payloadMask]);
    case ArenaTextTag:
        // Bits 16 to 47 give the offset in char16_t units, and the low 16 bits give the length in
        // units; the text is built from the arena at that place.
        return Variant(QString(reinterpret_cast<const QChar*>(m_arena.data() + ((c >> 16) & 0xFFFFFFFFu)),
                               static_cast<qsizetype>(c & 0xFFFF)));
    case BlobTag:
        return Variant(m_blobs[c & payloadMask]);
    case IntegerTag:
        return Variant(signedPayload(c));
    case DateTimeTag:
        return Variant::fromWallClock(signedPayload(c) + wallClockBase);
    case WideIntegerTag:
        return Variant(m_wide[c & payloadMask]);
    case WideDateTimeTag:
        return Variant::fromWallClock(m_wide[c & payloadMask]);
    }
    return Variant();
}

// previous is the cell being overwritten, so its pool entry can be reused. A pool entry left
// behind by a change of type stays in its pool until clear.
RowStore::Cell RowStore::encode(Cell previous, const Variant& value) {
    const unsigned prevTag = tagOf(previous);
    switch (value.type()) {
    case Variant::Type::Null:
        return nullCell;
    case Variant::Type::Float:
        return floatCell(value.toFloat());
    case Variant::Type::Text: {
        // An arena cell may be shared between rows by setLoadedText, so only TextTag entries are
        // overwritten in place; text over an arena cell gets a new pool entry.
        if (prevTag == TextTag) { // a cell owns its pool entry: overwrite in place
            m_texts[previous & payloadMask] = value.toText();
            return previous;
        }
        m_texts.push_back(value.toText());
        return make(TextTag, m_texts.size() - 1);
    }
    case Variant::Type::Blob: {
        if (prevTag == BlobTag) {
            m_blobs[previous & payloadMask] = value.toBlob();
            return previous;
        }
        m_blobs.push_back(value.toBlob());
        return make(BlobTag, m_blobs.size() - 1);
    }
    case Variant::Type::Integer:
    case Variant::Type::DateTime: {
        const bool isDate = value.type() == Variant::Type::DateTime;
        const qint64 v = isDate ? value.wallClock() : value.toInteger();
        const qint64 rel = isDate ? v - wallClockBase : v;
        // A date is checked relative to the base, but m_wide keeps the absolute wall clock, which
        // is why WideDateTimeTag is decoded without adding the base.
        if (rel >= payloadMin && rel <= payloadMax)
            return make(isDate ? DateTimeTag : IntegerTag, static_cast<std::uint64_t>(rel));
        const Tag wideTag = isDate ? WideDateTimeTag : WideIntegerTag;
        // A wide slot is reused whether it held an integer or a date; only the tag changes.
        if (prevTag == WideIntegerTag || prevTag == WideDateTimeTag) {
            m_wide[previous & payloadMask] = v;
            return make(wideTag, previous & payloadMask);
        }
        m_wide.push_back(v);
        return make(wideTag, m_wide.size() - 1);
    }
    }
    return nullCell;
}

void RowStore::setValue(int row, int column, const Variant& value) { setSlotValue(slot(row), column, value); }

void RowStore::setSlotValue(Slot s, int column, const Variant& value) {
    Cell& c = cell(s, column);
    c = encode(c, value);
}

int RowStore::appendRow() { return insertRow(rowCount()); }

int RowStore::insertRow(int position) {
    if (m_slotCount == std::numeric_limits<Slot>::max())
        throw std::length_error("RowStore: too many rows");
    const Slot s = m_slotCount++;
    // A bit mask stands for a remainder here, so kBlockSlots must be a power of two. A new slot
    // that starts a block opens a new block.
    if ((s & (kBlockSlots - 1)) == 0) {
        m_blocks.emplace_back();
        if (s != 0) // past the first block a result is large: take the whole block at once
            m_blocks.back().reserve(static_cast<size_t>(kBlockSlots) * m_columns);
    }
    std::vector<Cell>& block = m_blocks.back();
    // Slots only ever grow, so the new slot's cells are always the last m_columns cells of the
    // last block.
    block.resize(block.size() + m_columns, nullCell);
    m_order.insert(m_order.begin() + position, s);
    return position;
}

// Only the row's place in m_order goes. Its slot's cells and pool entries stay until clear, and
// positionOf returns -1 for it.
void RowStore::removeRow(int position) { m_order.erase(m_order.begin() + position); }

void RowStore::clear() {
    m_blocks.clear();
    m_order.clear();
    m_arena.clear();
    m_texts.clear();
    m_blobs.clear();
    m_wide.clear();
    m_loadedTexts.clear();
    m_slotCount = 0;
}

// Rebuilds each block with the wider stride: the old cells are copied to the start of each slot's
// row, and the new columns are null.
void RowStore::addColumns(int count) {
    if (count <= 0)
        return;
    const int wider = m_columns + count;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        std::vector<Cell>& block = m_blocks[b];
        // Only the last block can be partly filled: with 20 slots in blocks of 8, the last block
        // holds 4.
        const size_t held = std::min<size_t>(kBlockSlots, m_slotCount - b * kBlockSlots);
        std::vector<Cell> cells(held * wider, nullCell);
        for (size_t s = 0; s < held && m_columns > 0; ++s)
            std::memcpy(&cells[s * wider], &block[s * m_columns], sizeof(Cell) * m_columns);
        block = std::move(cells);
    }
    m_columns = wider;
}

void RowStore::setLoadedFloat(int row, int column, double value) { cell(slot(row), column) = floatCell(value); }

void RowStore::setLoadedText(int row, int column, const char* utf8, int bytes) {
    // The table of texts already seen grows lazily to one map per column, from a text's UTF-8
    // bytes to its cell.
    if (m_loadedTexts.size() < static_cast<size_t>(m_columns))
        m_loadedTexts.resize(m_columns);
    Cell& target = cell(slot(row), column);
    // Repeated texts of a column (units, classes, family names) are stored once; a column of
    // mostly distinct texts stops being tracked so the table stays small.
    auto& seen = m_loadedTexts[column];
    // Once a column has 4096 distinct texts, lookups stop too, so later repeats get their own
    // arena copy.
    const bool tracking = seen.size() < 4096;
    if (tracking) {
        auto it = seen.constFind(QByteArray::fromRawData(utf8, bytes));
        if (it != seen.constEnd()) {
            target = it.value();
            return;
        }
    }
    const size_t offset = m_arena.size();
    bool ascii = true;
    // The arena holds UTF-16 units. ASCII bytes widen one to one; any other byte sends the whole
    // text through QString::fromUtf8.
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(utf8[i]) < 0x80;
    if (ascii) {
        m_arena.insert(m_arena.end(), utf8, utf8 + bytes);
    } else {
        const QString text = QString::fromUtf8(utf8, bytes);
        const char16_t* data = reinterpret_cast<const char16_t*>(text.utf16());
        m_arena.insert(m_arena.end(), data, data + text.size());
    }
    const size_t length = m_arena.size() - offset;
    // Offset and length are counted in units: the offset must fit 32 bits and the length 16 bits.
    // Otherwise the units are moved into m_texts and the arena is cut back to where it was.
    if (offset + length > 0xFFFFFFFFu || length > 0xFFFF) { // too far or too long for a cell: the pool
        const QString text(reinterpret_cast<const QChar*>(m_arena.data() + offset), static_cast<qsizetype>(length));
        m_arena.resize(offset);
        m_texts.push_back(text);
        target = make(TextTag, m_texts.size() - 1);
    } else {
        target = make(ArenaTextTag, (std::uint64_t(offset) << 16) | length);
    }
    // Only arena cells are shared, because encode overwrites a TextTag entry in place and would
    // change every cell that points to it.
    if (tracking && tagOf(target) == ArenaTextTag) // pool entries are never shared
        seen.insert(QByteArray(utf8, bytes), target);
}

Variant::Type RowStore::typeAt(int row, int column) const {
    switch (tagOf(cell(slot(row), column))) {
    case 0:
        return Variant::Type::Float;
    case NullTag:
        return Variant::Type::Null;
    case TextTag:
    case ArenaTextTag:
        return Variant::Type::Text;
    case BlobTag:
        return Variant::Type::Blob;
    case IntegerTag:
    case WideIntegerTag:
        return Variant::Type::Integer;
    // Both DateTimeTag and WideDateTimeTag land here.
    default:
        return Variant::Type::DateTime;
    }
}

// The length is in UTF-16 units for both kinds of text cell, and 0 for any cell that is not text.
int RowStore::textLengthAt(int row, int column) const {
    const Cell c = cell(slot(row), column);
    switch (tagOf(c)) {
    case ArenaTextTag:
        return static_cast<int>(c & 0xFFFF);
    case TextTag:
        return static_cast<int>(m_texts[c & payloadMask].size());
    default:
        return 0;
    }
}

// Cells hold arena offsets, not pointers, so releasing spare capacity leaves them valid. A later
// setLoadedText starts a fresh table.
void RowStore::finishLoading() {
    m_loadedTexts.clear();
    m_arena.shrink_to_fit();
}

// A linear scan of m_order.
int RowStore::positionOf(Slot s) const {
    for (size_t i = 0; i < m_order.size(); ++i)
        if (m_order[i] == s)
            return static_cast<int>(i);
    return -1;
}

std::vector<Variant> RowStore::slotValues(Slot s) const {
    std::vector<Variant> out;
    out.reserve(m_columns);
    for (int c = 0; c < m_columns; ++c)
        out.push_back(cellValue(cell(s, c)));
    return out;
}

// Values beyond the column count are ignored; columns without a value are left unchanged.
void RowStore::setSlotValues(Slot s, const std::vector<Variant>& values) {
    for (int c = 0; c < m_columns && c < static_cast<int>(values.size()); ++c)
        setSlotValue(s, c, values[c]);
}

// Counts capacities rather than sizes, plus the heap of each text and blob. QString capacity is in
// QChar units. The table of loaded texts is not counted.
size_t RowStore::memoryBytes() const {
    size_t bytes = m_blocks.capacity() * sizeof(std::vector<Cell>) + m_order.capacity() * sizeof(Slot) +
                   m_arena.capacity() * sizeof(char16_t) + m_texts.capacity() * sizeof(QString) +
                   m_blobs.capacity() * sizeof(QByteArray) + m_wide.capacity() * sizeof(qint64);
    for (const std::vector<Cell>& block : m_blocks)
        bytes += block.capacity() * sizeof(Cell);
    for (const QString& t : m_texts)
        bytes += static_cast<size_t>(t.capacity()) * sizeof(QChar);
    for (const QByteArray& b : m_blobs)
        bytes += static_cast<size_t>(b.capacity());
    return bytes;
}

} // namespace zavra::db

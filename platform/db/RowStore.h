#pragma once
// The rows of a dataset in memory, compactly: one 8-byte cell per value. A float is stored as its
// own bits; every other value is a NaN-boxed tag with a 48-bit payload (null, an integer, a
// date-time's wall clock, or the index of a text or blob in side pools). 100,000 rows of 30
// columns take 24 MB of cells plus their texts; repeated texts of a column share their storage
// while the rows are being loaded.
//
// Rows have a logical position (what the dataset shows, 0-based) and a physical slot that never
// moves, so inserting, deleting and restoring a saved order are cheap and a cached dataset can
// undo its changes by slot.
//
// Owned by the dataset (Query) that shows the rows; filled by a Connection. Not thread-safe.
#include "platform/db/Variant.h"

#include <QHash>

#include <cstdint>
#include <vector>

namespace zavra::db {

class RowStore {
public:
    explicit RowStore(int columnCount = 0) : m_columns(columnCount) {}

    int columnCount() const { return m_columns; }
    int rowCount() const { return static_cast<int>(m_order.size()); }

    Variant value(int row, int column) const { return cellValue(cell(slot(row), column)); }
    bool isNull(int row, int column) const;
    void setValue(int row, int column, const Variant& value);

    // Adds an empty (all null) row at the end or at a logical position; returns its position.
    int appendRow();
    int insertRow(int position);
    void removeRow(int position);
    void clear();

    // Adds columns after the existing ones, null in every row (calculated fields).
    void addColumns(int count);

    // Loading: values of freshly appended rows (text as UTF-8); repeated texts of a column share
    // their storage until finishLoading().
    void setLoadedFloat(int row, int column, double value);
    void setLoadedText(int row, int column, const char* utf8, int bytes);
    void finishLoading();

    // Without building the value: its type, and a text's length in characters (0 for others).
    Variant::Type typeAt(int row, int column) const;
    int textLengthAt(int row, int column) const;

    // Physical slots, for datasets that track and undo changes.
    using Slot = std::uint32_t;
    Slot slot(int row) const { return m_order[static_cast<size_t>(row)]; }
    const std::vector<Slot>& order() const { return m_order; }
    void setOrder(std::vector<Slot> order) { m_order = std::move(order); }
    int positionOf(Slot slot) const; // -1 when the slot is not shown
    Variant slotValue(Slot slot, int column) const { return cellValue(cell(slot, column)); }
    void setSlotValue(Slot slot, int column, const Variant& value);
    std::vector<Variant> slotValues(Slot slot) const;
    void setSlotValues(Slot slot, const std::vector<Variant>& values);

    // Bytes held by cells, order and pools (texts counted by their characters).
    size_t memoryBytes() const;

private:
    using Cell = std::uint64_t;

    // Cells live in blocks of kBlockSlots slots, so a growing result never moves what it holds.
    static constexpr int kBlockShift = 10;
    static constexpr Slot kBlockSlots = Slot(1) << kBlockShift;
    Cell& cell(Slot s, int column) {
        return m_blocks[s >> kBlockShift][static_cast<size_t>(s & (kBlockSlots - 1)) * m_columns + column];
    }
    Cell cell(Slot s, int column) const {
        return m_blocks[s >> kBlockShift][static_cast<size_t>(s & (kBlockSlots - 1)) * m_columns + column];
    }
    Variant cellValue(Cell c) const;
    Cell encode(Cell previous, const Variant& value);

    int m_columns = 0;
    // Slot-major within a block: cells of slot s at [(s % kBlockSlots) * m_columns, ... + m_columns)
    // of block s / kBlockSlots.
    std::vector<std::vector<Cell>> m_blocks;
    std::vector<Slot> m_order; // logical position -> slot
    Slot m_slotCount = 0;
    std::vector<char16_t> m_arena; // loaded texts, back to back
    std::vector<QString> m_texts;   // edited texts: one entry per cell, overwritten in place
    std::vector<QByteArray> m_blobs;
    std::vector<qint64> m_wide; // integers and wall clocks that do not fit 48 bits
    std::vector<QHash<QByteArray, Cell>> m_loadedTexts; // per column, while loading
};

} // namespace zavra::db

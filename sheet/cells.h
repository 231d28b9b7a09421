#pragma once
// The cells of one sheet as read from a workbook, kept compact: 16 bytes a
// filled cell plus one shared text pool, so a 100,000 x 34 sheet stays well
// under a hundred megabytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sheet/regional.h"
#include "sheet/values.h"

namespace velmora::sheet {

// Excel's grid limits; the reader refuses addresses beyond them.
inline constexpr uint32_t kMaxRows = 1048576;
inline constexpr uint32_t kMaxColumns = 16384;

enum class ValueKind : uint8_t { Number, Date, Text, Boolean, Error };

struct CellValue {
    uint32_t row;      // 1-based
    uint16_t column;   // 0-based (A = 0)
    ValueKind kind;
    uint8_t boolean;     // for Boolean
    union {
        double number;      // Number
        uint32_t text;     // Text and Error: index in the text pool
        int32_t date;      // Date: yyyymmdd
    };
};
static_assert(sizeof(CellValue) == 16);

// Plain values in one block grown with realloc: a large block then grows by remapping its
// pages where the system can, instead of being copied into fresh pages that each cost a fault
// (a shared-string table grows to tens of megabytes this way).
template <typename T>
class GrowingArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowingArray() = default;
    GrowingArray(const GrowingArray& other) { append(other.data_, other.size_); }
    GrowingArray(GrowingArray&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    GrowingArray& operator=(GrowingArray other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        return *this;
    }
    ~GrowingArray() { std::free(data_); }

    void append(const T* values, size_t count) {
        if (count == 0) return;
        if (count > capacity_ - size_) grow(size_ + count);
        std::memcpy(data_ + size_, values, count * sizeof(T));
        size_ += count;
    }
    void push_back(T value) { append(&value, 1); }
    void shrink(size_t count) { size_ = std::min(size_, count); }
    size_t size() const { return size_; }
    const T* data() const { return data_; }
    T operator[](size_t i) const { return data_[i]; }

private:
    void grow(size_t needed) {
        const size_t capacity = std::max({needed, capacity_ * 2, 4096 / sizeof(T)});
        void* block = std::realloc(data_, capacity * sizeof(T));
        if (!block) throw std::bad_alloc();
        data_ = static_cast<T*>(block);
        capacity_ = capacity;
    }
    T* data_ = nullptr;
    size_t size_ = 0, capacity_ = 0;
};

class TextPool {
public:
    uint32_t add(std::string_view text);
    std::string_view get(uint32_t index) const;
    size_t size() const { return ends_.size(); }
    size_t bytes() const { return data_.size(); }
    // Drops the texts from `count` on.
    void truncate(size_t count);

private:
    GrowingArray<char> data_;
    GrowingArray<uint64_t> ends_;
};

class SheetCells {
public:
    TextPool texts;

    void addNumber(uint32_t row, uint32_t column, double value);
    void addDate(uint32_t row, uint32_t column, const Date& date);
    void addText(uint32_t row, uint32_t column, uint32_t textIndex);
    void addBoolean(uint32_t row, uint32_t column, bool value);
    void addError(uint32_t row, uint32_t column, uint32_t textIndex);

    // Room for cells announced by the sheet (a hint, capped by the caller).
    void reserve(size_t cells);

    // Sorts by address once all cells are in (a repeated address keeps the
    // last value) and indexes the rows.
    void finish();

    size_t cellCount() const { return cells_.size(); }
    // Bytes held by the cells and the texts, as read so far.
    uint64_t memoryBytes() const {
        return cells_.capacity() * sizeof(CellValue) + texts.bytes() + texts.size() * sizeof(uint64_t);
    }
    // Every cell read, in address order once finish() has run.
    const std::vector<CellValue>& cells() const { return cells_; }
    // Forgets the cells and the texts past the first `keptTexts`
    // (the shared strings), so the sheet can be read again from the start.
    void discardCells(size_t keptTexts);
    struct Region {
        int rows = 1, columns = 1;
    };
    Region region() const;
    // Every filled cell's rectangle from A1: the last row and the last column holding a
    // cell, empty rows and columns between included (0 x 0 for an empty sheet).
    Region extent() const;
    std::string cellText(uint32_t row, uint32_t column, const Regional& regional) const;
    // The text that writes the cell back as the same kind of value: a text cell's text
    // behind the apostrophe that keeps it literal, a number or date as shown.
    std::string typedText(uint32_t row, uint32_t column, const Regional& regional) const;

private:
    void add(CellValue cell);
    const CellValue* find(uint32_t row, uint32_t column) const;
    // Cells of one row: [first, last) in cells_.
    std::pair<size_t, size_t> rowRange(uint32_t row) const;

    std::vector<CellValue> cells_;
    std::vector<uint32_t> rowStart_;  // cells of row r: [rowStart_[r], rowStart_[r + 1])
    bool sorted_ = true;
};

// Called for every cell a sheet holds: inline.
inline void SheetCells::add(CellValue cell) {
    if (!cells_.empty()) {
        const CellValue& last = cells_.back();
        if (cell.row < last.row || (cell.row == last.row && cell.column <= last.column)) sorted_ = false;
    }
    cells_.push_back(cell);
}

inline void SheetCells::addNumber(uint32_t row, uint32_t column, double value) {
    CellValue c{row, static_cast<uint16_t>(column), ValueKind::Number, 0, {}};
    c.number = value;
    add(c);
}

inline void SheetCells::addDate(uint32_t row, uint32_t column, const Date& date) {
    CellValue c{row, static_cast<uint16_t>(column), ValueKind::Date, 0, {}};
    c.date = date.year * 10000 + date.month * 100 + date.day;
    add(c);
}

inline void SheetCells::addText(uint32_t row, uint32_t column, uint32_t textIndex) {
    CellValue c{row, static_cast<uint16_t>(column), ValueKind::Text, 0, {}};
    c.text = textIndex;
    add(c);
}

// 0 -> "A", 27 -> "AB".
std::string ColumnLetters(uint32_t column);

// "A" -> 0, "ab" -> 27; throws SheetError for anything else or beyond XFD.
uint32_t ColumnFromLetters(std::string_view letters);

}  // namespace velmora::sheet

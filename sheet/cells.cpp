/*
 * Stores a sheet's filled cells as 16-byte records, plus a text pool, and answers lookups by
 * address. Cells are appended through the add functions in any order. finish() then sorts them by
 * row and column, keeps the last value of a repeated address, and builds rowStart_, the per-row
 * index that rowRange, find, region, cellText and typedText rely on; before finish() every lookup
 * sees empty rows. TextPool packs all texts end to end in one char array, with a running end
 * offset for each text. discardCells empties the cells and cuts the pool back, so the sheet can be
 * read again.
 */
#include "sheet/cells.h"

#include <algorithm>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "sheet/error.h"
#include "sheet/number_format.h"

namespace velmora::sheet {

// ends_ holds the running end of each text. After adding "ab" and then "cde", ends_ is {2, 5} and
// the new index is 1.
uint32_t TextPool::add(std::string_view text) {
    data_.append(text.data(), text.size());
    ends_.push_back(data_.size());
    return static_cast<uint32_t>(ends_.size() - 1);
}

// Keeps the first count texts. The data is cut at the end of the last text kept, which is 0 when
// count is 0.
void TextPool::truncate(size_t count) {
    if (count >= ends_.size()) return;
    data_.shrink(count == 0 ? 0 : ends_[count - 1]);
    ends_.shrink(count);
}

// Out-of-range indexes give an empty view. A text starts where the previous one ends, so get(1)
// above spans bytes 2 to 5.
std::string_view TextPool::get(uint32_t index) const {
    if (index >= ends_.size()) return {};
    uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(data_.data() + begin, ends_[index] - begin);
}

void SheetCells::addBoolean(uint32_t row, uint32_t column, bool value) {
    CellValue c{row, static_cast<uint16_t>(column), ValueKind::Boolean, static_cast<uint8_t>(value), {}};
    // Zeroes the whole union; the flag itself lives in the separate boolean field.
    c.number = 0;
    add(c);
}

void SheetCells::addError(uint32_t row, uint32_t column, uint32_t textIndex) {
    CellValue c{row, static_cast<uint16_t>(column), ValueKind::Error, 0, {}};
    c.text = textIndex;
    add(c);
}

void SheetCells::reserve(size_t cells) {
    cells_.reserve(cells);
#ifdef __linux__
    // A large sheet's cells take tens of megabytes written once, front to
    // back: huge pages spare the kernel a fault every 4 KiB of them.
    const size_t bytes = cells_.capacity() * sizeof(CellValue);
    // Only blocks of 8 MiB or more are advised, and only the 2 MiB pages wholly inside the block:
    // the start is rounded up and the end rounded down.
    if (bytes >= (8u << 20)) {
        const size_t page = 2u << 20;
        auto from = (reinterpret_cast<uintptr_t>(cells_.data()) + page - 1) & ~(page - 1);
        auto to = (reinterpret_cast<uintptr_t>(cells_.data()) + bytes) & ~(page - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
#endif
}

void SheetCells::discardCells(size_t keptTexts) {
    cells_.clear();
    rowStart_.clear();
    // An empty list counts as sorted.
    sorted_ = true;
    // The texts before keptTexts stay, so indexes into them stay valid.
    texts.truncate(keptTexts);
}

void SheetCells::finish() {
    if (!sorted_) {
        auto byAddress = [](const CellValue& a, const CellValue& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        };
        // stable_sort keeps cells with equal addresses in the order they were added.
        std::stable_sort(cells_.begin(), cells_.end(), byAddress);
        // Keep the last of equal addresses: unique on the reversed run keeps it first.
        std::reverse(cells_.begin(), cells_.end());
        auto sameAddress = [](const CellValue& a, const CellValue& b) {
            return a.row == b.row && a.column == b.column;
        };
        // Example: cell (2, A) added as 1 and then as 5 sorts to [1, 5], reverses to [5, 1], and
        // unique keeps [5]. The second reverse restores ascending order.
        cells_.erase(std::unique(cells_.begin(), cells_.end(), sameAddress), cells_.end());
        std::reverse(cells_.begin(), cells_.end());
        sorted_ = true;
    }
    cells_.shrink_to_fit();
    const uint32_t lastRow = cells_.empty() ? 0 : cells_.back().row;
    // One slot per row up to lastRow + 1, so rowStart_[r + 1] exists for every filled row. For
    // cells in rows 1, 1 and 3 the index becomes [0, 0, 2, 2, 3].
    rowStart_.assign(static_cast<size_t>(lastRow) + 2, 0);
    size_t next = 0;
    for (uint32_t row = 0; row <= lastRow + 1; ++row) {
        while (next < cells_.size() && cells_[next].row < row) ++next;
        rowStart_[row] = static_cast<uint32_t>(next);
    }
}

std::pair<size_t, size_t> SheetCells::rowRange(uint32_t row) const {
    // Rows past the index, or any row before finish(), give an empty range at the end.
    if (static_cast<size_t>(row) + 1 >= rowStart_.size()) return {cells_.size(), cells_.size()};
    return {rowStart_[row], rowStart_[row + 1]};
}

const CellValue* SheetCells::find(uint32_t row, uint32_t column) const {
    auto [first, last] = rowRange(row);
    // Rows filled from column A without gaps, the usual case, hold column c at c.
    if (column < last - first && cells_[first + column].column == column) return &cells_[first + column];
    auto it = std::lower_bound(cells_.begin() + static_cast<long>(first), cells_.begin() + static_cast<long>(last),
                               column, [](const CellValue& c, uint32_t col) { return c.column < col; });
    if (it == cells_.begin() + static_cast<long>(last) || it->column != column) return nullptr;
    return &*it;
}

// Excel's current region around A1: the rectangle A1:(right, bottom) grows while
// any filled cell touches its border, diagonals included. Anchored at A1, it
// can only grow down and to the right, so each row is looked at once.
SheetCells::Region SheetCells::region() const {
    std::vector<bool> columnFilled(kMaxColumns + 2, false);  // filled in rows 1..bottom+1
    size_t next = 0;                                           // first cell not yet in columnFilled
    auto takeRowsUpTo = [&](uint32_t row) {
        while (next < cells_.size() && cells_[next].row <= row) columnFilled[cells_[next++].column] = true;
    };
    // Example: with A1 and B2 filled, columns 0 and 1 are marked from rows 1 and 2, and right
    // grows to 2. Row 2's first cell is in column B, no further right than 2, so bottom becomes 2.
    // Row 3 is empty, so the region is 2 by 2.
    uint32_t bottom = 1, right = 1;  // one-based, inclusive
    takeRowsUpTo(bottom + 1);
    while (true) {
        while (right < kMaxColumns && columnFilled[right]) ++right;  // column right+1 is index right
        if (bottom >= kMaxRows) break;
        auto [first, last] = rowRange(bottom + 1);
        bool touches = first != last && cells_[first].column <= right;  // columns 1..right+1
        if (!touches) break;
        ++bottom;
        takeRowsUpTo(bottom + 1);
    }
    return {static_cast<int>(bottom), static_cast<int>(right)};
}

SheetCells::Region SheetCells::extent() const {
    Region used{0, 0};
    if (cells_.empty()) return used;
    used.rows = static_cast<int>(cells_.back().row);
    // rows is the last row, one-based, because the cells are sorted. columns needs a scan, since
    // the widest row may be any of them.
    for (const CellValue& c : cells_) used.columns = std::max(used.columns, static_cast<int>(c.column) + 1);
    return used;
}

std::string SheetCells::cellText(uint32_t row, uint32_t column, const Regional& regional) const {
    const CellValue* c = find(row, column);
    if (!c) return {};
    switch (c->kind) {
        case ValueKind::Number: return GeneralNumberText(c->number, regional);
        // Unpacks the yyyymmdd integer by division into year, month and day.
        case ValueKind::Date: return ShortDateText({c->date / 10000, c->date / 100 % 100, c->date % 100}, regional);
        case ValueKind::Text:
        case ValueKind::Error: return std::string(texts.get(c->text));
        case ValueKind::Boolean: return c->boolean ? "VERDADERO" : "FALSO";
    }
    // Reached only for a kind value outside the enum.
    return {};
}

std::string SheetCells::typedText(uint32_t row, uint32_t column, const Regional& regional) const {
    const CellValue* c = find(row, column);
    if (!c) return {};
    const bool literal = c->kind == ValueKind::Text || c->kind == ValueKind::Error || c->kind == ValueKind::Boolean;
    std::string text = cellText(row, column, regional);
    // Booleans and errors also get the apostrophe, and an empty text gets none.
    return literal && !text.empty() ? "'" + text : text;
}

std::string ColumnLetters(uint32_t column) {
    std::string letters;
    // Bijective base 26 over column + 1. Example: 701 gives n = 702, then 'Z' with n = 26, then
    // 'Z' with n = 0, so the result is "ZZ".
    for (uint32_t n = column + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

uint32_t ColumnFromLetters(std::string_view letters) {
    // At most three letters, so value cannot exceed 18278 and needs no overflow check.
    if (letters.empty() || letters.size() > 3) throw SheetError("Columna no válida: \"" + std::string(letters) + "\"");
    uint32_t value = 0;
    for (char c : letters) {
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (upper < 'A' || upper > 'Z') throw SheetError("Columna no válida: \"" + std::string(letters) + "\"");
        value = value * 26 + static_cast<uint32_t>(upper - 'A' + 1);
    }
    // value is one-based here: "XFD" gives 16384 and returns 16383, while "XFE" gives 16385 and is
    // refused.
    if (value > kMaxColumns) throw SheetError("Columna no válida: \"" + std::string(letters) + "\"");
    return value - 1;
}

}  // namespace velmora::sheet

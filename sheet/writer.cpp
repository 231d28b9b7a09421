/*
 * Turns typed texts into cell values and sizes columns for the workbook writers. ClassifyText
 * decides whether a text is empty, literal text, a number or a regional date. FittedWidths runs it
 * over every cell of a block to size each column by the length the cell will show, and
 * HasExtension lets callers pick the output format from a path.
 */
#include <algorithm>

#include "sheet/writers.h"
#include "sheet/number_format.h"
#include "sheet/values.h"

namespace velmora::sheet {

std::string_view WrittenBlock::at(int row, int column) const {
    // Rows or columns outside the stored table read as empty texts, which ClassifyText turns into
    // empty cells, so rows may be ragged.
    if (row < 0 || static_cast<size_t>(row) >= cells.size()) return {};
    const auto& texts = cells[static_cast<size_t>(row)];
    if (column < 0 || static_cast<size_t>(column) >= texts.size()) return {};
    return texts[static_cast<size_t>(column)];
}

WrittenValue ClassifyText(std::string_view text, const Regional& regional, int currentYear) {
    if (text.empty()) return {};
    if (text.front() == '\'') {
        if (text.size() == 1) return {};
        // The returned text is a view into the argument, which must outlive the result. A lone
        // apostrophe gives an empty cell.
        return {WrittenKind::Text, 0, text.substr(1)};
    }
    // Numbers are tried before dates, so "12" becomes a number while "5/3" reaches the date parse.
    if (auto number = ParseFloat(text, regional)) return {WrittenKind::Number, *number, {}};
    // Short dates: only those a date serial can hold (1900 on).
    if (text.size() <= 16) {
        if (auto date = ParseRegionalDate(text, regional, currentYear); date && date->year >= 1900)
            return {WrittenKind::Date, SerialFromDate(*date), {}};
    }
    return {WrittenKind::Text, 0, text};
}

std::vector<double> FittedWidths(const WrittenBlock& block, const Regional& regional) {
    std::vector<size_t> longest(static_cast<size_t>(std::max(block.columns, 0)), 0);
    const int year = Today().year;
    // Every date is measured at the length of 31 December 2000, whose two-digit day and month give
    // the pattern's widest text.
    const size_t dateLength = ShortDateText({2000, 12, 31}, regional).size();
    for (int r = 0; r < block.rows; ++r) {
        for (int c = 0; c < block.columns; ++c) {
            WrittenValue v = ClassifyText(block.at(r, c), regional, year);
            size_t length = 0;
            switch (v.kind) {
                case WrittenKind::Empty: break;
                case WrittenKind::Text: length = ContarCaracteres(v.text); break;
                case WrittenKind::Number: length = GeneralNumberText(v.number, regional).size(); break;
                case WrittenKind::Date: length = dateLength; break;
            }
            longest[static_cast<size_t>(c)] = std::max(longest[static_cast<size_t>(c)], length);
        }
    }
    std::vector<double> widths;
    for (size_t length : longest)
        widths.push_back(length == 0 ? 0 : std::min(255.0, static_cast<double>(length) * 1.1 + 1.5));
    return widths;
}

bool HasExtension(std::string_view path, std::string_view lowerExtension) {
    if (path.size() < lowerExtension.size()) return false;
    std::string ext(path.substr(path.size() - lowerExtension.size()));
    // Only ASCII letters are lowered, so lowerExtension must already be lower case; "Libro.XLS"
    // then matches ".xls".
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == lowerExtension;
}

}  // namespace velmora::sheet

#pragma once
// Writers of a table of texts into a new workbook, each cell taking the kind
// a spreadsheet gives a typed text: numbers and regional short dates become
// values, a leading apostrophe keeps the rest as literal text.
#include <string>
#include <string_view>
#include <vector>

#include "sheet/regional.h"

namespace velmora::sheet {

using TextTable = std::vector<std::vector<std::string>>;

struct WrittenBlock {
    int rows = 0, columns = 0;   // the range A1:(columns, rows)
    TextTable cells;            // missing cells are empty
    bool fitColumns = false;

    std::string_view at(int row, int column) const;  // zero-based
};

enum class WrittenKind { Empty, Text, Number, Date };

struct WrittenValue {
    WrittenKind kind = WrittenKind::Empty;
    double number = 0;           // Number, or the date serial
    std::string_view text;      // Text
};

WrittenValue ClassifyText(std::string_view text, const Regional& regional, int currentYear);

// Column widths in characters fitted to the shown texts; 0 leaves the default.
std::vector<double> FittedWidths(const WrittenBlock& block, const Regional& regional);

// The longest text a cell holds in either format.
inline constexpr size_t kMaxCellCharacters = 32767;

void WriteXlsx(const std::string& path, const WrittenBlock& block, const Regional& regional);

// One column of a template workbook's header row.
struct HeaderCell {
    std::string caption;
    bool required = false;  // bold on a light yellow fill
    std::string comment;    // the column's value hints, as a note on its header cell
    bool operator==(const HeaderCell&) const = default;
};

// A workbook whose only row is `header`, in the format of the target's extension:
// .xlsx with the required columns marked, notes, fitted widths and the row frozen;
// .xls and .csv with the captions alone.
void WriteTemplate(const std::string& path, const std::vector<HeaderCell>& header, const Regional& regional);
void WriteXls(const std::string& path, const WrittenBlock& block, const Regional& regional);

// Whether `path` ends in `lowerExtension` (".xls", ".csv"), whatever the case of its letters.
bool HasExtension(std::string_view path, std::string_view lowerExtension);

}  // namespace velmora::sheet

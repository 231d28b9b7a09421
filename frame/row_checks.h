// Row helpers the loaders share: trimming a cell and checking a numeric cell.
#pragma once

#include "frame/load_log.h"

#include <optional>
#include <string>
#include <vector>

namespace velmora {

// The text without leading and trailing blanks: spaces, tabs, line breaks, no-break
// spaces (U+00A0) and other control characters. Every cell a load or a document import
// reads passes through it once, in the frame: a cell of only blanks is empty for the
// end of the data, the required cells and every lookup, and a text is stored without them.
std::string trimmed(std::string text);

// The text cut to its first `width` characters; a cut is logged
// "MODIFICADO ‹tab› LINEA: n ‹tab› reason" and the row goes on with the cut text.
std::string cutToWidth(const std::string& text, std::size_t width, const char* reason, int row, LoadLog& log);

// How a numeric cell is checked and what is logged when it fails.
struct NumberRule {
    const char* notNumber;  // reason when the float test fails
    const char* invalid;    // reason when the number is below the allowed range
    bool zeroAllowed;       // 0 passes (levels) or not (prices, margins)
};

// "LA COLUMNA X TIENE UN CARACTER QUE LA BASE NO ADMITE: c" for the first cell holding a
// character ISO8859_1 cannot hold (columns[i] names cells[i]); nothing when all fit. Such a
// cell, stored, would fail the run; looked up, it would be refused instead of not found.
std::optional<std::string> unstorableCell(const std::vector<std::string>& columns,
                                          const std::vector<std::string>& cells);

// The cell's number under the regional settings, or nothing after logging
// "IGNORADO ‹tab› LINEA: n ‹tab› reason" for a row to skip.
std::optional<double> checkedNumber(const std::string& text, const NumberRule& rule, int row, LoadLog& log);

}  // namespace velmora

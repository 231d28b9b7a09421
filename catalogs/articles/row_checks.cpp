/*
 * Parses a cell with the current regional settings. A non-number logs notNumber, and a negative or
 * disallowed zero logs invalid. Both cases ignore the row and give nullopt.
 */
#include "catalogs/articles/row_checks.h"

#include "sheet/valores.h"

namespace velmora::articles {

std::optional<double> checkedNumber(const std::string& text, const NumberRule& rule, int row, LoadLog& log) {
    std::optional<double> value = sheet::ConvierteFlotante(text, sheet::Regional::current());
    if (!value) {
        log.ignored(row, rule.notNumber);
        return std::nullopt;
    }
    if (*value < 0 || (*value == 0 && !rule.zeroAllowed)) {
        log.ignored(row, rule.invalid);
        return std::nullopt;
    }
    return value;
}

}  // namespace velmora::articles

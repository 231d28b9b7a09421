#include "frame/row_checks.h"

#include "data/latin1.h"
#include "sheet/values.h"

namespace velmora {

std::string trimmed(std::string text) {
    auto blank = [](unsigned char c) { return c <= ' '; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

std::string cutToWidth(const std::string& text, std::size_t width, const char* reason, int row, LoadLog& log) {
    if (sheet::ContarCaracteres(text) <= width) return text;
    log.modified(row, reason);
    return sheet::Izquierda(text, static_cast<int>(width));
}

std::optional<double> checkedNumber(const std::string& text, const NumberRule& rule, int row, LoadLog& log) {
    std::optional<double> value = sheet::ParseFloat(text, sheet::Regional::current());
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

std::optional<std::string> unstorableCell(const std::vector<std::string>& columns,
                                          const std::vector<std::string>& cells) {
    for (std::size_t i = 0; i < cells.size() && i < columns.size(); ++i)
        if (auto character = db::firstUnstorableCharacter(cells[i]))
            return "LA COLUMNA " + columns[i] + " TIENE UN CARACTER QUE LA BASE NO ADMITE: " + *character;
    return std::nullopt;
}

}  // namespace velmora

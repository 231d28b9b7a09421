#include "frame/row_checks.h"

#include "data/latin1.h"
#include "sheet/values.h"

namespace velmora {

namespace {

// The bytes of the blank starting at `i` (0: none): a space, tab, line break or other
// control character (C0, DEL), or in UTF-8 a C1 control or a no-break space (U+0080 to
// U+00A0, C2 80 to C2 A0), which spreadsheet programs write for a typed Alt+0160 or a
// pasted web page.
std::size_t blankAt(const std::string& text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= ' ' || c == 0x7F) return 1;
    if (c == 0xC2 && i + 1 < text.size()) {
        const auto next = static_cast<unsigned char>(text[i + 1]);
        if (next >= 0x80 && next <= 0xA0) return 2;
    }
    return 0;
}

// The same, for the blank ending just before `end`.
std::size_t blankBefore(const std::string& text, std::size_t end) {
    if (end >= 1 && blankAt(text, end - 1) == 1) return 1;
    if (end >= 2 && blankAt(text, end - 2) == 2) return 2;
    return 0;
}

}  // namespace

std::string trimmed(std::string text) {
    std::size_t end = text.size();
    while (std::size_t n = blankBefore(text, end)) end -= n;
    text.resize(end);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t n = blankAt(text, start);
        if (n == 0) break;
        start += n;
    }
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

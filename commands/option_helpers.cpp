/*
 * Shared helpers for turning dates, boxes and radio groups into options and for writing their help
 * texts.
 */
#include "commands/option_helpers.h"

namespace velmora::cli {

sheet::Date dateOption(const CommandLine& line) { return dateOption(line, "--fecha"); }

sheet::Date dateOption(const CommandLine& line, const std::string& option) {
    auto text = line.value(option);
    // Without the option the date is today; a given text must be exactly 10 characters, which
    // rejects short forms that the parser may accept.
    if (!text) return sheet::Today();
    auto date = sheet::ParseRegionalDate(*text, sheet::Regional::from(".", "dd/MM/yyyy"), sheet::Today().year);
    if (!date || text->size() != 10) throw UsageError{option + " lleva una fecha DD/MM/AAAA: " + *text};
    return *date;
}

std::string untickHelp(const char* box) { return std::string("quita \"") + box + "\" (marcada por omisión)"; }

void sayNotFound(UserPort& port, const std::string& what, const std::string& name) {
    port.message("No existe " + what + " \"" + name + "\".", "", Icon::Warning);
}

std::string alternatives(const std::vector<std::string>& values) {
    std::string text;
    // The last two values are joined with " o " and the others with ", ": {"a","b","c"} gives "a,
    // b o c", a single value stands alone, and none gives "".
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i == 0 ? "" : i + 1 == values.size() ? " o " : ", ") + values[i];
    return text;
}

// values[i] is read for each item and values[0] as the default, so values needs at least as many
// entries as items and must not be empty.
std::string radioHelp(const char* group, const std::vector<std::string>& items, const std::vector<std::string>& values) {
    std::string text = std::string(group) + ":";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += std::string(i ? "," : "") + " " + values[i] + " (" + items[i] + ")";
    return text + "; por omisión " + values[0];
}

std::optional<int> digits(const std::string& text, std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        // Running past the end counts as a non-digit: digits("12/05", 3, 2) gives 5, while
        // digits("12/5", 3, 2) gives nothing.
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace velmora::cli

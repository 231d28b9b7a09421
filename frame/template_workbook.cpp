/*
 * Builds the header row of a load's template workbook from the template list its tab shows, and
 * writes that workbook. The list's lines become header cells, placed either by the column letters
 * in brackets or one per line. The load's `required` letters and its key are then marked on top of
 * whatever the lines say. requiredIndexes maps the same `required` letters to positions among the
 * columns a load reads, so the rows it refuses and the columns the template marks come from one
 * list.
 */
#include "frame/template_workbook.h"

#include "sheet/cells.h"
#include "sheet/error.h"
#include "sheet/regional.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace velmora {

namespace {

std::string trimmedRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

std::string trimmedBoth(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string::npos ? "" : trimmedRight(text.substr(first));
}

// "[A] CLAVE(*)" -> 0, "[AG ]ESTATUS (*)" -> 32; nothing for any other line.
std::optional<uint32_t> columnOfLine(const std::string& line) {
    if (line.empty() || line.front() != '[') return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string::npos) return std::nullopt;
    std::string letters;
    // Blanks between the brackets are dropped before the letters are converted.
    for (std::size_t i = 1; i < close; ++i)
        if (line[i] != ' ') letters += line[i];
    try {
        return sheet::ColumnFromLetters(letters);
    } catch (const sheet::SheetError&) {
        return std::nullopt;
    }
}

bool isSectionTitle(const std::string& line) { return trimmedBoth(line).rfind("---", 0) == 0; }

std::vector<sheet::HeaderCell> letteredHeader(const std::vector<std::string>& lines) {
    std::vector<sheet::HeaderCell> header;
    // `last` stays empty until the first lettered line, so note lines above it are dropped.
    std::optional<uint32_t> last;
    for (const std::string& line : lines) {
        if (auto column = columnOfLine(line)) {
            if (*column >= header.size()) header.resize(*column + 1);
            // The caption keeps the whole line, bracketed letters included; letters the list skips
            // leave default cells in the gap.
            const std::string caption = trimmedRight(line);
            header[*column].caption = caption;
            last = column;
        } else if (last && !isSectionTitle(line) && !trimmedBoth(line).empty()) {
            std::string& comment = header[*last].comment;
            // Several note lines under one column are joined with newlines, in list order.
            comment += (comment.empty() ? "" : "\n") + trimmedBoth(line);
        }
    }
    return header;
}

std::vector<sheet::HeaderCell> captionsOf(const std::vector<std::string>& lines) {
    // One lettered line is enough to read the whole list by letters; its unlettered lines then
    // become notes or are dropped.
    const bool lettered = std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return columnOfLine(l).has_value(); });
    if (lettered) return letteredHeader(lines);
    std::vector<sheet::HeaderCell> header;
    for (const std::string& line : lines) header.push_back({trimmedRight(line), false, ""});
    return header;
}

}  // namespace

std::vector<std::size_t> requiredIndexes(const LoadTemplate& loadTemplate, const std::vector<std::string>& columns) {
    std::vector<std::size_t> indexes;
    for (const std::string& letters : loadTemplate.required) {
        const auto at = std::find(columns.begin(), columns.end(), letters);
        // Each required letter must be among the columns read, and the first match gives its
        // position: required {"C"} over columns {"A","C"} gives {1}.
        if (at == columns.end()) throw std::logic_error("La columna obligatoria " + letters + " no se lee en la carga");
        indexes.push_back(static_cast<std::size_t>(at - columns.begin()));
    }
    return indexes;
}

std::vector<sheet::HeaderCell> templateHeader(const LoadTemplate& loadTemplate) {
    std::vector<sheet::HeaderCell> header = captionsOf(loadTemplate.lines);
    auto mark = [&header](const std::string& letters) {
        // Bad letters here are not caught, so the SheetError reaches the caller; a letter past the
        // list grows the header with empty cells.
        const uint32_t column = sheet::ColumnFromLetters(letters);
        if (column >= header.size()) header.resize(column + 1);
        header[column].required = true;
    };
    for (const std::string& letters : loadTemplate.required) mark(letters);
    if (!loadTemplate.key.empty()) mark(loadTemplate.key);
    return header;
}

void writeTemplateWorkbook(const std::string& path, const LoadTemplate& loadTemplate) {
    sheet::WriteTemplate(path, templateHeader(loadTemplate), sheet::Regional::current());
}

}  // namespace velmora

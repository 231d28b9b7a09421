// Where a load finds its columns when row 1 holds captions: the user's own workbook, in
// its own order and with columns of its own, loads as the template would.
//
//     ColumnLayout layout = findColumns(kPriceTemplate, {"A", "B", "C", "D"}, headerCaptions(book), {});
//     for (const std::string& line : layout.lines) log.add(line);  // "COLUMNAS: ..."
//     if (!layout.failure.empty()) throw std::runtime_error(layout.failure);  // "Falta la columna ..."
//     cell = book.CellText(layout.sources[1], row);  // ARTICULO, wherever it stands
//
// A caption names a column when it is the template's caption, the caption our download
// writes, or one of the synonyms kept beside the template list, compared without case,
// accents, blanks, "_", ".", "-", the "[X]" letter prefix and notes in brackets ("(*)").
// The captions decide only when they place a column away from its template letter (or
// the user chose columns by hand); a header in the template's own order, or one that
// names nothing of the load, leaves the letters to decide exactly as without captions,
// without a line.
#pragma once

#include "frame/template_workbook.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace sheet {
class Spreadsheet;
}

// A column chosen by hand: the load's column (its name) and where it is in the
// workbook (a caption of row 1 or column letters; blank: read from no column).
struct ColumnChoice {
    std::string column;
    std::string source;
    bool operator==(const ColumnChoice&) const = default;
};

// "ARTICULO=Descripción,CLAVE=B". A malformed text throws std::invalid_argument with the
// text to show.
std::vector<ColumnChoice> parseColumnChoices(const std::string& text);

// The form two captions are compared in: "[B] Artículo (*)" -> "articulo".
std::string captionKey(std::string_view caption);

// The name a template caption gives its column in the log lines: "[B] ARTICULO (*)" ->
// "ARTICULO"; "" for a caption without words.
std::string columnName(std::string_view caption);

// The captions of row 1, from A to the last used column, trimmed.
std::vector<std::string> headerCaptions(const sheet::Spreadsheet& book);

struct ColumnLayout {
    std::vector<std::string> sources;  // per column the load reads, the letters it is read from; "" not in the workbook
    std::vector<std::string> lines;    // "COLUMNAS: ..." and "COLUMNA SIN USAR: ..." lines, before any row; none when the letters decide
    std::string failure;               // non-empty: the run ends before any row with this text
    bool byCaption = false;            // the captions (or the choices) decide, not the letters
};

// Where each of `columns` (the template letters a load reads) stands in a workbook whose
// row 1 holds `captions` (none: row 1 is data). `choices` override the captions; without
// captions they may only name letters.
ColumnLayout findColumns(const LoadTemplate& loadTemplate, const std::vector<std::string>& columns,
                         const std::vector<std::string>& captions, const std::vector<ColumnChoice>& choices);

// The usual captions of the columns many loads share, for their synonym lists. Inline, so
// that they are made before any template of the program that names them.
inline const std::vector<std::string> kArticleKeyCaptions{
    "Clave", "Clave principal", "Código", "Código de artículo", "Clave del artículo", "SKU", "Key", "Code", "Item code",
};
inline const std::vector<std::string> kArticleNameCaptions{
    "Nombre", "Artículo", "Descripción", "Nombre del artículo", "Producto", "Name", "Description", "Item",
};

// A shared list with a load's own captions added.
std::vector<std::string> withCaptions(std::vector<std::string> captions, const std::vector<std::string>& more);

}  // namespace velmora

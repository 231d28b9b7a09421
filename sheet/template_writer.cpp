// Template workbooks: the header row a user fills the rows under.
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

#include "sheet/csv.h"
#include "sheet/error.h"
#include "sheet/utf8.h"
#include "sheet/writers.h"

namespace velmora::sheet {

namespace {

// Builds a one-row block with as many columns as the header. An empty caption is left empty rather
// than becoming a lone apostrophe, which ClassifyText would also read as an empty cell.
WrittenBlock captionRow(const std::vector<HeaderCell>& header) {
    WrittenBlock block;
    block.rows = 1;
    block.columns = static_cast<int>(header.size());
    block.cells.emplace_back();
    // The apostrophe keeps a caption that looks like a number as text.
    for (const HeaderCell& cell : header) block.cells.back().push_back(cell.caption.empty() ? "" : "'" + cell.caption);
    block.fitColumns = true;
    return block;
}

void writeXlsxTemplate(const std::string& path, const std::vector<HeaderCell>& header) {
    // 16384 is the column count of an .xlsx sheet. Checking it first means no file is created for
    // a header that cannot fit.
    if (header.size() > 16384) throw SheetError("El libro .xlsx admite como máximo 16384 columnas");
    lxw_workbook* workbook = workbook_new(path.c_str());
    if (!workbook) throw SheetError("No se puede crear el libro " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
    lxw_format* required = workbook_add_format(workbook);
    format_set_bold(required);
    format_set_pattern(required, LXW_PATTERN_SOLID);
    format_set_bg_color(required, 0xFFF2CC);
    lxw_error error = LXW_NO_ERROR;
    // The loop stops at the first library error, but the workbook is still closed below, which
    // releases it.
    for (size_t c = 0; c < header.size() && error == LXW_NO_ERROR; ++c) {
        const HeaderCell& cell = header[c];
        const auto col = static_cast<lxw_col_t>(c);
        // Width is measured in UTF-16 units and capped at 255. A seven-unit caption gets 7 × 1.1 +
        // 2.5 = 10.2.
        const double width = std::min(255.0, static_cast<double>(Utf16Length(cell.caption)) * 1.1 + 2.5);
        worksheet_set_column(sheet, col, col, width, nullptr);
        // Required columns take the bold fill format; the others are written with the default
        // format.
        error = worksheet_write_string(sheet, 0, col, cell.caption.c_str(), cell.required ? required : nullptr);
        if (error == LXW_NO_ERROR && !cell.comment.empty())
            error = worksheet_write_comment(sheet, 0, col, cell.comment.c_str());
    }
    worksheet_freeze_panes(sheet, 1, 0);
    const lxw_error closed = workbook_close(workbook);
    // An error from writing a cell is reported before an error from closing. In either case the
    // partial file is removed before the throw.
    if (error == LXW_NO_ERROR) error = closed;
    if (error != LXW_NO_ERROR) {
        std::remove(path.c_str());
        throw SheetError("No se puede guardar el libro " + path + ": " + lxw_strerror(error));
    }
}

}  // namespace

void WriteTemplate(const std::string& path, const std::vector<HeaderCell>& header, const Regional& regional) {
    // HasExtension with ".xls" does not match a path ending in ".xlsx". Any other extension, .xlsx
    // included, therefore falls through to the xlsx template, and only the CSV and .xls writers
    // use regional.
    if (HasCsvExtension(path)) return WriteCsv(path, captionRow(header), regional);
    if (HasExtension(path, ".xls")) return WriteXls(path, captionRow(header), regional);
    writeXlsxTemplate(path, header);
}

}  // namespace velmora::sheet

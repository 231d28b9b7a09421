// .xlsx through libxlsxwriter in constant-memory mode: rows go to disk as
// they are written, so a large download does not hold a second copy.
#include <xlsxwriter.h>

#include <string>

#include "sheet/error.h"
#include "sheet/writers.h"
#include "sheet/number_format.h"
#include "sheet/cells.h"
#include "sheet/values.h"

namespace velmora::sheet {

namespace {

// Turns any libxlsxwriter failure into a SheetError that names the file and carries the library's
// own message; success returns quietly.
void check(lxw_error error, const std::string& path) {
    if (error != LXW_NO_ERROR) throw SheetError("No se puede guardar el libro " + path + ": " + lxw_strerror(error));
}

}  // namespace

// The size limits are checked before anything is created, so an oversized block leaves no file
// behind, and fitted widths are worked out from the whole block before the workbook exists.
void WriteXlsx(const std::string& path, const WrittenBlock& block, const Regional& regional) {
    if (block.rows > 1048576 || block.columns > 16384)
        throw SheetError("El libro .xlsx admite como máximo 1048576 filas y 16384 columnas");
    std::vector<double> widths;
    if (block.fitColumns) widths = FittedWidths(block, regional);

    // In constant-memory mode cells must arrive row by row, which the row-outer, column-inner loop
    // below keeps.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* workbook = workbook_new_opt(path.c_str(), &options);
    if (!workbook) throw SheetError("No se puede crear el libro " + path);
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Hoja1");
    lxw_format* dateFormat = workbook_add_format(workbook);
    // One format, built from the regional settings, is shared by every Date cell.
    format_set_num_format(dateFormat, DateFormatCode(regional).c_str());

    // A failure while writing closes the workbook and deletes the partial file before throwing, so
    // no half-written book is left at path.
    auto abandon = [&](const std::string& why) {
        workbook_close(workbook);
        std::remove(path.c_str());
        throw SheetError(why);
    };
    // A width of zero or less leaves that column at its default.
    for (size_t c = 0; c < widths.size(); ++c)
        if (widths[c] > 0) worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), widths[c], nullptr);

    // The year is read once, so every cell is classified against the same year.
    const int year = Today().year;
    // Reused for every text cell so its capacity is kept; assign gives the C call a NUL-terminated
    // copy.
    std::string text;
    for (int r = 0; r < block.rows; ++r) {
        for (int c = 0; c < block.columns; ++c) {
            WrittenValue v = ClassifyText(block.at(r, c), regional, year);
            auto row = static_cast<lxw_row_t>(r);
            auto col = static_cast<lxw_col_t>(c);
            lxw_error error = LXW_NO_ERROR;
            switch (v.kind) {
                case WrittenKind::Empty: break;
                case WrittenKind::Number: error = worksheet_write_number(sheet, row, col, v.number, nullptr); break;
                case WrittenKind::Date: error = worksheet_write_number(sheet, row, col, v.number, dateFormat); break;
                case WrittenKind::Text:
                    // Too long a text aborts the whole book; r + 1 turns the zero-based row into
                    // the sheet's one-based row number in the message.
                    if (ContarCaracteres(v.text) > kMaxCellCharacters)
                        abandon("La celda " + Celda(ColumnLetters(static_cast<uint32_t>(c)), r + 1) + " excede 32767 caracteres");
                    text.assign(v.text);
                    error = worksheet_write_string(sheet, row, col, text.c_str(), nullptr);
                    break;
            }
            if (error != LXW_NO_ERROR) abandon(std::string("No se puede escribir el libro: ") + lxw_strerror(error));
        }
    }
    // Closing writes out the remaining parts; a failure here goes through check and leaves the
    // file in place.
    check(workbook_close(workbook), path);
}

}  // namespace velmora::sheet

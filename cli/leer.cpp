/*
 * Prints a workbook as the loaders see it: first the region's row count, then rows 1 through that
 * count, each as the cell texts of columns 0 up to the region's column count joined by tabs. The
 * spreadsheet is quit on both the success path and the error path.
 */
#include "cli/leer.h"

#include <exception>

#include "sheet/cells.h"
#include "sheet/spreadsheet.h"

namespace velmora::cli {

int runLeer(const std::string& path, std::ostream& out, std::ostream& err) {
    sheet::Spreadsheet book;
    try {
        book.OpenWorkbook(path);
        const int rows = book.RegionRowCount();
        const auto columns = static_cast<uint32_t>(book.RegionColumnCount());
        out << rows << '\n';
        for (int r = 1; r <= rows; ++r) {
            std::string line;
            for (uint32_t c = 0; c < columns; ++c) {
                if (c > 0) line += '\t';
                line += book.CellText(sheet::ColumnLetters(c), r);
            }
            out << line << '\n';
        }
        book.QuitSpreadsheet();
        return 0;
    } catch (const std::exception& e) {
        book.QuitSpreadsheet();
        err << "Ocurrio un error\r\rError: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace velmora::cli

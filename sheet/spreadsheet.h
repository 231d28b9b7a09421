#pragma once
// The workbook operations the loaders and downloads use, done by our own
// readers and writers. One object stands for one spreadsheet session: a run
// opens or creates a workbook in it and quits it at the end. Every failure is
// a SheetError whose text is meant for the user.
//
//     sheet::Spreadsheet book;                        // regional settings of the process
//     book.OpenWorkbook("clientes.xlsx");             // .xlsx or .xls by content, or .csv
//     for (long row = 2; row <= book.RegionRowCount(); ++row)
//         std::string name = book.CellText("A", row); // the text the cell shows
//     book.QuitSpreadsheet();
//
//     book.NewWorkbook();
//     book.WriteBlock(2, 2, {{"CLAVE", "PRECIO"}, {"'00123", "12.5"}});  // "'" keeps a text
//     book.AutoFitColumns();
//     book.SaveWorkbookAs("precios.xlsx");            // the extension picks the format
//     book.QuitSpreadsheet();
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/writers.h"
#include "sheet/cells.h"
#include "sheet/open_workbook.h"
#include "sheet/regional.h"

namespace velmora::sheet {

class Spreadsheet {
public:
    explicit Spreadsheet(const Regional& regional = Regional::current(), ReadLimits limits = {});

    // Reading: the active sheet of the workbook at `path` (.xls or .xlsx, by content;
    // a name ending in .csv is read as a CSV file).
    void OpenWorkbook(const std::string& path);
    // Rows of the current region around A1; rows after a wholly empty row never count.
    int RegionRowCount() const;
    // Its width, for tools that show the whole region.
    int RegionColumnCount() const;
    // The whole sheet: the last row and the last column holding a cell, past any empty
    // row or column.
    int UsedRowCount() const;
    int UsedColumnCount() const;
    // The cell's value as text: column letters in either case, row from 1.
    std::string CellText(std::string_view letters, long row) const;
    // The cell as WriteBlock takes it back to the same kind (a text keeps its apostrophe).
    std::string CellTypedText(std::string_view letters, long row) const;

    // Writing: a new workbook, one block of texts from A1, fitted columns,
    // saved in the format of the target's extension (.xls, .csv, else .xlsx).
    void NewWorkbook();
    void WriteBlock(int rows, int columns, TextTable table);
    void AutoFitColumns();
    void SaveWorkbookAs(const std::string& path);

    // Ends the session: drops what was read or written and not saved.
    void QuitSpreadsheet();

private:
    const SheetCells& openSheet() const;
    WrittenBlock& newBlock();

    Regional regional_;
    ReadLimits limits_;
    std::optional<SheetCells> sheet_;
    std::optional<WrittenBlock> block_;
};

}  // namespace velmora::sheet

#pragma once
// The workbook operations the loaders and downloads use, done by our own
// readers and writers. One object stands for one spreadsheet session: a run
// opens or creates a workbook in it and quits it at the end. Every failure is
// a SheetError whose text is meant for the user.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/escritores.h"
#include "sheet/hoja.h"
#include "sheet/lectores.h"
#include "sheet/regional.h"

namespace velmora::sheet {

class Spreadsheet {
public:
    explicit Spreadsheet(const Regional& regional = Regional::current(), LimitesLectura limites = {});

    // Reading: the active sheet of the workbook at `path` (.xls or .xlsx, by content).
    void OpenWorkbook(const std::string& path);
    // Rows of the current region around A1; rows after a wholly empty row never count.
    int RegionRowCount() const;
    // Its width, for tools that show the whole region.
    int RegionColumnCount() const;
    // The cell's value as text: column letters in either case, row from 1.
    std::string CellText(std::string_view columna, long fila) const;

    // Writing: a new workbook, one block of texts from A1, fitted columns,
    // saved in the format of the target's extension (.xls, else .xlsx).
    void NewWorkbook();
    void WriteBlock(int filas, int columnas, TablaTextos tabla);
    void AutoFitColumns();
    void SaveWorkbookAs(const std::string& path);

    // Ends the session: drops what was read or written and not saved.
    void QuitSpreadsheet();

private:
    const Hoja& openSheet() const;
    BloqueEscrito& newBlock();

    Regional regional_;
    LimitesLectura limites_;
    std::optional<Hoja> hoja_;
    std::optional<BloqueEscrito> bloque_;
};

}  // namespace velmora::sheet

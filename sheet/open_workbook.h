#pragma once
// Picks the reader for a file: CSV by its extension, else .xlsx or .xls by content.
//
//     SheetCells cells = ReadWorkbook("clientes.xlsx");   // or .xls, .csv
#include <string>

#include "sheet/readers.h"

namespace velmora::sheet {

enum class WorkbookFormat { Xlsx, Xls, Unknown };

// Recognised by content: a zip package, or a compound file or an older bare
// BIFF stream (which ReadXls refuses by name).
WorkbookFormat DetectFormat(const std::string& path);

// Opens any of them; a file that is none fails with a clear text.
SheetCells ReadWorkbook(const std::string& path, const ReadLimits& limits = {});

}  // namespace velmora::sheet

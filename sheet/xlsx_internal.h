#pragma once
// Internals of the .xlsx reader that its tests and fuzz targets reach: which
// reader takes the worksheet part.
#include <cstddef>

#include "sheet/cells.h"
#include "sheet/readers.h"

namespace velmora::sheet {

enum class SheetParser {
    Automatic,  // the fast scanner, and expat from the start when it gives up
    Expat,       // expat alone
    Scanner,     // the scanner alone: a SheetError when it gives up
};

SheetCells ReadXlsxMemoryWith(const void* data, size_t size, const ReadLimits& limits, SheetParser reader);

}  // namespace velmora::sheet

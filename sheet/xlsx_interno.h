#pragma once
// Internals of the .xlsx reader that its tests and fuzz targets reach: which
// reader takes the worksheet part.
#include <cstddef>

#include "sheet/hoja.h"
#include "sheet/lectores.h"

namespace velmora::sheet {

enum class LectorHoja {
    Automatico,  // the fast scanner, and expat from the start when it gives up
    Expat,       // expat alone
    Escaner,     // the scanner alone: a SheetError when it gives up
};

Hoja LeerXlsxMemoriaCon(const void* data, size_t size, const LimitesLectura& limites, LectorHoja lector);

}  // namespace velmora::sheet

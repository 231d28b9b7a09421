// The template workbook of a loader: its header row built from the template list the
// tab shows, for the user to fill the rows under it.
#pragma once

#include "sheet/writers.h"

#include <string>
#include <vector>

namespace velmora {

// The columns of a template list. A list whose lines name their columns ("[A] CLAVE(*)")
// places each at its letter, and its indented lines ("     Valores: S, N") become the
// note of the column they follow; section titles ("------- PRECIOS -------") and blank
// lines are left out. A list without letters holds one column per line, in order.
std::vector<sheet::HeaderCell> templateHeader(const std::vector<std::string>& templateLines);

// Writes the template workbook (.xlsx, .xls or .csv by the target's extension).
void writeTemplateWorkbook(const std::string& path, const std::vector<std::string>& templateLines);

}  // namespace velmora

// The tab "Alta de Proveedores": suppliers from a workbook, one per row, with keys, credit
// terms, supplier type, currency, tax flags, status with suspension data and the address
// the ERP keeps in the supplier itself. Missing terms, supplier types and places are
// created on the way. There is no update mode and no download.
//
//     loadSuppliers(dm, port, log, {"proveedores.xlsx", true});  // "Cargar Proveedor"
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::partners {

// ListBox14: the template list of the tab, with its explanation lines and final empty line.
extern const LoadTemplate kSupplierTemplate;

// btnProveedorClick.
RunResult loadSuppliers(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);

}  // namespace velmora::partners

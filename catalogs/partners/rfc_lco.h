// The tab "RFC LCO": the list of obliged taxpayers (RFCS_LCO) loaded from a workbook,
// adding new taxpayers and refreshing known ones, and written whole to a workbook that
// loads back with the header box ticked.
//
//     loadRfcLco(dm, port, log, {"lco.xlsx", true});  // "Cargar LCO"
//     downloadRfcLco(dm, port);                        // "Descargar LCO"
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::partners {

// ListBox17: the template list of the tab with its note on the status values.
extern const LoadTemplate kRfcLcoTemplate;

RunResult loadRfcLco(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);  // btnCargarLCOClick
DownloadResult downloadRfcLco(Tdm& dm, UserPort& port);                                   // btnDescargarLCOClick

}  // namespace velmora::partners

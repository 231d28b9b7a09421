// The tab "Factores de venta": switches the sales factor of existing articles on or off
// and sets its value from a workbook, and writes every article's factor to a workbook.
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// lstFactorVenta: the template and its hints.
extern const LoadTemplate kSalesFactorTemplate;

// btnCargaFactoresClick ("Cargar Factores"); the tab's only box is the header box.
RunResult loadSalesFactors(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);

// btnDescargaFactoresClick ("Descargar Factores"): key, name, flag and factor of every article.
DownloadResult downloadSalesFactors(Tdm& dm, UserPort& port);

}  // namespace velmora::articles

// The tab "Paises, Edos, Cds.": countries, states and cities load from workbooks (only
// missing rows are added) and download to workbooks of the same columns.
#pragma once

#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

namespace velmora::places {

// Template lists shown on the tab.
extern const LoadTemplate kCountryTemplate;
extern const LoadTemplate kStateTemplate;
extern const LoadTemplate kCityTemplate;

RunResult loadCountries(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);  // btnCargaPaisesClick
RunResult loadStates(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);     // btnCargaEdoClick
RunResult loadCities(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request);     // btnCargaCDClick

DownloadResult downloadCountries(Tdm& dm, UserPort& port);  // btnDescargaPaisClick
DownloadResult downloadStates(Tdm& dm, UserPort& port);     // btnDescargaEdoClick
DownloadResult downloadCities(Tdm& dm, UserPort& port);     // btnDescargaCDClick

}  // namespace velmora::places

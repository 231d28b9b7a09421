// The tab "Claves SAT": the product key of the tax authority's catalogue (the SAT key)
// of existing articles from a workbook with one article per row, and every article's
// principal key, name and SAT key written back to a workbook.
//
//     loadSatKeys(dm, port, log, {"sat.xlsx"}, {.update = true});  // row 1 is data
//     downloadSatKeys(dm, port);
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

// ListBox8, the template shown beside the path field.
extern const LoadTemplate kSatKeyTemplate;

inline const char* kUpdateSatBox = "Actualizar clave SAT en caso de que exista.";

struct SatKeyOptions {
    bool update = false;  // cheRemplazarSAT
};

// btnClaveSATClick ("Cargar claves SAT"). The tab has no header box and the load does not
// watch the cancel flag.
RunResult loadSatKeys(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const SatKeyOptions& options);

// btnDescargarSATClick ("Descargar SAT"): "Clave_Principal", "Articulo", "CLAVE SAT".
DownloadResult downloadSatKeys(Tdm& dm, UserPort& port);

}  // namespace velmora::articles

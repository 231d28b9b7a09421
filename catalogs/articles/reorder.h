// The tab "Puntos de reorden": maximum, reorder point, minimum and location of
// articles per warehouse from a workbook, and the levels of one warehouse written to a
// workbook after the warehouse dialog.
#pragma once

#include "catalogs/articles/article_download.h"
#include "data/tdm.h"
#include "frame/download_frame.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// ListBox1, the template shown beside the path field.
extern const LoadTemplate kReorderTemplate;

struct ReorderLoadOptions {
    bool updateExisting = false;  // cheActualizaPR "Actualizar si existe"
};

// btnCargarPRClick ("Cargar Información").
RunResult loadReorderPoints(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                            const ReorderLoadOptions& options);

// btnDescargaPRClick ("Descargar Info."), after the warehouse dialog with its date group hidden.
DownloadResult downloadReorderPoints(Tdm& dm, UserPort& port, const WarehouseChoice& choice);

}  // namespace velmora::articles

// The tab "Etiquetas de artículos": labels given to articles, one per row. A label is a
// value of the classifier "Etiquetador de artículos"; an article may carry several.
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// lstCamposEtiqueta, the template shown under "Plantilla".
extern const LoadTemplate kLabelTemplate;

inline const char* kLabelDeleteBox = "Borrar etiquetas prevías del artículo";
inline const char* kLabelCreateBox = "Crear etiqueta si no existe.";

struct LabelOptions {
    bool deletePrevious = true;  // cheBorraEtiquetas: once per article and run
    bool createLabel = true;     // cheCreaEtiqueta
};

// btnAsignarEtiquetaClick ("Asignar Etiquetas"). A failure is logged with its row and
// the log saved as LOG_ASIG_ETIQUETA_ART.TXT in the program folder.
RunResult loadLabels(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const LabelOptions& options);

}  // namespace velmora::articles

// The tab "Clasificadores": classifiers of articles and their values from a workbook,
// one value per row, every row of the sheet read (there is no header box).
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// ListBox10, the template shown beside the path field.
extern const LoadTemplate kClassifierTemplate;

inline const char* kClassifierAddBox = "Agregar valores si el clasificador existe. (Nombre o Abreviatura)";
inline const char* kClassifierDeleteBox =
    "Eliminar valores previos, si existe el clasificador. (Nombre o Abreviatura)";

struct ClassifierLoadOptions {
    bool addValues = true;      // cheAgregaValoresClas
    bool deleteValues = false;  // cheEliminaValoresPrev
};

// btnCargaClasificadorClick ("Cargar Clasificadores"). The request's header is ignored:
// row 1 is data.
RunResult loadClassifiers(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                          const ClassifierLoadOptions& options);

}  // namespace velmora::articles

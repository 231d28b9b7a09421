// The tab "Asigna Clasificador al Artículo": articles given a value of a classifier, one
// assignment per row, creating the classifier or the value on the way when asked to and
// replacing the article's current value of that classifier when asked to.
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// ListBox11, the template shown beside the path field.
extern const LoadTemplate kClassifierAssignmentTemplate;

inline const char* kAssignmentUpdateBox = "Actualiza valor si ya contiene uno con el mismo clasificador.";
inline const char* kAssignmentCreateBox = "Crear el clasificador y/o valor si no existe.";

struct ClassifierAssignmentOptions {
    bool updateValue = true;    // cheActualizaClasArt
    bool createMissing = true;  // cheCreaClasifValor
};

// btnCargaClaArtClick ("Asignar Clasificadores"). A failure is logged with its row and
// the log saved as LOG_ASIG_CLAS_ART.TXT in the program folder.
RunResult loadClassifierAssignments(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                                    const ClassifierAssignmentOptions& options);

}  // namespace velmora::articles

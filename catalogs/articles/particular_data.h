// The tab "Datos Particulares Artículos": one particular-data field of one article per
// workbook row, checked against the field's type, and every article's particular data
// written to a workbook.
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

// ListBox3: the template and its hints.
extern const LoadTemplate kParticularDataTemplate;

struct ParticularDataOptions {
    bool updateExisting = false;  // cheExisteDPA "Actualizar si existe"
};

// btnCargarDPAClick ("Cargar Información").
RunResult loadParticularData(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                             const ParticularDataOptions& options);

// btnDescargaDPAClick ("Descargar Info."): one column per particular-data field.
DownloadResult downloadParticularData(Tdm& dm, UserPort& port);

// A column name written as a quoted identifier, any double quote doubled, so that it
// can only ever name a column.
std::string quotedIdentifier(const std::string& name);

}  // namespace velmora::articles

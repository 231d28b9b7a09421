// The page "Pol.Dscto.Volumen": a volume discount policy, the header from the page and
// its tiers (general, per group of lines, line or article, by minimum units) from a workbook.
#pragma once

#include "frame/template_workbook.h"
#include "policies/policy_steps.h"

namespace velmora::policies {

// lsItemPolVol, the template shown under "Plantilla".
extern const LoadTemplate kVolumeTemplate;

struct VolumeOptions {
    PolicyRequest policy;        // edRutaVol, edPoliticaVol and the folder's boxes
    bool validity = false;       // cheVigenciaVol "&Vigencia"
    db::Date firstDay, lastDay;  // dFechaIniVol, dFechaFinVol
    bool enabled = false;        // cheHabilitadaVol
    bool exclusive = false;      // cheExclusivaVol
};

// btnCargarPoliticaVolClick ("&Cargar Política").
RunResult loadVolumePolicy(Tdm& dm, UserPort& port, LoadLog& log, const VolumeOptions& options);

}  // namespace velmora::policies

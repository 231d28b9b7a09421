// The page "Pol.Dscto.Máximo": a maximum discount policy, name, general maximum,
// validity and enabled flag from the page, the maximums per group of lines, line or
// article from a workbook.
#pragma once

#include "frame/template_workbook.h"
#include "policies/policy_steps.h"

namespace velmora::policies {

// ListBox12, the template shown under "Plantilla".
extern const LoadTemplate kMaximumTemplate;

struct MaximumOptions {
    PolicyRequest policy;         // edRutaPoliticaMax, edPoliticaMax and the folder's boxes
    std::string generalMaximum;   // edDsctoGralMax "&Dscto. Gral %"
    bool validity = false;        // cheVigenciaMax "&Vigencia"
    db::Date firstDay, lastDay;   // dFechaIniMax, dFechaFinMax
    bool enabled = false;         // cheHabilitadaMax
};

// btnCargaPolPromMaxClick ("&Cargar Politica").
RunResult loadMaximumPolicy(Tdm& dm, UserPort& port, LoadLog& log, const MaximumOptions& options);

// The warnings of the page, in the order they are checked; nothing when the load may run.
std::optional<std::string> maximumWarning(const MaximumOptions& options);

}  // namespace velmora::policies

// The page "Pol. Dscto. Promo": a promotion discount policy, the header from the page
// and the discounts per group of lines, line or article from a workbook.
#pragma once

#include "frame/template_workbook.h"
#include "policies/policy_steps.h"

#include <optional>

namespace velmora::policies {

// ListBox13, the template shown under "Plantilla".
extern const LoadTemplate kPromotionTemplate;

// The page's controls and the folder's two boxes.
struct PromotionOptions {
    PolicyRequest policy;                   // edRutaPolitica, edNomPromo and the folder's boxes
    std::optional<std::int64_t> priceList;  // dbListaPrecio: the chosen list, if any
    bool allLists = false;                  // chePromoTodoPre "&Todas las listas"
    std::string generalDiscount;            // edDsctoGral "&Dscto. Gral %"
    bool validity = false;                  // cheVigencia "&Vigencia"
    db::Date firstDay, lastDay;             // dFechaIni, dFechaFin
    bool hours = false;                     // cheHorario "&Horario de vigencia"
    db::Time startTime, endTime;            // dHoraIni, dHoraFin
    bool exclusive = false;                 // cheExclusiva
    bool enabled = false;                   // cheHabilitada
};

// btnCargaPolPromoClick ("&Cargar Politica").
RunResult loadPromotionPolicy(Tdm& dm, UserPort& port, LoadLog& log, const PromotionOptions& options);

}  // namespace velmora::policies

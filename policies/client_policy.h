// The page "Pol.Dscto.Cliente": a client price policy, the header (default price list
// and article discount policy) from the page and the assignments per client, client
// type or zone from a workbook.
#pragma once

#include "frame/template_workbook.h"
#include "policies/policy_steps.h"

#include <optional>

namespace velmora::policies {

// ListBox15, the template shown under "Plantilla".
extern const LoadTemplate kClientPolicyTemplate;

struct ClientPolicyOptions {
    PolicyRequest policy;                       // edRutaPolCliente, edPolCliente and the folder's boxes
    std::optional<std::int64_t> priceList;      // dbPrecioCliente "&Lista de precios"
    std::optional<std::int64_t> articlePolicy;  // dbPolArticulos "&Política dscto. gral. artículo"
    bool validity = false;                      // cheVigenciaCli "&Vigencia"
    db::Date firstDay, lastDay;                 // dFechaIniCli, dFechaFinCli
    bool enabled = false;                       // cheHabilitadaCli
};

// btnCargarPolClienteClick ("&Cargar Política").
RunResult loadClientPolicy(Tdm& dm, UserPort& port, LoadLog& log, const ClientPolicyOptions& options);

}  // namespace velmora::policies

// The page "Pol.Dscto. Artículos": an article discount policy, name, general discount
// and exclusive flag from the page, the discounts per group of lines, line or article
// from a workbook. Client price policies point to these policies.
#pragma once

#include "frame/template_workbook.h"
#include "policies/policy_steps.h"

namespace velmora::policies {

// ListBox16, the template shown under "Plantilla".
extern const LoadTemplate kArticlePolicyTemplate;

struct ArticlePolicyOptions {
    PolicyRequest policy;         // edRutaPolArt, edPoliticaArticulo and the folder's boxes
    std::string generalDiscount;  // edDsctoGralArt "&Dscto. Gral %"
    bool exclusive = false;       // cheExclusivaArt
};

// btnGuardarPolArtClick ("&Cargar Politica").
RunResult loadArticlePolicy(Tdm& dm, UserPort& port, LoadLog& log, const ArticlePolicyOptions& options);

// The warnings of the page, in the order they are checked; nothing when the load may run.
std::optional<std::string> articlePolicyWarning(const ArticlePolicyOptions& options);

}  // namespace velmora::policies

// The captions of the policy pages and of the two boxes of the folder "Políticas de
// descuento", shared by the desktop pages and the help of velmora-cli.
#pragma once

namespace velmora::policies::captions {

// The folder's boxes (cheActualizaPolitica, cheEliminaDetalle).
inline constexpr const char* kUpdatePolicy = "Actualizar Política";
inline constexpr const char* kPurgeDetail = "Si actualiza, eliminar detalle";

inline constexpr const char* kPath = "&Ruta del archivo de Excel";
inline constexpr const char* kBrowse = "&Examinar";
inline constexpr const char* kPromotionName = "&Nombre de la promoción";
inline constexpr const char* kPolicyName = "&Nombre de la política";
inline constexpr const char* kPriceList = "&Lista de precios";
inline constexpr const char* kAllLists = "&Todas las listas";
inline constexpr const char* kGeneralDiscount = "&Dscto. Gral %";
inline constexpr const char* kValidity = "&Vigencia";
inline constexpr const char* kHours = "&Horario de vigencia";
inline constexpr const char* kExclusive = "Política de descuento e&xclusiva";
inline constexpr const char* kEnabled = "Política de descuento &habilitada";
inline constexpr const char* kArticlePolicy = "&Política dscto. gral. artículo";
inline constexpr const char* kLoadPolitica = "&Cargar Politica";   // promotion, article, maximum
inline constexpr const char* kLoadPolitica2 = "&Cargar Política";  // volume, client
inline constexpr const char* kTemplate = "Plantilla";
inline constexpr const char* kRequired = "(*) Obligatorio";
inline constexpr const char* kLog = "Log";

}  // namespace velmora::policies::captions

// The tab "Claves artículos": more keys for existing articles, each in a key role (bar
// codes, supplier codes, packaging codes), from a workbook with one key per row; and
// every article's first key per role written back to a workbook.
//
//     ArticleKeyOptions options;
//     options.createRole = true;
//     options.sameArticle = SameRoleKey::Replace;
//     loadArticleKeys(dm, port, log, {"claves.xlsx", true}, options);
//     downloadArticleKeys(dm, port);  // target file from the port's save dialog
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

// ListBox9, the template shown beside the path field.
extern const LoadTemplate kArticleKeyTemplate;

inline const char* kCreateRoleBox = "Crear Rol Clave si no existe";
inline const char* kSuffixXBox = "Agregar sufijo X si la clave ya existe.";
inline const char* kSameArticleGroup = "Claves en el mismo artículo";
// The items of rClaveMismoArticulo, in order.
extern const std::vector<std::string> kSameArticleItems;

// What to do when the article already has a key in the row's role (rClaveMismoArticulo).
enum class SameRoleKey { Ignore = 0, Replace = 1, Add = 2 };

// The tab's check boxes and radio group.
struct ArticleKeyOptions {
    bool createRole = false;                         // cheRolClaveAgrega
    bool suffixX = true;                             // cheConcatenaX
    SameRoleKey sameArticle = SameRoleKey::Ignore;  // rClaveMismoArticulo
};

// btnCargaClavesClick ("Cargar claves").
RunResult loadArticleKeys(Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request,
                          const ArticleKeyOptions& options);

// btnDescargaClavesClick ("Descargar claves"): "Articulo" and one column per key role.
DownloadResult downloadArticleKeys(Tdm& dm, UserPort& port);

}  // namespace velmora::articles

// The load of the tab "Alta de Artículos": new articles of the ERP from a workbook, one
// per row, with their keys, line, tax, prices, reorder levels and SAT key. New articles
// and their records wait in memory until the last row and are then written together.
#pragma once

#include "catalogs/articles/article_creation.h"
#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// The load part of the tab, as its controls stand.
struct ArticleMasterOptions {
    std::string path;                                   // edRuta
    bool header = false;                                // cheArtEncabezado, unticked whenever the tab is shown
    NameDuplicates duplicates = NameDuplicates::Ignore;  // rgArticulosDuplicados
    KeyDuplicates duplicateKeys = KeyDuplicates::Ignore; // rgArticulosClvDuplicada
};

// lPlantilla: the template list of the tab.
extern const LoadTemplate kArticleTemplate;

// Captions of the tab's controls.
inline const char* kArticleTab = "Alta de Artículos";
inline const char* kArticleHeaderBox = "El archivo tiene encabezados";
inline const char* kArticleLoadButton = "Cargar Artículos";
inline const char* kBrowseButton = "Examinar";
inline const char* kDuplicatesGroup = "Artículos duplicados";
extern const std::vector<std::string> kDuplicatesItems;  // in the order of NameDuplicates
inline const char* kDuplicateKeysGroup = "Claves duplicadas";
extern const std::vector<std::string> kDuplicateKeysItems;  // in the order of KeyDuplicates
inline const char* kArticleLegend = "(*) Obligatorio  (**) Solo acepta los valores indicados.";

// The end message written before the kept rows go to the database.
inline const char* kWritingKeptRows = "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....";

RunResult loadArticles(Tdm& dm, UserPort& port, LoadLog& log,
                       const ArticleMasterOptions& options);  // btnCargarArticuloClick

}  // namespace velmora::articles

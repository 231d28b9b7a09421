// The load of the tab "Crear Juegos": kits with up to five components, one kit per row.
// A kit not stored yet is created with the article-creation steps; a stored kit gets its
// components replaced or extended. Every row is written to the database at once.
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/row_loader.h"
#include "frame/template_workbook.h"
#include "frame/user_port.h"

#include <string>
#include <vector>

namespace velmora::articles {

// The tab's controls.
struct KitOptions {
    std::string path;               // edRutaJuegos
    bool header = false;            // cheEncabezadoJuego
    bool replaceComponents = true;  // cheRemplaza
    bool addComponents = true;      // cheAddComponentes
};

// lstCrearJuegos: the template list of the tab.
extern const LoadTemplate kKitTemplate;

inline const char* kKitTab = "Crear Juegos";
inline const char* kKitHeaderBox = "El archivo tiene encabezados";
inline const char* kKitReplaceBox = "Remplazar los componentes";
inline const char* kKitAddBox = "Agregar los componentes, si el artículo juego existe.";
inline const char* kKitLoadButton = "Cargar Juegos";
inline const char* kKitBrowseButton = "Examinar";
// Label35
inline const char* kKitUpdateLabel =
    "Actualizar componentes si la Clave Principal y/o Artículo existen con la característica de Juego/Kid.";
// Label60, the warning under the component options
inline const char* kKitWarningLabel =
    "*Los componentes previos serán borrados y no podrá revertir el proceso, si no está seguro de este proceso "
    "haga un respaldo antes de su base de datos.";

RunResult loadKits(Tdm& dm, UserPort& port, LoadLog& log, const KitOptions& options);  // btnCargaJuegosClick

}  // namespace velmora::articles

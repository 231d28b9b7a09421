// The partner and place tabs as velmora-cli commands: "Paises, Edos, Cds.", "Alta de
// Clientes", "Alta de Proveedores", "RFC LCO" and their downloads.
#include "commands/commands.h"

#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"

namespace velmora::cli {

namespace {

// Caption of the place tab's header box; the client, supplier and RFC LCO loads use
// kArticleHeaderOption instead.
const OptionHelp kHeaderOption{"--encabezados", "El archivo contiene encabezados. (la fila 1 no se lee)"};

// Wraps a plain load function as a command whose only option is the header box. The lambda copies
// the function pointer and ignores the command line, since the header choice reaches the load
// inside the LoadRequest.
LoadCommand placeLoad(const char* name, const char* what, const LoadTemplate& columns,
                      RunResult (*load)(Tdm&, UserPort&, LoadLog&, const LoadRequest&)) {
    // The description is assembled from what: "los países" gives "Agrega los países que faltan
    // (pestaña ...)".
    return {name,
            std::string("Agrega ") + what + " que faltan (pestaña \"Paises, Edos, Cds.\"); los existentes no cambian.",
            columns,
            {kHeaderOption},
            [load](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
                return load(dm, port, log, request);
            }};
}

// Place downloads take no options, and the lambda passes only the data module and port to the
// download function.
DownloadCommand placeDownload(const char* name, const char* what, DownloadResult (*download)(Tdm&, UserPort&)) {
    return {name, std::string("Escribe ") + what + " en un libro con las columnas de su plantilla.", {},
            [download](Tdm& dm, UserPort& port, const CommandLine&) { return download(dm, port); }};
}


// Both client commands share the client template and header option and differ only in the
// ClientMode the lambda captures by value.
LoadCommand clientLoad(const char* name, const char* description, partners::ClientMode mode) {
    return {name, description, partners::kClientTemplate, {kArticleHeaderOption},
            [mode](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
                // The mode picks the behaviour inside loadClients: Load for "clientes", Update for
                // "actualizar-clientes".
                return partners::loadClients(dm, port, log, request, mode);
            }};
}

}  // namespace

// The list is built anew on each call; its order is the order of the returned commands.
std::vector<LoadCommand> partnerLoads() {
    return {
        clientLoad("clientes",
                   "Clientes nuevos con sus claves, condiciones de pago, tipo, zona, cobrador, vendedor, dirección "
                   "principal y datos fiscales (\"Cargar Clientes\"); los catálogos que falten se crean. Si se "
                   "cancela o falla, el log se guarda como LOG_CLIENTES.TXT en la carpeta del programa.",
                   partners::ClientMode::Load),
        clientLoad("actualizar-clientes",
                   "Actualiza el cliente del mismo nombre, su dirección principal y sus claves; los que no existen se "
                   "crean (\"Actualizar Cliente\"). Si se cancela o falla, el log se guarda como LOG_CLIENTES.TXT en "
                   "la carpeta del programa.",
                   partners::ClientMode::Update),
        {"proveedores",
         "Proveedores nuevos con sus claves, condiciones de pago, tipo, moneda, estatus y dirección (pestaña \"Alta "
         "de Proveedores\"); los catálogos que falten se crean. Si se cancela, el log se guarda como "
         "LOG_PROVEEDORES.TXT en la carpeta del programa.",
         partners::kSupplierTemplate,
         {kArticleHeaderOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
             // Suppliers have no mode, and the command line is ignored as in the client loads.
             return partners::loadSuppliers(dm, port, log, request);
         }},
        {"rfc-lco",
         "Lista de contribuyentes obligados (pestaña \"RFC LCO\"): agrega los RFC nuevos y actualiza los "
         "registrados. Ctrl-C no detiene esta carga (un segundo Ctrl-C termina el programa sin grabar nada).",
         partners::kRfcLcoTemplate,
         {kArticleHeaderOption},
         [](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
             // Like the other partner loads, this one reads only the file and the header choice
             // from the request.
             return partners::loadRfcLco(dm, port, log, request);
         }},
    };
}

std::vector<DownloadCommand> partnerDownloads() {
    // Both downloads take no options, and each lambda forwards the data module and port to its
    // partner download function.
    return {
        {"clientes",
         "Escribe todos los clientes con sus claves, catálogos, dirección principal y datos fiscales (\"Descargar "
         "Cliente\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return partners::downloadClients(dm, port); }},
        {"rfc-lco", "Escribe la lista de contribuyentes obligados con las columnas de su plantilla (\"Descargar LCO\").",
         {},
         [](Tdm& dm, UserPort& port, const CommandLine&) { return partners::downloadRfcLco(dm, port); }},
    };
}

std::vector<LoadCommand> placeLoads() {
    // Each place level pairs its own template with its load function: countries, states and
    // cities.
    return {
        placeLoad("paises", "los países", places::kCountryTemplate, places::loadCountries),
        placeLoad("estados", "los estados", places::kStateTemplate, places::loadStates),
        placeLoad("ciudades", "las ciudades", places::kCityTemplate, places::loadCities),
    };
}

std::vector<DownloadCommand> placeDownloads() {
    // Each level has its own download function; by their descriptions, states are written with
    // their country and cities with their state.
    return {
        placeDownload("paises", "los países", places::downloadCountries),
        placeDownload("estados", "los estados con su país", places::downloadStates),
        placeDownload("ciudades", "las ciudades con su estado", places::downloadCities),
    };
}

}  // namespace velmora::cli

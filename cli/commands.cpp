#include "cli/commands.h"

#include "catalogs/partners/places.h"

namespace velmora::cli {

namespace {

const OptionHelp kHeaderOption{"--encabezados", "El archivo contiene encabezados. (la fila 1 no se lee)"};

LoadCommand placeLoad(const char* name, const char* what, const std::vector<std::string>& columns,
                      RunResult (*load)(Tdm&, UserPort&, LoadLog&, const LoadRequest&)) {
    return {name,
            std::string("Agrega ") + what + " que faltan (pestaña \"Paises, Edos, Cds.\"); los existentes no cambian.",
            columns,
            {kHeaderOption},
            [load](Tdm& dm, UserPort& port, LoadLog& log, const LoadRequest& request, const CommandLine&) {
                return load(dm, port, log, request);
            }};
}

DownloadCommand placeDownload(const char* name, const char* what, DownloadResult (*download)(Tdm&, UserPort&)) {
    return {name, std::string("Escribe ") + what + " en un libro con las columnas de su plantilla.", {},
            [download](Tdm& dm, UserPort& port, const CommandLine&) { return download(dm, port); }};
}

}  // namespace

const std::vector<LoadCommand>& loadCommands() {
    static const std::vector<LoadCommand> commands{
        placeLoad("paises", "los países", places::kCountryTemplate, places::loadCountries),
        placeLoad("estados", "los estados", places::kStateTemplate, places::loadStates),
        placeLoad("ciudades", "las ciudades", places::kCityTemplate, places::loadCities),
    };
    return commands;
}

const std::vector<DownloadCommand>& downloadCommands() {
    static const std::vector<DownloadCommand> commands{
        placeDownload("paises", "los países", places::downloadCountries),
        placeDownload("estados", "los estados con su país", places::downloadStates),
        placeDownload("ciudades", "las ciudades con su estado", places::downloadCities),
    };
    return commands;
}

}  // namespace velmora::cli

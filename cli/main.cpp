// velmora-cli: the loads, downloads and tools of Velmora from a terminal.
#include "data/fb.h"
#include "erp/demo.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kOk = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

const char* kUsageText =
    "Uso: velmora-cli [conexión] COMANDO [argumentos] [opciones]\n"
    "\n"
    "Comandos:\n"
    "  demo CARPETA [--reemplazar]   crea la carpeta de datos de demostración: base de\n"
    "                                configuración, empresas DEMO y PRUEBAS y el perfil \"Demo\"\n"
    "\n"
    "Opciones generales:\n"
    "  -h, --help                    muestra esta ayuda\n";

int runDemo(const std::vector<std::string>& args) {
    std::string folder;
    bool replace = false;
    for (const std::string& arg : args) {
        if (arg == "--reemplazar")
            replace = true;
        else if (arg == "-h" || arg == "--help") {
            std::cout << "Uso: velmora-cli demo CARPETA [--reemplazar]\n\n"
                         "Crea CARPETA/System/Config.fdb, las empresas CARPETA/DEMO.fdb y CARPETA/PRUEBAS.fdb\n"
                         "y CARPETA/Microsip/ProgramData.xml con el perfil local \"Demo\".\n"
                         "Una carpeta existente no se toca, salvo con --reemplazar.\n";
            return kOk;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "Opción desconocida: " << arg << "\n";
            return kUsage;
        } else if (folder.empty())
            folder = arg;
        else {
            std::cerr << "Sobra el argumento: " << arg << "\n";
            return kUsage;
        }
    }
    if (folder.empty()) {
        std::cerr << "Falta la CARPETA.\nUso: velmora-cli demo CARPETA [--reemplazar]\n";
        return kUsage;
    }
    velmora::erp::DemoSummary summary = velmora::erp::createDemo(folder, replace);
    std::cout << "Datos de demostración en " << summary.folder.string() << "\n";
    for (const auto& file : summary.files) std::cout << "  " << file.string() << "\n";
    return kOk;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        (args.empty() ? std::cerr : std::cout) << kUsageText;
        return args.empty() ? kUsage : kOk;
    }
    std::string command = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    try {
        if (command == "demo") return runDemo(rest);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return kFailure;
    }
    std::cerr << "Comando desconocido: " << command << "\n" << kUsageText;
    return kUsage;
}

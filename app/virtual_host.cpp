/*
 * Reads the virtual-session settings from environment variables, a missing variable counting as
 * empty, so the session is active only when the user variable is set. Handing a file to the user
 * becomes a copy into "descargas" under the configured temporary folder, or under the system
 * temporary folder when none is configured.
 */
#include "app/virtual_host.h"

#include "data/platform.h"

#include <filesystem>
#include <system_error>

namespace velmora::host {

namespace fs = std::filesystem;

namespace {
std::string setting(const char* name) { return platform::environment(name).value_or(""); }
}  // namespace

void MSP_VirtualUI_Init() {}
void MSP_VirtualUI_Shutdown() {}

bool MSP_VirtualUI_VirtualizadoActivo() { return !setting("VELMORA_VIRTUAL_USUARIO").empty(); }
std::string MSP_VirtualUI_UsuarioVirtual() { return setting("VELMORA_VIRTUAL_USUARIO"); }
std::string MSP_VirtualUI_ClaveVirtual() { return setting("VELMORA_VIRTUAL_CLAVE"); }

std::string MSP_VirtualUI_GetRutaTemporalArchivos() {
    std::string folder = setting("VELMORA_VIRTUAL_TEMP");
    return folder.empty() ? fs::temp_directory_path().string() : folder;
}

void MSP_VirtualUI_DescargarArchivo(const std::string& path) {
    fs::path target = fs::path(MSP_VirtualUI_GetRutaTemporalArchivos()) / "descargas";
    std::error_code ec;
    // Both steps report through ec instead of throwing, and a file of the same name already in the
    // folder is replaced.
    fs::create_directories(target, ec);
    fs::copy_file(path, target / fs::path(path).filename(), fs::copy_options::overwrite_existing, ec);
}

}  // namespace velmora::host

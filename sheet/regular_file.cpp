#include <filesystem>
#include <system_error>

#include "sheet/error.h"
#include "sheet/readers.h"

namespace velmora::sheet {

// A path that names no regular file (a folder, a named pipe, a device) is
// refused before it is opened: opening a pipe would wait for a writer.
std::filesystem::path FilePath(const std::string& utf8Name) {
    return std::filesystem::path(std::u8string(utf8Name.begin(), utf8Name.end()));
}

void RequireRegularFile(const std::string& path) {
    std::error_code ec;
    auto status = std::filesystem::status(FilePath(path), ec);
    if (ec || !std::filesystem::exists(status)) throw SheetError("No se puede abrir el archivo " + path);
    if (!std::filesystem::is_regular_file(status)) throw SheetError("La ruta " + path + " no es un archivo");
}

}  // namespace velmora::sheet

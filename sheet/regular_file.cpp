#include <sys/stat.h>

#include "sheet/error.h"
#include "sheet/readers.h"

namespace velmora::sheet {

// A path that names no regular file (a folder, a named pipe, a device) is
// refused before it is opened: opening a pipe would wait for a writer.
void RequireRegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) throw SheetError("No se puede abrir el archivo " + path);
    if (!S_ISREG(info.st_mode)) throw SheetError("La ruta " + path + " no es un archivo");
}

}  // namespace velmora::sheet

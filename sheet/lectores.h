#pragma once
// Readers that turn a workbook file into the cells of its active sheet.
#include <cstddef>
#include <cstdint>
#include <string>

#include "sheet/hoja.h"

namespace velmora::sheet {

// Bounds that keep a hostile or broken file from taking unbounded memory or time.
struct LimitesLectura {
    uint64_t maxBytesHoja = 4ull << 30;        // the sheet's XML, inflated (streamed, not kept)
    uint64_t maxBytesParte = 1ull << 30;       // any other part, inflated
    uint64_t maxCeldas = 25'000'000;           // 16 bytes each
    uint64_t maxTextos = 10'000'000;           // entries of the shared-string table
    uint64_t maxBytesTexto = 1ull << 30;       // all texts together
    int maxProfundidad = 64;                   // XML element nesting
};

enum class FormatoLibro { Xlsx, Xls, Desconocido };

// Recognised by content: a zip package or a compound file.
FormatoLibro DetectarFormato(const std::string& path);

Hoja LeerXlsx(const std::string& path, const LimitesLectura& limites = {});
Hoja LeerXlsxMemoria(const void* data, size_t size, const LimitesLectura& limites = {});
Hoja LeerXls(const std::string& path, const LimitesLectura& limites = {});

// Opens either kind; a file that is neither fails with a clear text.
Hoja LeerLibro(const std::string& path, const LimitesLectura& limites = {});

}  // namespace velmora::sheet

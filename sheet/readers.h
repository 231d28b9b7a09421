#pragma once
// Readers that turn a workbook file into the cells of its active sheet, one per kind of
// file; each knows only its own format (open_workbook.h picks one for a file).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sheet/cells.h"

namespace velmora::sheet {

// Bounds that keep a hostile or broken file from taking unbounded memory or time.
struct ReadLimits {
    uint64_t maxSheetBytes = 4ull << 30;        // the sheet's XML, inflated (streamed, not kept)
    uint64_t maxPartBytes = 1ull << 30;       // any other part, inflated
    uint64_t maxCells = 25'000'000;           // 16 bytes each
    uint64_t maxTexts = 10'000'000;           // entries of the shared-string table
    uint64_t maxTextBytes = 1ull << 30;       // all texts together
    uint64_t maxMemoryBytes = 1ull << 30;     // what the read sheet holds: cells and texts
    int maxDepth = 64;                   // XML element nesting
};

// Excel's own bound on the characters of one cell's text.
inline constexpr size_t kMaxTextChars = 32767;

// The texts the readers give when a workbook passes these bounds.
inline std::string MemoryLimitText(const ReadLimits& limits) {
    return "El libro excede la memoria admitida para leerlo (" + std::to_string(limits.maxMemoryBytes >> 20) + " MB)";
}
inline const char* kTextTooLong = "Un texto del libro pasa de 32767 caracteres, el máximo de una celda";

// Throws a clear text unless `path` names a regular file (a named pipe or a
// device would make opening it wait for ever).
void RequireRegularFile(const std::string& path);

// The file a UTF-8 name (every name the program is given) stands for. On Windows a path
// made this way opens through the wide API, so any character reaches the file system;
// a plain std::string would go through the ANSI code page.
std::filesystem::path FilePath(const std::string& utf8Name);

SheetCells ReadXlsx(const std::string& path, const ReadLimits& limits = {});
SheetCells ReadXlsxMemory(const void* data, size_t size, const ReadLimits& limits = {});
SheetCells ReadXls(const std::string& path, const ReadLimits& limits = {});

}  // namespace velmora::sheet

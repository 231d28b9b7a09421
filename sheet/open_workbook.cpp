/*
 * Chooses a reader for a path: CSV by name alone, otherwise by the first eight bytes. The path
 * must be a regular file before it is opened, so a pipe or device is refused instead of blocking.
 */
#include "sheet/open_workbook.h"

#include <cstdint>
#include <fstream>
#include <string_view>

#include "sheet/csv.h"
#include "sheet/error.h"
#include "sheet/readers.h"

namespace velmora::sheet {

namespace {

uint16_t u16(std::string_view b, size_t at) {
    // Little-endian: the byte at `at` is the low half.
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// The BOF records of Excel 2.1 to 4.0, whose sheets are a bare record stream.
bool isOldBof(uint16_t type) { return type == 0x0009 || type == 0x0209 || type == 0x0409; }

}  // namespace

WorkbookFormat DetectFormat(const std::string& path) {
    RequireRegularFile(path);
    std::ifstream in(FilePath(path), std::ios::binary);
    if (!in) throw SheetError("No se puede abrir el archivo: " + path);
    char head[8] = {};
    in.read(head, sizeof head);
    // gcount gives the bytes really read, so a file under eight bytes yields a shorter view that
    // fails the length checks instead of matching zeros.
    std::string_view h(head, static_cast<size_t>(in.gcount()));
    if (h.size() >= 4 && h.substr(0, 2) == "PK" && (h.substr(2, 2) == "\x03\x04" || h.substr(2, 2) == "\x05\x06"))
        return WorkbookFormat::Xlsx;
    if (h == std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return WorkbookFormat::Xls;
    // A bare BIFF stream: a BOF type in the first word and a second word from 4 to 16.
    if (h.size() >= 4 && isOldBof(u16(h, 0)) && u16(h, 2) >= 4 && u16(h, 2) <= 16) return WorkbookFormat::Xls;
    return WorkbookFormat::Unknown;
}

SheetCells ReadWorkbook(const std::string& path, const ReadLimits& limits) {
    // The extension wins: a .csv file is never sniffed, whatever its content.
    if (HasCsvExtension(path)) return ReadCsv(path, limits);
    switch (DetectFormat(path)) {
        case WorkbookFormat::Xlsx: return ReadXlsx(path, limits);
        case WorkbookFormat::Xls: return ReadXls(path, limits);
        default: break;
    }
    throw SheetError("El archivo no es un libro de Excel (.xls o .xlsx): " + path);
}

}  // namespace velmora::sheet

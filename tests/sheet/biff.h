#pragma once
// Builds and edits the record streams of small .xls workbooks, so a test can
// say exactly which records a workbook holds.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package.h"
#include "sheet/cfb.h"
#include "sheet/spreadsheet.h"

namespace velmora::sheet::test {

inline uint16_t U16(const std::string& b, size_t at) {
    return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(static_cast<uint16_t>(v & 0xFFFF)) + Le16(static_cast<uint16_t>(v >> 16)); }
inline std::string LeDouble(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

inline std::string Record(uint16_t type, const std::string& data) { return Le16(type) + Le16(static_cast<uint16_t>(data.size())) + data; }

// Offset of the record of `type` at or after `from`, walking record headers.
inline size_t FindRecord(const std::string& stream, size_t from, uint16_t type) {
    for (size_t at = from; at + 4 <= stream.size(); at += 4 + U16(stream, at + 2))
        if (U16(stream, at) == type) return at;
    return std::string::npos;
}

// The "Workbook" stream of a workbook our writer saves with these texts.
inline std::string WrittenStream(const TextTable& table) {
    TempDir dir;
    Spreadsheet writer(Regional::from(".", "dd/MM/yyyy"));
    writer.NewWorkbook();
    size_t columns = 0;
    for (const auto& row : table) columns = std::max(columns, row.size());
    writer.WriteBlock(static_cast<int>(table.size()), static_cast<int>(columns), table);
    writer.SaveWorkbookAs(dir.file("x.xls"));
    std::ifstream in(dir.file("x.xls"), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return *CompoundFile::parse(bytes)->stream("Workbook");
}

// Replaces `length` bytes of the globals at `at` with `records`; the sheets'
// offsets in their BOUNDSHEET records move with them.
inline void ReplaceInGlobals(std::string& stream, size_t at, size_t length, const std::string& records) {
    stream.replace(at, length, records);
    const long delta = static_cast<long>(records.size()) - static_cast<long>(length);
    for (size_t b = 0; (b = FindRecord(stream, b, 0x0085)) != std::string::npos && b < FindRecord(stream, 0, 0x000A);
         b += 4 + U16(stream, b + 2)) {
        long offset = static_cast<long>(U16(stream, b + 4) | U16(stream, b + 6) << 16) + delta;
        stream.replace(b + 4, 4, Le32(static_cast<uint32_t>(offset)));
    }
}

// Records added to the globals, before the first BOUNDSHEET.
inline void InsertIntoGlobals(std::string& stream, const std::string& records) {
    ReplaceInGlobals(stream, FindRecord(stream, 0, 0x0085), 0, records);
}

// The shared-string table (SST and its CONTINUE records) replaced.
inline void ReplaceSharedStrings(std::string& stream, const std::string& records) {
    size_t at = FindRecord(stream, 0, 0x00FC), end = at + 4 + U16(stream, at + 2);
    while (U16(stream, end) == 0x003C) end += 4 + U16(stream, end + 2);
    ReplaceInGlobals(stream, at, end - at, records);
}

// Records added at the end of the first sheet, before its EOF.
inline void InsertIntoSheet(std::string& stream, const std::string& records) {
    size_t sheetStart = FindRecord(stream, 0, 0x000A) + 4;  // after the globals' EOF
    stream.insert(FindRecord(stream, sheetStart, 0x000A), records);
}

// A compound file whose single stream carries another name ("Book" for Excel 95).
inline std::string RenameStream(std::string file, const std::string& name) {
    size_t dir = 512 + static_cast<size_t>(static_cast<unsigned char>(file[0x30])) * 512 + 128;
    std::fill(file.begin() + static_cast<long>(dir), file.begin() + static_cast<long>(dir) + 64, '\0');
    for (size_t i = 0; i < name.size(); ++i) file[dir + i * 2] = name[i];
    file[dir + 0x40] = static_cast<char>((name.size() + 1) * 2);
    return file;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace velmora::sheet::test

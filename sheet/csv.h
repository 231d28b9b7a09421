#pragma once
// Comma-separated files as the other systems our users load from export them, and
// as a spreadsheet program opens them with accents intact.
//
// Reading: UTF-8 (a BOM is dropped) when the bytes are valid UTF-8, else Windows-1252;
// the separator is whichever of ',' ';' and tab splits the first line into the most
// fields outside quotes; quoted fields may hold doubled quotes, separators and line
// breaks; CR LF or LF. Every field becomes a text cell, so a key keeps its leading
// zeros. The rows after the first empty line are not part of the sheet.
//
// Writing: UTF-8 with BOM, ';' between fields when the decimal separator is ',' (else
// ','), quotes only where a field needs them, CR LF.
#include <string>
#include <string_view>

#include "sheet/cells.h"
#include "sheet/readers.h"
#include "sheet/writers.h"

namespace velmora::sheet {

// The longest physical line a file may have.
inline constexpr size_t kMaxCsvLineBytes = 1u << 20;

bool HasCsvExtension(std::string_view path);

SheetCells ReadCsv(const std::string& path, const ReadLimits& limits = {});
// The same from bytes already in memory; `name` only names the file in failures.
SheetCells ReadCsvBytes(std::string_view bytes, const std::string& name, const ReadLimits& limits = {});

// The separator written for these settings.
char CsvSeparator(const Regional& regional);

void WriteCsv(const std::string& path, const WrittenBlock& block, const Regional& regional);

}  // namespace velmora::sheet

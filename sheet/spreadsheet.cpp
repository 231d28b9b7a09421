/*
 * Holds one spreadsheet session: an optional sheet read by ReadWorkbook and an optional block
 * built for writing, each reached through an accessor that throws a SheetError while it is empty.
 * Writing needs NewWorkbook, then WriteBlock and AutoFitColumns in either order, then
 * SaveWorkbookAs, which checks the target before choosing a writer by extension.
 */
#include "sheet/spreadsheet.h"

#include "sheet/csv.h"
#include "sheet/error.h"
#include "sheet/readers.h"

#include <filesystem>
#include <fstream>

namespace velmora::sheet {

Spreadsheet::Spreadsheet(const Regional& regional, ReadLimits limits) : regional_(regional), limits_(limits) {}

void Spreadsheet::OpenWorkbook(const std::string& path) {
    // Reset first so a failed read leaves no stale sheet.
    sheet_.reset();
    if (path.empty()) throw SheetError("No se indicó el archivo del libro");
    sheet_ = ReadWorkbook(path, limits_);
}

const SheetCells& Spreadsheet::openSheet() const {
    if (!sheet_) throw SheetError("No hay un libro abierto");
    return *sheet_;
}

int Spreadsheet::RegionRowCount() const { return openSheet().region().rows; }

int Spreadsheet::RegionColumnCount() const { return openSheet().region().columns; }

// Unlike the region counts, these reach past empty rows and columns to the last filled cell.
int Spreadsheet::UsedRowCount() const { return openSheet().extent().rows; }

int Spreadsheet::UsedColumnCount() const { return openSheet().extent().columns; }

std::string Spreadsheet::CellText(std::string_view letters, long row) const {
    const SheetCells& sheet = openSheet();
    uint32_t column = ColumnFromLetters(letters);
    // Checked while still a long, so the cast to uint32_t never wraps.
    if (row < 1 || row > static_cast<long>(kMaxRows))
        throw SheetError("Fila no válida: " + std::to_string(row));
    return sheet.cellText(static_cast<uint32_t>(row), column, regional_);
}

std::string Spreadsheet::CellTypedText(std::string_view letters, long row) const {
    const SheetCells& sheet = openSheet();
    uint32_t column = ColumnFromLetters(letters);
    if (row < 1 || row > static_cast<long>(kMaxRows))
        throw SheetError("Fila no válida: " + std::to_string(row));
    return sheet.typedText(static_cast<uint32_t>(row), column, regional_);
}

void Spreadsheet::NewWorkbook() { block_.emplace(); }

WrittenBlock& Spreadsheet::newBlock() {
    if (!block_) throw SheetError("No hay un libro nuevo donde escribir");
    return *block_;
}

void Spreadsheet::WriteBlock(int rows, int columns, TextTable table) {
    WrittenBlock& block = newBlock();
    if (rows < 0 || columns < 0) throw SheetError("Rango de escritura no válido");
    // Kept across the replacement so AutoFitColumns may come before WriteBlock.
    bool keepFit = block.fitColumns;
    block = WrittenBlock{rows, columns, std::move(table), keepFit};
}

void Spreadsheet::AutoFitColumns() { newBlock().fitColumns = true; }

namespace {

// The writers' libraries report a target they cannot create on the terminal, in English;
// the user gets this instead, before anything is written.
void checkTarget(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path file = FilePath(path);
    // A bare file name has no parent, so its folder is the current one.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The error_code overloads keep filesystem failures from throwing; a failed check reads as
    // false.
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        std::u8string name = folder.u8string();
        throw SheetError("No existe la carpeta donde guardar el libro: " + std::string(name.begin(), name.end()));
    }
    if (fs::is_directory(file, error)) throw SheetError("No se puede guardar el libro: " + path + " es una carpeta");
    const bool existed = fs::exists(file, error);
    // Opening for append tests that the file can be written without truncating an existing one.
    if (!std::ofstream(file, std::ios::app)) throw SheetError("No se puede escribir el archivo " + path);
    // The probe created an empty file; removing it leaves a target that did not exist still
    // absent.
    if (!existed) fs::remove(file, error);
}

}  // namespace

void Spreadsheet::SaveWorkbookAs(const std::string& path) {
    const WrittenBlock& block = newBlock();
    if (path.empty()) throw SheetError("No se indicó dónde guardar el libro");
    checkTarget(path);
    // .csv is tested before .xls; any other name, with or without an extension, is written as
    // .xlsx.
    if (HasCsvExtension(path)) WriteCsv(path, block, regional_);
    else if (HasExtension(path, ".xls")) WriteXls(path, block, regional_);
    else WriteXlsx(path, block, regional_);
}

void Spreadsheet::QuitSpreadsheet() {
    sheet_.reset();
    block_.reset();
}

}  // namespace velmora::sheet

/*
 * Keeps one spreadsheet session: an optional read sheet and an optional block to write, each
 * reached through an accessor that throws a SheetError while it is empty. Writing needs
 * NewWorkbook first, then WriteBlock and AutoFitColumns in either order, then SaveWorkbookAs.
 */
#include "sheet/libro.h"

#include "sheet/error.h"

namespace velmora::sheet {

namespace {

bool hasXlsExtension(const std::string& path) {
    // Only the last four characters count, with ASCII capitals lowercased: "A.XLS" gives true,
    // "a.xlsx" ends in "xlsx" and gives false, and a name under four characters gives false.
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == ".xls";
}

}  // namespace

Spreadsheet::Spreadsheet(const Regional& regional, LimitesLectura limites) : regional_(regional), limites_(limites) {}

void Spreadsheet::OpenWorkbook(const std::string& path) {
    // Dropped first, so a read that throws leaves no sheet instead of the previous one.
    hoja_.reset();
    if (path.empty()) throw SheetError("No se indicó el archivo del libro");
    hoja_ = LeerLibro(path, limites_);
}

const Hoja& Spreadsheet::openSheet() const {
    if (!hoja_) throw SheetError("No hay un libro abierto");
    return *hoja_;
}

int Spreadsheet::RegionRowCount() const { return openSheet().region().filas; }

int Spreadsheet::RegionColumnCount() const { return openSheet().region().columnas; }

std::string Spreadsheet::CellText(std::string_view columna, long fila) const {
    const Hoja& sheet = openSheet();
    uint32_t column = ColumnaDeLetras(columna);
    // Checked while still a long, so a negative or too large row never wraps into a valid
    // uint32_t.
    if (fila < 1 || fila > static_cast<long>(kMaxFilas))
        throw SheetError("Fila no válida: " + std::to_string(fila));
    return sheet.cellText(static_cast<uint32_t>(fila), column, regional_);
}

void Spreadsheet::NewWorkbook() { bloque_.emplace(); }

BloqueEscrito& Spreadsheet::newBlock() {
    if (!bloque_) throw SheetError("No hay un libro nuevo donde escribir");
    return *bloque_;
}

void Spreadsheet::WriteBlock(int filas, int columnas, TablaTextos tabla) {
    BloqueEscrito& block = newBlock();
    if (filas < 0 || columnas < 0) throw SheetError("Rango de escritura no válido");
    // The fit flag survives the replacement, so AutoFitColumns may come before or after
    // WriteBlock.
    bool keepFit = block.ajustarColumnas;
    block = BloqueEscrito{filas, columnas, std::move(tabla), keepFit};
}

void Spreadsheet::AutoFitColumns() { newBlock().ajustarColumnas = true; }

void Spreadsheet::SaveWorkbookAs(const std::string& path) {
    const BloqueEscrito& block = newBlock();
    if (path.empty()) throw SheetError("No se indicó dónde guardar el libro");
    if (hasXlsExtension(path)) EscribirXls(path, block, regional_);
    else EscribirXlsx(path, block, regional_);
}

void Spreadsheet::QuitSpreadsheet() {
    hoja_.reset();
    bloque_.reset();
}

}  // namespace velmora::sheet

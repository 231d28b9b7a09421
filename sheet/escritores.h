#pragma once
// Writers of a table of texts into a new workbook, each cell taking the kind
// a spreadsheet gives a typed text: numbers and regional short dates become
// values, a leading apostrophe keeps the rest as literal text.
#include <string>
#include <string_view>
#include <vector>

#include "sheet/regional.h"

namespace velmora::sheet {

using TablaTextos = std::vector<std::vector<std::string>>;

struct BloqueEscrito {
    int filas = 0, columnas = 0;   // the range A1:(columnas, filas)
    TablaTextos celdas;            // missing cells are empty
    bool ajustarColumnas = false;

    std::string_view at(int fila, int columna) const;  // zero-based
};

enum class TipoEscrito { Vacio, Texto, Numero, Fecha };

struct ValorEscrito {
    TipoEscrito tipo = TipoEscrito::Vacio;
    double numero = 0;           // Numero, or the date serial
    std::string_view texto;      // Texto
};

ValorEscrito ClasificarTexto(std::string_view text, const Regional& regional, int anioActual);

// Column widths in characters fitted to the shown texts; 0 leaves the default.
std::vector<double> AnchosAjustados(const BloqueEscrito& bloque, const Regional& regional);

// The longest text a cell holds in either format.
inline constexpr size_t kMaxCaracteresCelda = 32767;

void EscribirXlsx(const std::string& path, const BloqueEscrito& bloque, const Regional& regional);
void EscribirXls(const std::string& path, const BloqueEscrito& bloque, const Regional& regional);

}  // namespace velmora::sheet

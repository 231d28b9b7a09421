/*
 * Classifies each text of a written block the way a typed entry is taken, and derives column
 * widths from the classified texts. AnchosAjustados calls ClasificarTexto on every cell to measure
 * each text as it would be shown.
 */
#include <algorithm>

#include "sheet/escritores.h"
#include "sheet/formato.h"
#include "sheet/valores.h"

namespace velmora::sheet {

// Negative or out-of-range coordinates, including a row shorter than the others, read as an empty
// text.
std::string_view BloqueEscrito::at(int fila, int columna) const {
    if (fila < 0 || static_cast<size_t>(fila) >= celdas.size()) return {};
    const auto& row = celdas[static_cast<size_t>(fila)];
    if (columna < 0 || static_cast<size_t>(columna) >= row.size()) return {};
    return row[static_cast<size_t>(columna)];
}

ValorEscrito ClasificarTexto(std::string_view text, const Regional& regional, int anioActual) {
    if (text.empty()) return {};
    // A lone apostrophe is empty; otherwise the apostrophe is dropped and the rest is kept as
    // text, unconverted.
    if (text.front() == '\'') {
        if (text.size() == 1) return {};
        return {TipoEscrito::Texto, 0, text.substr(1)};
    }
    // Numbers are tried before dates, so a text that both could read becomes a number.
    if (auto number = ConvierteFlotante(text, regional)) return {TipoEscrito::Numero, *number, {}};
    // Short dates: only those a date serial can hold (1900 on).
    if (text.size() <= 16) {
        if (auto date = ConvierteFecha(text, regional, anioActual); date && date->anio >= 1900)
            return {TipoEscrito::Fecha, SerialDeFecha(*date), {}};
    }
    return {TipoEscrito::Texto, 0, text};
}

std::vector<double> AnchosAjustados(const BloqueEscrito& bloque, const Regional& regional) {
    std::vector<size_t> longest(static_cast<size_t>(std::max(bloque.columnas, 0)), 0);
    const int year = Hoy().anio;
    // Every date is measured by the length of this one formatted date, computed once.
    const size_t dateLength = FechaCorta({2000, 12, 31}, regional).size();
    for (int r = 0; r < bloque.filas; ++r) {
        for (int c = 0; c < bloque.columnas; ++c) {
            ValorEscrito v = ClasificarTexto(bloque.at(r, c), regional, year);
            size_t length = 0;
            switch (v.tipo) {
                case TipoEscrito::Vacio: break;
                case TipoEscrito::Texto: length = ContarCaracteres(v.texto); break;
                case TipoEscrito::Numero: length = NumeroGeneral(v.numero, regional).size(); break;
                case TipoEscrito::Fecha: length = dateLength; break;
            }
            longest[static_cast<size_t>(c)] = std::max(longest[static_cast<size_t>(c)], length);
        }
    }
    std::vector<double> widths;
    for (size_t length : longest)
        widths.push_back(length == 0 ? 0 : std::min(255.0, static_cast<double>(length) * 1.1 + 1.5));
    return widths;
}

}  // namespace velmora::sheet

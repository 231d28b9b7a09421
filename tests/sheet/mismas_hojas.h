/*
 * Compares two Hoja values for tests and returns the first difference as a short message, or an
 * empty string when they match. The text table sizes and the cell counts are checked before any
 * cell. Cells are then walked in parallel by index, so equal sheets must also list their cells in
 * the same order.
 */
#pragma once
// Whether two readings of a sheet hold the same cells with the same values.
#include <cstring>
#include <string>

#include "sheet/hoja.h"

namespace velmora::sheet::test {

// Empty when both hold the same; else what differs first.
inline std::string DiferenciaHojas(const Hoja& a, const Hoja& b) {
    const auto& x = a.celdas();
    const auto& y = b.celdas();
    // Texts are compared through each sheet's own table further down, so only the table sizes have
    // to match here, not the order of their entries.
    if (a.textos.size() != b.textos.size()) return "textos: " + std::to_string(a.textos.size()) + " y " + std::to_string(b.textos.size());
    if (x.size() != y.size()) return "celdas: " + std::to_string(x.size()) + " y " + std::to_string(y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const ValorCelda& p = x[i];
        const ValorCelda& q = y[i];
        // The position comes from the first sheet, so a position mismatch names that sheet's cell.
        std::string where = LetrasDeColumna(p.columna) + std::to_string(p.fila);
        if (p.fila != q.fila || p.columna != q.columna || p.tipo != q.tipo) return "celda " + where;
        switch (p.tipo) {
            case Tipo::Numero:
                // memcmp compares the stored bits rather than using ==, so 0.0 and -0.0 count as
                // different and two NaNs with the same bits count as equal.
                if (std::memcmp(&p.numero, &q.numero, sizeof p.numero) != 0) return "número en " + where;
                break;
            case Tipo::Fecha:
                if (p.fecha != q.fecha) return "fecha en " + where;
                break;
            case Tipo::Logico:
                if (p.logico != q.logico) return "lógico en " + where;
                break;
            case Tipo::Texto:
            case Tipo::Error:
                if (a.textos.get(p.texto) != b.textos.get(q.texto)) return "texto en " + where;
                break;
        }
    }
    return {};
}

}  // namespace velmora::sheet::test

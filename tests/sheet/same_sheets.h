#pragma once
// Whether two readings of a sheet hold the same cells with the same values.
#include <cstring>
#include <string>

#include "sheet/cells.h"

namespace velmora::sheet::test {

// Empty when both hold the same; else what differs first.
inline std::string SheetDifference(const SheetCells& a, const SheetCells& b) {
    const auto& x = a.cells();
    const auto& y = b.cells();
    if (a.texts.size() != b.texts.size()) return "textos: " + std::to_string(a.texts.size()) + " y " + std::to_string(b.texts.size());
    if (x.size() != y.size()) return "celdas: " + std::to_string(x.size()) + " y " + std::to_string(y.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const CellValue& p = x[i];
        const CellValue& q = y[i];
        std::string where = ColumnLetters(p.column) + std::to_string(p.row);
        if (p.row != q.row || p.column != q.column || p.kind != q.kind) return "celda " + where;
        switch (p.kind) {
            case ValueKind::Number:
                if (std::memcmp(&p.number, &q.number, sizeof p.number) != 0) return "número en " + where;
                break;
            case ValueKind::Date:
                if (p.date != q.date) return "fecha en " + where;
                break;
            case ValueKind::Boolean:
                if (p.boolean != q.boolean) return "lógico en " + where;
                break;
            case ValueKind::Text:
            case ValueKind::Error:
                if (a.texts.get(p.text) != b.texts.get(q.text)) return "texto en " + where;
                break;
        }
    }
    return {};
}

// Whether the reader as it runs failed as expat alone does: with expat's
// very text, or, where the scanner found the XML surely not well formed and
// read no further, with the scanner's verdict (no line) while expat fails too.
inline bool SameFailure(const std::string& reader, const std::string& expat) {
    if (reader == expat) return true;
    return !reader.empty() && !expat.empty() && reader.find(", línea ") == std::string::npos &&
           reader.rfind("El libro está dañado (parte ", 0) == 0;
}

}  // namespace velmora::sheet::test

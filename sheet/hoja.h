#pragma once
// The cells of one sheet as read from a workbook, kept compact: 16 bytes a
// filled cell plus one shared text pool, so a 100,000 x 34 sheet stays well
// under a hundred megabytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/regional.h"
#include "sheet/valores.h"

namespace velmora::sheet {

// Excel's grid limits; the reader refuses addresses beyond them.
inline constexpr uint32_t kMaxFilas = 1048576;
inline constexpr uint32_t kMaxColumnas = 16384;

enum class Tipo : uint8_t { Numero, Fecha, Texto, Logico, Error };

struct ValorCelda {
    uint32_t fila;      // 1-based
    uint16_t columna;   // 0-based (A = 0)
    Tipo tipo;
    uint8_t logico;     // for Logico
    union {
        double numero;      // Numero
        uint32_t texto;     // Texto and Error: index in the text pool
        int32_t fecha;      // Fecha: yyyymmdd
    };
};
static_assert(sizeof(ValorCelda) == 16);

class TextPool {
public:
    uint32_t add(std::string_view text);
    std::string_view get(uint32_t index) const;
    size_t size() const { return ends_.size(); }
    size_t bytes() const { return data_.size(); }
    // Drops the texts from `count` on.
    void truncate(size_t count);

private:
    std::string data_;
    std::vector<uint64_t> ends_;
};

class Hoja {
public:
    TextPool textos;

    void addNumero(uint32_t fila, uint32_t columna, double valor);
    void addFecha(uint32_t fila, uint32_t columna, const Fecha& fecha);
    void addTexto(uint32_t fila, uint32_t columna, uint32_t textoIndex);
    void addLogico(uint32_t fila, uint32_t columna, bool valor);
    void addError(uint32_t fila, uint32_t columna, uint32_t textoIndex);

    // Room for cells announced by the sheet (a hint, capped by the caller).
    void reserve(size_t cells);

    // Sorts by address once all cells are in (a repeated address keeps the
    // last value) and indexes the rows.
    void finish();

    size_t cellCount() const { return cells_.size(); }
    // Every cell read, in address order once finish() has run.
    const std::vector<ValorCelda>& celdas() const { return cells_; }
    // Forgets the cells and the texts past the first `textosConservados`
    // (the shared strings), so the sheet can be read again from the start.
    void descartarCeldas(size_t textosConservados);
    struct Region {
        int filas = 1, columnas = 1;
    };
    Region region() const;
    std::string cellText(uint32_t fila, uint32_t columna, const Regional& regional) const;

private:
    void add(ValorCelda cell);
    const ValorCelda* find(uint32_t fila, uint32_t columna) const;
    // Cells of one row: [first, last) in cells_.
    std::pair<size_t, size_t> rowRange(uint32_t fila) const;

    std::vector<ValorCelda> cells_;
    std::vector<uint32_t> rowStart_;  // cells of row r: [rowStart_[r], rowStart_[r + 1])
    bool sorted_ = true;
};

// 0 -> "A", 27 -> "AB".
std::string LetrasDeColumna(uint32_t columna);

// "A" -> 0, "ab" -> 27; throws SheetError for anything else or beyond XFD.
uint32_t ColumnaDeLetras(std::string_view letras);

}  // namespace velmora::sheet

/*
 * Stores a sheet's cells as 16-byte records in one vector, plus a pool of texts the cells
 * reference by index. Cells are appended in any order through the add methods. finish() must then
 * run to sort them, keep the last value of a repeated address, and build the per-row index that
 * rowRange, find, region and cellText rely on. descartarCeldas clears the cells and trims the pool
 * so a sheet can be read again. Column letters convert both ways in bijective base 26.
 */
#include "sheet/hoja.h"

#include <algorithm>
#ifdef __linux__
#include <sys/mman.h>
#endif

#include "sheet/error.h"
#include "sheet/formato.h"

namespace velmora::sheet {

// Texts are concatenated in data_, and ends_ records where each one ends. Adding "ab" then "cde"
// gives ends {2, 5}, and text 1 is data_[2, 5).
uint32_t TextPool::add(std::string_view text) {
    data_.append(text);
    ends_.push_back(data_.size());
    return static_cast<uint32_t>(ends_.size() - 1);
}

// Cuts the data at the end of text count - 1; a count at or beyond the size leaves the pool
// unchanged.
void TextPool::truncate(size_t count) {
    if (count >= ends_.size()) return;
    data_.resize(count == 0 ? 0 : ends_[count - 1]);
    ends_.resize(count);
}

std::string_view TextPool::get(uint32_t index) const {
    // An unknown index reads as an empty text.
    if (index >= ends_.size()) return {};
    uint64_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(data_).substr(begin, ends_[index] - begin);
}

// Any address not strictly after the previous one, a repeat included, clears sorted_, so finish()
// sorts and removes duplicates.
void Hoja::add(ValorCelda cell) {
    if (!cells_.empty()) {
        const ValorCelda& last = cells_.back();
        if (cell.fila < last.fila || (cell.fila == last.fila && cell.columna <= last.columna)) sorted_ = false;
    }
    cells_.push_back(cell);
}

void Hoja::addNumero(uint32_t fila, uint32_t columna, double valor) {
    // The column is narrowed to 16 bits; columns up to kMaxColumnas fit.
    ValorCelda c{fila, static_cast<uint16_t>(columna), Tipo::Numero, 0, {}};
    c.numero = valor;
    add(c);
}

void Hoja::addFecha(uint32_t fila, uint32_t columna, const Fecha& fecha) {
    ValorCelda c{fila, static_cast<uint16_t>(columna), Tipo::Fecha, 0, {}};
    // Packed as yyyymmdd: year 2000, month 12, day 31 becomes 20001231, which cellText unpacks
    // again.
    c.fecha = fecha.anio * 10000 + fecha.mes * 100 + fecha.dia;
    add(c);
}

void Hoja::addTexto(uint32_t fila, uint32_t columna, uint32_t textoIndex) {
    ValorCelda c{fila, static_cast<uint16_t>(columna), Tipo::Texto, 0, {}};
    c.texto = textoIndex;
    add(c);
}

void Hoja::addLogico(uint32_t fila, uint32_t columna, bool valor) {
    ValorCelda c{fila, static_cast<uint16_t>(columna), Tipo::Logico, static_cast<uint8_t>(valor), {}};
    // Writing numero fills all eight bytes of the union.
    c.numero = 0;
    add(c);
}

void Hoja::addError(uint32_t fila, uint32_t columna, uint32_t textoIndex) {
    ValorCelda c{fila, static_cast<uint16_t>(columna), Tipo::Error, 0, {}};
    c.texto = textoIndex;
    add(c);
}

void Hoja::reserve(size_t cells) {
    cells_.reserve(cells);
#ifdef __linux__
    // A large sheet's cells take tens of megabytes written once, front to
    // back: huge pages spare the kernel a fault every 4 KiB of them.
    const size_t bytes = cells_.capacity() * sizeof(ValorCelda);
    // Only from 8 MiB, which is 524288 cells. The range is rounded inward to 2 MiB boundaries, so
    // only whole 2 MiB pages inside the buffer are advised.
    if (bytes >= (8u << 20)) {
        const size_t page = 2u << 20;
        auto from = (reinterpret_cast<uintptr_t>(cells_.data()) + page - 1) & ~(page - 1);
        auto to = (reinterpret_cast<uintptr_t>(cells_.data()) + bytes) & ~(page - 1);
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
#endif
}

void Hoja::descartarCeldas(size_t textosConservados) {
    cells_.clear();
    rowStart_.clear();
    sorted_ = true;
    textos.truncate(textosConservados);
}

void Hoja::finish() {
    if (!sorted_) {
        auto byAddress = [](const ValorCelda& a, const ValorCelda& b) {
            return a.fila != b.fila ? a.fila < b.fila : a.columna < b.columna;
        };
        // The stable sort keeps insertion order among equal addresses. For A1 = 1 then A1 = 2, the
        // run [1, 2] reverses to [2, 1], and unique keeps 2.
        std::stable_sort(cells_.begin(), cells_.end(), byAddress);
        // Keep the last of equal addresses: unique on the reversed run keeps it first.
        std::reverse(cells_.begin(), cells_.end());
        auto sameAddress = [](const ValorCelda& a, const ValorCelda& b) {
            return a.fila == b.fila && a.columna == b.columna;
        };
        cells_.erase(std::unique(cells_.begin(), cells_.end(), sameAddress), cells_.end());
        std::reverse(cells_.begin(), cells_.end());
        sorted_ = true;
    }
    cells_.shrink_to_fit();
    // rowStart_ has lastRow + 2 entries so that row lastRow still has an end; entry r is the first
    // cell whose row is at least r. Rows are 1-based, so entry 0 is 0, and an empty sheet gives
    // {0, 0}.
    const uint32_t lastRow = cells_.empty() ? 0 : cells_.back().fila;
    rowStart_.assign(static_cast<size_t>(lastRow) + 2, 0);
    size_t next = 0;
    for (uint32_t row = 0; row <= lastRow + 1; ++row) {
        while (next < cells_.size() && cells_[next].fila < row) ++next;
        rowStart_[row] = static_cast<uint32_t>(next);
    }
}

std::pair<size_t, size_t> Hoja::rowRange(uint32_t fila) const {
    // Rows past the last indexed one give an empty range; before finish() has run, every row does.
    if (static_cast<size_t>(fila) + 1 >= rowStart_.size()) return {cells_.size(), cells_.size()};
    return {rowStart_[fila], rowStart_[fila + 1]};
}

const ValorCelda* Hoja::find(uint32_t fila, uint32_t columna) const {
    auto [first, last] = rowRange(fila);
    // The binary search within the row relies on finish() having sorted the row by column.
    auto it = std::lower_bound(cells_.begin() + static_cast<long>(first), cells_.begin() + static_cast<long>(last),
                               columna, [](const ValorCelda& c, uint32_t col) { return c.columna < col; });
    if (it == cells_.begin() + static_cast<long>(last) || it->columna != columna) return nullptr;
    return &*it;
}

// Excel's current region around A1: the rectangle A1:(right, bottom) grows while
// any filled cell touches its border, diagonals included. Anchored at A1, it
// can only grow down and to the right, so each row is looked at once.
Hoja::Region Hoja::region() const {
    // Needs finish(), since it walks cells_ in address order and uses rowRange. With A1 and B2
    // filled, rows 1..2 mark columns 0 and 1, so right grows to 2. Row 2's first cell, at column
    // index 1, touches, so bottom becomes 2, and the empty row 3 stops the loop: a 2 by 2 region.
    std::vector<bool> columnFilled(kMaxColumnas + 2, false);  // filled in rows 1..bottom+1
    size_t next = 0;                                           // first cell not yet in columnFilled
    auto takeRowsUpTo = [&](uint32_t fila) {
        while (next < cells_.size() && cells_[next].fila <= fila) columnFilled[cells_[next++].columna] = true;
    };
    uint32_t bottom = 1, right = 1;  // one-based, inclusive
    takeRowsUpTo(bottom + 1);
    while (true) {
        while (right < kMaxColumnas && columnFilled[right]) ++right;  // column right+1 is index right
        if (bottom >= kMaxFilas) break;
        auto [first, last] = rowRange(bottom + 1);
        // The row's first cell has the smallest column. Index right is the 1-based column right +
        // 1, so a cell diagonally past the corner counts.
        bool touches = first != last && cells_[first].columna <= right;  // columns 1..right+1
        if (!touches) break;
        ++bottom;
        takeRowsUpTo(bottom + 1);
    }
    return {static_cast<int>(bottom), static_cast<int>(right)};
}

std::string Hoja::cellText(uint32_t fila, uint32_t columna, const Regional& regional) const {
    const ValorCelda* c = find(fila, columna);
    if (!c) return {};
    switch (c->tipo) {
        case Tipo::Numero: return NumeroGeneral(c->numero, regional);
        case Tipo::Fecha: return FechaCorta({c->fecha / 10000, c->fecha / 100 % 100, c->fecha % 100}, regional);
        case Tipo::Texto:
        case Tipo::Error: return std::string(textos.get(c->texto));
        case Tipo::Logico: return c->logico ? "VERDADERO" : "FALSO";
    }
    return {};
}

std::string LetrasDeColumna(uint32_t columna) {
    std::string letters;
    // Bijective base 26: 27 becomes n = 28, which gives 'B', then n = 1 gives 'A', so the result
    // is "AB".
    for (uint32_t n = columna + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

uint32_t ColumnaDeLetras(std::string_view letras) {
    // Accepts at most three letters, in either case, up to kMaxColumnas; "ab" gives 1 × 26 + 2 =
    // 28, returned as 27.
    if (letras.empty() || letras.size() > 3) throw SheetError("Columna no válida: \"" + std::string(letras) + "\"");
    uint32_t value = 0;
    for (char c : letras) {
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        if (upper < 'A' || upper > 'Z') throw SheetError("Columna no válida: \"" + std::string(letras) + "\"");
        value = value * 26 + static_cast<uint32_t>(upper - 'A' + 1);
    }
    if (value > kMaxColumnas) throw SheetError("Columna no válida: \"" + std::string(letras) + "\"");
    return value - 1;
}

}  // namespace velmora::sheet

#pragma once
// Small limits so that every input finishes fast under the sanitizers, and
// a walk over what was read, so that the cell accessors are fuzzed too.
#include "sheet/hoja.h"
#include "sheet/lectores.h"

namespace velmora::sheet::fuzz {

inline LimitesLectura Limits() {
    LimitesLectura l;
    l.maxBytesHoja = 4 << 20;
    l.maxBytesParte = 4 << 20;
    l.maxCeldas = 200'000;
    l.maxTextos = 200'000;
    l.maxBytesTexto = 4 << 20;
    return l;
}

inline void Exercise(const Hoja& sheet) {
    static const Regional regional = Regional::from(",", "dd/MM/yyyy");
    Hoja::Region region = sheet.region();
    for (int r = 1; r <= region.filas && r <= 50; ++r)
        for (int c = 0; c < region.columnas && c < 50; ++c) (void)sheet.cellText(static_cast<uint32_t>(r), static_cast<uint32_t>(c), regional);
}

}  // namespace velmora::sheet::fuzz

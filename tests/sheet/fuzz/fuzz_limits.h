#pragma once
// Small limits so that every input finishes fast under the sanitizers, and
// a walk over what was read, so that the cell accessors are fuzzed too.
#include "sheet/cells.h"
#include "sheet/readers.h"

namespace velmora::sheet::fuzz {

inline ReadLimits Limits() {
    ReadLimits l;
    l.maxSheetBytes = 4 << 20;
    l.maxPartBytes = 4 << 20;
    l.maxCells = 200'000;
    l.maxTexts = 200'000;
    l.maxTextBytes = 4 << 20;
    l.maxMemoryBytes = 64 << 20;
    return l;
}

inline void Exercise(const SheetCells& sheet) {
    static const Regional regional = Regional::from(",", "dd/MM/yyyy");
    SheetCells::Region region = sheet.region();
    for (int r = 1; r <= region.rows && r <= 50; ++r)
        for (int c = 0; c < region.columns && c < 50; ++c) (void)sheet.cellText(static_cast<uint32_t>(r), static_cast<uint32_t>(c), regional);
}

}  // namespace velmora::sheet::fuzz

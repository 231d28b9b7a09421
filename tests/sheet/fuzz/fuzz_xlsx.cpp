// libFuzzer target: raw bytes as an .xlsx package.
#include <cstddef>
#include <cstdint>

#include "sheet/error.h"
#include "sheet/readers.h"
#include "fuzz_limits.h"

// The whole input is read in memory as an .xlsx package with the small fuzz limits. Only
// SheetError is swallowed, so any other exception or crash is reported.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        velmora::sheet::SheetCells sheet = velmora::sheet::ReadXlsxMemory(data, size, velmora::sheet::fuzz::Limits());
        velmora::sheet::fuzz::Exercise(sheet);
    } catch (const velmora::sheet::SheetError&) {
    }
    return 0;
}

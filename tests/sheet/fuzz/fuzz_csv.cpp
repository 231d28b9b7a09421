// libFuzzer target: raw bytes as a .csv file, read from memory: the choice between
// UTF-8 and Windows-1252, the separator guessed from the first line, quoting, and the
// line and cell limits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sheet/csv.h"
#include "sheet/error.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        velmora::sheet::SheetCells sheet = velmora::sheet::ReadCsvBytes(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.csv", velmora::sheet::fuzz::Limits());
        velmora::sheet::fuzz::Exercise(sheet);
    } catch (const velmora::sheet::SheetError&) {
    }
    return 0;
}

// libFuzzer target: raw bytes as an .xls file. freexl reads from a path, so
// each input goes through a file of this process in /dev/shm.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "sheet/error.h"
#include "sheet/readers.h"
#include "fuzz_limits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/dev/shm/velmora-fuzz-xls-" + std::to_string(getpid()) + ".xls";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        velmora::sheet::SheetCells sheet = velmora::sheet::ReadXls(path, velmora::sheet::fuzz::Limits());
        velmora::sheet::fuzz::Exercise(sheet);
    } catch (const velmora::sheet::SheetError&) {
    }
    return 0;
}

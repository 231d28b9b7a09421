// libFuzzer target: raw bytes as an .xlsx package.
#include <cstddef>
#include <cstdint>

#include "sheet/error.h"
#include "sheet/lectores.h"
#include "limites_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        velmora::sheet::Hoja sheet = velmora::sheet::LeerXlsxMemoria(data, size, velmora::sheet::fuzz::Limits());
        velmora::sheet::fuzz::Exercise(sheet);
    } catch (const velmora::sheet::SheetError&) {
    }
    return 0;
}

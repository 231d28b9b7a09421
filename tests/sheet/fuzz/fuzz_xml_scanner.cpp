// libFuzzer target: the worksheet scanner against expat. The first byte picks
// the chunk size and whether chunks are copied in or lent (with how much room
// before them), the rest is the XML. Whenever the scanner accepts a
// document, expat must accept it too and report the very same calls; the
// scanner giving up is always allowed (the reader then uses expat).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../xml_events.h"

using namespace velmora::sheet::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const size_t kChunks[] = {1, 2, 3, 4, 7, 13, 64, 4096};
    static const size_t kRooms[] = {0, 5, 64};
    const size_t chunk = kChunks[data[0] % 8];
    const unsigned feed = (data[0] >> 3) % 4;  // 0: copied in; else lent with kRooms[feed - 1]
    std::string_view xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    CallList scanned;
    std::string why;
    if (!(feed == 0 ? ScannerCalls(xml, chunk, scanned) : ScannerCallsLent(xml, chunk, kRooms[feed - 1], scanned, &why))) {
        if (why == "wrote outside the lent block") {
            std::fprintf(stderr, "the scanner wrote outside a lent block\n");
            std::abort();
        }
        return 0;
    }
    CallList expected;
    if (!ExpatCalls(xml, expected)) {
        std::fprintf(stderr, "the scanner accepted a document expat refuses\n");
        std::abort();
    }
    if (scanned != expected) {
        std::fprintf(stderr, "the scanner and expat report different calls\n");
        std::abort();
    }
    return 0;
}

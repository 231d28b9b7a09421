// libFuzzer target: raw bytes as the picture of an article, through the check an image
// load makes before it stores anything. libjpeg's errors must come back as "no", never
// end the process or leave the check through a long jump into freed frames.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogs/articles/jpeg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)velmora::articles::isJpeg(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

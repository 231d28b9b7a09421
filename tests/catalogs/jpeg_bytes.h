// Small JPEG pictures made by libjpeg in the test itself: a plain grey square whose
// shade makes each picture's bytes differ.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace velmora::test {

// Builds a side-by-side greyscale JPEG in memory whose rows are all the same ramp, with pixel x at
// (shade + 7x) mod 256; with shade 10, x = 2 gives 24.
inline std::string smallJpeg(int shade, int side = 16) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows this buffer itself and sets size when compression finishes, so
    // it is released with std::free after the bytes are copied.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(side);
    info.image_height = static_cast<JDIMENSION>(side);
    info.input_components = 1;
    info.in_color_space = JCS_GRAYSCALE;
    // jpeg_set_defaults reads in_color_space, so it must follow the colour settings above.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(side));
    for (int x = 0; x < side; ++x) row[static_cast<std::size_t>(x)] = static_cast<unsigned char>((shade + x * 7) & 0xFF);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

}  // namespace velmora::test

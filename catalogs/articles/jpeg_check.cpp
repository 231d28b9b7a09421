#include "catalogs/articles/jpeg_check.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

namespace velmora::articles {

namespace {

// libjpeg's default error handler ends the process; this one jumps back to the check.
// Nothing with a destructor lives between setjmp and longjmp, and no C++ exception
// ever crosses libjpeg's frames.
struct CheckErrors {
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack(j_common_ptr info) {
    std::longjmp(reinterpret_cast<CheckErrors*>(info->err)->back, 1);
}

// Level -1 is a warning about corrupt data. Only the warning that the data ends early
// means the picture is incomplete; the others are what viewers show anyway.
void judgeWarning(j_common_ptr info, int level) {
    if (level == -1 && info->err->msg_code == JWRN_JPEG_EOF) jumpBack(info);
}

void silent(j_common_ptr) {}

constexpr long kMemoryLimit = 256L * 1024 * 1024;

bool readWhole(jpeg_decompress_struct& info, CheckErrors& errors, std::string_view bytes) {
    if (setjmp(errors.back)) return false;
    jpeg_create_decompress(&info);
    // A few bytes may declare a picture of gigapixels; past this its coefficients would
    // need a backing store, which this build has not, so such a file fails the check.
    info.mem->max_memory_to_use = kMemoryLimit;
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
    // Reads every scan into coefficient blocks: all compressed data, no colour work.
    if (jpeg_read_coefficients(&info) == nullptr) return false;
    jpeg_finish_decompress(&info);
    return true;
}

}  // namespace

bool isJpeg(std::string_view bytes) {
    if (bytes.empty()) return false;
    jpeg_decompress_struct info{};
    CheckErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jumpBack;
    errors.manager.emit_message = judgeWarning;
    errors.manager.output_message = silent;
    const bool whole = readWhole(info, errors, bytes);
    jpeg_destroy_decompress(&info);
    return whole;
}

}  // namespace velmora::articles

// Whether a run of bytes is a whole JPEG picture: its header and all of its compressed
// data read by libjpeg without an error and without running out of data. Nothing is
// decoded to pixels, so the check costs about a tenth of a full decode.
//
//     if (!isJpeg(bytes)) throw std::runtime_error("No es una imagen JPEG: " + name);
#pragma once

#include <string_view>

namespace velmora::articles {

// False for anything libjpeg refuses or finds cut short. Warnings that viewers also
// pass over (extraneous bytes before a marker, as some cameras write) are tolerated.
bool isJpeg(std::string_view bytes);

}  // namespace velmora::articles

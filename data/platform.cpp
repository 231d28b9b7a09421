/*
 * Holds the platform functions that are alike on every system; writableProgramFolder relies on
 * detail::writable and detail::userDataBase, which each platform defines.
 */
#include "data/platform.h"

#include <atomic>
#include <cstdlib>
#include <system_error>

// What is the same everywhere; the rest is in platform_posix.cpp and platform_windows.cpp.
namespace velmora::platform {

namespace fs = std::filesystem;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    // A variable that is set but empty comes back as an empty text, not as nothing.
    if (!value) return std::nullopt;
    return std::string(value);
}

fs::path pathFromUtf8(std::string_view text) {
    // Going through u8string makes the bytes read as UTF-8 rather than in the narrow code page.
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8Text(const fs::path& path) {
    std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

namespace detail {
bool writable(const fs::path& folder);
fs::path userDataBase();
}  // namespace detail

fs::path writableProgramFolder() {
    fs::path folder = programFolder();
    if (detail::writable(folder)) return folder;
    fs::path own = detail::userDataBase() / "velmora";
    std::error_code ec;
    // A failure to create the folder is swallowed through ec, and the path is returned either way.
    fs::create_directories(own, ec);
    return own;
}

}  // namespace velmora::platform

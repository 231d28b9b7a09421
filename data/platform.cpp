#include "data/platform.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace velmora::platform {

namespace fs = std::filesystem;

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

fs::path programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : exe.parent_path();
}

namespace {

bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

fs::path userDataFolder() {
    fs::path base;
    if (auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty())
        base = *xdg;
    else if (auto home = environment("HOME"); home && !home->empty())
        base = fs::path(*home) / ".local" / "share";
    else
        base = fs::temp_directory_path();
    fs::path folder = base / "velmora";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

}  // namespace

fs::path writableProgramFolder() {
    fs::path folder = programFolder();
    return writable(folder) ? folder : userDataFolder();
}

fs::path commonAppDataFolder() {
    if (auto own = environment("VELMORA_PROGRAMDATA"); own && !own->empty()) return *own;
#ifdef _WIN32
    if (auto data = environment("PROGRAMDATA"); data && !data->empty()) return *data;
#endif
    return "/var/lib";
}

namespace {

std::atomic<bool> terminationFlag{false};
bool handlersInstalled = false;

void onTermination(int) { terminationFlag = true; }

}  // namespace

void installTerminationHandlers() {
#ifndef _WIN32
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
#endif
    handlersInstalled = true;
}

void restoreTerminationHandlers() {
    if (handlersInstalled) installTerminationHandlers();
}

bool terminationRequested() { return terminationFlag; }

}  // namespace velmora::platform

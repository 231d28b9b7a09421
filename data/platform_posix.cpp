/*
 * Holds the POSIX side of the platform functions. Folders come from /proc and the XDG variables,
 * and the password read turns terminal echo off around one line. The signal handlers only call the
 * stored interrupt function or set an atomic flag, which terminationRequested reads later.
 */
#include "data/platform.h"

#include <atomic>
#include <csignal>
#include <firebird/Interface.h>
#include <ibase.h>
#include <iostream>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace velmora::platform {

namespace fs = std::filesystem;

fs::path programFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // Without a readable /proc/self/exe, this falls back to the current folder.
    return ec ? fs::current_path() : exe.parent_path();
}

namespace detail {

// access checks against the real user and group IDs.
bool writable(const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; }

fs::path userDataBase() {
    // Empty variables count as unset, so the order is XDG_DATA_HOME, then HOME/.local/share, then
    // the temporary folder.
    if (auto xdg = environment("XDG_DATA_HOME"); xdg && !xdg->empty()) return *xdg;
    if (auto home = environment("HOME"); home && !home->empty()) return fs::path(*home) / ".local" / "share";
    return fs::temp_directory_path();
}

}  // namespace detail

fs::path commonAppDataFolder() {
    if (auto own = environment("VELMORA_PROGRAMDATA"); own && !own->empty()) return *own;
    return "/var/lib";
}

// rename replaces an existing target in one step; any error throws filesystem_error.
void replaceFile(const fs::path& replacement, const fs::path& target) { fs::rename(replacement, target); }

std::vector<std::string> arguments(int argc, char** argv) { return {argv + 1, argv + argc}; }

void prepareConsole() {}

bool isTerminal(int stream) { return ::isatty(stream); }

std::string readHiddenLine() {
    termios saved{};
    tcgetattr(0, &saved);
    termios silent = saved;
    // Only echo is turned off, and the saved settings are put back once the line has been read.
    silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(0, TCSANOW, &silent);
    std::string line;
    std::getline(std::cin, line);
    tcsetattr(0, TCSANOW, &saved);
    return line;
}

namespace {

void (*interruptHandler)() = nullptr;
void onInterruptSignal(int) {
    if (interruptHandler) interruptHandler();
}

std::atomic<bool> terminationFlag{false};
bool handlersInstalled = false;

void onTermination(int) { terminationFlag = true; }

}  // namespace

void onInterrupt(void (*handler)()) {
    interruptHandler = handler;
    struct sigaction action {};
    action.sa_handler = onInterruptSignal;
    // SA_RESETHAND returns SIGINT to its default action once it has been delivered, so the next
    // one ends the process.
    action.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the program
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

void installTerminationHandlers() {
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    // Remembered so that restoreTerminationHandlers reinstalls only what this program installed.
    handlersInstalled = true;
}

void restoreTerminationHandlers() {
    if (handlersInstalled) installTerminationHandlers();
}

bool terminationRequested() { return terminationFlag; }

Firebird::IMaster* firebirdMaster() { return Firebird::fb_get_master_interface(); }

void firebirdShutdown(unsigned waitMs) { fb_shutdown(waitMs, fb_shutrsn_app_stopped); }

}  // namespace velmora::platform

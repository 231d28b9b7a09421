/*
 * Holds the Windows side of the platform functions. Texts cross the wide API and become UTF-8
 * through narrow. Console events go through one handler that calls the stored interrupt function.
 * fbclient.dll is loaded once, on first use, and firebirdMaster and firebirdShutdown each look up
 * and cache their entry point.
 */
#include "data/platform.h"

#include "data/connection.h"

#include <atomic>
#include <chrono>
#include <firebird/Interface.h>
#include <ibase.h>
#include <io.h>
#include <thread>
#include <system_error>

#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

namespace velmora::platform {

namespace fs = std::filesystem;

namespace {

std::string narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    // The first call measures the UTF-8 size; the second fills a buffer of exactly that size.
    int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size, nullptr, nullptr);
    return text;
}

std::optional<fs::path> knownFolder(REFKNOWNFOLDERID id) {
    PWSTR folder = nullptr;
    std::optional<fs::path> found;
    if (SHGetKnownFolderPath(id, 0, nullptr, &folder) == S_OK) found = fs::path(folder);
    // The folder buffer is freed whether or not the lookup succeeded; freeing null does nothing.
    CoTaskMemFree(folder);
    return found;
}

}  // namespace

fs::path programFolder() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return fs::current_path();
        // GetModuleFileNameW truncates a name that does not fit and returns the buffer size. A
        // length equal to the size therefore means doubling the buffer and trying again: 260, 520,
        // 1040 and so on.
        if (length < name.size()) {
            name.resize(length);
            return fs::path(name).parent_path();
        }
        name.resize(name.size() * 2);
    }
}

namespace detail {

// Folder permissions on Windows are ACLs that no mode bit shows: a file is tried.
bool writable(const fs::path& folder) {
    // CREATE_ALWAYS succeeds even over a leftover probe, and DELETE_ON_CLOSE removes the file when
    // the handle closes.
    HANDLE probe = CreateFileW((folder / L".velmora-probe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return false;
    CloseHandle(probe);
    return true;
}

fs::path userDataBase() { return knownFolder(FOLDERID_LocalAppData).value_or(fs::temp_directory_path()); }

}  // namespace detail

fs::path commonAppDataFolder() {
    if (auto own = environment("VELMORA_PROGRAMDATA"); own && !own->empty()) return pathFromUtf8(*own);
    // Used when the known folder lookup fails.
    return knownFolder(FOLDERID_ProgramData).value_or(fs::path(L"C:\\ProgramData"));
}

void replaceFile(const fs::path& replacement, const fs::path& target) {
    using namespace std::chrono_literals;
    // With a 50 ms wait between tries, a held file gets about 60 attempts before the three seconds
    // run out.
    const auto giveUp = std::chrono::steady_clock::now() + 3s;
    for (;;) {
        // WRITE_THROUGH makes the call return only after the move has been flushed to disk.
        if (MoveFileExW(replacement.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        DWORD error = GetLastError();
        // Only the errors of a file held open elsewhere are retried; any other error throws at
        // once.
        bool held = error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
        if (!held || std::chrono::steady_clock::now() > giveUp)
            throw fs::filesystem_error("replace", replacement, target,
                                       std::error_code(static_cast<int>(error), std::system_category()));
        std::this_thread::sleep_for(50ms);
    }
}

std::vector<std::string> arguments(int, char**) {
    int count = 0;
    // argc and argv are ignored and the command line is read again as wide text. Element 0 is the
    // program name, and the array must be freed with LocalFree.
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> texts;
    for (int i = 1; i < count; ++i) texts.push_back(narrow(wide[i]));
    LocalFree(wide);
    return texts;
}

void prepareConsole() {
    // Both the output and the input code pages are set.
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

bool isTerminal(int stream) { return _isatty(stream) != 0; }

std::string readHiddenLine() {
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(input, &mode);
    SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    // The console's wide reading: a UTF-8 input code page is not honoured by byte reads.
    std::wstring line;
    wchar_t buffer[256];
    DWORD read = 0;
    // Reading stops when a chunk ends in a newline, or when a read fails or returns nothing.
    while (ReadConsoleW(input, buffer, 256, &read, nullptr) && read > 0) {
        line.append(buffer, read);
        if (line.back() == L'\n') break;
    }
    SetConsoleMode(input, mode);
    while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
    return narrow(line);
}

namespace {

void (*interruptHandler)() = nullptr;
std::atomic<bool> interrupted{false};

BOOL WINAPI onConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            // exchange returns the earlier value, so only the first event reaches the handler.
            // Returning FALSE passes later ones to the default handler, which ends the process.
            if (interrupted.exchange(true)) return FALSE;  // a second Ctrl-C ends the program
            if (interruptHandler) interruptHandler();
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            // Windows ends the process when this returns (or after about five seconds):
            // the run gets that time to take its cancel path and roll back.
            if (interruptHandler) interruptHandler();
            Sleep(5000);
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

void onInterrupt(void (*handler)()) {
    interruptHandler = handler;
    // A new registration gets a fresh first Ctrl-C.
    interrupted = false;
    // TRUE adds this handler alongside any earlier ones.
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

// Windows sends no SIGTERM or SIGHUP; the console's events come through onInterrupt.
void installTerminationHandlers() {}
void restoreTerminationHandlers() {}
bool terminationRequested() { return false; }

namespace {

using GetMaster = Firebird::IMaster*(ISC_EXPORT*)();
using Shutdown = int(ISC_EXPORT*)(unsigned int, const int);

// fbclient.dll beside the program first, then where Windows looks for DLLs (the
// Firebird installation puts its folder on the PATH or in the system folder).
HMODULE client() {
    // The lambda runs once. A failed load is kept as null, so every later call throws again
    // without trying to load.
    static HMODULE module = [] {
        HMODULE beside = LoadLibraryW((programFolder() / L"fbclient.dll").c_str());
        return beside ? beside : LoadLibraryW(L"fbclient.dll");
    }();
    if (!module) throw db::Error(kFirebirdClientMissing);
    return module;
}

template <typename Function>
Function entry(const char* name) {
    // GetProcAddress returns FARPROC; the cast through void* turns it into the requested function
    // type.
    auto found = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(client(), name)));
    if (!found) throw db::Error(std::string(kFirebirdClientMissing) + " (le falta " + name + ")");
    return found;
}

}  // namespace

Firebird::IMaster* firebirdMaster() {
    // The static is set only when entry returns. If entry throws, the next call looks the entry
    // point up again.
    static GetMaster getMaster = entry<GetMaster>("fb_get_master_interface");
    return getMaster();
}

void firebirdShutdown(unsigned waitMs) {
    static Shutdown shutdown = entry<Shutdown>("fb_shutdown");
    shutdown(waitMs, fb_shutrsn_app_stopped);
}

}  // namespace velmora::platform

// The few places where the program meets the operating system: folders and the
// environment. Kept here so the rest stays portable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velmora::platform {

// The separator of the paths the program builds from a folder the person typed and a
// file name (article pictures): a backslash on Windows, a slash elsewhere.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Value of an environment variable, when set.
std::optional<std::string> environment(const char* name);

// Folder of the running executable.
std::filesystem::path programFolder();

// Where trace files and direct-save logs go: the program folder when it can be
// written, else the user's data folder (created when missing).
std::filesystem::path writableProgramFolder();

// The all-users application data folder: VELMORA_PROGRAMDATA when set, else the
// platform's own (%PROGRAMDATA% on Windows, /var/lib elsewhere).
std::filesystem::path commonAppDataFolder();

// SIGTERM and SIGHUP (a session logout, `kill`) ask the program to end: a run in progress
// takes its cancel path, then the program closes its connections and exits. The embedded
// Firebird engine installs handlers of its own when it loads, which would shut the
// connections down under a running load, so these are installed again after every
// connection.
void installTerminationHandlers();
// Installs them again when the program installed them (the data module calls it after
// connecting); does nothing in a program that never did.
void restoreTerminationHandlers();
bool terminationRequested();

}  // namespace velmora::platform

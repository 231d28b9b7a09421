// The few places where the program meets the operating system: folders and the
// environment. Kept here so the rest stays portable.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IMaster;
}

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
// platform's own (the known folder ProgramData on Windows, /var/lib elsewhere).
std::filesystem::path commonAppDataFolder();

// Every text of the program is UTF-8, file names too. A path made here from such a text
// opens through the wide API on Windows (std::fstream and std::filesystem take it as
// it is); back to text the same way.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8Text(const std::filesystem::path& path);

// Puts `replacement` in place of `target`. On Windows another program (an antivirus, an
// indexer, a spreadsheet that just closed it) may still hold the target for a moment:
// the move is tried again for a short while before it fails.
void replaceFile(const std::filesystem::path& replacement, const std::filesystem::path& target);

// The command line as UTF-8 texts, without the program's name (Windows gives main()
// the arguments in the ANSI code page, which loses any other character).
std::vector<std::string> arguments(int argc, char** argv);

// Sets the console up for UTF-8 texts; nothing to do elsewhere.
void prepareConsole();

// Whether standard input (0) or standard error (2) is a terminal.
bool isTerminal(int stream);

// A line read from the terminal without showing what is typed (a password).
std::string readHiddenLine();

// Calls `handler` on the first Ctrl-C (and, on Windows, when the console window is
// closed or the session ends); a second Ctrl-C ends the program at once. The handler may
// run on another thread: it only raises a flag.
void onInterrupt(void (*handler)());

// The Firebird client's entry points. Linked on Linux; on Windows fbclient.dll (on every
// machine that has the ERP) is loaded on first use, and a missing one is an error that
// names it.
Firebird::IMaster* firebirdMaster();
void firebirdShutdown(unsigned waitMs);
inline constexpr const char* kFirebirdClientMissing =
    "No se encontró fbclient.dll, el cliente de Firebird. Instale el cliente de Firebird "
    "(viene con el ERP) o copie fbclient.dll en la carpeta del programa.";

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

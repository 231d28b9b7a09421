// The command line of velmora-cli, split into connection options, general options,
// the command, its arguments and its own options.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::cli {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitCancelled = 3;

struct UsageError {
    std::string text;
};

struct CommandLine {
    std::map<std::string, std::string> values;  // options with a value: --perfil X
    std::set<std::string> flags;                // options without one: --encabezados
    std::vector<std::string> words;             // the command and its arguments
    bool help = false;

    std::optional<std::string> value(const std::string& name) const;
    bool flag(const std::string& name) const { return flags.count(name) != 0; }
};

// Options that take a value; every other "--name" is a flag. Throws UsageError.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions);

// Throws UsageError naming the first option that the command does not know.
void allowOnly(const CommandLine& line, const std::set<std::string>& known);

// Connection options every command that opens a company takes.
extern const std::set<std::string> kConnectionOptions;

// One line of a run's log on stdout, written whole and flushed at once: whoever reads a
// pipe or a file (`| tee`) sees each line as the run writes it, not at its end.
void writeLogLine(const std::string& text);

}  // namespace velmora::cli

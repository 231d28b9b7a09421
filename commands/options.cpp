/*
 * Splits the arguments into words, valued options and flags, and checks option names against a
 * command's known set. It also holds the connection option names and writes a run's log lines to
 * stdout.
 */
#include "commands/options.h"

#include <iostream>

namespace velmora::cli {

std::optional<std::string> CommandLine::value(const std::string& name) const {
    auto found = values.find(name);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::set<std::string>& valueOptions) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            line.help = true;
        } else if (arg.rfind("--", 0) == 0 && arg.size() > 2) {
            std::string name = arg, value;
            std::size_t equals = arg.find('=');
            bool inlineValue = equals != std::string::npos;
            if (inlineValue) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
            }
            // valueOptions alone decides whether an option takes a value. A value option without
            // "=" takes the next argument whatever it is, so "--log --validar" stores "--validar"
            // as the log path. If a value option is repeated, its last value is kept.
            if (valueOptions.count(name)) {
                if (!inlineValue) {
                    if (i + 1 >= args.size()) throw UsageError{"Falta el valor de " + name};
                    value = args[++i];
                }
                line.values[name] = value;
            } else {
                // A flag written as "--name=x" is refused rather than silently losing x.
                if (inlineValue) throw UsageError{"La opción " + name + " no lleva valor"};
                line.flags.insert(name);
            }
        } else {
            line.words.push_back(arg);
        }
    }
    return line;
}

void allowOnly(const CommandLine& line, const std::set<std::string>& known) {
    // Values are checked before flags, each in name order, and that order decides which unknown
    // name is reported.
    for (const auto& [name, value] : line.values)
        if (!known.count(name)) throw UsageError{"Opción desconocida para este comando: " + name};
    for (const std::string& name : line.flags)
        if (!known.count(name)) throw UsageError{"Opción desconocida para este comando: " + name};
}

const std::set<std::string> kConnectionOptions{"--perfil", "--datos", "--servidor", "--empresa", "--usuario"};

void writeLogLine(const std::string& text) {
    std::string line = text + "\n";
    // The text and its newline go out in one write, followed by a flush.
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
    std::cout.flush();
}

}  // namespace velmora::cli

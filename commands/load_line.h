// What "cargar" and "importar" check of their line before anything opens, shared with
// the steps of a load plan, which are checked the same way before any of them runs.
#pragma once

#include "commands/commands.h"
#include "frame/load_extras.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velmora::cli::checks {

// Options a command cannot run without.
void requireOptions(const CommandLine& line, const std::vector<OptionHelp>& options);

// A file the run will write must be writable before the run starts: one that cannot be
// written afterwards would only be a warning, with the rows already stored.
void checkLogTarget(const std::string& path, const std::string& option = "--log");

// Every workbook the program writes is .xlsx, .xls or .csv.
void checkWorkbookTarget(const std::string& what, const std::string& path);

// --responder si|no
std::optional<bool> answerOption(const CommandLine& line);

// The command's options and the connection options, plus `more`.
std::set<std::string> optionNames(const std::vector<OptionHelp>& options, std::set<std::string> more);

// The options of "cargar CARGA ARCHIVO": known, present when required, valid; the
// load's extras (--validar, --resultado). Throws UsageError.
LoadExtras checkLoadLine(const CommandLine& line, const LoadCommand& command);

// The options of "importar DOCUMENTO ARCHIVO". Throws UsageError.
void checkImportLine(const CommandLine& line, const ImportCommand& command);

}  // namespace velmora::cli::checks

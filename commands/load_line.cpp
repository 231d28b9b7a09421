/*
 * Checks the line of a "cargar" or "importar" command, or of a plan step, before any company is
 * opened, and turns every problem into a UsageError. checkLoadLine runs its checks in a fixed
 * order: the header flag, the set of known options, the word count, required options, the
 * command's own checkOptions, --responder, --validar, --resultado, --columnas and --log. It
 * gathers what the load needs into LoadExtras. checkImportLine runs the shorter set that imports
 * need. Files the run will write are tested by actually opening them.
 */
#include "commands/load_line.h"

#include "data/platform.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace velmora::cli::checks {

namespace {

// Only the tail of text is lower-cased, so end must be given in lower case: "LIBRO.XLSX" ends with
// ".xlsx", but no text ends with ".XLSX".
bool endsWith(const std::string& text, const std::string& end) {
    if (text.size() < end.size()) return false;
    std::string tail = text.substr(text.size() - end.size());
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == end;
}

}  // namespace

void requireOptions(const CommandLine& line, const std::vector<OptionHelp>& options) {
    // Presence is tested through line.value only, and the message carries the option's own help
    // text.
    for (const OptionHelp& option : options)
        if (option.required && !line.value(option.name))
            throw UsageError{"Falta la opción " + option.name + ": " + option.text};
}

void checkLogTarget(const std::string& path, const std::string& option) {
    namespace fs = std::filesystem;
    const fs::path file = platform::pathFromUtf8(path);
    // A bare file name has no parent path, so its folder is taken as the current one.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    // The error_code overloads report filesystem failures as false instead of throwing.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        throw UsageError{option + ": no existe la carpeta " + platform::utf8Text(folder)};
    if (fs::is_directory(file, error)) throw UsageError{option + ": " + path + " es una carpeta"};
    const bool existed = fs::exists(file, error);
    // Opening in append mode creates a missing file but never truncates an existing one; a file
    // that did not exist before is removed again, so the check leaves nothing behind.
    if (!std::ofstream(file, std::ios::app)) throw UsageError{option + ": no se puede crear el archivo " + path};
    if (!existed) fs::remove(file, error);
}

void checkWorkbookTarget(const std::string& what, const std::string& path) {
    if (!endsWith(path, ".xlsx") && !endsWith(path, ".xls") && !endsWith(path, ".csv"))
        throw UsageError{what + " debe terminar en .xlsx, .xls o .csv: " + path};
}

std::optional<bool> answerOption(const CommandLine& line) {
    auto answer = line.value("--responder");
    if (!answer) return std::nullopt;
    // Both spellings of yes are accepted, and the match is exact, so "Si" or "SI" is a usage
    // error; without the option the result is empty.
    if (*answer == "si" || *answer == "sí") return true;
    if (*answer == "no") return false;
    throw UsageError{"--responder lleva si o no"};
}

// Scripts put the same connection options before every command, so every command
// takes them; those that open no company (demo, leer, plantilla) ignore them.
std::set<std::string> optionNames(const std::vector<OptionHelp>& options, std::set<std::string> more) {
    // more arrives by copy and is returned with the connection names and each command option name
    // added.
    more.insert(kConnectionOptions.begin(), kConnectionOptions.end());
    for (const OptionHelp& o : options) more.insert(o.name);
    return more;
}

LoadExtras checkLoadLine(const CommandLine& line, const LoadCommand& command) {
    const bool headerBox = std::any_of(command.options.begin(), command.options.end(),
                                       [](const OptionHelp& o) { return o.name == "--encabezados"; });
    // This is tested before allowOnly, so a load without a header box reports this reason instead
    // of the generic unknown-option message.
    if (line.flag("--encabezados") && !headerBox)
        throw UsageError{"La carga " + command.name + " no lleva --encabezados: su pestaña no tiene casilla de "
                         "encabezados y la fila 1 se lee como dato."};
    // A load from a folder shows its log and saves none.
    allowOnly(line, optionNames(command.options, command.takesFolder
                                                     ? std::set<std::string>{"--responder"}
                                                     : std::set<std::string>{"--log", "--responder", "--validar", "--resultado",
                                                                             "--columnas"}));
    // Exactly three words are expected: the verb, the load's name and the file or folder.
    if (line.words.size() != 3)
        throw UsageError{"Uso: velmora-cli cargar " + command.name + (command.takesFolder ? " CARPETA" : " ARCHIVO")};
    requireOptions(line, command.options);
    if (command.checkOptions) command.checkOptions(line);
    // Called only so that a bad --responder throws here; its result is discarded.
    answerOption(line);
    LoadExtras extras;
    extras.dryRun = line.flag("--validar");
    // A dry run is refused for any load that offersDryRun rejects.
    if (extras.dryRun && !offersDryRun(command))
        throw UsageError{"La carga " + command.name + " guarda antes de terminar: no admite --validar"};
    if (auto outcome = line.value("--resultado")) {
        // --resultado must carry a workbook extension and be writable in the same way as a log
        // file.
        checkWorkbookTarget("--resultado", *outcome);
        checkLogTarget(*outcome, "--resultado");
        extras.outcomePath = *outcome;
    }
    extras.columns = columnChoices(line);
    // The log check uses checkLogTarget's default option name, --log, in its messages.
    if (auto log = line.value("--log")) checkLogTarget(*log);
    return extras;
}

std::vector<ColumnChoice> columnChoices(const CommandLine& line) {
    const auto text = line.value("--columnas");
    if (!text) return {};
    try {
        // Parse failures reported as std::invalid_argument are turned into usage errors prefixed
        // with "--columnas: ".
        return parseColumnChoices(*text);
    } catch (const std::invalid_argument& e) {
        throw UsageError{std::string("--columnas: ") + e.what()};
    }
}

LoadExtras checkImportLine(const CommandLine& line, const ImportCommand& command) {
    // Apart from its own and the connection options, an import accepts only --columnas: no --log,
    // --resultado, --responder or --validar.
    allowOnly(line, optionNames(command.options, {"--columnas"}));
    if (line.words.size() != 3) throw UsageError{"Uso: velmora-cli importar " + command.name + " ARCHIVO"};
    // The date itself is discarded here; only a malformed --fecha throws.
    dateOption(line);
    if (command.checkOptions) command.checkOptions(line);
    LoadExtras extras;
    extras.columns = columnChoices(line);
    return extras;
}

}  // namespace velmora::cli::checks

// velmora-cli: the loads, downloads and tools of Velmora from a terminal.
#include "commands/commands.h"
#include "cli/connection.h"
#include "commands/export_commands.h"
#include "cli/leer.h"
#include "commands/load_line.h"
#include "commands/options.h"
#include "cli/plan_command.h"
#include "cli/terminal_port.h"
#include "data/fb.h"
#include "data/platform.h"
#include "erp/demo.h"
#include "frame/load_extras.h"
#include "frame/template_workbook.h"
#include "sheet/cells.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::cli {
namespace {

using checks::answerOption;
using checks::checkLogTarget;
using checks::checkWorkbookTarget;
using checks::optionNames;
using checks::requireOptions;

// The general options that consume the following argument as their value; the parser needs this
// list so that "--log salida.txt" does not count salida.txt as a command word.
const std::set<std::string> kValueOptions{"--perfil", "--datos",     "--servidor", "--empresa",
                                          "--usuario", "--log",      "--responder", "--resultado",
                                          "--columnas"};

// Shared by the load help and the import help, so both describe --columnas in the same words.
const char* kColumnsHelp =
    "  --columnas LISTA      columnas elegidas a mano, por encabezado o por letra:\n"
    "                        \"ARTICULO=Descripción,CLAVE=B\". Con --encabezados, las demás columnas se\n"
    "                        buscan por su encabezado (sin importar mayúsculas, acentos ni espacios);\n"
    "                        sin él, se leen en su letra de la plantilla.\n";

// Appended to the end of every command's help and to the general usage text.
const char* kConnectionHelp =
    "Conexión:\n"
    "  --perfil NOMBRE     perfil de ProgramData.xml, como en la ventana de acceso\n"
    "  --datos CARPETA     carpeta de datos, acceso local (en lugar de --perfil)\n"
    "  --servidor HOST     con --datos: acceso por un servidor Firebird con TCP/IP\n"
    "  --empresa NOMBRE    nombre corto de la empresa (por omisión, la primera de la lista)\n"
    "  --usuario NOMBRE    usuario (por omisión SYSDBA)\n"
    "  La contraseña se toma de la variable VELMORA_CLAVE; si no está, se pregunta sin eco.\n"
    "  Sin --perfil ni --datos se usa la carpeta ./demo-data.\n";

// The general options that take a value and those of every load and download.
std::set<std::string> valueOptions() {
    // The union of the general value options with every load, download, import and export option
    // marked takesValue and the plan's own; the set removes an option that several commands share.
    std::set<std::string> names = kValueOptions;
    for (const auto& c : loadCommands())
        for (const OptionHelp& o : c.options)
            if (o.takesValue) names.insert(o.name);
    for (const auto& c : downloadCommands())
        for (const OptionHelp& o : c.options)
            if (o.takesValue) names.insert(o.name);
    for (const auto& c : importCommands())
        for (const OptionHelp& o : c.options)
            if (o.takesValue) names.insert(o.name);
    for (const auto& c : exportCommands())
        for (const OptionHelp& o : c.options)
            if (o.takesValue) names.insert(o.name);
    names.insert(kPlanValueOptions.begin(), kPlanValueOptions.end());
    return names;
}

// The command names under each heading come from the command tables, so a command added to a table
// appears here with no change to this text.
std::string usageText() {
    std::ostringstream text;
    text << "Uso: velmora-cli [conexión] COMANDO [argumentos] [opciones]\n\n"
            "Comandos:\n"
            "  demo CARPETA [--reemplazar]      crea una carpeta de datos de demostración\n"
            "  empresas                         empresas que el usuario puede abrir\n"
            "  leer ARCHIVO                     cómo se lee un libro: filas de la región y sus celdas\n"
            "  cargar CARGA ARCHIVO [opciones]  carga un libro en la empresa\n"
            "  descargar DESCARGA DESTINO       escribe un catálogo en un libro nuevo (.xlsx, .xls o .csv)\n"
            "  plantilla CARGA DESTINO          escribe el libro plantilla de una carga (.xlsx, .xls o .csv)\n"
            "  importar DOCUMENTO ARCHIVO       crea un documento del ERP desde un libro y lo aplica\n"
            "  exportar DOCUMENTO DESTINO       escribe documentos del ERP en un libro nuevo (.xlsx, .xls o .csv)\n"
            "  plan nuevo CARPETA               escribe el plan de carga de una carpeta de libros\n"
            "  plan ejecutar PLAN               ejecuta en orden las cargas de un plan (\"velmora-cli plan --help\")\n\n"
            "Cargas:    ";
    for (const auto& c : loadCommands()) text << c.name << " ";
    text << "\nDescargas: ";
    for (const auto& c : downloadCommands()) text << c.name << " ";
    text << "\nDocumentos: ";
    for (const auto& c : importCommands()) text << c.name << " ";
    text << "\nExportaciones: ";
    for (const auto& c : exportCommands()) text << c.name << " ";
    text << "\n\n"
         << kConnectionHelp
         << "\nOpciones generales:\n"
            "  --log ARCHIVO       guarda el log de la carga (UTF-8, como \"Guardar log como...\")\n"
            "  --responder si|no   respuesta a las preguntas Sí/No (sin ella, se pregunta en la terminal)\n"
            "  --validar           (cargar) recorre el libro completo y deshace todo al final: no guarda nada\n"
            "  --resultado ARCHIVO (cargar) copia del libro con la columna RESULTADO de cada fila\n"
            "  --columnas LISTA    (cargar, importar) columnas elegidas a mano: \"ARTICULO=Descripción,CLAVE=B\"\n"
            "  -h, --help          esta ayuda; \"velmora-cli cargar CARGA --help\" describe una carga\n\n"
            "El log va a la salida estándar; los mensajes y la barra de progreso, a la de errores.\n"
            "Códigos de salida: 0 terminado, 1 falla, 2 uso incorrecto, 3 cancelado (Ctrl-C).\n";
    return text.str();
}

// Pads each name to 22 characters so the texts line up: "--encabezados" (13 characters) gets 9
// spaces, "--empresa VALOR" (15) gets 7, and a name of 22 or more gets a single space.
void printOptions(const std::vector<OptionHelp>& options) {
    for (const OptionHelp& o : options) {
        std::string name = o.name + (o.takesValue ? " VALOR" : "");
        std::cout << "  " << name << std::string(name.size() < 22 ? 22 - name.size() : 1, ' ') << o.text << "\n";
    }
}

// A load from a folder: its usage line and options, no template and no --log.
void printFolderLoadHelp(const LoadCommand& command) {
    // A folder load takes CARPETA and lists only its own options and --responder, since it has no
    // template, log, dry run or result copy.
    std::cout << "Uso: velmora-cli [conexión] cargar " << command.name << " CARPETA";
    for (const OptionHelp& o : command.options) std::cout << " [" << o.name << (o.takesValue ? " VALOR" : "") << "]";
    std::cout << " [--responder si|no]\n\n" << command.description << "\n\nOpciones:\n";
    printOptions(command.options);
    std::cout << "\n" << kConnectionHelp;
}

void printLoadHelp(const LoadCommand& command) {
    // Folder loads have their own help, so the template part below never runs for them.
    if (command.takesFolder) return printFolderLoadHelp(command);
    std::cout << "Uso: velmora-cli [conexión] cargar " << command.name << " ARCHIVO";
    for (const OptionHelp& o : command.options) std::cout << " [" << o.name << (o.takesValue ? " VALOR" : "") << "]";
    std::cout << " [--log ARCHIVO]" << (offersDryRun(command) ? " [--validar]" : "")
              << " [--resultado ARCHIVO] [--columnas LISTA]\n\n"
              << command.description << "\n\nPlantilla (columnas del libro):\n";
    // Templates that name their own columns ("[A] ...") are shown as the tab lists them, hints included.
    const std::vector<std::string>& lines = command.templateColumns.lines;
    // If any line starts with "[", the lines already carry their letters and are printed as they
    // are; otherwise line i gets the letter 'A' + i, so the third line is shown as "C".
    const bool lettered =
        std::any_of(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("[", 0) == 0; });
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::cout << "  ";
        if (!lettered) std::cout << static_cast<char>('A' + i) << "  ";
        std::cout << lines[i] << "\n";
    }
    // The columns the template workbook marks: the load's own list, which the "(*)" of the
    // lines does not always match.
    std::cout << "Columnas obligatorias:";
    // The required columns come from the header the template workbook is built from, and index i
    // becomes its letter through ColumnLetters, where 0 gives "A".
    const std::vector<sheet::HeaderCell> header = templateHeader(command.templateColumns);
    // The first letter follows a space and later ones a comma: required columns 0 and 2 print " A,
    // C".
    const char* separator = " ";
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i].required) {
            std::cout << separator << sheet::ColumnLetters(static_cast<uint32_t>(i));
            separator = ", ";
        }
    std::cout << "\n";
    // The note about header matching appears only for loads that declare an --encabezados option.
    if (std::any_of(command.options.begin(), command.options.end(),
                    [](const OptionHelp& o) { return o.name == "--encabezados"; }))
        std::cout << "Con --encabezados, las columnas se buscan por su encabezado: en cualquier orden, sin importar\n"
                     "mayúsculas, acentos ni espacios, con columnas propias de más (--columnas las elige a mano).\n";
    std::cout << "\nOpciones:\n";
    printOptions(command.options);
    std::cout << "  --log ARCHIVO         guarda el log como \"Guardar log como...\"\n";
    // --validar appears in both the usage line and the option list only when offersDryRun accepts
    // the command, keeping the two parts consistent.
    if (offersDryRun(command))
        std::cout << "  --validar             recorre el libro completo y deshace todo al final: no guarda nada\n";
    std::cout << "  --resultado ARCHIVO   copia del libro con la columna RESULTADO de cada fila\n";
    std::cout << kColumnsHelp << "\n" << kConnectionHelp;
}

// The downloads and the document exports ("exportar") share their command shape.
struct WriteVerb {
    const char* verb;     // "descargar"
    const char* missing;  // the usage text when the name is missing
    const char* unknown;  // "Descarga desconocida: "
    // Returns the table the verb searches, so one run function serves both descargar with
    // downloadCommands and exportar with exportCommands.
    const std::vector<DownloadCommand>& (*commands)();
};

// The default verb of runDownloadCommand.
const WriteVerb kDownloadVerb{"descargar", "Falta la DESCARGA: velmora-cli descargar DESCARGA DESTINO",
                              "Descarga desconocida: ", downloadCommands};
const WriteVerb kExportVerb{"exportar", "Falta el DOCUMENTO: velmora-cli exportar DOCUMENTO DESTINO",
                            "Documento desconocido: ", exportCommands};

void printDownloadHelp(const DownloadCommand& command, const WriteVerb& verb) {
    // A folder target has no extension rule and is not replaced, so only the file form mentions
    // .xlsx, .xls or .csv.
    if (command.takesFolder)
        std::cout << "Uso: velmora-cli [conexión] " << verb.verb << " " << command.name << " CARPETA\n\n"
                  << command.description << "\n";
    else
        std::cout << "Uso: velmora-cli [conexión] " << verb.verb << " " << command.name << " DESTINO\n\n"
                  << command.description << "\nDESTINO termina en .xlsx, .xls o .csv; un archivo existente se reemplaza.\n";
    if (!command.options.empty()) {
        std::cout << "\nOpciones:\n";
        printOptions(command.options);
    }
    std::cout << "\n" << kConnectionHelp;
}

void printImportHelp(const ImportCommand& command) {
    std::cout << "Uso: velmora-cli [conexión] importar " << command.name << " ARCHIVO";
    for (const OptionHelp& o : command.options) std::cout << " [" << o.name << (o.takesValue ? " VALOR" : "") << "]";
    std::cout << "\n\n" << command.description << "\n\nPlantilla y notas de la ventana:\n";
    for (const std::string& label : command.labels) std::cout << "  " << label << "\n";
    std::cout << "\nOpciones:\n";
    printOptions(command.options);
    std::cout << kColumnsHelp;
    std::cout << "\nCódigos de salida: ";
    // A command with no exit-code text of its own gets this general description.
    if (command.exitCodes.empty())
        std::cout << "0 documento creado y aplicado; 1 folio registrado, falta de folio o falla\n"
                     "(también la de un procedimiento del ERP después de grabar el documento); 2 uso incorrecto.\n\n";
    else
        std::cout << command.exitCodes << "\n\n";
    std::cout << kConnectionHelp;
}

// A linear search by exact name that returns the first match, or nullptr when there is none; every
// caller turns nullptr into a UsageError naming the word it looked for.
template <typename Command>
const Command* find(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& c : commands)
        if (c.name == name) return &c;
    return nullptr;
}

int runDemo(const CommandLine& line) {
    // Help is answered before the option and argument checks, so "demo --help" works with any
    // other arguments.
    if (line.help) {
        std::cout << "Uso: velmora-cli demo CARPETA [--reemplazar]\n\n"
                     "Crea CARPETA/System/Config.fdb, las empresas CARPETA/DEMO.fdb y CARPETA/PRUEBAS.fdb\n"
                     "y CARPETA/Microsip/ProgramData.xml con el perfil local \"Demo\".\n"
                     "En CARPETA/Plan deja los libros de una empresa pequeña y su plan.txt, que\n"
                     "\"velmora-cli plan ejecutar CARPETA/Plan/plan.txt\" carga en PRUEBAS.\n"
                     "Una carpeta existente no se toca, salvo con --reemplazar.\n";
        return kExitOk;
    }
    // --reemplazar is the only option accepted here; any other option is a usage error.
    allowOnly(line, optionNames({}, {"--reemplazar"}));
    // Exactly two words, "demo" and the folder; a missing folder or an extra word is a usage
    // error.
    if (line.words.size() != 2) throw UsageError{"Uso: velmora-cli demo CARPETA [--reemplazar]"};
    erp::DemoSummary summary = erp::createDemo(line.words[1], line.flag("--reemplazar"));
    std::cout << "Datos de demostración en " << summary.folder.string() << "\n";
    for (const auto& file : summary.files) std::cout << "  " << file.string() << "\n";
    return kExitOk;
}

// Reads the workbook with no connection, so the connection options are not accepted here.
int runLeerCommand(const CommandLine& line) {
    if (line.help) {
        std::cout << "Uso: velmora-cli leer ARCHIVO\n\nMuestra cómo lee el programa un libro: en la primera línea el "
                     "número de filas\nde la región actual alrededor de A1, luego cada fila con sus textos separados "
                     "por tabuladores.\n";
        return kExitOk;
    }
    allowOnly(line, optionNames({}, {}));
    // The exit code is runLeer's own: 0 when read, 1 when reading failed.
    if (line.words.size() != 2) throw UsageError{"Uso: velmora-cli leer ARCHIVO"};
    return runLeer(line.words[1], std::cout, std::cerr);
}

// Signs in and lists the companies without opening any of them, so no company connection or
// version check is involved.
int runCompanies(const CommandLine& line, TerminalPort& port) {
    if (line.help) {
        std::cout << "Uso: velmora-cli [conexión] empresas\n\nLista las empresas que el usuario puede abrir.\n\n"
                  << kConnectionHelp;
        return kExitOk;
    }
    allowOnly(line, optionNames({}, {}));
    Session session;
    // resolveSession and signIn have already reported the reason, so only the failure code remains
    // to be returned.
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    std::vector<std::string> companies;
    if (!signIn(dm, port, session, companies)) return kExitFailure;
    for (const std::string& name : companies) std::cout << name << "\n";
    return kExitOk;
}

// Stopped is reported with the usage code, and every result not listed here, including any added
// later to RunResult, maps to failure.
int exitCode(RunResult result) {
    switch (result) {
    case RunResult::Completed: return kExitOk;
    case RunResult::Cancelled: return kExitCancelled;
    case RunResult::Stopped: return kExitUsage;
    default: return kExitFailure;
    }
}


// The summary of the last load goes to standard error, and only when one exists.
void printSummary() {
    if (const auto& summary = lastLoadSummary()) std::cerr << summary->text() << "\n";
}

int runTemplateCommand(const CommandLine& line) {
    // The load name is resolved before help is checked, so "plantilla --help" without a load, or
    // with an unknown one, is a usage error.
    if (line.words.size() < 2) throw UsageError{"Falta la CARGA: velmora-cli plantilla CARGA DESTINO"};
    const LoadCommand* command = find(loadCommands(), line.words[1]);
    // Folder loads have no template, so they are rejected as if unknown.
    if (!command || command->takesFolder) throw UsageError{"Carga desconocida: " + line.words[1]};
    if (line.help) {
        std::cout << "Uso: velmora-cli plantilla " << command->name << " DESTINO\n\n"
                  << "Escribe un libro con los encabezados de la plantilla de la carga: las columnas obligatorias\n"
                     "en negritas sobre fondo amarillo, los valores admitidos como notas (.xlsx).\n"
                     "DESTINO termina en .xlsx, .xls o .csv; un archivo existente se reemplaza.\n";
        return kExitOk;
    }
    allowOnly(line, optionNames({}, {}));
    if (line.words.size() != 3) throw UsageError{"Uso: velmora-cli plantilla " + command->name + " DESTINO"};
    // Both target checks run before anything is written, so a bad DESTINO leaves no file behind.
    checkWorkbookTarget("DESTINO", line.words[2]);
    checkLogTarget(line.words[2], "DESTINO");
    writeTemplateWorkbook(line.words[2], command->templateColumns);
    // The confirmation goes to standard error, leaving standard output empty.
    std::cerr << "Plantilla guardada en: " << line.words[2] << "\n";
    return kExitOk;
}

int runLoad(const CommandLine& line, TerminalPort& port) {
    // As with plantilla, the load name must be valid before its help can be shown.
    if (line.words.size() < 2) throw UsageError{"Falta la CARGA: velmora-cli cargar CARGA ARCHIVO"};
    const LoadCommand* command = find(loadCommands(), line.words[1]);
    if (!command) throw UsageError{"Carga desconocida: " + line.words[1]};
    if (line.help) {
        printLoadHelp(*command);
        return kExitOk;
    }
    // Option and argument checks run before any connection, so a usage error costs no sign-in.
    const LoadExtras extras = checks::checkLoadLine(line, *command);  // the same checks as a plan step
    const LoadRequest request{line.words[2], line.flag("--encabezados")};
    if (command->warning) {
        // A non-empty warning ends the run with the usage code before any answer option is set or
        // any connection is made.
        if (auto warning = command->warning(request, line)) {
            port.message(*warning, "Quorva", Icon::Warning);
            return kExitUsage;
        }
    }
    port.setAnswer(answerOption(line));
    // The log target is checked and registered with the port before the connection, so a bad path
    // fails before any database work.
    if (auto log = line.value("--log")) {
        checkLogTarget(*log);
        port.setSaveFile("Guardar log como...", *log);
    }

    Session session;
    // Each early return below follows a failure the connection functions have already reported to
    // the user.
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    if (!openCompany(line, dm, port, session)) return kExitFailure;
    LoadLog log;
    // Each log line goes through writeLogLine as it is produced, rather than only at the end of
    // the run.
    log.onLine(writeLogLine);
    // Armed only after the connection succeeds and just before the load runs.
    cancelOnInterrupt();
    // The extras from the checks stay in effect for as long as this object lives, which covers the
    // whole of command->run.
    ScopedLoadExtras scope(extras);
    const RunResult result = command->run(dm, port, log, request, line);
    // Printed whatever the result, so a cancelled or failed load still shows its summary.
    printSummary();
    return exitCode(result);
}

// Serves both descargar and exportar; the verb supplies the command table and the texts for a
// missing or unknown name.
int runDownloadCommand(const CommandLine& line, TerminalPort& port, const WriteVerb& verb = kDownloadVerb) {
    if (line.words.size() < 2) throw UsageError{verb.missing};
    const DownloadCommand* command = find(verb.commands(), line.words[1]);
    if (!command) throw UsageError{verb.unknown + line.words[1]};
    if (line.help) {
        printDownloadHelp(*command, verb);
        return kExitOk;
    }
    // Besides the command's own options, only --responder is accepted; there is no --log for
    // downloads.
    allowOnly(line, optionNames(command->options, {"--responder"}));
    if (line.words.size() != 3)
        throw UsageError{"Uso: velmora-cli " + std::string(verb.verb) + " " + command->name +
                         (command->takesFolder ? " CARPETA" : " DESTINO")};
    // Checks the options marked required, then the command's own checks, all before the
    // connection.
    requireOptions(line, command->options);
    if (command->checkOptions) command->checkOptions(line);
    // Only a file target is checked for its extension; a folder target is passed to the command as
    // given.
    if (!command->takesFolder) checkWorkbookTarget("DESTINO", line.words[2]);
    port.setAnswer(answerOption(line));
    // A download into a folder asks for no target file.
    if (!command->takesFolder) port.setSaveFile("Guardar archivo como...", line.words[2]);

    Session session;
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    if (!openCompany(line, dm, port, session)) return kExitFailure;
    cancelOnInterrupt();
    // Saved is the only result that maps to success; results other than Saved and Cancelled become
    // a failure.
    switch (command->run(dm, port, line)) {
    case DownloadResult::Saved: return kExitOk;
    case DownloadResult::Cancelled: return kExitCancelled;
    default: return kExitFailure;
    }
}

// A document window from its options: no cancel, the log on stdout, the boxes on stderr.
int runImportCommand(const CommandLine& line, TerminalPort& port) {
    if (line.words.size() < 2) throw UsageError{"Falta el DOCUMENTO: velmora-cli importar DOCUMENTO ARCHIVO"};
    const ImportCommand* command = find(importCommands(), line.words[1]);
    if (!command) throw UsageError{"Documento desconocido: " + line.words[1]};
    if (line.help) {
        printImportHelp(*command);
        return kExitOk;
    }
    // Checked before anything is opened, so a usage error never reaches the database.
    const LoadExtras extras = checks::checkImportLine(line, *command);  // before anything opens

    Session session;
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    if (!openCompany(line, dm, port, session)) return kExitFailure;
    // The document's log lines are printed through the same writer the loads use.
    auto print = writeLogLine;
    ScopedLoadExtras scope(extras);
    const documents::ImportResult result = command->run(dm, port, print, line.words[2], line);
    // Every result other than Completed, whether a registered folio or a failure, exits with the
    // failure code.
    return result == documents::ImportResult::Completed ? kExitOk : kExitFailure;
}

int run(const std::vector<std::string>& args) {
    // Messages and the progress display of the port go to standard error, keeping standard output
    // for logs and listings.
    TerminalPort port(std::cerr);
    platform::installTerminationHandlers();
    try {
        // Parsed with the full set of value options, so an option's value is never mistaken for a
        // command word.
        CommandLine line = parseCommandLine(args, valueOptions());
        // With no command, --help prints the usage text to standard output and succeeds, while a
        // bare call prints it to standard error as a usage error.
        if (line.words.empty()) {
            (line.help ? std::cout : std::cerr) << usageText();
            return line.help ? kExitOk : kExitUsage;
        }
        const std::string& command = line.words[0];
        if (command == "demo") return runDemo(line);
        if (command == "leer") return runLeerCommand(line);
        if (command == "empresas") return runCompanies(line, port);
        if (command == "cargar") return runLoad(line, port);
        if (command == "descargar") return runDownloadCommand(line, port);
        if (command == "plantilla") return runTemplateCommand(line);
        if (command == "importar") return runImportCommand(line, port);
        // Exports reuse the download path and differ only in their verb and command table.
        if (command == "exportar") return runDownloadCommand(line, port, kExportVerb);
        if (command == "plan") return runPlanCommand(line, port);
        throw UsageError{"Comando desconocido: " + command};
    } catch (const UsageError& e) {
        std::cerr << e.text << "\n\"velmora-cli --help\" muestra la ayuda.\n";
        return kExitUsage;
    } catch (const std::exception& e) {
        // The general error report.
        port.hideProgress();
        std::cerr << terminalText(e.what()) << "\n";
        return kExitFailure;
    }
}

}  // namespace
}  // namespace velmora::cli

int main(int argc, char** argv) {
    // The console is prepared before any output, and the arguments come from the platform layer
    // rather than straight from argv.
    velmora::platform::prepareConsole();
    return velmora::cli::run(velmora::platform::arguments(argc, argv));
}

/*
 * Runs the two "plan" subcommands: nuevo writes CARPETA/plan.txt from plan::newPlan, and ejecutar
 * reads a plan, checks it, connects to the company and runs its steps through plan::runPlan. A run
 * rejects bad options and a plan with any problem, each printed with its line, before a session
 * opens, so no step runs from a plan with errors. While the steps run, callbacks write a header
 * per step to stdout and a result line per step to stderr. The per-step --responder and --log
 * reach PlanSteps through the shared TerminalPort. At the end the report is written, and when the
 * run returns a resumeFrom step a command that resumes there is printed.
 */
#include "cli/plan_command.h"

#include "cli/connection.h"
#include "cli/terminal_port.h"
#include "commands/load_line.h"
#include "commands/plan_steps.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace velmora::cli {

// Only --desde is listed here as an option of "plan" that takes a value.
const std::set<std::string> kPlanValueOptions{"--desde"};

namespace {

namespace fs = std::filesystem;

// The exit codes named at the end of this text are the values runSteps returns: kExitOk,
// kExitFailure, kExitUsage (bad options or plan problems) and kExitCancelled.
const char* kPlanHelp =
    "Uso: velmora-cli plan nuevo CARPETA [--reemplazar]\n"
    "     velmora-cli [conexión] plan ejecutar PLAN [--validar] [--desde N] [--csv] [--responder si|no]\n\n"
    "Un plan (plan.txt, UTF-8) mueve una empresa completa: una carga por línea,\n"
    "  CARGA ARCHIVO [opciones como en velmora-cli cargar o importar]\n"
    "con comentarios tras \"#\" y las palabras con espacios entre comillas dobles. Las rutas relativas\n"
    "parten de la carpeta del plan. Una línea \"empresa NOMBRE\" elige la empresa cuando la línea de\n"
    "comandos no lleva --empresa (--empresa manda sobre ella).\n\n"
    "nuevo     escribe CARPETA/plan.txt con los libros de la carpeta cuyo nombre empieza con el de\n"
    "          una carga (articulos*.xlsx, clientes.csv ...), en orden de dependencias, con las opciones\n"
    "          de cada carga como comentarios.\n"
    "ejecutar  revisa cada línea antes de ejecutar nada (la carga existe, el archivo existe, las\n"
    "          opciones son válidas y están las necesarias; cada problema con su número de línea, salida 2)\n"
    "          y ejecuta las cargas en orden, cada una como velmora-cli cargar o importar: su transacción,\n"
    "          su log y sus pasos finales. Se detiene en la primera que falla o se cancela y muestra el\n"
    "          comando que continúa desde ella.\n"
    "  --validar   recorre cada carga y la deshace al terminar. Los pasos siguientes se revisan contra la\n"
    "              empresa tal como está, sin las filas de los pasos anteriores. Las cargas que guardan antes\n"
    "              de terminar (políticas, rfc-lco, imágenes, documentos) no se ejecutan.\n"
    "  --desde N   empieza en el paso N (los pasos se cuentan desde 1, sin comentarios).\n"
    "  --csv       el informe en .csv en lugar de .xlsx.\n\n"
    "Junto al plan queda el informe plan-AAAAMMDD-HHMMSS.xlsx (una fila por paso: carga, archivo, filas\n"
    "leídas, ignoradas, con cambios, sin observaciones, tiempo y resultado: TERMINADO, FALLA, CANCELADO o\n"
    "NO EJECUTADO) y la carpeta plan-AAAAMMDD-HHMMSS con el log completo de cada paso.\n"
    "El log de cada paso va a la salida estándar; en la de errores, una línea por paso al terminar y el total.\n"
    "Códigos de salida: 0 todos los pasos terminados, 1 falla, 2 uso incorrecto o plan con problemas,\n"
    "3 cancelado (Ctrl-C).\n";

// Quotes a word for a POSIX shell only when it needs it: "plan.txt" stays as is, "mi plan.txt"
// becomes 'mi plan.txt', and an empty word becomes '' so it still counts as an argument.
std::string shellWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t'\"\\$`*?&;|<>()#") == std::string::npos) return word;
    std::string out = "'";
    // Inside single quotes nothing can be escaped, so each ' closes the quote, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command that runs the plan again from step `from`, with the same connection.
std::string resumeCommand(const CommandLine& line, int from) {
    // Only the connection options that were given are copied, each with its value quoted by
    // shellWord.
    std::string command = "velmora-cli";
    for (const char* option : {"--perfil", "--datos", "--servidor", "--empresa", "--usuario"})
        if (auto value = line.value(option)) command += std::string(" ") + option + " " + shellWord(*value);
    // The plan path is repeated exactly as it was typed, so the printed command works from the
    // same working directory.
    command += " plan ejecutar " + shellWord(line.words.at(2));
    if (line.flag("--validar")) command += " --validar";
    if (line.flag("--csv")) command += " --csv";
    if (auto answer = line.value("--responder")) command += " --responder " + *answer;
    // runSteps passes the original command line here, not the copy that took --empresa from the
    // plan, so the plan's "empresa" line applies again when the command is run.
    return command + " --desde " + std::to_string(from);
}

// Writes the plan file; it never connects to a company.
int runNew(const CommandLine& line) {
    allowOnly(line, {"--reemplazar"});
    if (line.words.size() != 3) throw UsageError{"Uso: velmora-cli plan nuevo CARPETA [--reemplazar]"};
    const fs::path folder = line.words[2];
    // The error_code overloads make a filesystem failure read as false instead of throwing, so an
    // unreadable path reports that the folder does not exist.
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw UsageError{"No existe la carpeta: " + folder.string()};
    const fs::path file = folder / "plan.txt";
    if (fs::exists(file, error) && !line.flag("--reemplazar"))
        throw UsageError{"Ya existe " + file.string() + " (use --reemplazar para escribirlo de nuevo)"};
    const plan::NewPlan made = plan::newPlan(folder, planKinds());
    // Binary mode writes the plan text byte for byte, with no line-end translation, and trunc
    // replaces an existing plan when --reemplazar allowed it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << made.text;
    out.close();
    // The check comes after close() so that a failure while flushing the last bytes is also
    // reported.
    if (!out) throw std::runtime_error("No se pudo escribir el archivo: " + file.string());
    // The workbooks that matched no load are only reported; they do not stop the plan from being
    // written.
    for (const std::string& skipped : made.skipped)
        std::cerr << "Sin carga que empiece como su nombre, no entra al plan: " << skipped << "\n";
    std::cerr << "Plan con " << made.steps << " cargas guardado en: " << file.string() << "\n";
    return kExitOk;
}

// The option checks, the plan checks and the --desde range check all run before a session opens,
// so a usage error never leaves a connection behind.
int runSteps(const CommandLine& commandLine, TerminalPort& port) {
    std::set<std::string> known{"--validar", "--desde", "--csv", "--responder"};
    known.insert(kConnectionOptions.begin(), kConnectionOptions.end());
    allowOnly(commandLine, known);
    if (commandLine.words.size() != 3)
        throw UsageError{"Uso: velmora-cli [conexión] plan ejecutar PLAN [--validar] [--desde N] [--csv]"};
    // The command's --responder becomes the default answer for every step; the callback given to
    // PlanSteps below uses it.
    const std::optional<bool> answer = checks::answerOption(commandLine);
    int from = 1;
    if (auto text = commandLine.value("--desde")) {
        auto number = digits(*text, 0, text->size());
        // At most four digits and at least 1: "--desde 0", "--desde -1" and "--desde 12345" are
        // usage errors, and the length limit keeps the number within an int.
        if (text->empty() || text->size() > 4 || !number || *number < 1)
            throw UsageError{"--desde lleva el número de un paso (1, 2, ...): " + *text};
        from = *number;
    }

    const std::vector<plan::LoadKind> kinds = planKinds();
    const plan::Plan plan = plan::readPlan(commandLine.words[2], kinds);
    // The range check applies only to a plan without problems: with 5 steps, "--desde 7" fails
    // with "el plan tiene 5 pasos", while a plan with problems is reported below instead.
    if (plan.problems.empty() && from > static_cast<int>(plan.steps.size()))
        throw UsageError{"--desde " + std::to_string(from) + ": el plan tiene " + std::to_string(plan.steps.size()) +
                         " pasos"};
    if (!plan.problems.empty()) {
        for (const plan::PlanProblem& problem : plan.problems)
            std::cerr << plan.file.string() << (problem.line ? ":" + std::to_string(problem.line) : "") << ": "
                      << problem.text << "\n";
        std::cerr << "El plan tiene " << plan.problems.size() << (plan.problems.size() == 1 ? " problema" : " problemas")
                  << ": no se ejecutó ninguna carga.\n";
        return kExitUsage;
    }
    // The report names come from the current time, so two runs started in different seconds write
    // separate reports and log folders beside the plan.
    const plan::ReportFiles files =
        plan::reportFiles(plan.file, commandLine.flag("--csv") ? ".csv" : ".xlsx", std::time(nullptr));
    // The report target is checked before the session opens and before any step runs.
    checks::checkLogTarget(files.workbook.string(), "Informe del plan");

    // The company: --empresa, else the plan's "empresa" line, else the first of the list.
    CommandLine line = commandLine;
    // --empresa on the command line wins; the plan's company fills it in only when it is absent.
    if (!line.value("--empresa") && plan.company) line.values["--empresa"] = *plan.company;
    Session session;
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    if (!openCompany(line, dm, port, session)) return kExitFailure;

    const bool validate = line.flag("--validar");
    if (validate)
        std::cerr << "Validación: cada paso se deshace al terminar. Los pasos siguientes se revisan contra la empresa "
                     "tal como está, sin las filas de los pasos anteriores.\n";
    // total is captured by both callbacks so that each line can show "n/total".
    const std::size_t total = plan.steps.size();
    plan::RunOptions options;
    options.from = from;
    options.validate = validate;
    options.onStepStart = [total](const plan::PlanStep& step) {
        std::cout << "# Paso " << step.number << "/" << total << " (línea " << step.line << "): " << step.load << " "
                  << step.file << std::endl;
    };
    options.onStepEnd = [total, &port](const plan::PlanStep& step, const plan::StepResult& result) {
        // The progress bar is cleared before the result line is written, so that line does not
        // land in the middle of the bar.
        port.hideProgress();
        std::cerr << plan::stepLine(step, result, total) << std::endl;
    };
    // The interrupt handler is installed only now, after all the checks, just before the steps
    // start.
    cancelOnInterrupt();
    PlanSteps steps(dm, port, [&port, answer](const CommandLine& step, bool load) {
        auto own = checks::answerOption(step);
        // The step's own --responder wins over the command's; when neither is given, the answer is
        // cleared and askYesNo falls back to the terminal or to "No".
        port.setAnswer(own ? own : answer);
        // An absent --log sets an empty path, which TerminalPort::chooseSaveFile treats as a
        // cancelled save dialog.
        if (load) port.setSaveFile("Guardar log como...", step.value("--log").value_or(""));
    });
    auto runner = [&steps](const plan::PlanStep& step, bool validate, LoadLog& log) {
        log.onLine(writeLogLine);
        plan::StepResult result = steps(step, validate, log);
        // The step's stdout log is flushed before onStepEnd writes its line to stderr, so the two
        // streams appear in order.
        std::cout.flush();
        return result;
    };
    const plan::PlanRun run = plan::runPlan(plan, kinds, options, runner);
    std::cerr << plan::totalLine(run) << "\n";
    plan::writeReport(plan, run, files);
    std::cerr << "Informe del plan: " << files.workbook.string() << "\n"
              << "Logs de los pasos: " << files.logFolder.string() << "\n";
    if (run.resumeFrom)
        std::cerr << "Para continuar desde el paso " << *run.resumeFrom << ": " << resumeCommand(commandLine, *run.resumeFrom)
                  << "\n";
    // A failed step takes precedence over a cancellation: a run with both ends with kExitFailure.
    for (const plan::StepResult& result : run.results)
        if (result.outcome == plan::StepOutcome::Failed) return kExitFailure;
    return run.cancelled ? kExitCancelled : kExitOk;
}

}  // namespace

// With --help the text goes to stdout and the exit is success; with no subcommand the same text
// goes to stderr as a usage error.
int runPlanCommand(const CommandLine& line, TerminalPort& port) {
    if (line.help || line.words.size() < 2) {
        (line.help ? std::cout : std::cerr) << kPlanHelp;
        return line.help ? kExitOk : kExitUsage;
    }
    if (line.words[1] == "nuevo") return runNew(line);
    if (line.words[1] == "ejecutar") return runSteps(line, port);
    throw UsageError{"plan lleva nuevo o ejecutar: " + line.words[1]};
}

}  // namespace velmora::cli

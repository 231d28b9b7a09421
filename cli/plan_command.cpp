#include "cli/plan_command.h"

#include "cli/commands.h"
#include "cli/connection.h"
#include "cli/load_line.h"
#include "cli/terminal_port.h"
#include "plan/plan_run.h"

#include <filesystem>
#include <fstream>
#include <iostream>

namespace velmora::cli {

const std::set<std::string> kPlanValueOptions{"--desde"};

namespace {

namespace fs = std::filesystem;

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

template <typename Command>
const Command* named(const std::vector<Command>& commands, const std::string& name) {
    for (const Command& c : commands)
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<plan::OptionNote> notes(const std::vector<OptionHelp>& options) {
    std::vector<plan::OptionNote> all;
    for (const OptionHelp& o : options) all.push_back({o.name, o.takesValue, o.text});
    return all;
}

std::set<std::string> valueNames(const std::vector<OptionHelp>& options) {
    std::set<std::string> names{"--log", "--resultado", "--responder", "--columnas"};
    names.insert(kConnectionOptions.begin(), kConnectionOptions.end());
    for (const OptionHelp& o : options)
        if (o.takesValue) names.insert(o.name);
    return names;
}

// A plan line as the command line its load would have: "cargar clientes RUTA opciones",
// the files it writes (--log, --resultado) taken against the plan's folder.
CommandLine stepCommandLine(const plan::PlanStep& step, const char* verb, const std::vector<OptionHelp>& options) {
    std::vector<std::string> args{verb, step.load, step.path.string()};
    args.insert(args.end(), step.options.begin(), step.options.end());
    CommandLine line = parseCommandLine(args, valueNames(options));
    if (line.help) throw UsageError{"--help no va en un plan"};
    for (const std::string& connection : kConnectionOptions)
        if (line.value(connection))
            throw UsageError{"Las opciones de conexión van en la línea de comandos del plan: " + connection};
    if (line.flag("--validar")) throw UsageError{"--validar va en la línea de comandos del plan, para todos los pasos"};
    for (const char* option : {"--log", "--resultado"})
        if (auto value = line.value(option); value && fs::path(*value).is_relative())
            line.values[option] = (step.folder / *value).string();
    return line;
}

std::optional<std::string> checkLoadStep(const plan::PlanStep& step) {
    try {
        if (const LoadCommand* command = named(loadCommands(), step.load)) {
            CommandLine line = stepCommandLine(step, "cargar", command->options);
            checks::checkLoadLine(line, *command);
            if (command->warning)
                if (auto warning = command->warning({step.path.string(), line.flag("--encabezados")}, line))
                    return warning;
        } else if (const ImportCommand* command = named(importCommands(), step.load)) {
            checks::checkImportLine(stepCommandLine(step, "importar", command->options), *command);
        }
    } catch (const UsageError& e) {
        return e.text;
    }
    return std::nullopt;
}

std::string shellWord(const std::string& word) {
    if (!word.empty() && word.find_first_of(" \t'\"\\$`*?&;|<>()#") == std::string::npos) return word;
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command that runs the plan again from step `from`, with the same connection.
std::string resumeCommand(const CommandLine& line, int from) {
    std::string command = "velmora-cli";
    for (const char* option : {"--perfil", "--datos", "--servidor", "--empresa", "--usuario"})
        if (auto value = line.value(option)) command += std::string(" ") + option + " " + shellWord(*value);
    command += " plan ejecutar " + shellWord(line.words.at(2));
    if (line.flag("--validar")) command += " --validar";
    if (line.flag("--csv")) command += " --csv";
    if (auto answer = line.value("--responder")) command += " --responder " + *answer;
    return command + " --desde " + std::to_string(from);
}

plan::StepOutcome outcomeOf(RunResult result) {
    switch (result) {
    case RunResult::Completed: return plan::StepOutcome::Finished;
    case RunResult::Cancelled: return plan::StepOutcome::Cancelled;
    default: return plan::StepOutcome::Failed;
    }
}

// The failure's text: the first failure box, else the first warning, else the log's last line.
std::string failureText(const plan::StepPort& port, const LoadLog& log) {
    std::string text = port.firstError();
    if (text.empty() && !log.lines().empty()) text = log.lines().back();
    return text;
}

// One step, as "cargar" or "importar" runs it on the plan's open company.
class StepRunner {
public:
    StepRunner(Tdm& dm, TerminalPort& port, std::optional<bool> answer) : dm_(dm), port_(port), answer_(answer) {}

    plan::StepResult operator()(const plan::PlanStep& step, bool validate, LoadLog& log) {
        log.onLine(writeLogLine);
        plan::StepPort port(port_);
        plan::StepResult result;
        try {
            if (const LoadCommand* command = named(loadCommands(), step.load))
                runLoad(*command, step, validate, log, port, result);
            else if (const ImportCommand* command = named(importCommands(), step.load))
                runImport(*command, step, log, port, result);
        } catch (const UsageError& e) {
            result.outcome = plan::StepOutcome::Failed;
            result.detail = e.text;
        } catch (const std::exception& e) {
            port_.hideProgress();
            result.outcome = plan::StepOutcome::Failed;
            result.detail = e.what();
            port_.message(e.what(), "", Icon::Error);
        }
        std::cout.flush();
        return result;
    }

private:
    void runLoad(const LoadCommand& command, const plan::PlanStep& step, bool validate, LoadLog& log,
                 plan::StepPort& port, plan::StepResult& result) {
        const CommandLine line = stepCommandLine(step, "cargar", command.options);
        LoadExtras extras = checks::checkLoadLine(line, command);
        extras.dryRun = validate;
        const LoadRequest request{step.path.string(), line.flag("--encabezados")};
        if (command.warning)
            if (auto warning = command.warning(request, line)) {
                port.message(*warning, "Quorva", Icon::Warning);
                result.outcome = plan::StepOutcome::Failed;
                result.detail = *warning;
                return;
            }
        answer(line);
        port_.setSaveFile("Guardar log como...", line.value("--log").value_or(""));
        ScopedLoadExtras scope(extras);
        setLastLoadSummary(std::nullopt);
        const RunResult run = command.run(dm_, port, log, request, line);
        result.outcome = outcomeOf(run);
        result.summary = lastLoadSummary();
        if (result.outcome == plan::StepOutcome::Failed) result.detail = failureText(port, log);
        if (result.outcome == plan::StepOutcome::Cancelled) result.detail = "PROCESO CANCELADO POR EL USUARIO";
    }

    void runImport(const ImportCommand& command, const plan::PlanStep& step, LoadLog& log, plan::StepPort& port,
                   plan::StepResult& result) {
        const CommandLine line = stepCommandLine(step, "importar", command.options);
        const LoadExtras extras = checks::checkImportLine(line, command);
        answer(line);
        ScopedLoadExtras scope(extras);
        setLastLoadSummary(std::nullopt);
        const documents::ImportResult run =
            command.run(dm_, port, [&log](const std::string& text) { log.add(text); }, step.path.string(), line);
        result.outcome = run == documents::ImportResult::Completed ? plan::StepOutcome::Finished : plan::StepOutcome::Failed;
        if (result.outcome == plan::StepOutcome::Failed) result.detail = failureText(port, log);
    }

    void answer(const CommandLine& line) {
        auto own = checks::answerOption(line);
        port_.setAnswer(own ? own : answer_);
    }

    Tdm& dm_;
    TerminalPort& port_;
    std::optional<bool> answer_;
};

int runNew(const CommandLine& line) {
    allowOnly(line, {"--reemplazar"});
    if (line.words.size() != 3) throw UsageError{"Uso: velmora-cli plan nuevo CARPETA [--reemplazar]"};
    const fs::path folder = line.words[2];
    std::error_code error;
    if (!fs::is_directory(folder, error)) throw UsageError{"No existe la carpeta: " + folder.string()};
    const fs::path file = folder / "plan.txt";
    if (fs::exists(file, error) && !line.flag("--reemplazar"))
        throw UsageError{"Ya existe " + file.string() + " (use --reemplazar para escribirlo de nuevo)"};
    const plan::NewPlan made = plan::newPlan(folder, planKinds());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << made.text;
    out.close();
    if (!out) throw std::runtime_error("No se pudo escribir el archivo: " + file.string());
    for (const std::string& skipped : made.skipped)
        std::cerr << "Sin carga que empiece como su nombre, no entra al plan: " << skipped << "\n";
    std::cerr << "Plan con " << made.steps << " cargas guardado en: " << file.string() << "\n";
    return kExitOk;
}

int runSteps(const CommandLine& commandLine, TerminalPort& port) {
    std::set<std::string> known{"--validar", "--desde", "--csv", "--responder"};
    known.insert(kConnectionOptions.begin(), kConnectionOptions.end());
    allowOnly(commandLine, known);
    if (commandLine.words.size() != 3)
        throw UsageError{"Uso: velmora-cli [conexión] plan ejecutar PLAN [--validar] [--desde N] [--csv]"};
    const std::optional<bool> answer = checks::answerOption(commandLine);
    int from = 1;
    if (auto text = commandLine.value("--desde")) {
        auto number = digits(*text, 0, text->size());
        if (text->empty() || text->size() > 4 || !number || *number < 1)
            throw UsageError{"--desde lleva el número de un paso (1, 2, ...): " + *text};
        from = *number;
    }

    const std::vector<plan::LoadKind> kinds = planKinds();
    const plan::Plan plan = plan::readPlan(commandLine.words[2], kinds);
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
    const plan::ReportFiles files =
        plan::reportFiles(plan.file, commandLine.flag("--csv") ? ".csv" : ".xlsx", std::time(nullptr));
    checks::checkLogTarget(files.workbook.string(), "Informe del plan");

    // The company: --empresa, else the plan's "empresa" line, else the first of the list.
    CommandLine line = commandLine;
    if (!line.value("--empresa") && plan.company) line.values["--empresa"] = *plan.company;
    Session session;
    if (!resolveSession(line, port, session)) return kExitFailure;
    Tdm dm;
    if (!openCompany(line, dm, port, session)) return kExitFailure;

    const bool validate = line.flag("--validar");
    if (validate)
        std::cerr << "Validación: cada paso se deshace al terminar. Los pasos siguientes se revisan contra la empresa "
                     "tal como está, sin las filas de los pasos anteriores.\n";
    const std::size_t total = plan.steps.size();
    plan::RunOptions options;
    options.from = from;
    options.validate = validate;
    options.onStepStart = [total](const plan::PlanStep& step) {
        std::cout << "# Paso " << step.number << "/" << total << " (línea " << step.line << "): " << step.load << " "
                  << step.file << std::endl;
    };
    options.onStepEnd = [total, &port](const plan::PlanStep& step, const plan::StepResult& result) {
        port.hideProgress();
        std::cerr << plan::stepLine(step, result, total) << std::endl;
    };
    cancelOnInterrupt();
    const plan::PlanRun run = plan::runPlan(plan, kinds, options, StepRunner(dm, port, answer));
    std::cerr << plan::totalLine(run) << "\n";
    plan::writeReport(plan, run, files);
    std::cerr << "Informe del plan: " << files.workbook.string() << "\n"
              << "Logs de los pasos: " << files.logFolder.string() << "\n";
    if (run.resumeFrom)
        std::cerr << "Para continuar desde el paso " << *run.resumeFrom << ": " << resumeCommand(commandLine, *run.resumeFrom)
                  << "\n";
    for (const plan::StepResult& result : run.results)
        if (result.outcome == plan::StepOutcome::Failed) return kExitFailure;
    return run.cancelled ? kExitCancelled : kExitOk;
}

}  // namespace

std::vector<plan::LoadKind> planKinds() {
    std::vector<plan::LoadKind> kinds;
    for (const LoadCommand& command : loadCommands())
        kinds.push_back({command.name, command.takesFolder, !command.takesFolder && offersDryRun(command),
                         notes(command.options), checkLoadStep});
    for (const ImportCommand& command : importCommands())
        kinds.push_back({command.name, false, false, notes(command.options), checkLoadStep});
    return kinds;
}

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

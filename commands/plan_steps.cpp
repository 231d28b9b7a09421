/*
 * Lets a load plan run its steps through the same load and import commands as the command line.
 * Each step is rebuilt as a "cargar" or "importar" line by stepCommandLine and checked with
 * checks::checkLoadLine or checkImportLine. PlanSteps then runs the step and turns the command's
 * result into a StepResult with a detail text. planKinds tells the plan which names exist and
 * which take a folder or a dry run, and gives each name checkLoadStep as its check. Names are
 * looked up among loads first, so a name present in both lists is run as a load.
 */
#include "commands/plan_steps.h"

#include "commands/commands.h"
#include "commands/load_line.h"

#include <filesystem>

namespace velmora::cli {

namespace {

namespace fs = std::filesystem;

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
    // These three and the connection options always parse as valued, so a step that names them is
    // read correctly even when the command's option list leaves them out; stepCommandLine then
    // refuses the connection ones.
    std::set<std::string> names{"--log", "--resultado", "--responder"};
    names.insert(kConnectionOptions.begin(), kConnectionOptions.end());
    for (const OptionHelp& o : options)
        if (o.takesValue) names.insert(o.name);
    return names;
}

// A plan line as the command line its load would have: "cargar clientes RUTA opciones",
// the files it writes (--log, --resultado) taken against the plan's folder.
CommandLine stepCommandLine(const plan::PlanStep& step, const char* verb, const std::vector<OptionHelp>& options) {
    // The words are the verb, the load's name and the path, followed by the step's options as
    // written, as in "cargar clientes /a.xlsx --encabezados".
    std::vector<std::string> args{verb, step.load, step.path.string()};
    args.insert(args.end(), step.options.begin(), step.options.end());
    CommandLine line = parseCommandLine(args, valueNames(options));
    // Options that belong to the plan's own line are refused per step: --help, the connection
    // options and --validar, which applies to all steps at once.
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

// Returns the first usage error's text or the load's warning; it returns nothing when the step is
// fine or its name is neither a load nor an import.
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

plan::StepOutcome outcomeOf(RunResult result) {
    switch (result) {
    case RunResult::Completed: return plan::StepOutcome::Finished;
    case RunResult::Cancelled: return plan::StepOutcome::Cancelled;
    // Any RunResult other than Completed or Cancelled counts as a failure.
    default: return plan::StepOutcome::Failed;
    }
}

// The failure's text: the first failure box, else the first warning, else the log's last line.
std::string failureText(const plan::StepPort& port, const LoadLog& log) {
    std::string text = port.firstError();
    if (text.empty() && !log.lines().empty()) text = log.lines().back();
    return text;
}

void runLoad(Tdm& dm, const LoadCommand& command, const plan::PlanStep& step, bool validate, LoadLog& log,
             plan::StepPort& port, const PlanSteps::Prepare& prepare, plan::StepResult& result) {
    // The line is checked again right before the run, which opens and, if new, removes the --log
    // and --resultado files once more.
    const CommandLine line = stepCommandLine(step, "cargar", command.options);
    LoadExtras extras = checks::checkLoadLine(line, command);
    // The plan-wide validate flag replaces anything from the line, since stepCommandLine already
    // refuses --validar.
    extras.dryRun = validate;
    const LoadRequest request{step.path.string(), line.flag("--encabezados")};
    // A warning stops the step as Failed, shows it as a warning box, and does so before prepare or
    // the load runs.
    if (command.warning)
        if (auto warning = command.warning(request, line)) {
            port.message(*warning, "Quorva", Icon::Warning);
            result.outcome = plan::StepOutcome::Failed;
            result.detail = *warning;
            return;
        }
    // prepare is told true for a load, and runImport tells it false.
    if (prepare) prepare(line, true);
    ScopedLoadExtras scope(extras);
    // The last summary is cleared, so a step that reports none does not inherit the previous
    // step's summary.
    setLastLoadSummary(std::nullopt);
    const RunResult run = command.run(dm, port, log, request, line);
    result.outcome = outcomeOf(run);
    result.summary = lastLoadSummary();
    if (result.outcome == plan::StepOutcome::Failed) result.detail = failureText(port, log);
    if (result.outcome == plan::StepOutcome::Cancelled) result.detail = "PROCESO CANCELADO POR EL USUARIO";
}

void runImport(Tdm& dm, const ImportCommand& command, const plan::PlanStep& step, LoadLog& log, plan::StepPort& port,
               const PlanSteps::Prepare& prepare, plan::StepResult& result) {
    const CommandLine line = stepCommandLine(step, "importar", command.options);
    checks::checkImportLine(line, command);
    if (prepare) prepare(line, false);
    setLastLoadSummary(std::nullopt);
    // Each text the import logs is added to the step's LoadLog through this callback.
    const documents::ImportResult run =
        command.run(dm, port, [&log](const std::string& text) { log.add(text); }, step.path.string(), line);
    // Only Completed counts as Finished; an import has no cancelled outcome here and no summary is
    // read from it.
    result.outcome = run == documents::ImportResult::Completed ? plan::StepOutcome::Finished : plan::StepOutcome::Failed;
    if (result.outcome == plan::StepOutcome::Failed) result.detail = failureText(port, log);
}

}  // namespace

// Only file loads that offersDryRun accepts are marked as offering a dry run; folder loads and
// imports never are.
std::vector<plan::LoadKind> planKinds() {
    std::vector<plan::LoadKind> kinds;
    for (const LoadCommand& command : loadCommands())
        kinds.push_back({command.name, command.takesFolder, !command.takesFolder && offersDryRun(command),
                         notes(command.options), checkLoadStep});
    for (const ImportCommand& command : importCommands())
        kinds.push_back({command.name, false, false, notes(command.options), checkLoadStep});
    return kinds;
}

plan::StepResult PlanSteps::operator()(const plan::PlanStep& step, bool validate, LoadLog& log) {
    // The step's own port wraps port_, so failureText can read the first error of this step.
    plan::StepPort port(port_);
    plan::StepResult result;
    try {
        if (const LoadCommand* command = named(loadCommands(), step.load))
            runLoad(dm_, *command, step, validate, log, port, prepare_, result);
        else if (const ImportCommand* command = named(importCommands(), step.load))
            runImport(dm_, *command, step, log, port, prepare_, result);
    } catch (const UsageError& e) {
        result.outcome = plan::StepOutcome::Failed;
        result.detail = e.text;
    } catch (const std::exception& e) {
        port_.hideProgress();
        result.outcome = plan::StepOutcome::Failed;
        result.detail = e.what();
        port_.message(e.what(), "", Icon::Error);
    }
    return result;
}

}  // namespace velmora::cli

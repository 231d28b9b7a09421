// Running a checked plan: each step through a runner the face gives (the step runs as
// its load runs alone: its own transaction, log and end steps), stopping at the first
// step that fails or is cancelled; then one report beside the plan with a row per step
// and each step's full log in a folder next to it.
//
//     plan::RunOptions options;
//     options.from = 3;                                  // "--desde 3"
//     options.onStepEnd = [](const PlanStep& s, const StepResult& r) { show(stepLine(s, r, total)); };
//     PlanRun run = plan::runPlan(plan, kinds, options, runner);
//     plan::writeReport(plan, run, plan::reportFiles(plan.file, ".xlsx", std::time(nullptr)));
#pragma once

#include "frame/load_extras.h"
#include "frame/load_log.h"
#include "frame/user_port.h"
#include "plan/load_plan.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::plan {

enum class StepOutcome { NotRun, Finished, Failed, Cancelled };

// "TERMINADO", "FALLA", "CANCELADO", "NO EJECUTADO"
const char* outcomeWord(StepOutcome outcome);

struct StepResult {
    StepOutcome outcome = StepOutcome::NotRun;
    std::string detail;                  // the first error of a failure; why a step did not run
    std::optional<LoadSummary> summary;  // rows read, ignored, changed, without a line (row loads)
    double seconds = 0;
    std::vector<std::string> log;        // the step's full log
};

// Runs one step as its load runs alone, into `log`, a dry run when `validate`; says how
// it ended and the first error text of a failure.
using StepRunner = std::function<StepResult(const PlanStep& step, bool validate, LoadLog& log)>;

struct RunOptions {
    int from = 1;           // the first step run; the ones before it are NO EJECUTADO
    bool validate = false;  // every step a dry run, rolled back at its end
    std::function<void(const PlanStep&)> onStepStart;
    std::function<void(const PlanStep&, const StepResult&)> onStepEnd;
};

struct PlanRun {
    std::vector<StepResult> results;  // one per step, in the plan's order
    std::optional<int> resumeFrom;    // the step a failure or a cancel stopped the plan at
    bool cancelled = false;           // a step was cancelled, or Ctrl-C stopped the plan between steps
    bool validate = false;
    int from = 1;
    double seconds = 0;
};

// Runs the steps from `options.from` in order. A step ending in a failure or a cancel, or
// a cancel flag raised while a step that does not watch it ran, ends the plan: the later
// steps stay NO EJECUTADO. With `validate`, the steps a dry run cannot take back are not run.
PlanRun runPlan(const Plan& plan, const std::vector<LoadKind>& kinds, const RunOptions& options,
                const StepRunner& runner);

// The report's workbook ("plan-AAAAMMDD-HHMMSS.xlsx" beside the plan, a "-2", "-3" ...
// added when that name is taken) and the folder of the step logs (the same name without
// the extension).
struct ReportFiles {
    std::filesystem::path workbook;
    std::filesystem::path logFolder;
};
ReportFiles reportFiles(const std::filesystem::path& planFile, const std::string& extension, std::time_t now);

// The step's log file inside the log folder: "03-clientes.txt".
std::filesystem::path stepLogName(const PlanStep& step);

// The report's header and one row per step.
std::vector<std::vector<std::string>> reportRows(const Plan& plan, const PlanRun& run);
// Writes each run step's log (as the save-log dialog writes it) and the report workbook.
void writeReport(const Plan& plan, const PlanRun& run, const ReportFiles& files);

// The line shown as a step ends: "Paso 2/5 estados estados.xlsx: TERMINADO (filas leídas ...)".
std::string stepLine(const PlanStep& step, const StepResult& result, std::size_t total);
// The line after the last step: how many steps ended how, and the time.
std::string totalLine(const PlanRun& run);

// What a step's port showed that the report needs: the first failure box and the first
// warning, everything passed on to the face's own port.
class StepPort : public UserPort {
public:
    explicit StepPort(UserPort& inner) : inner_(inner) {}
    // The text of the first failure ("Ocurrio un error ... Error: " taken off), else of the
    // first warning; empty when neither was shown.
    std::string firstError() const;

    void message(const std::string& text, const std::string& caption, Icon icon) override;
    bool askYesNo(const std::string& text, const std::string& caption, Icon icon) override {
        return inner_.askYesNo(text, caption, icon);
    }
    std::optional<std::string> chooseOpenFile(const FileChoice& choice) override { return inner_.chooseOpenFile(choice); }
    std::optional<std::string> chooseSaveFile(const FileChoice& choice) override { return inner_.chooseSaveFile(choice); }
    std::optional<std::string> chooseFolder(const std::string& title) override { return inner_.chooseFolder(title); }
    void setProgressMaximum(int maximum) override { inner_.setProgressMaximum(maximum); }
    void setProgressPosition(int position) override { inner_.setProgressPosition(position); }
    void showProgress() override { inner_.showProgress(); }
    void hideProgress() override { inner_.hideProgress(); }
    void processEvents() override { inner_.processEvents(); }

private:
    UserPort& inner_;
    std::optional<std::string> error_, warning_;
};

// The words of the outcomes and the report's texts.
inline const char* kNotValidated = "GUARDA ANTES DE TERMINAR: NO SE VALIDA";
inline const char* kBeforeFrom = "ANTERIOR A --desde";
inline const char* kCancelledBetween = "CTRL-C: EL PLAN SE DETUVO ANTES DE ESTE PASO";

}  // namespace velmora::plan

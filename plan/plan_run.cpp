/*
 * Runs the steps of a checked plan through a caller's StepRunner and turns the results into a
 * report. runPlan fills one StepResult per step, in plan order, and stops running at the first
 * step that does not finish, recording it in resumeFrom; it also checks the cancel flag between
 * steps. reportRows, writeReport, stepLine and totalLine then read the same Plan and PlanRun side
 * by side, index for index. StepPort wraps another UserPort and passes every message on, keeping
 * the first error and the first warning as a step's detail.
 */
#include "plan/plan_run.h"

#include "frame/log_files.h"
#include "sheet/spreadsheet.h"

#include <chrono>
#include <cstdio>

namespace velmora::plan {

namespace fs = std::filesystem;

namespace {

std::string seconds(double value) {
    char text[32];
    // One decimal place: 12.06 gives "12.1".
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

std::string oneLine(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n' || c == '\t') c = ' ';
    // Line breaks and tabs become blanks, runs of blanks collapse to one and trailing blanks go,
    // so "a\n\n b " gives "a b".
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

}  // namespace

const char* outcomeWord(StepOutcome outcome) {
    switch (outcome) {
    case StepOutcome::Finished: return "TERMINADO";
    case StepOutcome::Failed: return "FALLA";
    case StepOutcome::Cancelled: return "CANCELADO";
    // Any other value, NotRun included, reads as not run.
    default: return "NO EJECUTADO";
    }
}

PlanRun runPlan(const Plan& plan, const std::vector<LoadKind>& kinds, const RunOptions& options,
                const StepRunner& runner) {
    PlanRun run;
    run.validate = options.validate;
    run.from = options.from;
    // Results start as defaults, so steps skipped below keep NotRun.
    run.results.resize(plan.steps.size());
    const auto started = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& step = plan.steps[i];
        StepResult& result = run.results[i];
        // Steps before `from` stay NotRun but carry a detail that names where the run began.
        if (step.number < options.from) {
            result.detail = kBeforeFrom + std::string(" ") + std::to_string(options.from);
            continue;
        }
        // Once a step has stopped the plan, later steps are left as they are: NotRun with no
        // detail.
        if (run.resumeFrom) continue;
        const LoadKind* kind = kindNamed(kinds, step.load);
        // In a dry run, a kind that cannot be validated is passed over without stopping the plan;
        // an unknown kind is not passed over and goes to the runner.
        if (options.validate && kind && !kind->validates) {
            result.detail = kNotValidated;
            if (options.onStepEnd) options.onStepEnd(step, result);
            continue;
        }
        if (options.onStepStart) options.onStepStart(step);
        LoadLog log;
        const auto stepStarted = std::chrono::steady_clock::now();
        result = runner(step, options.validate, log);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStarted).count();
        // A summary's own time replaces the measured one.
        if (result.summary) result.seconds = result.summary->seconds;
        if (result.log.empty()) result.log = log.lines();
        // A runner that leaves NotRun counts as failed, so the plan stops and the report shows the
        // step as run.
        if (result.outcome == StepOutcome::NotRun) result.outcome = StepOutcome::Failed;
        // The detail is flattened so it fits one report cell and one console line.
        result.detail = oneLine(result.detail);
        if (options.onStepEnd) options.onStepEnd(step, result);
        if (result.outcome != StepOutcome::Finished) {
            // A failed or cancelled step stops the plan, and its own number is where a later run
            // resumes.
            run.resumeFrom = step.number;
        } else if (cancelFlag().raised()) {
            // Ctrl-C while a step that does not watch it ran: the step ended as it would
            // alone, and the plan stops before the next one.
            cancelFlag().lower();
            if (i + 1 < plan.steps.size()) {
                run.resumeFrom = plan.steps[i + 1].number;
                // The next step stays NotRun but gets the reason it did not run; after the last
                // step there is none to mark.
                run.results[i + 1].detail = kCancelledBetween;
            }
            run.cancelled = true;
        }
        if (result.outcome == StepOutcome::Cancelled) run.cancelled = true;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return run;
}

ReportFiles reportFiles(const fs::path& planFile, const std::string& extension, std::time_t now) {
    std::tm local{};
    // localtime_r is the POSIX form of localtime.
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "plan-%Y%m%d-%H%M%S", &local);
    const fs::path folder = planFile.has_parent_path() ? planFile.parent_path() : fs::path(".");
    std::string name = stamp;
    // The workbook and the log folder share one name; while either already exists, "-2", "-3" and
    // so on are tried until both are free.
    for (int n = 2; fs::exists(folder / (name + extension)) || fs::exists(folder / name); ++n)
        name = std::string(stamp) + "-" + std::to_string(n);
    return {folder / (name + extension), folder / name};
}

fs::path stepLogName(const PlanStep& step) {
    char number[16];
    // Numbers are padded to two digits, so step 3 of clientes gives 03-clientes.txt and logs sort
    // in step order up to 99.
    std::snprintf(number, sizeof number, "%02d", step.number);
    return std::string(number) + "-" + step.load + ".txt";
}

std::vector<std::vector<std::string>> reportRows(const Plan& plan, const PlanRun& run) {
    std::vector<std::vector<std::string>> rows{{"PASO", "LINEA", "CARGA", "ARCHIVO", "FILAS LEIDAS", "IGNORADAS",
                                                "CON CAMBIOS", "SIN OBSERVACIONES", "TIEMPO (S)", "RESULTADO",
                                                "DETALLE", "LOG"}};
    for (std::size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& step = plan.steps[i];
        const StepResult& result = run.results.at(i);
        // A step that never ran leaves its time and log cells empty.
        const bool ran = result.outcome != StepOutcome::NotRun;
        // A leading apostrophe is the spreadsheet mark for a text cell; it is used for the file,
        // detail and log columns.
        std::vector<std::string> row{std::to_string(step.number), std::to_string(step.line), step.load, "'" + step.file};
        // Without a summary the four count cells are left blank, so each row keeps the header's
        // width.
        if (result.summary)
            for (int value : {result.summary->rowsRead, result.summary->ignored, result.summary->changed,
                              result.summary->plain})
                row.push_back(std::to_string(value));
        else
            row.insert(row.end(), 4, "");
        row.push_back(ran ? seconds(result.seconds) : "");
        row.push_back(outcomeWord(result.outcome));
        std::string detail = result.detail;
        // A finished dry-run step with no detail of its own gets the stock dry-run text.
        if (detail.empty() && ran && run.validate && result.outcome == StepOutcome::Finished) detail = kDryRunFinished;
        row.push_back(detail.empty() ? "" : "'" + detail);
        row.push_back(ran ? "'" + stepLogName(step).string() : "");
        rows.push_back(std::move(row));
    }
    return rows;
}

void writeReport(const Plan& plan, const PlanRun& run, const ReportFiles& files) {
    fs::create_directories(files.logFolder);
    // Log files are written only for steps that ran, matching the rows whose LOG cell names one.
    for (std::size_t i = 0; i < plan.steps.size(); ++i)
        if (run.results.at(i).outcome != StepOutcome::NotRun)
            writeLogUtf8(files.logFolder / stepLogName(plan.steps[i]), run.results[i].log);
    auto rows = reportRows(plan, run);
    // The block's size comes from the rows, header included, and every row has the header's width.
    const int count = static_cast<int>(rows.size()), columns = static_cast<int>(rows.front().size());
    sheet::Spreadsheet book;
    book.NewWorkbook();
    book.WriteBlock(count, columns, std::move(rows));
    book.AutoFitColumns();
    book.SaveWorkbookAs(files.workbook.string());
    book.QuitSpreadsheet();
}

std::string stepLine(const PlanStep& step, const StepResult& result, std::size_t total) {
    std::string line = "Paso " + std::to_string(step.number) + "/" + std::to_string(total) + " " + step.load + " " +
                       step.file + ": " + outcomeWord(result.outcome);
    if (!result.detail.empty()) line += ": " + result.detail;
    // A step that did not run gets no time or summary.
    if (result.outcome == StepOutcome::NotRun) return line;
    line += result.summary ? " (" + result.summary->text() + ")" : " (tiempo " + seconds(result.seconds) + " s)";
    return line;
}

std::string totalLine(const PlanRun& run) {
    int counts[4] = {0, 0, 0, 0};
    // One counter per outcome, indexed by the enum's numeric value.
    for (const StepResult& result : run.results) ++counts[static_cast<int>(result.outcome)];
    return std::string(run.validate ? "Validación del plan: " : "Plan: ") + std::to_string(run.results.size()) +
           " pasos, " + std::to_string(counts[static_cast<int>(StepOutcome::Finished)]) + " terminados, " +
           std::to_string(counts[static_cast<int>(StepOutcome::Failed)]) + " con falla, " +
           std::to_string(counts[static_cast<int>(StepOutcome::Cancelled)]) + " cancelados, " +
           std::to_string(counts[static_cast<int>(StepOutcome::NotRun)]) + " no ejecutados; tiempo " +
           seconds(run.seconds) + " s";
}

std::string StepPort::firstError() const {
    // An error outranks a warning; with neither, the detail is empty.
    if (error_) return *error_;
    return warning_.value_or("");
}

void StepPort::message(const std::string& text, const std::string& caption, Icon icon) {
    // Only the first error and the first warning are kept. The error drops everything up to and
    // including "Error: ", so "Fila 4. Error: sin clave" keeps "sin clave".
    if (icon == Icon::Error && !error_) {
        const std::string lead = "Error: ";
        const std::size_t at = text.find(lead);
        error_ = at == std::string::npos ? text : text.substr(at + lead.size());
    } else if (icon == Icon::Warning && !warning_) {
        warning_ = text;
    }
    // Every message still reaches the wrapped port, whether it was kept or not.
    inner_.message(text, caption, icon);
}

}  // namespace velmora::plan

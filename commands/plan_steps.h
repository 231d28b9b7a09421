// The steps of a load plan in velmora-cli's own words: each plan line is the command line
// of "cargar" or "importar", checked and run through the same command tables, so a plan
// runs the same from the terminal and from the desktop.
//
//     PlanSteps steps(dm, port, [&](const CommandLine& line, bool load) { /* answers, log file */ });
//     plan::PlanRun run = plan::runPlan(plan, planKinds(), options, std::ref(steps));
#pragma once

#include "commands/options.h"
#include "data/tdm.h"
#include "frame/load_log.h"
#include "frame/user_port.h"
#include "plan/plan_run.h"

#include <functional>
#include <vector>

namespace velmora::cli {

// What a plan knows of velmora-cli's loads and document imports.
std::vector<plan::LoadKind> planKinds();

// Runs one step on the open company as "cargar" or "importar" runs it alone. Before the
// step's load starts, `prepare` lets the face set up what the line asks of it (the
// answer of "--responder", the file of "--log"); `load` is false for a document import.
class PlanSteps {
public:
    using Prepare = std::function<void(const CommandLine& line, bool load)>;
    PlanSteps(Tdm& dm, UserPort& port, Prepare prepare) : dm_(dm), port_(port), prepare_(std::move(prepare)) {}

    plan::StepResult operator()(const plan::PlanStep& step, bool validate, LoadLog& log);

private:
    Tdm& dm_;
    UserPort& port_;
    Prepare prepare_;
};

}  // namespace velmora::cli

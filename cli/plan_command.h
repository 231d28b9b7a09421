// "velmora-cli plan": a plan for a folder of workbooks (nuevo) and a plan run (ejecutar).
#pragma once

#include "cli/options.h"
#include "cli/terminal_port.h"
#include "plan/load_plan.h"

#include <set>
#include <vector>

namespace velmora::cli {

// The options of "plan" that take a value.
extern const std::set<std::string> kPlanValueOptions;

// What a plan knows of velmora-cli's loads and document imports.
std::vector<plan::LoadKind> planKinds();

int runPlanCommand(const CommandLine& line, TerminalPort& port);

}  // namespace velmora::cli

// "velmora-cli plan": a plan for a folder of workbooks (nuevo) and a plan run (ejecutar).
#pragma once

#include "commands/options.h"
#include "cli/terminal_port.h"

#include <set>
#include <vector>

namespace velmora::cli {

// The options of "plan" that take a value.
extern const std::set<std::string> kPlanValueOptions;

int runPlanCommand(const CommandLine& line, TerminalPort& port);

}  // namespace velmora::cli

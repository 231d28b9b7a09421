// Runs SQL scripts: statements separated by a terminator that "SET TERM" changes,
// comments, and "COMMIT" between blocks.
#pragma once

#include "data/fb.h"

#include <string>
#include <string_view>
#include <vector>

namespace velmora::db {

// The statements of a script in order, without terminators, comments-only pieces or
// SET TERM commands. "COMMIT" stays a statement of its own.
std::vector<std::string> splitScript(std::string_view script);

// Runs every statement in one transaction that each COMMIT (and the end) commits.
// A failing statement rolls back what the script did since the last COMMIT and throws
// Error with Firebird's text and the start of the statement.
void runScript(Attachment& attachment, std::string_view script);

}  // namespace velmora::db

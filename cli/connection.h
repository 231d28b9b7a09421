// Signing in from the command line with the checks of the windows: credentials against
// the configuration database, the user's companies and the version check.
#pragma once

#include "commands/options.h"
#include "cli/terminal_port.h"
#include "data/session.h"
#include "data/tdm.h"

#include <string>
#include <vector>

namespace velmora::cli {

// Fills the session from --perfil, --datos/--servidor or ./demo-data, --usuario and the
// password (VELMORA_CLAVE, else asked without echo). Throws UsageError or returns false
// after reporting through the port.
bool resolveSession(const CommandLine& line, UserPort& port, Session& session);

// Tests the credentials and lists the user's companies; false after a reported failure.
bool signIn(Tdm& dm, UserPort& port, Session& session, std::vector<std::string>& companies);

// Signs in and opens the company of --empresa (or the first of the list); false after a
// reported failure.
bool openCompany(const CommandLine& line, Tdm& dm, UserPort& port, Session& session);

}  // namespace velmora::cli

// What the windows of one run share: the data module, the session values, the run
// trace, the user port and the virtualised flag.
#pragma once

#include "app/run_trace.h"
#include "data/session.h"
#include "data/tdm.h"
#include "frame/user_port.h"

#include <filesystem>
#include <functional>
#include <string>

namespace velmora {

struct AppContext {
    AppContext(Tdm& dm, UserPort& port) : dm(dm), port(port) {}

    Tdm& dm;
    UserPort& port;
    Session session;
    RunTrace trace;
    bool virtualised = false;
    bool companyConnected = false;
    // Ends the program (login or company window cancelled, failed version check).
    std::function<void()> endProgram = [] {};

    // Where trace files go: the host's folder when virtualised, else the program folder.
    std::filesystem::path traceFolder() const;
    // Saves the trace for a failed step; a failure to write it is not a second error.
    std::filesystem::path writeTrace(const std::string& step) noexcept;
};

}  // namespace velmora

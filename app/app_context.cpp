/*
 * Picks the trace folder from the virtualised flag and saves the run trace there, turning any
 * std::exception from the save into an empty path that callers can test.
 */
#include "app/app_context.h"

#include "app/virtual_host.h"
#include "data/platform.h"

namespace velmora {

std::filesystem::path AppContext::traceFolder() const {
    if (virtualised) return host::MSP_VirtualUI_GetRutaTemporalArchivos();
    return platform::writableProgramFolder();
}

std::filesystem::path AppContext::writeTrace(const std::string& step) noexcept {
    try {
        return trace.save(traceFolder(), step);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace velmora

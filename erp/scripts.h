// SQL scripts of the reference ERP databases, built into the program.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

namespace velmora::erp {

// Every script as (name without extension, text).
const std::vector<std::pair<std::string_view, std::string_view>>& embeddedScripts();

// The text of one script; throws db::Error when the program was built without it.
std::string_view script(std::string_view name);

}  // namespace velmora::erp

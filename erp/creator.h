// Creates the reference ERP databases from the built-in scripts.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velmora::erp {

// A new company database: every table, procedure and the fixed rows, plus the given
// extra scripts (demo data). Fails when the file exists.
void createCompanyDatabase(const std::filesystem::path& file, const std::vector<std::string_view>& extraScripts = {});

// A new configuration database (users, companies, access), plus the given extra scripts.
void createConfigDatabase(const std::filesystem::path& file, const std::vector<std::string_view>& extraScripts = {});

}  // namespace velmora::erp

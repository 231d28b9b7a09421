// The demo data folder: a configuration database, two companies, the ERP's profile
// file, sample workbooks (Libros/) and a load plan with the workbooks of a small complete
// company for PRUEBAS (Plan/), so the program can be tried without an ERP.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::erp {

struct DemoSummary {
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;  // everything created, in order
};

// Creates the demo in `folder`. An existing folder is left alone (and db::Error thrown)
// unless `replace` is set, in which case its demo files are made anew.
DemoSummary createDemo(const std::filesystem::path& folder, bool replace);

// The profile file text for a local data folder.
std::string demoProfileXml(const std::filesystem::path& dataFolder);

}  // namespace velmora::erp

// Test helpers: private temporary folders and databases made from the reference scripts.
#pragma once

#include "data/fb.h"

#include <filesystem>
#include <string>

namespace velmora::test {

// A temporary folder removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Local (embedded) connection values for a database file.
db::ConnectionSettings localSettings(const std::filesystem::path& file, const std::string& user = "SYSDBA");

// A new company database for one test: a copy of one made from the reference
// scripts once per test program (a copy is much faster than a create).
std::filesystem::path freshCompany(const TempFolder& folder, const std::string& name = "EMPRESA.fdb");

// The same for a configuration database.
std::filesystem::path freshConfig(const TempFolder& folder, const std::string& name = "Config.fdb");

}  // namespace velmora::test

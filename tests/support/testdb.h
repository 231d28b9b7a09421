// Test helpers: private temporary folders and databases made from the reference scripts.
#pragma once

#include "data/fb.h"

#include <filesystem>
#include <functional>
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

// The demo company's database (the reference scripts and the demo data), made once.
std::filesystem::path demoCompanyTemplate();

// A file or folder `make` writes, made once for every process of this test program and
// shared read-only among them: ctest runs each test in a process of its own, and making a
// company from the scripts costs far more than a test's own work. Kept in the build's
// test-templates folder under the program's path and time, so a rebuilt program makes
// them anew. `madeBy`, when given, is the program `make` runs: its time is part of the
// name. Without a shared folder it is made in this process's own.
std::filesystem::path sharedTemplate(const std::string& name, const std::function<void(const std::filesystem::path&)>& make,
                                     const std::filesystem::path& madeBy = {});

}  // namespace velmora::test

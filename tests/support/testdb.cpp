#include "tests/support/testdb.h"

#include "erp/creator.h"

#include <cstdlib>
#include <stdexcept>

namespace velmora::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

db::ConnectionSettings localSettings(const fs::path& file, const std::string& user) {
    db::ConnectionSettings s;
    s.database = file.string();
    s.user = user;
    s.password = "masterkey";
    s.accessKind = "1";
    return s;
}

namespace {

const TempFolder& templates() {
    static TempFolder folder;
    return folder;
}

fs::path copyOf(const fs::path& original, const TempFolder& folder, const std::string& name) {
    fs::path target = folder / name;
    fs::copy_file(original, target, fs::copy_options::overwrite_existing);
    return target;
}

}  // namespace

fs::path freshCompany(const TempFolder& folder, const std::string& name) {
    static const fs::path original = [] {
        fs::path file = templates() / "company.fdb";
        erp::createCompanyDatabase(file);
        return file;
    }();
    return copyOf(original, folder, name);
}

fs::path freshConfig(const TempFolder& folder, const std::string& name) {
    static const fs::path original = [] {
        fs::path file = templates() / "config.fdb";
        erp::createConfigDatabase(file);
        return file;
    }();
    return copyOf(original, folder, name);
}

}  // namespace velmora::test

/*
 * Makes the temporary folders and database copies the tests run on. sharedTemplate builds each
 * template once, in a folder keyed by this program's file name and modification time and guarded
 * by a file lock. When that folder can't be had, it falls back to a folder of the process's own.
 * freshCompany and freshConfig copy their template into a test's folder, while demoCompanyTemplate
 * hands back the template itself.
 */
#include "tests/support/testdb.h"

#include "erp/creator.h"
#include "tests/support/build_paths.h"

#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <unistd.h>
#include <stdexcept>

namespace velmora::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place and creates the folder under that unique name.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of a destructor.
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

std::string stamp(const fs::path& file) {
    // A rebuild changes the modification time, so this text changes, and so do the names built
    // from it.
    return std::to_string(fs::last_write_time(file).time_since_epoch().count());
}

// This program's folder of shared templates; made on first use, and the folders of its
// earlier builds removed.
std::optional<fs::path> sharedFolder() {
    static const std::optional<fs::path> folder = []() -> std::optional<fs::path> {
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        // Without /proc/self/exe, sharedTemplate makes its files in the per-process templates()
        // folder instead.
        if (ec) return std::nullopt;
        const fs::path root = paths::testTemplates;
        const std::string prefix = self.filename().string() + "-";
        const fs::path folder = root / (prefix + stamp(self));
        // If the folder already exists, another process of this build made it, and the cleanup
        // below is skipped.
        if (fs::exists(folder)) return folder;
        fs::create_directories(root, ec);
        // Another process of this program may have made the folder meanwhile: only the others go.
        for (const auto& entry : fs::directory_iterator(root, ec))
            if (entry.path() != folder && entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove_all(entry.path(), ec);
        fs::create_directories(folder, ec);
        if (ec) return std::nullopt;
        return folder;
    }();
    return folder;
}

// Held while one process makes a template; the others wait for it.
class FolderLock {
public:
    explicit FolderLock(const fs::path& folder) : fd_(::open((folder / ".lock").c_str(), O_CREAT | O_RDWR, 0644)) {
        // Blocks until the other holder's descriptor closes; this lock is released with the close
        // in the destructor.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

fs::path copyOf(const fs::path& original, const TempFolder& folder, const std::string& name) {
    fs::path target = folder / name;
    fs::copy_file(original, target, fs::copy_options::overwrite_existing);
    return target;
}

}  // namespace

fs::path sharedTemplate(const std::string& name, const std::function<void(const fs::path&)>& make,
                        const fs::path& madeBy) {
    const std::string stem = madeBy.empty() ? name : name + "-";
    const std::string fullName = madeBy.empty() ? name : stem + stamp(madeBy);
    const std::optional<fs::path> folder = sharedFolder();
    if (!folder) {
        fs::path file = templates() / fullName;
        if (!fs::exists(file)) make(file);
        return file;
    }
    const fs::path file = *folder / fullName;
    if (fs::exists(file)) return file;
    FolderLock lock(*folder);
    // Checked again under the lock, because the process that held it may have just finished this
    // file.
    if (fs::exists(file)) return file;
    std::error_code ec;
    if (!madeBy.empty())  // made by an earlier build of that program
        for (const auto& entry : fs::directory_iterator(*folder, ec))
            if (entry.path().filename().string().rfind(stem, 0) == 0) fs::remove_all(entry.path(), ec);
    // Made under another name and renamed when whole: a process that finds the name finds it complete.
    const fs::path part = *folder / (fullName + ".part");
    // A .part left by a process that died mid-make is cleared before starting over.
    fs::remove_all(part, ec);
    make(part);
    // rename within one folder replaces the name in one step.
    fs::rename(part, file);
    return file;
}

fs::path freshCompany(const TempFolder& folder, const std::string& name) {
    // Static, so the template lookup runs once per process; each call only copies, overwriting a
    // file of the same name.
    static const fs::path original =
        sharedTemplate("company.fdb", [](const fs::path& file) { erp::createCompanyDatabase(file); });
    return copyOf(original, folder, name);
}

fs::path freshConfig(const TempFolder& folder, const std::string& name) {
    static const fs::path original =
        sharedTemplate("config.fdb", [](const fs::path& file) { erp::createConfigDatabase(file); });
    return copyOf(original, folder, name);
}

fs::path demoCompanyTemplate() {
    // Unlike the two above, this makes no copy: callers get the template's own path.
    static const fs::path original = sharedTemplate(
        "demo.fdb", [](const fs::path& file) { erp::createCompanyDatabase(file, {"demo_company"}); });
    return original;
}

}  // namespace velmora::test

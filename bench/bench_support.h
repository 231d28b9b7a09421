// What the benchmarks share: a user port that accepts everything and shows nothing,
// a scratch folder per benchmark program, the company copy each run starts from, the
// benchmark workbook and the peak memory reading.
#pragma once

#include "data/fb.h"
#include "frame/user_port.h"
#include "sheet/spreadsheet.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace velmora::bench {

class SilentPort : public UserPort {
public:
    void message(const std::string&, const std::string&, Icon) override {}
    bool askYesNo(const std::string&, const std::string&, Icon) override { return false; }
    std::optional<std::string> chooseOpenFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseSaveFile(const FileChoice&) override { return std::nullopt; }
    std::optional<std::string> chooseFolder(const std::string&) override { return std::nullopt; }
    void setProgressMaximum(int) override {}
    void setProgressPosition(int) override {}
    void showProgress() override {}
    void hideProgress() override {}
    void processEvents() override {}
};

// An empty folder under the temporary folder, made once per program.
inline std::filesystem::path scratchFolder(const char* name) {
    static const std::filesystem::path path = [name] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        return p;
    }();
    return path;
}

// The benchmark's own company file, opened as SYSDBA on the local server.
inline db::ConnectionSettings localSettings(const std::filesystem::path& file) {
    return {file.string(), "SYSDBA", "", "1", "", ""};
}

// Overwrites the run's copy with the reference company, so that every run starts from
// the same rows and the reference is made only once.
inline std::filesystem::path runCopy(const std::filesystem::path& original, const std::filesystem::path& folder) {
    std::filesystem::path copy = folder / "run.fdb";
    std::filesystem::copy_file(original, copy, std::filesystem::copy_options::overwrite_existing);
    return copy;
}

// Saves the rows as the benchmark's workbook and gives its path.
inline std::string writeWorkbook(const std::filesystem::path& path, int rows, int columns, sheet::TextTable table) {
    std::string file = path.string();
    sheet::Spreadsheet book;
    book.NewWorkbook();
    book.WriteBlock(rows, columns, std::move(table));
    book.SaveWorkbookAs(file);
    return file;
}

// Peak resident memory since the last reset, in MB (Linux).
inline void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
inline double peakMemoryMb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

}  // namespace velmora::bench

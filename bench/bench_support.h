// What the benchmarks share: a user port that accepts everything and shows nothing,
// and a scratch folder per benchmark program.
#pragma once

#include "frame/user_port.h"

#include <filesystem>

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

}  // namespace velmora::bench

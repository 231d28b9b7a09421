// A user port for benchmarks: accepts everything and shows nothing.
#pragma once

#include "sheet/user_port.h"

namespace velmora::bench {

// Every question is answered no: askYesNo returns false, each chooser returns no path, and
// messages, progress calls and event processing do nothing. The code under measurement therefore
// never waits on a user.
class SilentPort : public UserPort {
public:
    void message(const std::string&, const std::string&, Icon) override {}
    // A false answer takes the refusing branch; askLength in article creation, for example, then
    // skips the row.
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

}  // namespace velmora::bench

// The run trace: start-up and connection events of this run, written to a dated text
// file ("nota" + step + "_yyyymmdd_hhnnss.txt") when a connection step fails.
#pragma once

#include <filesystem>
#include <string>

namespace velmora {

class RunTrace {
public:
    void start() { text_.clear(); }
    void append(const std::string& line) { text_ += line + "\r"; }
    const std::string& text() const { return text_; }

    // Saves the whole trace so far in UTF-8 as folder/nota<step>_<stamp>.txt and returns
    // the file. Two failures of one step within a second write the same file.
    std::filesystem::path save(const std::filesystem::path& folder, const std::string& step) const;

    static std::string fileName(const std::string& step);  // "notaLOGIN_20261213_083015.txt"

private:
    std::string text_;
};

}  // namespace velmora

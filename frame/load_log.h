// The load log of a tab: one line per event, fields separated by tabs. Whoever shows
// it (a text box, a terminal) listens for each new line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velmora {

class LoadLog {
public:
    using Listener = std::function<void(const std::string& line)>;

    void clear();
    void add(const std::string& line);
    const std::vector<std::string>& lines() const { return lines_; }
    // The lines joined by CR LF, as a text box holds them.
    std::string text() const;

    void onClear(std::function<void()> listener) { clearListener_ = std::move(listener); }
    void onLine(Listener listener) { lineListener_ = std::move(listener); }

    // The common row shapes.
    void ignored(int row, const std::string& reason);                            // IGNORADO ‹tab› LINEA: n ‹tab› reason
    void ignored(const std::string& name, int row, const std::string& reason);   // IGNORADO ‹tab› name ‹tab› LINEA: n ...
    void modified(int row, const std::string& reason);
    void error(int row, const std::string& reason);

private:
    std::vector<std::string> lines_;
    std::function<void()> clearListener_;
    Listener lineListener_;
};

}  // namespace velmora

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
    // The worksheet row each line belongs to (0: none), in the order of lines().
    const std::vector<int>& lineRows() const { return rows_; }
    // The row the lines added from now on belong to, unless a row shape names its own;
    // the row loader sets it while it handles a row.
    void setRow(int row) { row_ = row; }
    // Drops the lines past the first `count` (a run whose refused row was only found later
    // takes back what it logged after that row). A view that can be cleared is cleared
    // and shown the kept lines again; a terminal keeps what it printed.
    void truncate(std::size_t count);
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
    void add(const std::string& line, int row);

    std::vector<std::string> lines_;
    std::vector<int> rows_;
    int row_ = 0;
    std::function<void()> clearListener_;
    Listener lineListener_;
};

}  // namespace velmora

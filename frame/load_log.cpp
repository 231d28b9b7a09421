/*
 * Keeps each log line with the worksheet row it belongs to in two parallel vectors, and tells the
 * listening view of every line added and every clear.
 */
#include "frame/load_log.h"

namespace velmora {

void LoadLog::clear() {
    lines_.clear();
    rows_.clear();
    if (clearListener_) clearListener_();
}

// Tags the line with the row last given to setRow, 0 before any.
void LoadLog::add(const std::string& line) { add(line, row_); }

void LoadLog::truncate(std::size_t count) {
    // A count at or past the size changes nothing and calls no listener; without a clear listener
    // the view is not replayed.
    if (count >= lines_.size()) return;
    lines_.resize(count);
    rows_.resize(count);
    if (!clearListener_) return;
    clearListener_();
    if (lineListener_)
        for (const std::string& line : lines_) lineListener_(line);
}

void LoadLog::add(const std::string& line, int row) {
    lines_.push_back(line);
    rows_.push_back(row);
    if (lineListener_) lineListener_(line);
}

std::string LoadLog::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += "\r\n";
        out += lines_[i];
    }
    return out;
}

void LoadLog::ignored(int row, const std::string& reason) {
    add("IGNORADO\tLINEA: " + std::to_string(row) + "\t" + reason, row);
}

void LoadLog::ignored(const std::string& name, int row, const std::string& reason) {
    add("IGNORADO\t" + name + "\tLINEA: " + std::to_string(row) + "\t" + reason, row);
}

void LoadLog::modified(int row, const std::string& reason) {
    add("MODIFICADO\tLINEA: " + std::to_string(row) + "\t" + reason, row);
}

void LoadLog::error(int row, const std::string& reason) {
    add("ERROR\tLINEA: " + std::to_string(row) + "\t" + reason, row);
}

}  // namespace velmora

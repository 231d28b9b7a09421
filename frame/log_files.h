// Writing a load log to a file: the save-log dialog's form (UTF-8 with a byte-order
// mark, CR LF line ends) and the direct save's (the system code page, Windows-1252).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velmora {

void writeLogUtf8(const std::filesystem::path& file, const std::vector<std::string>& lines);
void writeLogWindows1252(const std::filesystem::path& file, const std::vector<std::string>& lines);

// UTF-8 to Windows-1252; a character the code page cannot hold becomes "?", as the
// system's own conversion does.
std::string toWindows1252(const std::string& utf8);

}  // namespace velmora

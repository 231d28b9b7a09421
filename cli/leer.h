#pragma once
// velmora-cli leer ARCHIVO: shows how the loaders see a workbook.
#include <ostream>
#include <string>

namespace velmora::cli {

// Prints the region row count, then each row of the region as its cell texts
// joined by tabs. Returns the exit code: 0 read, 1 failure (text on `err`).
int runLeer(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace velmora::cli

/*
 * Builds the trace file's dated name from local time and writes the accumulated text into it,
 * throwing when the stream has failed.
 */
#include "app/run_trace.h"

#include <ctime>
#include <fstream>
#include <stdexcept>

namespace velmora {

std::string RunTrace::fileName(const std::string& step) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // The stamp is fourteen digits and one underscore, well inside the 32-byte buffer.
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    return "nota" + step + "_" + stamp + ".txt";
}

std::filesystem::path RunTrace::save(const std::filesystem::path& folder, const std::string& step) const {
    std::filesystem::path file = folder / fileName(step);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text_;
    // The check comes after the write, so a failed open and a failed write both throw, naming the
    // file.
    if (!out) throw std::runtime_error("No se pudo escribir el archivo: " + file.string());
    return file;
}

}  // namespace velmora

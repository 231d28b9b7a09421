/*
 * Writes a log's lines to a file through a temporary copy, either unchanged after a UTF-8
 * byte-order mark or converted to Windows-1252 by a small UTF-8 decoder.
 */
#include "frame/log_files.h"

#include "data/platform.h"

#include <fstream>
#include <stdexcept>

namespace velmora {

namespace {

void writeLines(const std::filesystem::path& file, const std::string& prefix, const std::vector<std::string>& lines,
                std::string (*encode)(const std::string&)) {
    // Written beside it and then put in its place: a log being read in another program
    // (which on Windows may hold it open) is replaced whole or not at all.
    std::filesystem::path written = file;
    // The temporary name is the whole file name plus ".tmp": "carga.log" is first written as
    // "carga.log.tmp".
    written += ".tmp";
    std::ofstream out(written, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("No se pudo crear el archivo: " + platform::utf8Text(file));
    out << prefix;
    for (const std::string& line : lines) out << encode(line) << "\r\n";
    // Closing before the check makes a failed flush count as a failed write; the partial temporary
    // file is then removed.
    out.close();
    std::error_code ec;
    if (!out) {
        std::filesystem::remove(written, ec);
        throw std::runtime_error("No se pudo escribir el archivo: " + platform::utf8Text(file));
    }
    try {
        platform::replaceFile(written, file);
    } catch (const std::filesystem::filesystem_error&) {
        std::filesystem::remove(written, ec);
        throw std::runtime_error("No se pudo reemplazar el archivo: " + platform::utf8Text(file));
    }
}

std::string unchanged(const std::string& text) { return text; }

// Code points 0x80 to 0x9F of Windows-1252, in order.
const char32_t kHighTable[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char windows1252(char32_t cp) {
    // Bytes below 0x80 and from 0xA0 to 0xFF are the same code points in both, so they pass
    // through; a zero slot of the table matches nothing.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i)
        if (kHighTable[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string toWindows1252(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        // The lead byte's high bits give how many continuation bytes follow; a stray continuation
        // byte or an unknown lead gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // A sequence that would run past the end also becomes "?"; the extra == 0 term keeps a
        // single last byte from failing.
        if (extra < 0 || i + extra >= utf8.size() + (extra == 0)) {
            out.push_back('?');
            ++i;
            continue;
        }
        // "é" is C3 A9: the lead keeps its low five bits, 3, and 3 << 6 | 0x29 gives 0xE9, written
        // as byte E9.
        char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(utf8[i + k]);
            valid &= (cc >> 6) == 2;
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(valid ? windows1252(cp) : '?');
        // After a bad continuation byte only the lead is skipped, so the next byte starts a fresh
        // sequence.
        i += valid ? extra + 1 : 1;
    }
    return out;
}

void writeLogUtf8(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    writeLines(file, "\xEF\xBB\xBF", lines, unchanged);
}

void writeLogWindows1252(const std::filesystem::path& file, const std::vector<std::string>& lines) {
    writeLines(file, "", lines, toWindows1252);
}

}  // namespace velmora

/*
 * Converts between UTF-8 and ISO8859_1 by decoding UTF-8 one code point at a time. Every ISO8859_1
 * byte equals its code point, so a code point up to 0xFF is stored as one byte and anything larger
 * is refused.
 */
#include "data/latin1.h"

#include "data/fb.h"

#include <cstdio>

namespace velmora::db {
namespace {

// Decodes one UTF-8 sequence at text[pos]; returns the code point and advances pos,
// or returns -1 for a malformed sequence.
long decodeUtf8(std::string_view text, std::size_t& pos) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(pos);
    // The lead byte patterns 0xxxxxxx, 110xxxxx, 1110xxxx and 11110xxx give 0 to 3 continuation
    // bytes; a stray continuation byte, or 0xF8 and above, is malformed. The size check then
    // rejects a sequence cut off by the end of the text.
    int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || pos + extra >= text.size()) return -1;
    if (extra == 0) {
        ++pos;
        return lead;
    }
    // Keeps the payload bits of the lead byte (0x1F, 0x0F or 0x07). For "é", C3 A9 gives 0x03,
    // then (0x03 << 6) | 0x29 = 0xE9.
    long cp = lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) {
        unsigned char c = byte(pos + i);
        if ((c >> 6) != 0x2) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    static const long minimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, under the 0x80 minimum), values past Unicode,
    // and UTF-16 surrogates.
    if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    pos += extra + 1;
    return cp;
}

std::string codePointName(long cp) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04lX", cp);
    return buf;
}

}  // namespace

std::string utf8ToLatin1(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        long cp = decodeUtf8(utf8, pos);
        if (cp < 0)
            throw Error("El texto no es UTF-8 válido (byte " + std::to_string(start + 1) + "): " + std::string(utf8));
        if (cp > 0xFF)
            throw Error("El carácter \"" + std::string(utf8.substr(start, pos - start)) + "\" (" + codePointName(cp) +
                        ") no cabe en el juego de caracteres ISO8859_1 de la base de datos, en el texto: " +
                        std::string(utf8));
        out.push_back(static_cast<char>(cp));
    }
    return out;
}

std::optional<std::string> firstUnstorableCharacter(std::string_view utf8) {
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        std::size_t start = pos;
        long cp = decodeUtf8(utf8, pos);
        // A broken sequence is reported as its first byte alone.
        if (cp < 0) return std::string(utf8.substr(start, 1));
        if (cp > 0xFF) return std::string(utf8.substr(start, pos - start));
    }
    return std::nullopt;
}

std::string latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size() + latin1.size() / 8);
    for (char ch : latin1) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out.push_back(ch);
        } else {
            // 0xE9 becomes C3 A9, that is 0xC0 | 3 followed by 0x80 | 0x29.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace velmora::db

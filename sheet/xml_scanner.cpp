/*
 * A streaming XML tokenizer that checks well-formedness as bytes arrive and reports start tags,
 * end tags, one-piece leaves and character data to events_. Bytes are appended through inputSpace
 * and receive, or lent in place through receiveLent; each call scans from begin_ to end_, consumes
 * every complete construct and leaves an unfinished one pending for the next call. finish runs a
 * last scan with final set, so anything still incomplete becomes an error. Open element names sit
 * in stack_ with their offsets in starts_, so end tags are matched byte for byte. The first error
 * is kept in reason_, and every later call returns false at once.
 */
#include "sheet/xml_scanner.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmora::sheet {

namespace {

using uchar = unsigned char;

// Byte classes. In text and attribute values a zero means "copy on"; any
// other value needs a look (markup, reference, line end, control, non-ASCII).
enum : uint8_t { kPlain = 0, kSpecial = 1 };

// The control bytes XML forbids: everything below 0x20 except tab, LF and CR.
constexpr bool isControl(unsigned c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; }

// Besides markup and references, ']' is special so "]]>" can be caught, CR so line ends can be
// normalized, and every byte from 0x80 up so UTF-8 is validated; the NUL sentinel is a control, so
// it also stops the fast loops.
constexpr std::array<uint8_t, 256> makeTextTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = (c >= 0x80 || isControl(c) || c == '<' || c == '&' || c == ']' || c == '\r') ? kSpecial : kPlain;
    return t;
}
// In values both quote kinds stop the fast loop, since either may close the value, and every byte
// below 0x20, tab, LF and CR included, stops it because those are turned into spaces.
constexpr std::array<uint8_t, 256> makeValueTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c)
        t[c] = (c >= 0x80 || c < 0x20 || c == '<' || c == '&' || c == '"' || c == '\'') ? kSpecial : kPlain;
    return t;
}
// Names are kept to ASCII: letters and '_' start them, digits, '.' and '-'
// may follow, with at most one ':' between two such parts.
enum : uint8_t { kNameStart = 1, kNameChar = 2 };
// kNameStart always comes with kNameChar, so one kNameChar test covers any byte after the first;
// ':' is in neither class and is handled by the callers, and non-ASCII bytes get zero.
constexpr std::array<uint8_t, 256> makeNameTable() {
    std::array<uint8_t, 256> t{};
    for (unsigned c = 0; c < 256; ++c) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') t[c] = kNameStart | kNameChar;
        else if ((c >= '0' && c <= '9') || c == '.' || c == '-') t[c] = kNameChar;
    }
    return t;
}
constexpr auto kText = makeTextTable();
constexpr auto kValue = makeValueTable();
constexpr auto kName = makeNameTable();

// XML's four whitespace bytes.
inline bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// Length of the well-formed UTF-8 sequence at p (p[0] >= 0x80): 0 if it runs
// past `end` so far correctly, -1 if it is not a character XML allows.
int utf8Length(const char* s, const char* end) {
    // The lead byte fixes the length and narrows the range of the second byte, which shuts out
    // overlong forms, surrogates and values past the Unicode maximum; later bytes need only be
    // continuation bytes. Example: 0xE0 needs its second byte from 0xA0 up, so 0xE0 0x80 0x80
    // gives -1.
    auto p = reinterpret_cast<const uchar*>(s);
    const unsigned c = p[0];
    int n;
    unsigned low = 0x80, high = 0xBF;
    // Bytes below 0xC2 are continuation bytes or would start an overlong two-byte form.
    if (c < 0xC2) return -1;
    if (c < 0xE0) {
        n = 2;
    } else if (c < 0xF0) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        else if (c == 0xED) high = 0x9F;  // no surrogates
    } else if (c < 0xF5) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        else if (c == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return -1;
    }
    for (int i = 1; i < n; ++i) {
        // Incomplete is reported only when every byte seen so far was valid; a bad one has already
        // returned -1.
        if (s + i >= end) return 0;
        const unsigned b = p[i];
        if (i == 1 ? (b < low || b > high) : (b & 0xC0) != 0x80) return -1;
    }
    // Reached only after the loop, so p[1] and p[2] are known to be present.
    if (c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return -1;  // U+FFFE and U+FFFF
    return n;
}

// The caller passes a value already accepted by isXmlChar, and out has room for four bytes.
size_t encodeUtf8(uint32_t v, char* out) {
    if (v < 0x80) {
        out[0] = static_cast<char>(v);
        return 1;
    }
    if (v < 0x800) {
        out[0] = static_cast<char>(0xC0 | (v >> 6));
        out[1] = static_cast<char>(0x80 | (v & 0x3F));
        return 2;
    }
    if (v < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (v >> 12));
        out[1] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (v & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (v >> 18));
    out[1] = static_cast<char>(0x80 | ((v >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((v >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (v & 0x3F));
    return 4;
}

// The Char production of XML 1.0.
bool isXmlChar(uint32_t v) {
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

// Names are short: fixed-size moves of overlapping halves beat a call to memcmp or
// memcpy, and a byte loop.
inline bool sameBytes(const char* a, const char* b, size_t n) {
    // Compares the first and the last word of the n bytes; between one and two word sizes the two
    // words overlap and together cover every byte, e.g. n = 11 with 8-byte words reads bytes 0 to
    // 7 and 3 to 10.
    auto same = [&](auto word) {
        decltype(word) x, y, u, v;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        std::memcpy(&u, a + n - sizeof u, sizeof u);
        std::memcpy(&v, b + n - sizeof v, sizeof v);
        return x == y && u == v;
    };
    // Beyond 16 bytes memcmp does the work; one byte is compared directly and zero bytes count as
    // equal.
    if (n >= 8) return n <= 16 ? same(uint64_t{}) : std::memcmp(a, b, n) == 0;
    if (n >= 4) return same(uint32_t{});
    if (n >= 2) return same(uint16_t{});
    return n == 0 || *a == *b;
}
inline void copyBytes(char* to, const char* from, size_t n) {
    // Same overlapping-word idea as sameBytes: both words are read before either is written.
    auto copy = [&](auto word) {
        decltype(word) x, y;
        std::memcpy(&x, from, sizeof x);
        std::memcpy(&y, from + n - sizeof y, sizeof y);
        std::memcpy(to, &x, sizeof x);
        std::memcpy(to + n - sizeof y, &y, sizeof y);
    };
    if (n >= 8) {
        if (n <= 16) copy(uint64_t{});
        else std::memcpy(to, from, n);
    } else if (n >= 4) {
        copy(uint32_t{});
    } else if (n >= 2) {
        copy(uint16_t{});
    } else if (n == 1) {
        *to = *from;
    }
}

// Done: decoded and p advanced; Short: the input ends before the reference can be judged; Bad: not
// a reference this scanner accepts.
enum class Ref { Done, Short, Bad };

// The reference at p ('&'): one of the five predefined entities or a
// character reference, decoded into `out` (at most 4 bytes, always fewer than
// the reference itself). Short when `end` comes first.
Ref decodeReference(const char*& p, const char* end, char* out, size_t& n) {
    const char* q = p + 1;
    if (q < end && *q == '#') {
        ++q;
        bool hex = false;
        if (q < end && *q == 'x') {
            hex = true;
            ++q;
        }
        uint32_t value = 0;
        int digits = 0;
        for (;; ++q) {
            if (q >= end) return Ref::Short;
            const unsigned c = static_cast<uchar>(*q);
            unsigned d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f') d = (c | 0x20) - 'a' + 10;
            else break;
            // Refusing a ninth digit also keeps value within 32 bits, since eight hex digits reach
            // at most 0xFFFFFFFF; leading zeros count too, so "&#x000000041;" is Bad.
            if (++digits > 8) return Ref::Bad;
            value = value * (hex ? 16 : 10) + d;
        }
        // The loop stopped at a non-digit, which must be the ';'.
        if (digits == 0 || *q != ';' || !isXmlChar(value)) return Ref::Bad;
        n = encodeUtf8(value, out);
        p = q + 1;
        return Ref::Done;
    }
    // The five entity names have at most four letters, so the ';' must show up within five bytes;
    // e.g. "&am" at the end of the input so far is Short, "&ampxy" is Bad.
    size_t length = 0;
    for (;; ++length) {
        if (q + length >= end) return length < 5 ? Ref::Short : Ref::Bad;
        if (q[length] == ';') break;
        if (length == 4) return Ref::Bad;
    }
    std::string_view name(q, length);
    char c;
    // Any name other than the five predefined entities is Bad.
    if (name == "lt") c = '<';
    else if (name == "gt") c = '>';
    else if (name == "amp") c = '&';
    else if (name == "quot") c = '"';
    else if (name == "apos") c = '\'';
    else return Ref::Bad;
    out[0] = c;
    n = 1;
    p = q + length + 1;
    return Ref::Done;
}

}  // namespace

// Moves the unconsumed bytes to the front and grows buffer_ so that size more bytes and the
// sentinel fit, then returns where the caller should write. The pointer holds only until the next
// call, since resize may move the buffer.
char* XmlScanner::inputSpace(size_t size) {
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (buffer_.size() < end_ + size + 1) buffer_.resize(end_ + size + 1);
    return buffer_.data() + end_;
}

// n bytes must have been written at the pointer inputSpace returned, with n no larger than the
// size asked for there.
bool XmlScanner::receive(size_t n) {
    if (!reason_.empty()) return false;
    end_ += n;
    buffer_[end_] = '\0';  // sentinel: every scanning loop stops on it
    return scan(false);
}

// The final scan turns any unfinished construct into an error; after it, every byte must be
// consumed and the root element closed.
bool XmlScanner::finish() {
    if (!reason_.empty()) return false;
    // Sized here as well, since receive may never have been called.
    if (buffer_.size() < end_ + 1) buffer_.resize(end_ + 1);
    buffer_[end_] = '\0';
    if (!scan(true)) return false;
    if (begin_ != end_) return give("documento incompleto", true);
    if (!rootClosed_) return give(rootOpen_ ? "elemento sin cerrar" : "documento sin elemento raíz", true);
    return true;
}

// Only the first reason is kept; later failures return false without replacing it or its malformed
// flag.
bool XmlScanner::give(const char* why, bool malformed) {
    if (reason_.empty()) {
        reason_ = why;
        malformed_ = malformed;
    }
    return false;
}

// scanRange moves p past complete constructs only, so begin_ ends up at the first byte still
// pending.
bool XmlScanner::scan(bool final) {
    const char* p = buffer_.data() + begin_;
    const bool ok = scanRange(p, buffer_.data() + end_, final);
    begin_ = static_cast<size_t>(p - buffer_.data());
    return ok;
}

// Scans a caller's block in place rather than copying it: the pending bytes are copied just in
// front of data, so an unfinished construct joins the new bytes, and the sentinel goes at data[n].
// So room bytes before data and the byte at data[n] must be writable; if the pending bytes need
// more than room, the block is copied into buffer_ instead.
bool XmlScanner::receiveLent(char* data, size_t n, size_t room) {
    if (!reason_.empty()) return false;
    const size_t pending = end_ - begin_;
    if (pending > room) {
        std::memcpy(inputSpace(n), data, n);
        return receive(n);
    }
    char* start = data - pending;
    std::memcpy(start, buffer_.data() + begin_, pending);
    data[n] = '\0';
    const char* p = start;
    // Tags are terminated inside the caller's block and events get pointers into it, so the
    // block's bytes change.
    if (!scanRange(p, data + n, false)) return false;
    // What is left (an unfinished tag or text) waits in our own buffer: the block goes back.
    const size_t rest = static_cast<size_t>(data + n - p);
    // The unfinished rest is copied into buffer_ because the block goes back to the caller.
    begin_ = end_ = 0;
    std::memcpy(inputSpace(rest), p, rest);
    end_ = rest;
    return true;
}

bool XmlScanner::scanRange(const char*& p, const char* end, bool final) {
    if (!started_) {
        // Until nine bytes are here, enough for a three-byte leading mark plus "<?xml" and a
        // space, nothing is judged, unless the input is final.
        if (!final && end - p < 9) return true;
        if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
        // The declaration is optional: without "<?xml" and whitespace, scanning starts straight
        // away, so "<?xml-stylesheet" reaches markup and is refused as a processing instruction.
        if (end - p >= 6 && std::memcmp(p, "<?xml", 5) == 0 && isSpace(p[5])) {
            Step r = declaration(p, end);
            if (r == Step::Error) return false;
            if (r == Step::NeedMore) {
                if (final) return give("declaración XML incompleta");
                return true;
            }
        }
        started_ = true;
    }
    while (p < end) {
        Step r;
        if (*p == '<') {
            // Start and end tags straight away; p[1] is at worst the sentinel.
            const uchar next = static_cast<uchar>(p[1]);
            // A name start after '<' means a start tag: the one-pass reader is tried first, and
            // when it declines startTag reads the same tag from the start.
            if (kName[next] & kNameStart) {
                if (!plainStartTag(p, end, r)) r = startTag(p, end);
            } else if (next == '/') {
                r = endTag(p, end);
            } else {
                // '!', '?' and any other byte go to markup.
                r = markup(p, end, final);
            }
        } else if (depth_ == 0) {
            // Printable ASCII is text in every encoding a part may use; other
            // bytes may be the start of a UTF-16 document, which expat reads.
            if (!isSpace(*p)) return give("texto fuera del elemento raíz", *p > ' ' && *p < 0x7F);
            ++p;
            continue;
        } else {
            r = text(p, end, final);
        }
        if (r == Step::Error) return false;
        // NeedMore leaves p at the construct's start, so it is read whole again once more bytes
        // arrive.
        if (r == Step::NeedMore) {
            if (final) return give("documento incompleto");
            break;
        }
    }
    // The unfinished construct stays in the buffer between calls; more than kMaxPending bytes of
    // it is refused, so a tag that never ends cannot keep growing the buffer.
    if (static_cast<size_t>(end - p) > kMaxPending) return give("etiqueta demasiado larga");
    return true;
}

XmlScanner::Step XmlScanner::markup(const char*& p, const char* end, bool final) {
    // One byte after '<' is needed to pick the kind of markup.
    if (end - p < 2) return Step::NeedMore;
    switch (p[1]) {
        case '/': return endTag(p, end);
        case '?': give("instrucción de procesamiento"); return Step::Error;
        case '!': {
            const std::string_view rest(p, static_cast<size_t>(end - p));
            const std::string_view open = "<!--", section = "<![CDATA[";
            if (rest.substr(0, open.size()) == open) return comment(p, end);
            if (rest.substr(0, section.size()) == section) {
                if (depth_ == 0) {
                    give("CDATA fuera del elemento raíz");
                    return Step::Error;
                }
                return cdata(p, end, final);
            }
            // A fragment that could still become "<!--" or "<![CDATA[" waits: "<![CD" at the end
            // of the input so far gives NeedMore, while "<!DOCTYPE" is refused.
            if (rest.size() < section.size() &&
                (open.substr(0, rest.size()) == rest || section.substr(0, rest.size()) == rest))
                return Step::NeedMore;
            give("declaración no admitida");
            return Step::Error;
        }
        // Reached when '<' is followed by a byte that cannot start a name, so startTag reports a
        // bad name, or waits if that byte is the sentinel.
        default: return startTag(p, end);
    }
}

// Reads a tag with any spacing, quoting and references. Nothing is written until the whole tag has
// been seen, so a NeedMore return leaves the bytes as they were, to be read again later.
XmlScanner::Step XmlScanner::startTag(const char*& p, const char* end) {
    // Names and values are NUL-terminated in place once the whole tag is
    // known to be here; until then nothing is written.
    struct Attribute {
        char *name, *nameEnd, *value, *valueEnd;
        bool decode;
    };
    std::array<Attribute, kMaxAttributes> found;
    size_t count = 0;
    // At the end of the input the trouble may just be a cut-off tag, so it becomes NeedMore;
    // anywhere else it is an error.
    auto shortOrBad = [&](const char* at, const char* why) {
        if (at >= end) return Step::NeedMore;
        give(why);
        return Step::Error;
    };
    // Accepts a name with at most one prefix; a ':' not followed by a name start ends the name
    // there, and the caller then meets an unexpected byte.
    auto name = [&](char*& q) {
        if (!(kName[static_cast<uchar>(*q)] & kNameStart)) return false;
        ++q;
        while (true) {
            if (kName[static_cast<uchar>(*q)] & kNameChar) {
                ++q;
            } else if (*q == ':' && q + 1 >= end) {
                q = const_cast<char*>(end);  // the rest of the name is still to come
                return true;
            } else if (*q == ':' && (kName[static_cast<uchar>(q[1])] & kNameStart)) {
                q += 2;
                while (kName[static_cast<uchar>(*q)] & kNameChar) ++q;
                return true;
            } else {
                return true;
            }
        }
    };

    char* q = const_cast<char*>(p) + 1;
    char* tagName = q;
    if (!name(q)) return shortOrBad(q, "nombre de elemento no admitido");
    char* tagNameEnd = q;
    // A too-long name cut off at the end of the input still waits rather than failing.
    if (tagNameEnd - tagName > kMaxName) return shortOrBad(q, "nombre de elemento demasiado largo");
    bool empty = false;
    while (true) {
        const char* before = q;
        while (isSpace(*q)) ++q;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if (q + 1 >= end) return Step::NeedMore;
            if (q[1] != '>') return shortOrBad(q + 1, "etiqueta mal formada");
            q += 2;
            empty = true;
            break;
        }
        if (q >= end) return Step::NeedMore;
        // Attributes must be set apart by whitespace: q still at before means none was skipped.
        if (q == before) return shortOrBad(q, "etiqueta mal formada");
        Attribute a{};
        a.name = q;
        if (!name(q)) return shortOrBad(q, "nombre de atributo no admitido");
        a.nameEnd = q;
        while (isSpace(*q)) ++q;
        if (*q != '=') return shortOrBad(q, "atributo sin valor");
        ++q;
        while (isSpace(*q)) ++q;
        const char quote = *q;
        if (quote != '"' && quote != '\'') return shortOrBad(q, "atributo sin comillas");
        a.value = ++q;
        while (true) {
            while (kValue[static_cast<uchar>(*q)] == kPlain) ++q;
            const unsigned c = static_cast<uchar>(*q);
            if (c == static_cast<uchar>(quote)) break;
            if (c == '"' || c == '\'') {
                ++q;
            } else if (c == '&' || c == '\t' || c == '\n' || c == '\r') {
                a.decode = true;
                ++q;
            } else if (c >= 0x80) {
                int n = utf8Length(q, end);
                if (n == 0) return Step::NeedMore;
                if (n < 0) return shortOrBad(q, "UTF-8 no válido");
                q += n;
            } else {  // '<', controls, the sentinel
                return shortOrBad(q, "carácter no admitido en un atributo");
            }
        }
        a.valueEnd = q++;
        // Tested after the value is read, so count never passes found.size().
        if (count == found.size()) return shortOrBad(q, "demasiados atributos");
        const size_t length = static_cast<size_t>(a.nameEnd - a.name);
        // Repeated names are refused, compared byte for byte.
        for (size_t i = 0; i < count; ++i)
            if (static_cast<size_t>(found[i].nameEnd - found[i].name) == length && sameBytes(found[i].name, a.name, length))
                return shortOrBad(q, "atributo repetido");
        found[count++] = a;
    }
    // Tested only once the whole tag is here, so a cut-off tag yields NeedMore first.
    if (rootClosed_) return shortOrBad(q, "segundo elemento raíz");
    if (depth_ >= kMaxDepth) return shortOrBad(q, "anidamiento excesivo");

    // The whole tag is here: terminate and decode in place.
    *tagNameEnd = '\0';
    size_t att = 0;
    for (size_t i = 0; i < count; ++i) {
        Attribute& a = found[i];
        *a.nameEnd = '\0';
        // Decoding never lengthens the value, since a reference is longer than its result and CR
        // LF gives one space, so the writer never passes the reader: "a&amp;b" becomes "a&b" in
        // the same bytes.
        if (a.decode) {
            char* w = a.value;
            const char* r = a.value;
            while (r < a.valueEnd) {
                const char c = *r;
                if (c == '&') {
                    char decoded[4];
                    size_t n = 0;
                    // Short counts as failure here, because the value is complete up to its quote.
                    if (decodeReference(r, a.valueEnd, decoded, n) != Ref::Done) {
                        give("referencia no válida en un atributo");
                        return Step::Error;
                    }
                    std::memcpy(w, decoded, n);
                    w += n;
                } else if (c == '\r') {
                    *w++ = ' ';
                    ++r;
                    // CR LF gives one space, as does a lone CR.
                    if (r < a.valueEnd && *r == '\n') ++r;
                } else if (c == '\n' || c == '\t') {
                    *w++ = ' ';
                    ++r;
                } else {
                    *w++ = *r++;
                }
            }
            *w = '\0';
        } else {
            *a.valueEnd = '\0';
        }
        // Name and value pointers in turn, closed by a null: the list handed to the receiver.
        atts_[att++] = a.name;
        atts_[att++] = a.value;
    }
    atts_[att] = nullptr;
    p = q;
    return openElement(tagName, static_cast<size_t>(tagNameEnd - tagName), empty);
}

// Reports the start; an empty-element tag also reports its end at once and never enters the stack,
// while any other tag pushes its name's offset onto starts_.
XmlScanner::Step XmlScanner::openElement(const char* name, size_t length, bool empty) {
    rootOpen_ = true;
    if (!events_.startElement(name, atts_.data())) {
        give("el receptor se detuvo");
        return Step::Error;
    }
    if (empty) {
        if (!events_.endElement(name)) {
            give("el receptor se detuvo");
            return Step::Error;
        }
        // A root with no content closes the document's root right away.
        if (depth_ == 0) rootClosed_ = true;
    } else {
        starts_[depth_++] = static_cast<uint32_t>(stackSize_);
        // length + 1 copies the NUL as well, so endElement later gets a terminated name from the
        // stack.
        copyBytes(stack_.data() + stackSize_, name, length + 1);
        stackSize_ += length + 1;
    }
    return Step::Done;
}

// The start tags spreadsheet programs write nearly always: an unprefixed name,
// each attribute after a single space, unprefixed too, in double quotes, its value
// plain ASCII with nothing to decode. Such a tag is taken in one pass. At the
// first thing of any other kind (or the end of the input so far) nothing has been
// written yet, and the general path reads the tag from its start.
bool XmlScanner::plainStartTag(const char*& p, const char* end, Step& step) {
    // Returns false to hand the tag to startTag; true means the tag was consumed and step holds
    // the result.
    char* q = const_cast<char*>(p) + 1;
    char* const tagName = q;
    if (!(kName[static_cast<uchar>(*q)] & kNameStart)) return false;
    for (++q; kName[static_cast<uchar>(*q)] & kNameChar;) ++q;
    char* const tagNameEnd = q;
    // It also declines tags that would be errors, so only startTag reports them.
    if (tagNameEnd - tagName > kMaxName || rootClosed_ || depth_ >= kMaxDepth) return false;
    std::array<char*, kMaxAttributes> nameEnds, valueEnds;
    size_t count = 0;
    // Exactly one space before each attribute; a tab, two spaces or spaces around '=' make it
    // decline.
    while (*q == ' ') {
        char* const name = ++q;
        if (count == kMaxAttributes || !(kName[static_cast<uchar>(*q)] & kNameStart)) return false;
        for (++q; kName[static_cast<uchar>(*q)] & kNameChar;) ++q;
        if (q[0] != '=' || q[1] != '"') return false;
        char* const nameEnd = q;
        char* const value = q + 2;
        // The plain scan stops at either quote, '&', '<', a control, a non-ASCII byte or the
        // sentinel; only the closing '"' is accepted.
        for (q = value; kValue[static_cast<uchar>(*q)] == kPlain;) ++q;
        if (*q != '"') return false;
        const size_t length = static_cast<size_t>(nameEnd - name);
        // Earlier names are not yet NUL-terminated, so their lengths come from nameEnds.
        for (size_t i = 0; i < count; ++i)
            if (static_cast<size_t>(nameEnds[i] - atts_[2 * i]) == length && sameBytes(atts_[2 * i], name, length))
                return false;
        atts_[2 * count] = name;
        atts_[2 * count + 1] = value;
        nameEnds[count] = nameEnd;
        valueEnds[count++] = q++;
    }
    bool empty = false;
    if (*q == '>') {
        ++q;
    } else if (q[0] == '/' && q[1] == '>') {
        q += 2;
        empty = true;
    } else {
        return false;
    }
    // A value cell's <v>12</v>: plain text up to the matching end tag, all here, goes
    // in one call. The text is what text() would give in one piece.
    const size_t length = static_cast<size_t>(tagNameEnd - tagName);
    const char* t = q;
    if (!empty) {
        while (kText[static_cast<uchar>(*t)] == kPlain) ++t;
        if (t[0] != '<' || t[1] != '/' || static_cast<size_t>(end - (t + 2)) <= length || t[2 + length] != '>' ||
            !sameBytes(t + 2, tagName, length))
            t = nullptr;
    }
    *tagNameEnd = '\0';
    // Terminated only now that the fast path cannot decline.
    for (size_t i = 0; i < count; ++i) *nameEnds[i] = *valueEnds[i] = '\0';
    atts_[2 * count] = nullptr;
    if (empty || !t) {
        p = q;
        step = openElement(tagName, length, empty);
        return true;
    }
    p = t + length + 3;
    rootOpen_ = true;
    // The leaf's text is a pointer and a length, not NUL-terminated; nothing is pushed, since the
    // element opens and closes here.
    if (!events_.leaf(tagName, atts_.data(), q, static_cast<size_t>(t - q))) {
        give("el receptor se detuvo");
        step = Step::Error;
        return true;
    }
    if (depth_ == 0) rootClosed_ = true;
    step = Step::Done;
    return true;
}

XmlScanner::Step XmlScanner::endTag(const char*& p, const char* end) {
    const char* q = p + 2;
    if (depth_ > 0) {
        // Nearly always the innermost name followed by '>': taken at once. Anything else
        // goes the long way below, which gives the same outcome for these too.
        const char* open = stack_.data() + starts_[depth_ - 1];
        const size_t length = stackSize_ - starts_[depth_ - 1] - 1;
        // "</row>" for an open row matches at once; "</row >" takes the long way.
        if (static_cast<size_t>(end - q) > length && q[length] == '>' && sameBytes(q, open, length)) {
            p = q + length + 1;
            return closeElement();
        }
    }
    const char* nameStart = q;
    while (kName[static_cast<uchar>(*q)] || *q == ':') ++q;
    const char* nameEnd = q;
    while (isSpace(*q)) ++q;
    // q at end means the tag may still go on.
    if (q >= end) return Step::NeedMore;
    if (*q != '>') {
        give("etiqueta de cierre mal formada");
        return Step::Error;
    }
    // Stray and mismatched end tags are marked malformed.
    if (depth_ == 0) {
        give("etiqueta de cierre sin apertura", true);
        return Step::Error;
    }
    const char* open = stack_.data() + starts_[depth_ - 1];
    const size_t length = stackSize_ - starts_[depth_ - 1] - 1;
    if (static_cast<size_t>(nameEnd - nameStart) != length || !sameBytes(open, nameStart, length)) {
        give("etiqueta de cierre que no corresponde", true);
        return Step::Error;
    }
    p = q + 1;
    return closeElement();
}

XmlScanner::Step XmlScanner::closeElement() {
    // endElement gets the name while it is still on the stack; popping then resets stackSize_ to
    // that name's start.
    if (!events_.endElement(stack_.data() + starts_[depth_ - 1])) {
        give("el receptor se detuvo");
        return Step::Error;
    }
    stackSize_ = starts_[--depth_];
    if (depth_ == 0) rootClosed_ = true;
    return Step::Done;
}

XmlScanner::Step XmlScanner::comment(const char*& p, const char* end) {
    // Starts after "<!--".
    const char* q = p + 4;
    while (true) {
        const unsigned c = static_cast<uchar>(*q);
        if (c == '-') {
            // The two bytes after '-' must be present to tell "--" from a lone '-', so a comment
            // cut after "--" waits.
            if (q + 2 >= end) return Step::NeedMore;
            if (q[1] == '-') {
                if (q[2] != '>') {
                    give("\"--\" dentro de un comentario");
                    return Step::Error;
                }
                p = q + 3;
                return Step::Done;
            }
            ++q;
        } else if (c >= 0x80) {
            int n = utf8Length(q, end);
            if (n == 0) return Step::NeedMore;
            if (n < 0) {
                give("UTF-8 no válido");
                return Step::Error;
            }
            q += n;
        } else if (c == 0 && q >= end) {
            return Step::NeedMore;
        } else if (isControl(c)) {
            give("carácter de control");
            return Step::Error;
        } else {
            ++q;
        }
    }
}

// The section is handled only once its "]]>" is in the input; until then it waits, bounded by the
// pending-size limit.
XmlScanner::Step XmlScanner::cdata(const char*& p, const char* end, bool final) {
    // The whole section is taken at once; its text goes on as character data.
    const char* from = p + 9;
    std::string_view rest(from, static_cast<size_t>(end - from));
    size_t close = rest.find("]]>");
    if (close == std::string_view::npos) return final ? (give("CDATA sin cerrar"), Step::Error) : Step::NeedMore;
    const char* stop = from + close;
    // run marks the first byte not yet passed on; text goes out in runs split at CRs.
    const char* run = from;
    const char* q = from;
    auto flush = [&](const char* upTo) {
        if (upTo > run && !events_.text(run, static_cast<size_t>(upTo - run))) return false;
        return true;
    };
    while (q < stop) {
        const unsigned c = static_cast<uchar>(*q);
        // CR LF drops the CR and leaves the LF in the next run; a lone CR is sent as "\n".
        if (c == '\r') {
            if (!flush(q)) return give("el receptor se detuvo"), Step::Error;
            ++q;
            if (q < stop && *q == '\n') {
                run = q;
            } else {
                if (!events_.text("\n", 1)) return give("el receptor se detuvo"), Step::Error;
                run = q;
            }
        } else if (c >= 0x80) {
            // Bounded by stop, so a sequence running into "]]>" counts as invalid rather than
            // incomplete.
            int n = utf8Length(q, stop);
            if (n <= 0) return give("UTF-8 no válido"), Step::Error;
            q += n;
        } else if (isControl(c)) {
            return give("carácter de control"), Step::Error;
        } else {
            ++q;
        }
    }
    if (!flush(stop)) return give("el receptor se detuvo"), Step::Error;
    p = stop + 3;
    return Step::Done;
}

// Waits up to 256 bytes for "?>"; longer is refused.
XmlScanner::Step XmlScanner::declaration(const char*& p, const char* end) {
    // Only the plain forms: version 1.0, optionally UTF-8, optionally standalone.
    std::string_view rest(p, static_cast<size_t>(end - p));
    size_t close = rest.find("?>");
    if (close == std::string_view::npos) {
        if (rest.size() > 256) return give("declaración XML no admitida"), Step::Error;
        return Step::NeedMore;
    }
    // Starts after "<?xml": version, encoding and standalone must come in that order, each after
    // whitespace.
    std::string_view d = rest.substr(5, close - 5);
    size_t i = 0;
    auto spaces = [&] {
        size_t from = i;
        while (i < d.size() && isSpace(d[i])) ++i;
        return i > from;
    };
    // On any mismatch pseudo restores i and returns false, so an optional pair may be absent
    // without anything being consumed.
    auto pseudo = [&](std::string_view key, std::string_view& value) {
        size_t save = i;
        if (!spaces() || d.substr(i, key.size()) != key) return (i = save), false;
        i += key.size();
        spaces();
        if (i >= d.size() || d[i] != '=') return (i = save), false;
        ++i;
        spaces();
        if (i >= d.size() || (d[i] != '"' && d[i] != '\'')) return (i = save), false;
        char quote = d[i++];
        size_t stop = d.find(quote, i);
        if (stop == std::string_view::npos) return (i = save), false;
        value = d.substr(i, stop - i);
        i = stop + 1;
        return true;
    };
    std::string_view version, encoding, standalone;
    if (!pseudo("version", version) || version != "1.0") return give("declaración XML no admitida"), Step::Error;
    if (pseudo("encoding", encoding)) {
        auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
        bool utf8 = encoding.size() == 5;
        // Compared without case, so "UTF-8" and "utf-8" both pass.
        for (size_t k = 0; utf8 && k < 5; ++k) utf8 = lower(encoding[k]) == "utf-8"[k];
        if (!utf8) return give("codificación no admitida"), Step::Error;
    }
    if (pseudo("standalone", standalone) && standalone != "yes" && standalone != "no")
        return give("declaración XML no admitida"), Step::Error;
    // Only whitespace may follow, so "<?xml version='1.0' ?>" passes.
    spaces();
    if (i != d.size()) return give("declaración XML no admitida"), Step::Error;
    p += close + 2;
    return Step::Done;
}

// Hands character data to the receiver as raw runs between decoded pieces; the run is flushed
// before each reference and line break, so the text arrives in order, possibly over several calls.
XmlScanner::Step XmlScanner::text(const char*& p, const char* end, bool final) {
    const char* q = p;
    const char* run = q;
    auto flush = [&](const char* upTo) {
        if (upTo > run && !events_.text(run, static_cast<size_t>(upTo - run))) return false;
        return true;
    };
    auto stop = [&]() { return give("el receptor se detuvo"), Step::Error; };
    while (true) {
        while (kText[static_cast<uchar>(*q)] == kPlain) ++q;
        const unsigned c = static_cast<uchar>(*q);
        // '<' ends the text with p left there for the markup; the sentinel at end gives Done too,
        // so text split across inputs reaches the receiver in pieces.
        if (c == '<' || (c == 0 && q >= end)) {
            if (!flush(q)) return stop();
            p = q;
            return Step::Done;
        }
        if (c == '&') {
            if (!flush(q)) return stop();
            char decoded[4];
            size_t n = 0;
            Ref r = decodeReference(q, end, decoded, n);
            // p stays at '&' so the reference is read whole later; the text before it has already
            // gone out.
            if (r == Ref::Short) {
                p = q;
                return final ? (give("referencia incompleta"), Step::Error) : Step::NeedMore;
            }
            if (r == Ref::Bad) return give("referencia no válida"), Step::Error;
            if (!events_.text(decoded, n)) return stop();
            run = q;
        } else if (c == ']') {
            // Fewer than three bytes from ']' could be the start of "]]>", so it waits unless the
            // input is final.
            if (end - q < 3 && !final) {
                if (!flush(q)) return stop();
                p = q;
                return Step::NeedMore;
            }
            if (end - q >= 3 && q[1] == ']' && q[2] == '>') return give("\"]]>\" en el texto"), Step::Error;
            ++q;
        } else if (c == '\r') {
            if (!flush(q)) return stop();
            // A CR as the last byte so far waits, since a following LF would change what is sent.
            if (q + 1 >= end && !final) {
                p = q;
                return Step::NeedMore;
            }
            ++q;
            if (q < end && *q == '\n') {
                run = q;  // CR LF: the LF stands for both
            } else {
                if (!events_.text("\n", 1)) return stop();
                run = q;
            }
        } else if (c >= 0x80) {
            int n = utf8Length(q, end);
            if (n == 0) {
                if (final) return give("UTF-8 incompleto"), Step::Error;
                if (!flush(q)) return stop();
                p = q;
                return Step::NeedMore;
            }
            if (n < 0) return give("UTF-8 no válido"), Step::Error;
            q += n;
        } else {
            // What is left is a control byte, or a NUL before end.
            return give("carácter de control"), Step::Error;
        }
    }
}

}  // namespace velmora::sheet

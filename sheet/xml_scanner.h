#pragma once
// A small, strict, streaming XML scanner for the large parts of a workbook
// (the worksheet). It reports the same calls expat makes (start tag with its
// attributes in document order, end tag, character data with entities and
// character references resolved and line ends normalised), for the plain XML
// that spreadsheet programs write, several times faster than expat.
//
// It only accepts what it fully understands and knows to be well formed:
// elements, attributes, text, the five predefined entities, character
// references, comments, CDATA sections and an XML declaration at the start.
// Anything else (a DOCTYPE, processing instructions, non-ASCII names, very
// long tags, any malformed input) makes it give up; the caller then reads the
// part again from the start with expat, whose outcome (cells or error text)
// is the one that counts. So the scanner can be stricter than expat, never
// more lenient, and on what it accepts it gives exactly expat's calls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora::sheet {

class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    // `name` is the raw tag name ("x:c"), `atts` name/value pairs ending in
    // nullptr, all NUL-terminated. Each returns false to stop the scan.
    virtual bool startElement(const char* name, const char** atts) = 0;
    virtual bool endElement(const char* name) = 0;
    virtual bool text(const char* s, size_t len) = 0;
    // An element holding plain text alone (<v>12</v>): the three calls above in
    // one, which a receiver may take at once. The text may be empty (no text call).
    virtual bool leaf(const char* name, const char** atts, const char* s, size_t len) {
        return startElement(name, atts) && (len == 0 || text(s, len)) && endElement(name);
    }
};

class XmlScanner {
public:
    explicit XmlScanner(XmlEvents& events) : events_(events), stack_(kMaxDepth * (kMaxName + 1)) {}

    // Room for the next `size` bytes of input; `receive(n)` scans the n bytes
    // written there. Both false-returning calls mean the scanner gave up.
    char* inputSpace(size_t size);
    bool receive(size_t n);
    // Input in a block the caller lends for this call alone: `n` bytes at `data`, with
    // `room` bytes free before them and one after. Scanned where it lies, the unscanned
    // input before it copied into the room, which spares copying the block; input
    // pending beyond the room makes it a copy, as inputSpace() and receive().
    bool receiveLent(char* data, size_t n, size_t room);
    // End of input: the document must be complete.
    bool finish();

    // Why it gave up (for tests and diagnostics), empty while it goes on.
    const std::string& reason() const { return reason_; }
    // The reason is a fault of the document itself (it is not well formed),
    // not something the scanner leaves to expat: expat would refuse it too.
    bool malformed() const { return malformed_; }

    // Bytes kept between chunks at most: an unfinished tag, comment or
    // CDATA section longer than this makes the scanner give up.
    static constexpr size_t kMaxPending = 1 << 20;
    static constexpr size_t kMaxAttributes = 32;
    static constexpr size_t kMaxDepth = 256;
    static constexpr long kMaxName = 256;  // bytes of an element name

private:
    enum class Step { Done, NeedMore, Error };

    bool scan(bool final);
    bool scanRange(const char*& p, const char* end, bool final);
    Step markup(const char*& p, const char* end, bool final);
    Step startTag(const char*& p, const char* end);
    bool plainStartTag(const char*& p, const char* end, Step& step);
    Step openElement(const char* name, size_t length, bool empty);
    Step endTag(const char*& p, const char* end);
    Step closeElement();
    Step comment(const char*& p, const char* end);
    Step cdata(const char*& p, const char* end, bool final);
    Step declaration(const char*& p, const char* end);
    Step text(const char*& p, const char* end, bool final);
    Step reference(const char*& p, const char* end, std::string& out);
    bool give(const char* why, bool malformed = false);

    XmlEvents& events_;
    std::vector<char> buffer_;
    size_t begin_ = 0, end_ = 0;  // unscanned input in buffer_
    bool started_ = false;        // past the byte-order mark / declaration check
    bool rootOpen_ = false, rootClosed_ = false;
    // Open element names, each followed by NUL, in a block sized for the
    // deepest and longest names allowed: a start tag then costs a short copy
    // and never an allocation.
    std::vector<char> stack_;
    size_t stackSize_ = 0;
    std::array<uint32_t, kMaxDepth + 1> starts_{};  // where each open name begins in stack_
    size_t depth_ = 0;                               // open elements
    std::array<const char*, 2 * kMaxAttributes + 1> atts_{};
    std::string reason_;
    bool malformed_ = false;
};

}  // namespace velmora::sheet

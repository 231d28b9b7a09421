// Streaming .xlsx reader: libzip inflates each part in chunks straight into
// expat, and only the cells of the active sheet are kept. The worksheet and
// the shared strings, the parts that grow with the data, go through our own
// scanner (xml_scanner.h) with the same handlers; when the scanner meets
// anything it does not take (or finds the XML or a cell broken) that part is
// read again from the start with expat, whose outcome is the one given.
#include <expat.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "sheet/error.h"
#include "sheet/xml_scanner.h"
#include "sheet/number_format.h"
#include "sheet/readers.h"
#include "sheet/xlsx_internal.h"
#include "sheet/utf8.h"

namespace velmora::sheet {

namespace {

// "x:c" and "c" are the same element; one pass finds the end and the prefix.
std::string_view localName(const char* name) {
    const char* start = name;
    const char* p = name;
    for (; *p; ++p)
        if (*p == ':') start = p + 1;
    return std::string_view(start, static_cast<size_t>(p - start));
}

// Attribute by local name ("id" finds r:id). Called for every cell, so it
// avoids building views of every name it passes.
const char* attribute(const char** atts, const char* wanted) {
    for (int i = 0; atts[i]; i += 2) {
        const char* name = atts[i];
        if (name[0] == wanted[0] && std::strcmp(name, wanted) == 0) return atts[i + 1];
        const char* colon = std::strchr(name, ':');
        if (colon && std::strcmp(colon + 1, wanted) == 0) return atts[i + 1];
    }
    return nullptr;
}

// A large part's chunks inflated on a second thread, a few ahead of the caller, so that
// inflating overlaps the parsing of the chunks before (the machines have two cores and
// inflating is a good part of reading a sheet). Memory stays at kSlots chunks. A failure
// of the inflating side is thrown where it happened in the part: after the chunks before
// it, as reading in one thread throws it.
class InflateAhead {
public:
    static constexpr size_t kChunk = 256 * 1024;
    // Free bytes before each chunk and one after, so that a reader can take a chunk where
    // it lies, behind the unread end of the chunk before.
    static constexpr size_t kRoom = 4096;

    struct Chunk {
        char* data;
        size_t size;
    };

    InflateAhead(zip_file_t* file, const std::string& name, uint64_t maxBytes)
        : file_(file), name_(name), maxBytes_(maxBytes) {
        for (auto& slot : slots_) slot.resize(kRoom + kChunk + 1);
        thread_ = std::thread([this] { run(); });
    }
    ~InflateAhead() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    InflateAhead(const InflateAhead&) = delete;
    InflateAhead& operator=(const InflateAhead&) = delete;

    // The next chunk, the caller's (with its room) until the next call; empty at the end
    // of the part.
    Chunk next() {
        std::unique_lock<std::mutex> lock(mutex_);
        if (holding_) {
            holding_ = false;
            ++released_;
            changed_.notify_all();
        }
        changed_.wait(lock, [&] { return filled_ > released_ || done_; });
        if (filled_ > released_) {
            holding_ = true;
            const size_t slot = released_ % kSlots;
            return {slots_[slot].data() + kRoom, sizes_[slot]};
        }
        if (error_) std::rethrow_exception(error_);
        return {nullptr, 0};
    }

private:
    void run() {
        uint64_t total = 0;
        try {
            while (true) {
                size_t slot;
                {
                    std::unique_lock<std::mutex> lock(mutex_);
                    changed_.wait(lock, [&] { return stop_ || filled_ - released_ < kSlots; });
                    if (stop_) return;
                    slot = filled_ % kSlots;
                }
                zip_int64_t n = zip_fread(file_, slots_[slot].data() + kRoom, kChunk);
                if (n < 0) throw SheetError("El libro está dañado (parte " + name_ + "): " + zip_file_strerror(file_));
                if (n == 0) break;
                total += static_cast<uint64_t>(n);
                if (total > maxBytes_) throw SheetError("La parte " + name_ + " del libro excede el tamaño admitido");
                std::lock_guard<std::mutex> lock(mutex_);
                sizes_[slot] = static_cast<size_t>(n);
                ++filled_;
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex_);
        done_ = true;
        changed_.notify_all();
    }

    static constexpr size_t kSlots = 4;
    zip_file_t* file_;
    const std::string name_;
    const uint64_t maxBytes_;
    std::array<std::vector<char>, kSlots> slots_;
    std::array<size_t, kSlots> sizes_{};
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t filled_ = 0, released_ = 0;  // chunks inflated; chunks the caller is done with
    bool holding_ = false;                // the caller holds chunk `released_`
    bool done_ = false, stop_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

// Parts inside the package, by their path names.
class Package {
public:
    Package(zip_t* archive) : archive_(archive) {}
    ~Package() { if (archive_) zip_discard(archive_); }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool has(const std::string& name) const { return locate(name) >= 0; }

    // Streams the inflated part in chunks: `buffer(size)` gives where to put
    // the next chunk and `sink(n)` takes it; throws past `maxBytes`.
    template <typename Buffer, typename Sink>
    void read(const std::string& name, uint64_t maxBytes, Buffer&& buffer, Sink&& sink) const {
        read(name, maxBytes, buffer, sink, [&](char* data, size_t n, size_t) {
            std::memcpy(buffer(n), data, n);
            sink(n);
        });
    }
    // The same, but a large part's chunks go to `lend(data, n, room)` where they lie,
    // with `room` free bytes before them and one after, for that call alone.
    template <typename Buffer, typename Sink, typename Lend>
    void read(const std::string& name, uint64_t maxBytes, Buffer&& buffer, Sink&& sink, Lend&& lend) const {
        zip_int64_t index = locate(name);
        if (index < 0) throw SheetError("Al libro le falta la parte " + name);
        zip_file_t* file = zip_fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
        if (!file) {
            zip_error_t* error = zip_get_error(archive_);
            int code = zip_error_code_zip(error);
            if (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                throw SheetError("El libro está protegido con contraseña; guárdelo sin contraseña");
            throw SheetError("No se puede leer la parte " + name + " del libro: " + zip_error_strerror(error));
        }
        std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> guard(file, zip_fclose);
        if (inflatedSize(index) >= kAheadFrom) {
            InflateAhead ahead(file, name, maxBytes);
            for (InflateAhead::Chunk chunk = ahead.next(); chunk.size > 0; chunk = ahead.next())
                lend(chunk.data, chunk.size, InflateAhead::kRoom);
            return;
        }
        uint64_t total = 0;
        const size_t chunk = InflateAhead::kChunk;
        while (true) {
            char* into = buffer(chunk);
            zip_int64_t n = zip_fread(file, into, chunk);
            if (n < 0) throw SheetError("El libro está dañado (parte " + name + "): " + zip_file_strerror(file));
            if (n == 0) break;
            total += static_cast<uint64_t>(n);
            if (total > maxBytes) throw SheetError("La parte " + name + " del libro excede el tamaño admitido");
            sink(static_cast<size_t>(n));
        }
    }

private:
    // Parts the directory declares at least this large are inflated ahead: below it a
    // thread is not worth its start.
    static constexpr uint64_t kAheadFrom = 4u << 20;

    zip_int64_t locate(const std::string& name) const {
        return zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    }
    // The size the directory declares (only a hint: the bounds count what comes out).
    uint64_t inflatedSize(zip_int64_t index) const {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            return 0;
        return stat.size;
    }
    zip_t* archive_;
};

std::unique_ptr<Package> openPackage(zip_source_t* source) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        throw SheetError("El archivo no es un libro .xlsx válido: " + text);
    }
    zip_error_fini(&error);
    return std::make_unique<Package>(archive);
}

// The spreadsheet namespace, transitional or strict; parts written without
// any namespace are taken as it too.
bool isMainNamespace(std::string_view uri) {
    return uri.empty() || uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           uri == "http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// The namespaces declared on the open elements. Extension elements repeat
// the local names of the main ones (x15:workbookPr after workbookPr), so an
// element is known by its namespace as well as its name. Asked for every
// element of a sheet: an unprefixed name costs one test.
class Namespaces {
public:
    // Takes the declarations of an element opened at `depth`; false past a
    // bound that keeps the lookups short.
    bool enter(const char** atts, int depth) {
        // Only a name starting with 'x' can declare one: most elements are done here.
        for (int i = 0; atts[i]; i += 2)
            if (atts[i][0] == 'x') return declare(atts, depth);
        return bindings_.size() + defaults_.size() <= kMaxBindings;
    }
    // Forgets the declarations of the element closed at `depth`.
    void leave(int depth) {
        if (depth != deepest_) return;  // declared nothing: the common case
        while (!bindings_.empty() && bindings_.back().depth == depth) bindings_.pop_back();
        while (!defaults_.empty() && defaults_.back().first == depth) defaults_.pop_back();
        deepest_ = std::max(bindings_.empty() ? 0 : bindings_.back().depth, defaults_.empty() ? 0 : defaults_.back().first);
    }
    // Whether a raw element name ("x15:workbookPr", "c") is of the
    // spreadsheet namespace; `local` is its part after the prefix.
    bool isMain(const char* name, std::string_view local) const {
        size_t prefixLength = static_cast<size_t>(local.data() - name);
        if (prefixLength == 0) return defaults_.empty() || defaults_.back().second;
        std::string_view prefix(name, prefixLength - 1);
        for (auto b = bindings_.rbegin(); b != bindings_.rend(); ++b)
            if (b->prefix == prefix) return b->main;
        return false;  // an undeclared prefix
    }

private:
    bool declare(const char** atts, int depth) {
        for (int i = 0; atts[i]; i += 2) {
            const char* name = atts[i];
            if (name[0] != 'x' || std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':')) continue;
            if (name[5]) bindings_.push_back({depth, name + 6, isMainNamespace(atts[i + 1])});
            else defaults_.push_back({depth, isMainNamespace(atts[i + 1])});
            deepest_ = std::max(deepest_, depth);
        }
        return bindings_.size() + defaults_.size() <= kMaxBindings;
    }

    static constexpr size_t kMaxBindings = 256;
    struct Binding {
        int depth;
        std::string prefix;
        bool main;
    };
    std::vector<Binding> bindings_;
    std::vector<std::pair<int, bool>> defaults_;  // the default namespace: depth, is the main one
    int deepest_ = 0;  // the depth of the innermost open element that declares any
};

// SAX handler base: the parser stops at the first problem and keeps its text.
// Workbook parts see only the elements of the spreadsheet namespace. expat's
// callbacks below call it, and our scanner calls it directly (a false return
// stops the scanner as XML_StopParser stops expat).
class XmlHandler : public XmlEvents {
public:
    virtual void start(std::string_view name, const char** atts) = 0;
    virtual void end(std::string_view name) = 0;
    virtual void characters(const char*, size_t) {}

    void fail(const std::string& why) {
        if (error.empty()) error = why;
        if (parser) XML_StopParser(parser, XML_FALSE);
    }
    // A bound of the reader rather than a fault of the part: its text is
    // given as it is, and no second reading can change it.
    void failLimit(const std::string& text) {
        if (error.empty()) limitError = text;
        fail(text);
    }
    bool startElement(const char* name, const char** atts) final {
        std::string_view local;
        bool seen = false;
        if (enter(name, atts, local, seen) && seen) start(local, atts);
        return error.empty();
    }
    bool endElement(const char* name) final {
        std::string_view local = localName(name);
        if (!mainOnly || namespaces.isMain(name, local)) end(local);
        namespaces.leave(depth);
        --depth;
        return error.empty();
    }
    bool text(const char* s, size_t len) final {
        characters(s, len);
        return error.empty();
    }
    // The three calls of a text-only element, with one look at its name and namespace.
    bool leaf(const char* name, const char** atts, const char* s, size_t len) final {
        std::string_view local;
        bool seen = false;
        if (enter(name, atts, local, seen)) {
            if (seen) start(local, atts);
            if (error.empty() && len > 0) characters(s, len);
            if (error.empty()) {
                if (seen) end(local);
                namespaces.leave(depth);
                --depth;
            }
        }
        return error.empty();
    }
    // One level deeper: false (after fail()) past the bounds; `seen` when the element is
    // one the handler reads (of the main namespace, unless every element is).
    bool enter(const char* name, const char** atts, std::string_view& local, bool& seen) {
        ++depth;
        if (!namespaces.enter(atts, depth)) {
            fail("demasiadas declaraciones de espacios de nombres");
            return false;
        }
        if (depth > maxDepth) {
            fail("anidamiento XML excesivo");
            return false;
        }
        local = localName(name);
        seen = !mainOnly || namespaces.isMain(name, local);
        return true;
    }
    std::string error, limitError;
    uint64_t events = 0;  // calls made so far: expat's progress
    XML_Parser parser = nullptr;
    int depth = 0;
    int maxDepth = 64;
    bool mainOnly = true;
    Namespaces namespaces;
};

extern "C" {
static void onStart(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* h = static_cast<XmlHandler*>(data);
    ++h->events;
    h->startElement(name, atts);
}
static void onEnd(void* data, const XML_Char* name) {
    auto* h = static_cast<XmlHandler*>(data);
    ++h->events;
    h->endElement(name);
}
static void onText(void* data, const XML_Char* s, int len) {
    auto* h = static_cast<XmlHandler*>(data);
    ++h->events;
    h->text(s, static_cast<size_t>(len));
}
static void onDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    // Workbook parts never carry a DTD; refusing it rules out entity expansion.
    static_cast<XmlHandler*>(data)->fail("declaración DOCTYPE no admitida");
}
}

// The longest run of bytes expat may read without completing an element,
// an end tag or a piece of text.
constexpr uint64_t kMaxSilentBytes = 8u << 20;

void parsePart(const Package& package, const std::string& name, uint64_t maxBytes, XmlHandler& handler,
               int maxDepth) {
    std::unique_ptr<std::remove_pointer_t<XML_Parser>, void (*)(XML_Parser)> parser(XML_ParserCreate("UTF-8"),
                                                                                  XML_ParserFree);
    if (!parser) throw SheetError("Memoria insuficiente para leer el libro");
    handler.parser = parser.get();
    handler.maxDepth = maxDepth;
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(parser.get(), onStart, onEnd);
    XML_SetCharacterDataHandler(parser.get(), onText);
    XML_SetStartDoctypeDeclHandler(parser.get(), onDoctype);
    auto fail = [&]() {
        if (!handler.limitError.empty()) throw SheetError(handler.limitError);
        std::string why = !handler.error.empty() ? handler.error : XML_ErrorString(XML_GetErrorCode(parser.get()));
        throw SheetError("El libro está dañado (parte " + name + ", línea " +
                         std::to_string(XML_GetCurrentLineNumber(parser.get())) + "): " + why);
    };
    // expat keeps an unfinished token (a tag, a comment, a name before the
    // root) and scans it again with every chunk, so an endless one costs time
    // that grows with its square. Bytes that give no call at all are bounded.
    uint64_t lastEvents = 0, silentBytes = 0;
    package.read(
        name, maxBytes,
        [&](size_t size) {
            auto* buffer = static_cast<char*>(XML_GetBuffer(parser.get(), static_cast<int>(size)));
            if (!buffer) throw SheetError("Memoria insuficiente para leer el libro");
            return buffer;
        },
        [&](size_t size) {
            if (XML_ParseBuffer(parser.get(), static_cast<int>(size), XML_FALSE) != XML_STATUS_OK) fail();
            silentBytes = handler.events == lastEvents ? silentBytes + size : 0;
            lastEvents = handler.events;
            if (silentBytes > kMaxSilentBytes)
                throw SheetError("El libro está dañado (parte " + name + "): " + std::to_string(kMaxSilentBytes >> 20) +
                                 " MB seguidos sin un elemento ni texto completo");
        });
    if (XML_Parse(parser.get(), "", 0, XML_TRUE) != XML_STATUS_OK) fail();
}

struct ScannerGaveUp {};

// Reads a part with the scanner. False when the scanner gave up (unusual
// XML, or the handler failed): the caller then starts over with expat, which
// gives the exact error text and line. Errors of the package itself (a
// damaged entry, the size limit), the reader's own bounds and XML that is
// surely not well formed are thrown as they are: expat would meet them too.
bool scanPart(const Package& package, const std::string& name, uint64_t maxBytes, XmlHandler& handler,
              int maxDepth, std::string& why) {
    handler.parser = nullptr;
    handler.maxDepth = maxDepth;
    XmlScanner scanner(handler);
    try {
        package.read(
            name, maxBytes, [&](size_t size) { return scanner.inputSpace(size); },
            [&](size_t size) {
                if (!scanner.receive(size)) throw ScannerGaveUp{};
            },
            [&](char* data, size_t size, size_t room) {
                if (!scanner.receiveLent(data, size, room)) throw ScannerGaveUp{};
            });
        if (!scanner.finish()) throw ScannerGaveUp{};
    } catch (const ScannerGaveUp&) {
        if (!handler.limitError.empty()) throw SheetError(handler.limitError);
        // A document that is not well formed: expat would refuse it too, and
        // reading it again could take long (an endless token costs expat time
        // that grows with its square).
        if (handler.error.empty() && scanner.malformed())
            throw SheetError("El libro está dañado (parte " + name + "): " + scanner.reason());
        why = !handler.error.empty() ? handler.error : scanner.reason();
        return false;
    }
    return true;
}

// Resolves a relationship target against the folder of the part that names it.
std::string resolveTarget(const std::string& fromPart, std::string target) {
    std::string base;
    if (!target.empty() && target[0] == '/') {
        target.erase(0, 1);
    } else {
        size_t slash = fromPart.rfind('/');
        if (slash != std::string::npos) base = fromPart.substr(0, slash + 1);
    }
    std::vector<std::string> parts;
    std::string path = base + target, segment;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (segment == "..") { if (!parts.empty()) parts.pop_back(); }
            else if (!segment.empty() && segment != ".") parts.push_back(segment);
            segment.clear();
        } else {
            segment += path[i];
        }
    }
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

std::string relsPartOf(const std::string& part) {
    size_t slash = part.rfind('/');
    if (slash == std::string::npos) return "_rels/" + part + ".rels";
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

struct Relationship {
    std::string type, target;
};

class RelsHandler : public XmlHandler {
public:
    RelsHandler() { mainOnly = false; }  // the package's own namespace
    std::map<std::string, Relationship> byId;
    void start(std::string_view name, const char** atts) override {
        if (name != "Relationship") return;
        const char* id = attribute(atts, "Id");
        const char* type = attribute(atts, "Type");
        const char* target = attribute(atts, "Target");
        const char* mode = attribute(atts, "TargetMode");
        if (id && target && !(mode && std::string_view(mode) == "External"))
            byId[id] = {type ? type : "", target};
    }
    void end(std::string_view) override {}
};

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::map<std::string, Relationship> readRels(const Package& package, const std::string& part,
                                             const ReadLimits& limits) {
    RelsHandler handler;
    std::string rels = relsPartOf(part);
    if (package.has(rels)) parsePart(package, rels, limits.maxPartBytes, handler, limits.maxDepth);
    return handler.byId;
}

bool isTrue(const char* v) { return v && (std::string_view(v) == "1" || std::string_view(v) == "true"); }

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// Characters XML cannot hold travel as "_xHHHH_" (a UTF-16 unit in hex):
// "_x000D_" is a carriage return, "_x005F_" a literal underscore that keeps
// what follows from being read as an escape.
void decodeEscapes(std::string& text) {
    size_t at = text.find("_x");
    if (at == std::string::npos) return;
    std::string out(text, 0, at);
    std::u16string units;
    auto flushUnits = [&]() {
        if (!units.empty()) out += Utf16ToUtf8(units);
        units.clear();
    };
    while (at < text.size()) {
        if (text.compare(at, 2, "_x") == 0 && at + 7 <= text.size() && text[at + 6] == '_') {
            int a = hexDigit(text[at + 2]), b = hexDigit(text[at + 3]), c = hexDigit(text[at + 4]), d = hexDigit(text[at + 5]);
            if ((a | b | c | d) >= 0) {
                units += static_cast<char16_t>(a << 12 | b << 8 | c << 4 | d);
                at += 7;
                continue;
            }
        }
        flushUnits();
        size_t next = text.find("_x", at + 1);
        if (next == std::string::npos) next = text.size();
        out.append(text, at, next - at);
        at = next;
    }
    flushUnits();
    text = std::move(out);
}

class WorkbookHandler : public XmlHandler {
public:
    std::vector<std::string> sheetRelIds;
    size_t activeTab = 0;
    bool date1904 = false;
    void start(std::string_view name, const char** atts) override {
        if (name == "sheet") {
            const char* id = attribute(atts, "id");
            sheetRelIds.push_back(id ? id : "");
        } else if (name == "workbookView" && !seenView_) {
            seenView_ = true;
            if (const char* tab = attribute(atts, "activeTab")) activeTab = std::strtoul(tab, nullptr, 10);
        } else if (name == "workbookPr") {
            date1904 = isTrue(attribute(atts, "date1904"));
        }
    }
    void end(std::string_view) override {}

private:
    bool seenView_ = false;
};

class SharedStringsHandler : public XmlHandler {
public:
    SharedStringsHandler(TextPool& pool, const ReadLimits& limits) : pool_(pool), limits_(limits) {}
    void start(std::string_view name, const char**) override {
        if (name == "si") {
            inItem_ = true;
            current_.clear();
            currentUnits_ = 0;
            countingUnits_ = false;
        }
        else if (name == "rPh") inPhonetic_ = true;
        else if (name == "t" && inItem_ && !inPhonetic_) inText_ = true;
    }
    void end(std::string_view name) override {
        if (name == "si") {
            inItem_ = false;
            if (pool_.size() >= limits_.maxTexts) return failLimit("La tabla de textos compartidos es demasiado grande");
            decodeEscapes(current_);
            if (countingUnits_ && currentUnits_ > kMaxTextChars && Utf16Length(current_) > kMaxTextChars)
                return failLimit(kTextTooLong);
            pool_.add(current_);
            if (pool_.bytes() + pool_.size() * sizeof(uint64_t) > limits_.maxMemoryBytes)
                return failLimit(MemoryLimitText(limits_));
        } else if (name == "rPh") inPhonetic_ = false;
        else if (name == "t") inText_ = false;
    }
    void characters(const char* s, size_t len) override {
        if (!inText_) return;
        if (pool_.bytes() + current_.size() + len > limits_.maxTextBytes)
            return failLimit("Los textos del libro exceden el tamaño admitido");
        // Escapes only shorten a text: counting before decoding is safe. A byte makes
        // at most two UTF-16 units, so short texts (nearly all) need no count at all;
        // the count, once needed, starts with the bytes before.
        if (countingUnits_ || 2 * (current_.size() + len) > kMaxTextChars) {
            if (!countingUnits_) currentUnits_ = Utf16Length(current_);
            countingUnits_ = true;
            currentUnits_ += Utf16Length(std::string_view(s, len));
            if (currentUnits_ > kMaxTextChars * 7) return failLimit(kTextTooLong);
        }
        current_.append(s, len);
    }

private:
    TextPool& pool_;
    const ReadLimits& limits_;
    std::string current_;
    size_t currentUnits_ = 0;     // UTF-16 units of current_, once countingUnits_
    bool countingUnits_ = false;
    bool inItem_ = false, inText_ = false, inPhonetic_ = false;
};

class StylesHandler : public XmlHandler {
public:
    std::vector<bool> xfIsDate;
    void start(std::string_view name, const char** atts) override {
        if (name == "numFmt") {
            const char* id = attribute(atts, "numFmtId");
            const char* code = attribute(atts, "formatCode");
            if (id && code) customDate_[std::atoi(id)] = IsDateFormatCode(code);
        } else if (name == "cellXfs") {
            inCellXfs_ = true;
        } else if (name == "xf" && inCellXfs_) {
            const char* id = attribute(atts, "numFmtId");
            xfNumFmt_.push_back(id ? std::atoi(id) : 0);
        }
    }
    void end(std::string_view name) override {
        if (name == "cellXfs") inCellXfs_ = false;
    }
    void resolve() {
        for (int id : xfNumFmt_) {
            auto custom = customDate_.find(id);
            xfIsDate.push_back(custom != customDate_.end() ? custom->second : IsBuiltInDateFormat(id));
        }
    }

private:
    std::map<int, bool> customDate_;
    std::vector<int> xfNumFmt_;
    bool inCellXfs_ = false;
};

// "AB12" into a zero-based column and a one-based row. Attribute values hold
// no NUL (XML has no such character): the text ends at its own. A cell's
// reference nearly always ends with the digits of its row's own number, read
// already: `rowDigits` (plain digits of a valid row) stand for `rowNumber`.
bool parseReference(const char* ref, uint32_t& column, uint32_t& row, std::string_view rowDigits = {},
                    uint32_t rowNumber = 0) {
    size_t i = 0;
    uint32_t c = 0;
    for (; i < 4; ++i) {
        const unsigned letter = static_cast<unsigned char>(ref[i] | 0x20) - 'a';  // only letters land in 0..25
        if (letter >= 26) break;
        c = c * 26 + letter + 1;
    }
    if (i == 0 || c > kMaxColumns) return false;
    const char* digits = ref + i;
    if (!rowDigits.empty()) {
        size_t k = 0;
        while (k < rowDigits.size() && digits[k] == rowDigits[k]) ++k;
        if (k == rowDigits.size() && digits[k] == '\0') {
            column = c - 1;
            row = rowNumber;
            return true;
        }
    }
    uint32_t r = 0;
    size_t n = 0;
    for (unsigned digit; (digit = static_cast<unsigned char>(digits[n]) - '0') <= 9; ++n) r = r * 10 + digit;
    if (digits[n] != '\0' || n == 0 || n > 7 || r < 1 || r > kMaxRows) return false;
    column = c - 1;
    row = r;
    return true;
}

// strtoul(s, nullptr, 10) with plain digits, the form every writer uses, read
// in place; anything else (spaces, signs, overflow) goes to strtoul itself.
unsigned long decimalAttribute(const char* s) {
    unsigned long value = 0;
    size_t i = 0;
    for (; i < 9; ++i) {
        const unsigned digit = static_cast<unsigned char>(s[i]) - '0';
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    if (i > 0 && s[i] == '\0') return value;
    return std::strtoul(s, nullptr, 10);
}

// from_chars for the numbers cells usually hold: at most 15 digits with an
// optional fraction. Such a number and the power of ten it is divided by are
// exact doubles, and the division rounds correctly, so the result is the
// nearest double to the text, which is what from_chars gives. Anything else
// (exponents, longer numbers, stray characters) is left to the caller.
bool shortDecimal(std::string_view v, double& out) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    size_t i = 0;
    const bool negative = !v.empty() && v[0] == '-';
    if (negative) ++i;
    uint64_t mantissa = 0;
    size_t digits = 0, fraction = 0;
    const size_t integerStart = i;
    for (; i < v.size() && static_cast<unsigned>(v[i] - '0') <= 9; ++i, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(v[i] - '0');
    if (i == integerStart) return false;
    if (i < v.size() && v[i] == '.') {
        const size_t fractionStart = ++i;
        for (; i < v.size() && static_cast<unsigned>(v[i] - '0') <= 9; ++i, ++digits) mantissa = mantissa * 10 + static_cast<unsigned>(v[i] - '0');
        fraction = i - fractionStart;
        if (fraction == 0) return false;
    }
    if (i != v.size() || digits > 15) return false;
    const double value = static_cast<double>(mantissa) / kPowers[fraction];
    out = negative ? -value : value;
    return true;
}

std::optional<Date> isoDate(std::string_view s) {
    int y = 0, m = 0, d = 0;
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return std::nullopt;
    auto num = [&](size_t from, size_t n, int& out) {
        return std::from_chars(s.data() + from, s.data() + from + n, out).ptr == s.data() + from + n;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d) || !isValidDate(y, m, d)) return std::nullopt;
    return Date{y, m, d};
}

class SheetHandler : public XmlHandler {
public:
    SheetHandler(SheetCells& sheet, size_t sharedCount, const std::vector<bool>& xfIsDate, bool date1904,
                 const ReadLimits& limits)
        : sheet_(sheet), sharedCount_(sharedCount), xfIsDate_(xfIsDate), date1904_(date1904), limits_(limits) {}

    void start(std::string_view name, const char** atts) override {
        // The cell elements first, by their first letter: this runs for every element of the sheet.
        if (name.size() == 1) {
            if (name[0] == 'c') startCell(atts);
            else if (inCell_ && (name[0] == 'v' || (name[0] == 't' && inInline_ && !inPhonetic_))) capturing_ = true;
        } else if (name == "dimension") {
            reserveFor(attribute(atts, "ref"));
        } else if (name == "row") {
            const char* r = attribute(atts, "r");
            uint32_t next = r ? static_cast<uint32_t>(decimalAttribute(r)) : row_ + 1;
            if (next < 1 || next > kMaxRows) return fail("número de fila no válido");
            row_ = next;
            rowDigitsLength_ = 0;
            if (r) {
                size_t n = 0;
                while (n < rowDigits_.size() && r[n] >= '0' && r[n] <= '9') ++n;
                if (r[n] == '\0' && n > 0 && n < rowDigits_.size()) {
                    std::memcpy(rowDigits_.data(), r, n);
                    rowDigitsLength_ = n;
                    rowDigitsRow_ = next;
                }
            }
            column_ = UINT32_MAX;  // the first cell without a reference is column A
        } else if (inCell_ && name == "is") {
            inInline_ = true;
            hasValue_ = true;  // an inline string, even an empty one, fills the cell
        } else if (inCell_ && name == "rPh") {
            inPhonetic_ = true;
        }
    }

    void end(std::string_view name) override {
        if (name.size() == 1) {
            if (name[0] == 'c') endCell();
            else if (name[0] == 'v' || name[0] == 't') capturing_ = false;
        } else if (name == "is") inInline_ = false;
        else if (name == "rPh") inPhonetic_ = false;
    }

    void characters(const char* s, size_t len) override {
        if (!capturing_) return;
        // Escapes only shorten a text: this bound holds before decoding.
        if (value_.size() + len > kMaxTextChars * 7 * 4) return failLimit(kTextTooLong);
        value_.append(s, len);
        hasValue_ = true;
    }

private:
    // The sheet's own claim of its used range sizes the cell store up front
    // (capped: the claim is not trusted).
    void reserveFor(const char* ref) {
        if (!ref) return;
        std::string_view range(ref);
        size_t colon = range.find(':');
        uint32_t firstColumn = 0, firstRow = 0, lastColumn = 0, lastRow = 0;
        if (colon == std::string_view::npos || !parseReference(std::string(range.substr(0, colon)).c_str(), firstColumn, firstRow) ||
            !parseReference(std::string(range.substr(colon + 1)).c_str(), lastColumn, lastRow) || lastRow < firstRow ||
            lastColumn < firstColumn)
            return;
        uint64_t cells = static_cast<uint64_t>(lastRow - firstRow + 1) * (lastColumn - firstColumn + 1);
        sheet_.reserve(static_cast<size_t>(std::min<uint64_t>({cells, limits_.maxCells, 8'000'000})));
    }

    void startCell(const char** atts) {
        inCell_ = true;
        hasValue_ = false;
        value_.clear();
        // r, t and s as attribute() finds them (the first attribute so named,
        // with or without a prefix), in one pass: this runs for every cell.
        const char *ref = nullptr, *t = nullptr, *s = nullptr;
        for (int i = 0; atts[i]; i += 2) {
            const char* name = atts[i];
            if (name[0] == '\0' || name[1] != '\0') {
                const char* colon = std::strchr(name, ':');
                if (!colon || colon[1] == '\0' || colon[2] != '\0') continue;
                name = colon + 1;
            }
            const char** slot = name[0] == 'r' ? &ref : name[0] == 't' ? &t : name[0] == 's' ? &s : nullptr;
            if (slot && !*slot) *slot = atts[i + 1];
        }
        uint32_t column = 0, row = 0;
        if (ref) {
            if (!parseReference(ref, column, row, {rowDigits_.data(), rowDigitsLength_}, rowDigitsRow_))
                return fail(std::string("referencia de celda no válida: ") + ref);
            row_ = row;
            column_ = column;
        } else {
            if (row_ == 0) row_ = 1;
            column_ = column_ == UINT32_MAX ? 0 : column_ + 1;
            if (column_ >= kMaxColumns) return fail("columna fuera del límite de la hoja");
        }
        type_ = !t ? CellType::Number
                : std::strcmp(t, "s") == 0 ? CellType::Shared
                : std::strcmp(t, "str") == 0 || std::strcmp(t, "inlineStr") == 0 ? CellType::Text
                : std::strcmp(t, "e") == 0 ? CellType::Error
                : std::strcmp(t, "b") == 0 ? CellType::Boolean
                : std::strcmp(t, "d") == 0 ? CellType::Date
                : CellType::Number;
        unsigned long style = s ? decimalAttribute(s) : 0;
        isDate_ = style < xfIsDate_.size() && xfIsDate_[style];
    }

    void endCell() {
        inCell_ = false;
        if (!hasValue_) return;  // formatted but empty
        if (sheet_.cellCount() >= limits_.maxCells) return failLimit("La hoja tiene demasiadas celdas");
        // Checked every 1024 cells: the cells between add at most 16 KB.
        if ((sheet_.cellCount() & 1023) == 0 && sheet_.memoryBytes() > limits_.maxMemoryBytes)
            return failLimit(MemoryLimitText(limits_));
        if (type_ == CellType::Shared) {
            unsigned long index = 0;
            auto [p, ec] = std::from_chars(value_.data(), value_.data() + value_.size(), index);
            if (ec != std::errc() || p != value_.data() + value_.size() || index >= sharedCount_)
                return fail("índice de texto compartido no válido: " + value_);
            sheet_.addText(row_, column_, static_cast<uint32_t>(index));
        } else if (type_ == CellType::Text) {
            decodeEscapes(value_);
            if (value_.size() > kMaxTextChars && Utf16Length(value_) > kMaxTextChars) return failLimit(kTextTooLong);
            addText(value_, false);
        } else if (type_ == CellType::Error) {
            addText(value_, true);
        } else if (type_ == CellType::Boolean) {
            sheet_.addBoolean(row_, column_, value_ == "1" || value_ == "true");
        } else if (type_ == CellType::Date) {
            if (auto date = isoDate(value_)) sheet_.addDate(row_, column_, *date);
            else addText(value_, false);
        } else {
            addNumber();
        }
    }

    void addText(const std::string& text, bool isError) {
        if (sheet_.texts.bytes() + text.size() > limits_.maxTextBytes)
            return failLimit("Los textos del libro exceden el tamaño admitido");
        if (sheet_.memoryBytes() + text.size() > limits_.maxMemoryBytes) return failLimit(MemoryLimitText(limits_));
        uint32_t index = sheet_.texts.add(text);
        if (isError) sheet_.addError(row_, column_, index);
        else sheet_.addText(row_, column_, index);
    }

    void addNumber() {
        std::string_view v = value_;
        while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
        while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
        if (!v.empty() && v.front() == '+') v.remove_prefix(1);
        double number = 0;
        if (!shortDecimal(v, number)) {
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), number);
            if (v.empty() || p != v.data() + v.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
                return fail("valor numérico no válido: " + value_.substr(0, 40));
        }
        if (isDate_) {
            // The day depends on the whole part alone, and dates repeat down a sheet.
            const double day = std::floor(number);
            if (day == lastDay_) return sheet_.addDate(row_, column_, lastDate_);
            if (auto date = DateFromSerial(number, date1904_)) {
                lastDay_ = day;
                lastDate_ = *date;
                return sheet_.addDate(row_, column_, *date);
            }
        }
        sheet_.addNumber(row_, column_, number);
    }

    SheetCells& sheet_;
    size_t sharedCount_;
    const std::vector<bool>& xfIsDate_;
    bool date1904_;
    const ReadLimits& limits_;
    uint32_t row_ = 0, column_ = UINT32_MAX;
    enum class CellType { Number, Shared, Text, Error, Boolean, Date };
    CellType type_ = CellType::Number;
    std::string value_;
    std::array<char, 8> rowDigits_{};  // the row's r attribute when plain digits, and its number
    size_t rowDigitsLength_ = 0;
    uint32_t rowDigitsRow_ = 0;
    double lastDay_ = std::numeric_limits<double>::quiet_NaN();  // the last date serial's day and its date
    Date lastDate_;
    bool inCell_ = false, inInline_ = false, inPhonetic_ = false, capturing_ = false, hasValue_ = false, isDate_ = false;
};

SheetCells readPackage(const Package& package, const ReadLimits& limits, SheetParser reader) {
    std::string workbookPart = "xl/workbook.xml";
    for (const auto& [id, rel] : readRels(package, "", limits))
        if (endsWith(rel.type, "/officeDocument")) workbookPart = resolveTarget("", rel.target);

    WorkbookHandler workbook;
    std::string why;
    if (reader == SheetParser::Expat || !scanPart(package, workbookPart, limits.maxPartBytes, workbook, limits.maxDepth, why)) {
        workbook = WorkbookHandler();
        parsePart(package, workbookPart, limits.maxPartBytes, workbook, limits.maxDepth);
    }
    auto rels = readRels(package, workbookPart, limits);
    if (workbook.sheetRelIds.empty()) throw SheetError("El libro no tiene hojas");

    size_t active = workbook.activeTab < workbook.sheetRelIds.size() ? workbook.activeTab : 0;
    auto sheetRel = rels.find(workbook.sheetRelIds[active]);
    if (sheetRel == rels.end()) throw SheetError("El libro está dañado: no se encuentra la hoja activa");
    std::string sheetPart = resolveTarget(workbookPart, sheetRel->second.target);

    SheetCells sheet;
    StylesHandler styles;
    for (const auto& [id, rel] : rels) {
        std::string part = resolveTarget(workbookPart, rel.target);
        if (endsWith(rel.type, "/sharedStrings") && package.has(part)) {
            // Large in workbooks with many distinct texts: the scanner too.
            const size_t before = sheet.texts.size();
            if (reader != SheetParser::Expat) {
                SharedStringsHandler shared(sheet.texts, limits);
                if (scanPart(package, part, limits.maxPartBytes, shared, limits.maxDepth, why)) continue;
                if (reader == SheetParser::Scanner)
                    throw SheetError("El escáner no lee la parte " + part + ": " + why);
                sheet.texts.truncate(before);
            }
            SharedStringsHandler shared(sheet.texts, limits);
            parsePart(package, part, limits.maxPartBytes, shared, limits.maxDepth);
        } else if (endsWith(rel.type, "/styles") && package.has(part)) {
            parsePart(package, part, limits.maxPartBytes, styles, limits.maxDepth);
        }
    }
    styles.resolve();

    const size_t sharedCount = sheet.texts.size();
    if (reader != SheetParser::Expat) {
        SheetHandler cells(sheet, sharedCount, styles.xfIsDate, workbook.date1904, limits);
        if (scanPart(package, sheetPart, limits.maxSheetBytes, cells, limits.maxDepth, why)) {
            sheet.finish();
            return sheet;
        }
        if (reader == SheetParser::Scanner)
            throw SheetError("El escáner no lee la parte " + sheetPart + ": " + why);
        sheet.discardCells(sharedCount);
    }
    SheetHandler cells(sheet, sharedCount, styles.xfIsDate, workbook.date1904, limits);
    parsePart(package, sheetPart, limits.maxSheetBytes, cells, limits.maxDepth);
    sheet.finish();
    return sheet;
}

}  // namespace

SheetCells ReadXlsx(const std::string& path, const ReadLimits& limits) {
    RequireRegularFile(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
    if (!source) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw SheetError("No se puede abrir el archivo " + path + ": " + text);
    }
    zip_error_fini(&error);
    return readPackage(*openPackage(source), limits, SheetParser::Automatic);
}

SheetCells ReadXlsxMemoryWith(const void* data, size_t size, const ReadLimits& limits, SheetParser reader) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_error_fini(&error);
    if (!source) throw SheetError("Memoria insuficiente para leer el libro");
    return readPackage(*openPackage(source), limits, reader);
}

SheetCells ReadXlsxMemory(const void* data, size_t size, const ReadLimits& limits) {
    return ReadXlsxMemoryWith(data, size, limits, SheetParser::Automatic);
}

}  // namespace velmora::sheet

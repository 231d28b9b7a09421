#pragma once
// The calls an XML reader makes, written down so that expat and our scanner
// can be compared: "S" + tag name, then "A" + name + NUL + value for each
// attribute, "E" + tag name, and "T" + text with adjacent texts joined.
#include <expat.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xml_scanner.h"

namespace velmora::sheet::test {

using CallList = std::vector<std::string>;

inline void AddText(CallList& out, const char* s, size_t len) {
    if (!out.empty() && out.back()[0] == 'T') out.back().append(s, len);
    else out.push_back("T" + std::string(s, len));
}

inline void AddStart(CallList& out, const char* name, const char** atts) {
    out.push_back(std::string("S") + name);
    for (int i = 0; atts[i]; i += 2) out.push_back("A" + std::string(atts[i]) + '\0' + atts[i + 1]);
}

// What expat reports, set up as the reader sets it up; false when it fails.
inline bool ExpatCalls(std::string_view xml, CallList& out) {
    struct State {
        CallList* out;
        XML_Parser parser;
        bool doctype = false;
    };
    XML_Parser parser = XML_ParserCreate("UTF-8");
    State state{&out, parser};
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* d, const XML_Char* name, const XML_Char** atts) { AddStart(*static_cast<State*>(d)->out, name, atts); },
        [](void* d, const XML_Char* name) { static_cast<State*>(d)->out->push_back(std::string("E") + name); });
    XML_SetCharacterDataHandler(parser, [](void* d, const XML_Char* s, int len) {
        AddText(*static_cast<State*>(d)->out, s, static_cast<size_t>(len));
    });
    XML_SetStartDoctypeDeclHandler(parser, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
        auto* s = static_cast<State*>(d);
        s->doctype = true;
        XML_StopParser(s->parser, XML_FALSE);
    });
    bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_OK && !state.doctype;
    XML_ParserFree(parser);
    return ok;
}

class Recorder : public XmlEvents {
public:
    CallList events;
    bool startElement(const char* name, const char** atts) override {
        AddStart(events, name, atts);
        return true;
    }
    bool endElement(const char* name) override {
        events.push_back(std::string("E") + name);
        return true;
    }
    bool text(const char* s, size_t len) override {
        AddText(events, s, len);
        return true;
    }
};

// What the scanner reports when fed in chunks of `chunk` bytes; false (and
// the reason in `why`) when it gives up.
inline bool ScannerCalls(std::string_view xml, size_t chunk, CallList& out, std::string* why = nullptr) {
    Recorder recorder;
    XmlScanner scanner(recorder);
    bool ok = true;
    for (size_t at = 0; ok && at < xml.size(); at += chunk) {
        size_t n = std::min(chunk, xml.size() - at);
        char* into = scanner.inputSpace(n);
        std::copy_n(xml.data() + at, n, into);
        ok = scanner.receive(n);
    }
    ok = ok && scanner.finish();
    if (why) *why = scanner.reason();
    out = std::move(recorder.events);
    return ok;
}

// The same, fed as the reader feeds a large part: each chunk lent where it lies with
// `room` free bytes before it, and the block scribbled over after each call, so that
// anything the scanner kept of it would show. Guard bytes around the block catch a
// write outside it (the reason then says so).
inline bool ScannerCallsLent(std::string_view xml, size_t chunk, size_t room, CallList& out, std::string* why = nullptr) {
    constexpr size_t kGuard = 16;
    Recorder recorder;
    XmlScanner scanner(recorder);
    std::vector<char> block(kGuard + room + chunk + 1 + kGuard, '#');
    auto intact = [&] {
        return std::all_of(block.begin(), block.begin() + kGuard, [](char c) { return c == '#'; }) &&
               std::all_of(block.end() - kGuard, block.end(), [](char c) { return c == '#'; });
    };
    bool ok = true, guarded = true;
    for (size_t at = 0; ok && guarded && at < xml.size(); at += chunk) {
        size_t n = std::min(chunk, xml.size() - at);
        std::copy_n(xml.data() + at, n, block.data() + kGuard + room);
        ok = scanner.receiveLent(block.data() + kGuard + room, n, room);
        guarded = intact();
        std::fill(block.begin() + kGuard, block.end() - kGuard, '<');
    }
    ok = ok && guarded && scanner.finish();
    if (why) *why = guarded ? scanner.reason() : "wrote outside the lent block";
    out = std::move(recorder.events);
    return ok;
}

}  // namespace velmora::sheet::test

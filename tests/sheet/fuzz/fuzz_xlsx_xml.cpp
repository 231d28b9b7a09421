// libFuzzer target: the XML parts of an .xlsx, so that mutations reach the
// part parsers instead of dying in the deflate stream. The input holds the
// sheet, shared strings, styles and workbook parts separated by "\n----\n";
// they are stored uncompressed in a package with fixed relationships. Each
// package is read twice, as the reader runs and with expat alone, and the
// two must agree.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../same_sheets.h"
#include "fuzz_limits.h"
#include "sheet/error.h"
#include "sheet/readers.h"
#include "sheet/xlsx_internal.h"

namespace {

std::vector<std::string> SplitParts(std::string_view input) {
    std::vector<std::string> parts;
    const std::string_view separator = "\n----\n";
    while (parts.size() < 3) {
        size_t at = input.find(separator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    parts.emplace_back(input);
    parts.resize(4);
    if (parts[3].empty())
        parts[3] = "<workbook><workbookPr date1904=\"0\"/><sheets><sheet r:id=\"rId1\"/></sheets></workbook>";
    return parts;
}

std::string Package(const std::vector<std::string>& p) {
    const char* rels =
        "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
        "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
    const std::pair<const char*, std::string> files[] = {
        {"xl/worksheets/sheet1.xml", p[0]}, {"xl/sharedStrings.xml", p[1]}, {"xl/styles.xml", p[2]},
        {"xl/workbook.xml", p[3]}, {"xl/_rels/workbook.xml.rels", rels},
    };
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, body] : files) {
        zip_source_t* s = zip_source_buffer(archive, body.data(), body.size(), 0);
        zip_int64_t index = zip_file_add(archive, name, s, ZIP_FL_OVERWRITE);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(archive);
    std::string bytes;
    zip_source_open(buffer);
    char chunk[65536];
    zip_int64_t n;
    while ((n = zip_source_read(buffer, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return bytes;
}

}  // namespace

// The reader as it runs (the scanner, expat when it gives up) must give what
// expat alone gives: the same cells, or the same failure (the same text, or
// the scanner's verdict on XML that is surely not well formed).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace velmora::sheet;
    std::string bytes = Package(SplitParts(std::string_view(reinterpret_cast<const char*>(data), size)));
    std::optional<SheetCells> read, expat;
    std::string readError, expatError;
    try {
        read = ReadXlsxMemory(bytes.data(), bytes.size(), fuzz::Limits());
        fuzz::Exercise(*read);
    } catch (const SheetError& e) {
        readError = e.what();
    }
    try {
        expat = ReadXlsxMemoryWith(bytes.data(), bytes.size(), fuzz::Limits(), SheetParser::Expat);
    } catch (const SheetError& e) {
        expatError = e.what();
    }
    if (!velmora::sheet::test::SameFailure(readError, expatError) || read.has_value() != expat.has_value()) {
        std::fprintf(stderr, "reader: \"%s\"\nexpat:  \"%s\"\n", readError.c_str(), expatError.c_str());
        std::abort();
    }
    if (read) {
        std::string difference = velmora::sheet::test::SheetDifference(*read, *expat);
        if (!difference.empty()) {
            std::fprintf(stderr, "the reader and expat differ: %s\n", difference.c_str());
            std::abort();
        }
    }
    return 0;
}

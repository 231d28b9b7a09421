/*
 * Writes test workbooks as zip archives. MakeXlsx turns an XlsxParts description into the named
 * parts of a package: the workbook, its relationships and one worksheet per sheet. WriteZip then
 * stores those parts at a path. TempDir gives each test a fresh folder under the system temporary
 * directory and deletes it, with everything inside, when it goes out of scope. The usual order is
 * TempDir, then WriteZip(dir.file(name), MakeXlsx(parts)), then opening that file.
 */
#pragma once
// Builds small .xlsx packages part by part, so a test can say exactly what
// XML a workbook holds (or how it is broken).
#include <zip.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velmora::sheet::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

// Any earlier file at path is removed first. A failure to open, add or close throws
// std::runtime_error, and a throw leaves no usable archive.
inline void WriteZip(const std::string& path, const Parts& parts) {
    std::filesystem::remove(path);
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("zip_open failed");
    for (const auto& [name, body] : parts) {
        // zip_source_buffer does not copy body, and with a freep of 0 libzip never frees it. The
        // bytes are read when zip_close writes the archive, so parts must outlive the whole call,
        // which the const reference parameter ensures.
        zip_source_t* source = zip_source_buffer(archive, body.data(), body.size(), 0);
        // With ZIP_FL_OVERWRITE, a later part whose name was already added replaces the earlier
        // one instead of failing.
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0)
            throw std::runtime_error("zip_file_add failed");
    }
    // The archive is written to disk only here, so compression or write errors surface at this
    // call.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close failed");
}

inline const char* kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// rows is placed verbatim inside sheetData; an empty string gives a sheet with no rows.
inline std::string SheetXml(const std::string& rows) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMain +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// Each string field is a complete XML part or fragment inserted as written. An empty sharedStrings
// or styles leaves that part and its relationship out of the package.
struct XlsxParts {
    std::string sheet;                  // whole sheet XML
    std::string sharedStrings;          // whole part, or empty for none
    std::string styles;                 // whole part, or empty for none
    std::string workbookPr;             // e.g. "<workbookPr date1904=\"1\"/>"
    std::string bookViews;              // e.g. "<bookViews><workbookView activeTab=\"1\"/></bookViews>"
    std::vector<std::string> extraSheets;  // sheets after the first
};

// Sheet 1 always exists with relationship rId1. Extra sheets are numbered from 2, so
// extraSheets[0] becomes Hoja2 with sheetId 2, rId2 and xl/worksheets/sheet2.xml. workbookPr and
// bookViews go into workbook.xml in that order, ahead of sheets.
inline Parts MakeXlsx(const XlsxParts& p) {
    std::string sheets = "<sheet name=\"Hoja1\" sheetId=\"1\" r:id=\"rId1\"/>";
    std::string rels =
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
        "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    Parts parts;
    parts.push_back({"xl/worksheets/sheet1.xml", p.sheet});
    for (size_t i = 0; i < p.extraSheets.size(); ++i) {
        std::string n = std::to_string(i + 2);
        sheets += "<sheet name=\"Hoja" + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                "Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.push_back({"xl/worksheets/sheet" + n + ".xml", p.extraSheets[i]});
    }
    if (!p.sharedStrings.empty()) {
        // The ids rIdS and rIdT cannot clash with the numeric rIdN ids of the sheets.
        rels += "<Relationship Id=\"rIdS\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.push_back({"xl/sharedStrings.xml", p.sharedStrings});
    }
    if (!p.styles.empty()) {
        rels += "<Relationship Id=\"rIdT\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                "relationships/styles\" Target=\"/xl/styles.xml\"/>";
        parts.push_back({"xl/styles.xml", p.styles});
    }
    // The package root relationship leads the reader to xl/workbook.xml, and from there
    // workbook.xml.rels leads it to each sheet and optional part.
    parts.push_back({"_rels/.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"});
    parts.push_back({"xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels +
                         "</Relationships>"});
    parts.push_back({"xl/workbook.xml",
                     std::string("<workbook xmlns=\"") + kMain +
                         "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                         p.workbookPr + p.bookViews + "<sheets>" + sheets + "</sheets></workbook>"});
    return parts;
}

// A temporary folder removed at the end of the test.
class TempDir {
public:
    // create_directory is false for a folder that is there already: each test gets a new
    // one (Windows has no mkdtemp).
    TempDir() {
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // The name carries a random_device number; a clash with an existing folder only costs
            // another attempt.
            path_ = std::filesystem::temp_directory_path() / ("velmora-sheet-" + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) return;
        }
        // Reached only after 100 names in a row were already taken.
        throw std::runtime_error("no temporary folder could be made");
    }
    // remove_all deletes the folder and every file the test wrote into it.
    ~TempDir() { std::filesystem::remove_all(path_); }
    // Only joins the name onto the folder path; nothing is created on disk.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace velmora::sheet::test

// Bad input: every broken, hostile or foreign file fails with a clear text,
// never a crash, a hang or unbounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "package.h"
#include "sheet/cfb.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

const Regional kPoint = Regional::from(".", "dd/MM/yyyy");

std::string Fixture(const std::string& name) { return std::string(VELMORA_FIXTURES) + "/" + name; }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

Parts WithSheet(const std::string& sheetXml) {
    XlsxParts p;
    p.sheet = sheetXml;
    return MakeXlsx(p);
}

Parts Without(Parts parts, const std::string& name) {
    std::erase_if(parts, [&](const auto& part) { return part.first == name; });
    return parts;
}

std::string XlsFrom(const TextTable& table) {
    TempDir dir;
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(static_cast<int>(table.size()), static_cast<int>(table[0].size()), table);
    writer.SaveWorkbookAs(dir.file("x.xls"));
    return ReadFile(dir.file("x.xls"));
}

// A compound file whose single stream carries another name.
std::string RenameStream(std::string file, const std::string& name) {
    size_t dir = 512 + static_cast<size_t>(static_cast<unsigned char>(file[0x30])) * 512 + 128;
    std::fill(file.begin() + static_cast<long>(dir), file.begin() + static_cast<long>(dir) + 64, '\0');
    for (size_t i = 0; i < name.size(); ++i) file[dir + i * 2] = name[i];
    file[dir + 0x40] = static_cast<char>((name.size() + 1) * 2);
    return file;
}

// Our own .xls with one record of `type` changed by `patch` (offsets in its data).
std::string PatchedXls(uint16_t type, size_t offset, const std::string& bytes) {
    std::string file = XlsFrom({{"x", "y"}});
    std::string stream = *CompoundFile::parse(file)->stream("Workbook");
    for (size_t at = 0; at + 4 <= stream.size();) {
        uint16_t t = static_cast<uint16_t>(static_cast<unsigned char>(stream[at]) | static_cast<unsigned char>(stream[at + 1]) << 8);
        size_t length = static_cast<unsigned char>(stream[at + 2]) | static_cast<unsigned char>(stream[at + 3]) << 8;
        if (t == type) {
            stream.replace(at + 4 + offset, bytes.size(), bytes);
            break;
        }
        at += 4 + length;
    }
    return CompoundFileWithWorkbook(stream);
}

struct BadCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* expectedText;  // part of the failure text
};

const std::string kSharedRel = "<Relationship Id=\"rIdS\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>";

TEST(BadInput, FailsWithAClearText) {
    const BadCase cases[] = {
        {"missing file", [](const std::string&) {}, "No se puede abrir"},
        {"empty file", [](const std::string& p) { WriteFile(p, ""); }, "no es un libro"},
        {"plain text", [](const std::string& p) { WriteFile(p, "Clave,Nombre\n1,uno\n"); }, "no es un libro"},
        {"truncated zip",
         [](const std::string& p) {
             std::string bytes = ReadFile(Fixture("sample.xlsx"));
             WriteFile(p, bytes.substr(0, bytes.size() / 2));
         },
         "xlsx"},
        {"zip without workbook parts",
         [](const std::string& p) { WriteZip(p, {{"hola.txt", "hola"}}); }, "xl/workbook.xml"},
        {"missing sheet part",
         [](const std::string& p) { WriteZip(p, Without(WithSheet(SheetXml("")), "xl/worksheets/sheet1.xml")); },
         "xl/worksheets/sheet1.xml"},
        {"workbook without sheets",
         [](const std::string& p) {
             Parts parts = WithSheet(SheetXml(""));
             for (auto& [n, body] : parts)
                 if (n == "xl/workbook.xml") body = "<workbook><sheets/></workbook>";
             WriteZip(p, parts);
         },
         "no tiene hojas"},
        {"malformed XML", [](const std::string& p) { WriteZip(p, WithSheet("<worksheet><sheetData><row>")); },
         "dañado"},
        {"not XML at all", [](const std::string& p) { WriteZip(p, WithSheet("\x01\x02garbage")); }, "dañado"},
        {"deep nesting",
         [](const std::string& p) {
             std::string xml;
             for (int i = 0; i < 100000; ++i) xml += "<a>";
             WriteZip(p, WithSheet(xml));
         },
         "anidamiento"},
        {"entity expansion",
         [](const std::string& p) {
             WriteZip(p, WithSheet("<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
                                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><worksheet>&b;</worksheet>"));
         },
         "DOCTYPE"},
        {"bad cell reference",
         [](const std::string& p) { WriteZip(p, WithSheet(SheetXml("<row><c r=\"A0\"><v>1</v></c></row>"))); },
         "referencia"},
        {"column past XFD",
         [](const std::string& p) { WriteZip(p, WithSheet(SheetXml("<row><c r=\"XFE1\"><v>1</v></c></row>"))); },
         "referencia"},
        {"row past the grid",
         [](const std::string& p) { WriteZip(p, WithSheet(SheetXml("<row r=\"1048577\"><c><v>1</v></c></row>"))); },
         "fila"},
        {"shared index out of range",
         [](const std::string& p) { WriteZip(p, WithSheet(SheetXml("<row><c r=\"A1\" t=\"s\"><v>5</v></c></row>"))); },
         "texto compartido"},
        {"number that is not one",
         [](const std::string& p) { WriteZip(p, WithSheet(SheetXml("<row><c r=\"A1\"><v>doce</v></c></row>"))); },
         "numérico"},
        {"encrypted package",
         [](const std::string& p) { WriteFile(p, RenameStream(XlsFrom({{"x"}}), "EncryptedPackage")); },
         "contraseña"},
        {"encrypted xls",
         [](const std::string& p) {
             std::string file = XlsFrom({{"x"}});
             auto cfb = CompoundFile::parse(file);
             std::string stream = *cfb->stream("Workbook");
             stream.insert(20, std::string("\x2F\x00\x06\x00\x00\x00\x00\x00\x00\x00", 10));  // FILEPASS after BOF
             WriteFile(p, CompoundFileWithWorkbook(stream));
         },
         "contraseña"},
        {"compound file without workbook",
         [](const std::string& p) { WriteFile(p, RenameStream(XlsFrom({{"x"}}), "Otra")); }, "no contiene"},
        {"truncated xls",
         [](const std::string& p) { WriteFile(p, XlsFrom({{"x"}}).substr(0, 1000)); }, "dañado"},
        {"xls FORMAT longer than its record",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x041E, 2, "\xFF\xFF")); }, "registro 0x041E"},
        {"xls shared strings claiming more than they hold",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x00FC, 4, std::string("\x00\x01\x00\x00", 4))); },
         "tabla de textos"},
        {"xls cells outside the sheet's dimensions",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x0200, 4, std::string("\x00\x00\x00\x00", 4))); },
         "dimensiones"},
        {"xls before Excel 97",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x0809, 0, std::string("\x00\x05", 2))); }, "BIFF8"},
        {"xls with broken FAT",
         [](const std::string& p) {
             std::string file = XlsFrom({{"x"}});
             file[0x4C] = '\x7F';  // first FAT sector points far beyond the file
             WriteFile(p, file);
         },
         "dañado"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        std::string path = dir.file("malo.xlsx");
        c.make(path);
        Spreadsheet book(kPoint);
        try {
            book.OpenWorkbook(path);
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expectedText), std::string::npos) << c.name << ": " << e.what();
        }
        EXPECT_THROW(book.RegionRowCount(), SheetError) << c.name;  // nothing half-open remains
    }
}

TEST(BadInput, CorruptCompressedDataIsReported) {
    // Flip bytes in the middle of every compressed entry: inflate or CRC fails.
    std::string bytes = ReadFile(Fixture("sample.xlsx"));
    size_t flipped = 0;
    for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4) {
        size_t nameLength = static_cast<unsigned char>(bytes[at + 26]) | static_cast<unsigned char>(bytes[at + 27]) << 8;
        size_t data = at + 30 + nameLength + 40;
        if (data + 8 < bytes.size()) { for (size_t i = 0; i < 8; ++i) bytes[data + i] ^= 0x5A; ++flipped; }
    }
    ASSERT_GT(flipped, 0u);
    TempDir dir;
    WriteFile(dir.file("corrupto.xlsx"), bytes);
    Spreadsheet book(kPoint);
    EXPECT_THROW(book.OpenWorkbook(dir.file("corrupto.xlsx")), SheetError);
}

TEST(BadInput, LimitsBoundMemory) {
    TempDir dir;
    std::string cells;
    for (int r = 1; r <= 2000; ++r) cells += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    XlsxParts parts;
    parts.sheet = SheetXml(cells);
    std::string shared = "<sst uniqueCount=\"4000000000\">";
    for (int i = 0; i < 3000; ++i) shared += "<si><t>texto</t></si>";
    parts.sharedStrings = shared + "</sst>";
    WriteZip(dir.file("grande.xlsx"), MakeXlsx(parts));

    struct Case { const char* name; ReadLimits limits; const char* text; };
    ReadLimits inflated; inflated.maxSheetBytes = 10'000;
    ReadLimits cellCount; cellCount.maxCells = 1000;
    ReadLimits sharedCount; sharedCount.maxTexts = 100;
    ReadLimits textBytes; textBytes.maxTextBytes = 1000;
    const Case cases[] = {
        {"inflated sheet", inflated, "tamaño admitido"},
        {"cells", cellCount, "demasiadas celdas"},
        {"shared strings", sharedCount, "textos compartidos"},
        {"text bytes", textBytes, "tamaño admitido"},
    };
    for (const auto& c : cases) {
        Spreadsheet book(kPoint, c.limits);
        try {
            book.OpenWorkbook(dir.file("grande.xlsx"));
            ADD_FAILURE() << c.name;
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
        }
    }
    Spreadsheet book(kPoint);  // the claimed count of four billion strings is not trusted
    book.OpenWorkbook(dir.file("grande.xlsx"));
    EXPECT_EQ(book.RegionRowCount(), 2000);
}

TEST(BadInput, ZipBombStopsAtTheLimit) {
    TempDir dir;
    XlsxParts parts;
    parts.sheet = SheetXml("<row><c r=\"A1\"><v>1</v></c></row>" + std::string(64 << 20, ' '));
    WriteZip(dir.file("bomba.xlsx"), MakeXlsx(parts));
    EXPECT_LT(std::filesystem::file_size(dir.file("bomba.xlsx")), 1u << 20);
    ReadLimits limits;
    limits.maxSheetBytes = 8 << 20;
    Spreadsheet book(kPoint, limits);
    EXPECT_THROW(book.OpenWorkbook(dir.file("bomba.xlsx")), SheetError);
}

}  // namespace

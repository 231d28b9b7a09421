// Bad input: every broken, hostile or foreign file fails with a clear text,
// never a crash, a hang or unbounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "biff.h"
#include "package.h"
#include "sheet/cfb.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"
#include "tests/support/build_paths.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

// One regional setting, with "." as the decimal mark and dd/MM/yyyy dates, shared by every
// Spreadsheet in this file.
const Regional kPoint = Regional::from(".", "dd/MM/yyyy");

std::string Fixture(const std::string& name) { return std::string(velmora::test::paths::fixtures) + "/" + name; }

// Reads the whole file as bytes. A file that cannot be opened gives an empty string, since the
// iterators meet at once.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A full xlsx part list in which only the worksheet body is replaced.
Parts WithSheet(const std::string& sheetXml) {
    XlsxParts p;
    p.sheet = sheetXml;
    return MakeXlsx(p);
}

// Takes the parts by value and drops the one named, so a case can build a package lacking a single
// part.
Parts Without(Parts parts, const std::string& name) {
    std::erase_if(parts, [&](const auto& part) { return part.first == name; });
    return parts;
}

// The BIFF stream written for the table, placed as the Workbook stream of a compound file.
std::string XlsFrom(const TextTable& table) { return CompoundFileWithWorkbook(WrittenStream(table)); }

// Our own .xls with one record of `type` changed by `patch` (offsets in its data).
std::string PatchedXls(uint16_t type, size_t offset, const std::string& bytes) {
    std::string file = XlsFrom({{"x", "y"}});
    std::string stream = *CompoundFile::parse(file)->stream("Workbook");
    // Walks BIFF records, each a little-endian 2-byte type, a 2-byte length and then the data. For
    // example, a record with type 0x0809 and length 16 is followed by the next record 20 bytes
    // later. Only the first record of the type is patched. If none matches, the stream is returned
    // unchanged.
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

// One malformed file: make writes it at the given path, and expectedText must occur in the error
// text.
struct BadCase {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* expectedText;  // part of the failure text
};

const std::string kSharedRel = "<Relationship Id=\"rIdS\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>";

// Every case writes to malo.xlsx, whatever the content. The "missing file" case writes nothing, so
// the path does not exist.
TEST(BadInput, FailsWithAClearText) {
    const BadCase cases[] = {
        {"missing file", [](const std::string&) {}, "No se puede abrir"},
        {"empty file", [](const std::string& p) { WriteFile(p, ""); }, "no es un libro"},
        {"plain text", [](const std::string& p) { WriteFile(p, "Clave,Nombre\n1,uno\n"); }, "no es un libro"},
        {"truncated zip",
         [](const std::string& p) {
             // Keeping only the first half of sample.xlsx cuts off the end of the zip.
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
             // 100,000 opening tags and no closing ones, which must fail on nesting depth rather
             // than exhaust the stack.
             for (int i = 0; i < 100000; ++i) xml += "<a>";
             WriteZip(p, WithSheet(xml));
         },
         "anidamiento"},
        {"entity expansion",
         [](const std::string& p) {
             // Each &b; expands to ten &a; of ten characters each. The document must be refused
             // for its DOCTYPE before any expansion.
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
             // Ten bytes: type 0x002F, length 6, then six zero data bytes. Offset 20 is the end of
             // a BOF record of 4 header and 16 data bytes.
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
        {"xls cell past the shared strings",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x00FD, 6, std::string("\x05\x00\x00\x00", 4))); },
         "índice de texto compartido no válido: 5"},
        {"xls of Excel 4.0 in a compound file",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x0809, 0, std::string("\x00\x04", 2))); },
         "El archivo es de Excel 4.0 o anterior; ábralo y guárdelo como .xlsx"},
        {"Excel 4.0 worksheet",  // BOF, DIMENSIONS, NUMBER 12.5 in A1, EOF
         [](const std::string& p) {
             // A bare BIFF stream with no compound file around it. The NUMBER record is row 0,
             // column 0, format 15, value 12.5.
             WriteFile(p, Record(0x0409, Le16(0) + Le16(0x0010) + Le16(0)) +
                              Record(0x0200, Le16(0) + Le16(1) + Le16(0) + Le16(1) + Le16(0)) +
                              Record(0x0203, Le16(0) + Le16(0) + Le16(15) + LeDouble(12.5)) + Record(0x000A, ""));
         },
         "El archivo es de Excel 4.0 o anterior; ábralo y guárdelo como .xlsx"},
        {"Excel 2.1 worksheet",
         [](const std::string& p) { WriteFile(p, Record(0x0009, Le16(2) + Le16(0x0010)) + Record(0x000A, "")); },
         "Excel 4.0 o anterior"},
        {"xls of an unknown BIFF version",
         [](const std::string& p) { WriteFile(p, PatchedXls(0x0809, 0, std::string("\x00\x07", 2))); }, "dañado"},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, "no es un archivo"},
#ifndef _WIN32  // Windows keeps its named pipes out of the folders
        {"named pipe",  // opening it would wait for a writer
         [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "no es un archivo"},
#endif
        {"xls with broken FAT",
         [](const std::string& p) {
             std::string file = XlsFrom({{"x"}});
             // The byte is at offset 0x4C of the compound file header.
             file[0x4C] = '\x7F';  // first FAT sector points far beyond the file
             WriteFile(p, file);
         },
         "dañado"},
    };
    // Each case gets a fresh folder and a fresh Spreadsheet, so one case's file cannot affect
    // another.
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
        // After a failed open, the book must have no region at all, so asking for its row count
        // throws too.
        EXPECT_THROW(book.RegionRowCount(), SheetError) << c.name;  // nothing half-open remains
    }
}

TEST(BadInput, CorruptCompressedDataIsReported) {
    // Flip bytes in the middle of every compressed entry: inflate or CRC fails.
    std::string bytes = ReadFile(Fixture("sample.xlsx"));
    size_t flipped = 0;
    // Finds each local file header signature. The name length is the little-endian 16-bit value at
    // offsets 26–27. With header at 0 and a 15-character name, bytes 85–92 are flipped. The search
    // moves on 4 bytes, so a signature matched inside data is treated the same way.
    for (size_t at = 0; (at = bytes.find("PK\x03\x04", at)) != std::string::npos; at += 4) {
        size_t nameLength = static_cast<unsigned char>(bytes[at + 26]) | static_cast<unsigned char>(bytes[at + 27]) << 8;
        size_t data = at + 30 + nameLength + 40;
        // Entries too short for eight bytes past that point are left alone.
        if (data + 8 < bytes.size()) { for (size_t i = 0; i < 8; ++i) bytes[data + i] ^= 0x5A; ++flipped; }
    }
    // Guards against a sample in which no entry was changed, which would leave the test checking
    // nothing.
    ASSERT_GT(flipped, 0u);
    TempDir dir;
    WriteFile(dir.file("corrupto.xlsx"), bytes);
    Spreadsheet book(kPoint);
    EXPECT_THROW(book.OpenWorkbook(dir.file("corrupto.xlsx")), SheetError);
}

TEST(BadInput, LimitsBoundMemory) {
    TempDir dir;
    std::string cells;
    // 2,000 rows of two cells make 4,000 cells.
    for (int r = 1; r <= 2000; ++r) cells += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    XlsxParts parts;
    parts.sheet = SheetXml(cells);
    // The sst claims four billion strings but holds 3,000 of five characters, 15,000 text bytes in
    // all.
    std::string shared = "<sst uniqueCount=\"4000000000\">";
    for (int i = 0; i < 3000; ++i) shared += "<si><t>texto</t></si>";
    parts.sharedStrings = shared + "</sst>";
    WriteZip(dir.file("grande.xlsx"), MakeXlsx(parts));

    struct Case { const char* name; ReadLimits limits; const char* text; };
    // Each limit is set alone, below what the file holds. The sheet's XML is well over 10,000
    // bytes, it has 4,000 cells against 1,000, and 3,000 texts against 100.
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
    // With default limits, the file opens despite the claimed count, and all 2,000 rows are read.
    EXPECT_EQ(book.RegionRowCount(), 2000);
}

// Small packages that inflate to 16 megabytes of one character: each is
// refused at once, with a text that says why.
TEST(BadInput, OneCharacterBombs) {
    // 16 << 20 is 16,777,216 bytes of 'a'.
    const std::string sea(16 << 20, 'a');
    struct Case { const char* name; std::function<void(XlsxParts&, Parts&)> make; const char* text; };
    const Case cases[] = {
        {"sheet of one character", [&](XlsxParts& p, Parts&) { p.sheet = sea; }, "texto fuera del elemento raíz"},
        {"workbook of one character",
         [&](XlsxParts& p, Parts& parts) {
             p.sheet = SheetXml("");
             parts = MakeXlsx(p);
             for (auto& [name, body] : parts)
                 if (name == "xl/workbook.xml") body = sea;
         },
         "texto fuera del elemento raíz"},
        {"endless comment in the sheet", [&](XlsxParts& p, Parts&) { p.sheet = "<worksheet><!--" + sea; },
         "sin un elemento ni texto completo"},
        {"endless tag in the workbook",
         [&](XlsxParts& p, Parts& parts) {
             p.sheet = SheetXml("");
             parts = MakeXlsx(p);
             for (auto& [name, body] : parts)
                 if (name == "xl/workbook.xml") body = "<workbook><sheets><sheet name=\"" + sea;
         },
         "sin un elemento ni texto completo"},
        {"one shared string of 16 million characters",
         [&](XlsxParts& p, Parts&) {
             p.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
             p.sharedStrings = "<sst><si><t>" + sea + "</t></si></sst>";
         },
         "32767 caracteres"},
        {"one inline string of 16 million characters",
         [&](XlsxParts& p, Parts&) { p.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + sea + "</t></is></c></row>"); },
         "32767 caracteres"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        XlsxParts p;
        Parts parts;
        c.make(p, parts);
        // Cases that fill only the XlsxParts leave parts empty and get the standard package. Cases
        // that replace the workbook build parts themselves.
        if (parts.empty()) parts = MakeXlsx(p);
        WriteZip(dir.file("bomba.xlsx"), parts);
        Spreadsheet book(kPoint);
        try {
            book.OpenWorkbook(dir.file("bomba.xlsx"));
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(BadInput, XlsTextsAreCappedLikeCells) {
    // One shared string of 40,000 characters over five records.
    std::string stream = WrittenStream({{"x"}});
    // A shared-string table with one string of 40,000 one-byte characters: 8,000 in the table
    // record and 8,000 in each of four continuation records. Their total of 40,000 is over the
    // 32767-character cap.
    std::string table = Record(0x00FC, Le32(1) + Le32(1) + Le16(40000) + '\0' + std::string(8000, 'a'));
    for (int i = 0; i < 4; ++i) table += Record(0x003C, '\0' + std::string(8000, 'a'));
    ReplaceSharedStrings(stream, table);
    TempDir dir;
    WriteFile(dir.file("largo.xls"), CompoundFileWithWorkbook(stream));
    Spreadsheet book(kPoint);
    try {
        book.OpenWorkbook(dir.file("largo.xls"));
        ADD_FAILURE() << "no failure";
    } catch (const SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("32767 caracteres"), std::string::npos) << e.what();
    }
}

TEST(BadInput, MemoryBoundCoversCellsAndTexts) {
    ReadLimits limits;
    // 40,000 bytes is shown as 0 MB in the text, since whole megabytes are printed.
    limits.maxMemoryBytes = 40'000;
    TempDir dir;
    std::string cells;  // 4,000 cells: 64,000 bytes
    for (int r = 1; r <= 2000; ++r) cells += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    XlsxParts manyCells;
    manyCells.sheet = SheetXml(cells);
    WriteZip(dir.file("celdas.xlsx"), MakeXlsx(manyCells));
    XlsxParts manyTexts;  // 3,000 texts of 10 bytes: 54,000 bytes
    manyTexts.sheet = SheetXml("");
    manyTexts.sharedStrings = "<sst>";
    for (int i = 0; i < 3000; ++i) manyTexts.sharedStrings += "<si><t>texto " + std::to_string(1000 + i) + "</t></si>";
    manyTexts.sharedStrings += "</sst>";
    WriteZip(dir.file("textos.xlsx"), MakeXlsx(manyTexts));
    // 2,000 rows of two cells, 4,000 cells like the xlsx sheet.
    TextTable table(2000, std::vector<std::string>{"uno", "2"});
    WriteFile(dir.file("celdas.xls"), XlsFrom(table));
    for (const char* name : {"celdas.xlsx", "textos.xlsx", "celdas.xls"}) {
        Spreadsheet book(kPoint, limits);
        try {
            book.OpenWorkbook(dir.file(name));
            ADD_FAILURE() << name << ": no failure";
        } catch (const SheetError& e) {
            EXPECT_EQ(std::string(e.what()), "El libro excede la memoria admitida para leerlo (0 MB)") << name;
        }
        // The same file opens with no limits, so the failure above comes from the memory bound
        // alone.
        Spreadsheet unbounded(kPoint);
        EXPECT_NO_THROW(unbounded.OpenWorkbook(dir.file(name))) << name;
    }
}

TEST(BadInput, ZipBombStopsAtTheLimit) {
    TempDir dir;
    XlsxParts parts;
    // 64 MiB of spaces after one cell compresses to under 1 MiB, as checked next. Reading must
    // stop at the 8 MiB sheet limit.
    parts.sheet = SheetXml("<row><c r=\"A1\"><v>1</v></c></row>" + std::string(64 << 20, ' '));
    WriteZip(dir.file("bomba.xlsx"), MakeXlsx(parts));
    EXPECT_LT(std::filesystem::file_size(dir.file("bomba.xlsx")), 1u << 20);
    ReadLimits limits;
    limits.maxSheetBytes = 8 << 20;
    Spreadsheet book(kPoint, limits);
    EXPECT_THROW(book.OpenWorkbook(dir.file("bomba.xlsx")), SheetError);
}

}  // namespace

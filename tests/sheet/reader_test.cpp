// Reading: what CellText and RegionRowCount give for the values workbooks hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "biff.h"
#include "package.h"
#include "sheet/cfb.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"
#include "tests/support/build_paths.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

// Regional::from takes the decimal separator and the short date pattern. The two values differ
// only in the separator, which CommaDecimalSettings relies on.
const Regional kPoint = Regional::from(".", "dd/MM/yyyy");
const Regional kComma = Regional::from(",", "dd/MM/yyyy");

// Joins the fixture name onto the fixtures folder path from the build.
std::string Fixture(const std::string& name) { return std::string(velmora::test::paths::fixtures) + "/" + name; }

// One expected reading: column letters as CellText takes them, a 1-based row, and the text
// CellText should return.
struct Expect {
    const char* column;
    int row;
    const char* text;
};

// The fixtures were written by LibreOffice Calc from sample.fods.
const Expect kSample[] = {
    {"A", 1, "Clave"},      {"a", 2, "00123"},          {"B", 2, "Camión ñandú"},
    {"C", 2, "12"},         {"D", 2, "25/12/2024"},     {"E", 2, "VERDADERO"},
    {"F", 2, "24"},         {"G", 2, "00123-X"},        {"H", 2, "#DIV/0!"},
    {"B", 3, " con espacios  "},                        {"C", 3, "0.3"},
    {"D", 3, "31/01/2024"}, {"E", 3, "FALSO"},          {"F", 3, "0.6"},
    {"G", 3, "rico negrita fin"},                       {"H", 3, "#N/A"},
    {"C", 4, "1234567.891"}, {"D", 4, "15/06/1999"},    {"E", 4, "VERDADERO"},
    {"F", 4, "-1E-06"},     {"G", 4, "1E+20"},          {"H", 4, "B7"},
    {"A", 5, ""},           {"A", 6, "tras fila vacía"}, {"Z", 99, ""},
};

class FixtureTest : public testing::TestWithParam<const char*> {};

// Each extension runs twice, over sample and sample1904, and both must give the same texts, so
// date texts must not depend on the workbook's date system. kSample also checks a lower-case
// column "a", an empty A5 and an unused Z99, the last two reading as "".
TEST_P(FixtureTest, CellTextsAndRegion) {
    for (const char* suffix : {"", "1904"}) {
        Spreadsheet book(kPoint);
        std::string path = Fixture(std::string("sample") + suffix + GetParam());
        book.OpenWorkbook(path);
        // Row 5 holds only an empty A5 in kSample, and a count of 4 shows that row ends the region
        // around A1 before the text in A6.
        EXPECT_EQ(book.RegionRowCount(), 4) << path;
        for (const auto& e : kSample) {
            // Calc's .xls export caches 0 as the result of a text formula; the reader
            // gives the cached result the file holds, as it does for every formula.
            bool textFormula = (e.column == std::string("G") && e.row == 2) || (e.column == std::string("H") && e.row == 4);
            // For .xls only, G2 and H4 expect "0", the cached result the file holds, instead of
            // the text in kSample.
            std::string expected = textFormula && std::string(GetParam()) == ".xls" ? "0" : e.text;
            EXPECT_EQ(book.CellText(e.column, e.row), expected) << path << " " << e.column << e.row;
        }
        // Closes this book before the next suffix opens a new one.
        book.QuitSpreadsheet();
    }
}

// The parameter is the extension appended after the suffix, as in "sample1904" + ".xls".
INSTANTIATE_TEST_SUITE_P(Sheet, FixtureTest, testing::Values(".xlsx", ".xls"));

// The copies end in .dat, so reading B2 correctly shows the reader chose the format from the
// file's bytes.
TEST(Reading, RecognisesTheFormatByContentNotName) {
    TempDir dir;
    for (const char* name : {"sample.xlsx", "sample.xls"}) {
        std::string renamed = dir.file(std::string("copia-") + name + ".dat");
        std::filesystem::copy_file(Fixture(name), renamed);
        Spreadsheet book(kPoint);
        book.OpenWorkbook(renamed);
        EXPECT_EQ(book.CellText("B", 2), "Camión ñandú") << name;
    }
}

// With a comma separator, 0.3 reads "0,3", and 1234567.891 gets no grouping, only the separator
// swap.
TEST(Reading, CommaDecimalSettings) {
    Spreadsheet book(kComma);
    book.OpenWorkbook(Fixture("sample.xlsx"));
    EXPECT_EQ(book.CellText("C", 3), "0,3");
    EXPECT_EQ(book.CellText("C", 4), "1234567,891");
}

// The book is declared after dir, so it is destroyed first and the folder is removed only after
// the book is gone.
std::string ReadOne(const XlsxParts& parts, const char* column, int row, const Regional& regional = kPoint) {
    TempDir dir;
    WriteZip(dir.file("libro.xlsx"), MakeXlsx(parts));
    Spreadsheet book(regional);
    book.OpenWorkbook(dir.file("libro.xlsx"));
    return book.CellText(column, row);
}

// Cell format index s maps to number formats as follows: 0 to 0, 1 to built-in 14, 2 to
// dd/mm/yyyy, 3 to a code with a quoted "d", 4 to a code with a bracketed locale prefix, and 5 to
// built-in 20. Unstyled cells read as plain numbers, although the only cellStyleXfs entry names
// format 14.
const std::string kStyles =
    "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
    "<numFmts count=\"3\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00 &quot;d&quot;\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"[$-80A]mmmm yyyy\"/></numFmts>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
    "<cellXfs count=\"6\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"20\"/></cellXfs></styleSheet>";

// Each case is a single A1 cell in a workbook that also has the shared strings and styles below,
// so every lookup it needs can succeed.
TEST(Reading, ValueKinds) {
    struct Case { const char* name; const char* cell; const char* text; };
    const Case cases[] = {
        {"number", "<c r=\"A1\"><v>12</v></c>", "12"},
        {"sum", "<c r=\"A1\"><v>0.30000000000000004</v></c>", "0.3"},
        {"exponent", "<c r=\"A1\"><v>1.5E+20</v></c>", "1.5E+20"},
        {"inline", "<c r=\"A1\" t=\"inlineStr\"><is><t>  en línea </t></is></c>", "  en línea "},
        {"inline runs", "<c r=\"A1\" t=\"inlineStr\"><is><r><t>uno </t></r><r><rPr><b/></rPr><t>dos</t></r></is></c>",
         "uno dos"},
        {"inline phonetic", "<c r=\"A1\" t=\"inlineStr\"><is><t>kanji</t><rPh sb=\"0\" eb=\"1\"><t>kana</t></rPh></is></c>",
         "kanji"},
        {"shared", "<c r=\"A1\" t=\"s\"><v>1</v></c>", "segundo"},
        {"shared rich", "<c r=\"A1\" t=\"s\"><v>2</v></c>", "rico texto"},
        {"bool true", "<c r=\"A1\" t=\"b\"><v>1</v></c>", "VERDADERO"},
        {"bool false", "<c r=\"A1\" t=\"b\"><v>0</v></c>", "FALSO"},
        {"error", "<c r=\"A1\" t=\"e\"><v>#N/A</v></c>", "#N/A"},
        {"formula number", "<c r=\"A1\"><f>1+1</f><v>2</v></c>", "2"},
        {"formula string", "<c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c>", "ab"},
        {"formula no cache", "<c r=\"A1\"><f>1+1</f></c>", ""},
        {"styled empty", "<c r=\"A1\" s=\"2\"/>", ""},
        {"builtin date", "<c r=\"A1\" s=\"1\"><v>45651</v></c>", "25/12/2024"},
        {"custom date", "<c r=\"A1\" s=\"2\"><v>45651.5</v></c>", "25/12/2024"},
        {"quoted d is no date", "<c r=\"A1\" s=\"3\"><v>45651</v></c>", "45651"},
        {"bracketed locale", "<c r=\"A1\" s=\"4\"><v>45651</v></c>", "25/12/2024"},
        {"time format", "<c r=\"A1\" s=\"5\"><v>0.75</v></c>", "30/12/1899"},
        {"iso date cell", "<c r=\"A1\" t=\"d\"><v>2024-12-25T00:00:00</v></c>", "25/12/2024"},
        {"no reference", "<c><v>7</v></c>", "7"},
        {"lower reference", "<c r=\"a1\"><v>8</v></c>", "8"},
    };
    // Index 0 is primero and 1 is segundo. Index 2 holds two runs and a phonetic part; the
    // expected "rico texto" shows the runs are joined and the phonetic text is dropped.
    const std::string shared =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"3\" uniqueCount=\"3\">"
        "<si><t>primero</t></si><si><t>segundo</t></si>"
        "<si><r><t>rico </t></r><r><rPr><i/></rPr><t>texto</t></r><rPh><t>x</t></rPh></si></sst>";
    for (const auto& c : cases) {
        XlsxParts parts;
        parts.sheet = SheetXml(std::string("<row r=\"1\">") + c.cell + "</row>");
        parts.sharedStrings = shared;
        parts.styles = kStyles;
        EXPECT_EQ(ReadOne(parts, "A", 1), c.text) << c.name;
    }
}

// The cell's own reference decides its row even when the row element says otherwise: row "5" with
// B55 reads at 55, and row "55" with B5 reads at 5. Leading zeros are accepted, as in 007 and
// B007.
TEST(Reading, CellReferencesAgainstTheirRowNumber) {
    struct Case { const char* row; const char* reference; const char* column; int at; };
    const Case cases[] = {
        {"5", "B5", "B", 5},         {"5", "B55", "B", 55},       {"55", "B5", "B", 5},
        {"007", "B7", "B", 7},       {"007", "B007", "B", 7},     {"5", "B6", "B", 6},
        {"1048576", "C1048576", "C", 1048576}, {"5", "b5", "B", 5},
    };
    for (const auto& c : cases) {
        XlsxParts parts;
        parts.sheet = SheetXml(std::string("<row r=\"") + c.row + "\"><c r=\"" + c.reference + "\"><v>1</v></c></row>");
        EXPECT_EQ(ReadOne(parts, c.column, c.at), "1") << c.row << " " << c.reference;
    }
    // Each of these fails: trailing junk, no row, four letters, a row past 1048576, and no
    // letters.
    for (const char* reference : {"B5x", "B", "AAAA5", "B05555555", "5"}) {
        XlsxParts parts;
        parts.sheet = SheetXml(std::string("<row r=\"5\"><c r=\"") + reference + "\"><v>1</v></c></row>");
        EXPECT_THROW(ReadOne(parts, "B", 5), SheetError) << reference;
    }
}

TEST(Reading, DateCellsInARowEachKeepTheirDay) {
    // Serials of one day, of the next, back again, and ones no date can show between.
    const char* serials[] = {"45651", "45651.75", "45652", "45651.2", "-1", "45651", "2958466", "0.5", "45652.9"};
    const char* texts[] = {"25/12/2024", "25/12/2024", "26/12/2024", "25/12/2024", "-1",
                           "25/12/2024", "2958466", "30/12/1899", "26/12/2024"};
    std::string row = "<row r=\"1\">";
    // ColumnLetters is zero-based, so the nine serials land in A1 through I1, all with s="1",
    // which maps to built-in format 14.
    for (size_t i = 0; i < std::size(serials); ++i)
        row += "<c r=\"" + ColumnLetters(static_cast<uint32_t>(i)) + "1\" s=\"1\"><v>" + serials[i] + "</v></c>";
    XlsxParts parts;
    parts.sheet = SheetXml(row + "</row>");
    parts.styles = kStyles;
    TempDir dir;
    WriteZip(dir.file("libro.xlsx"), MakeXlsx(parts));
    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("libro.xlsx"));
    for (size_t i = 0; i < std::size(serials); ++i)
        EXPECT_EQ(book.CellText(ColumnLetters(static_cast<uint32_t>(i)), 1), texts[i]) << serials[i];
}

// The same serial 44189 reads 1462 days apart under the two systems: 25/12/2024 with date1904 on,
// and 24/12/2020 with it off (45651 - 44189 = 1462).
TEST(Reading, DateSystem1904) {
    XlsxParts parts;
    parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44189</v></c></row>");
    parts.styles = kStyles;
    parts.workbookPr = "<workbookPr date1904=\"1\"/>";
    EXPECT_EQ(ReadOne(parts, "A", 1), "25/12/2024");
    parts.workbookPr = "<workbookPr date1904=\"false\"/>";
    EXPECT_EQ(ReadOne(parts, "A", 1), "24/12/2020");
}

TEST(Reading, DateSystemOfTheMainNamespaceOnly) {
    // Excel 2013 and later repeat workbookPr as an extension element after the
    // real one; only the spreadsheet namespace's own element counts.
    const std::string x15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";
    struct Case { const char* name; std::string workbookPr; const char* text; };
    // The last case expects the 1900 reading, so an extension element alone does not switch the
    // date system.
    const Case cases[] = {
        {"extension after the 1904 flag",
         "<workbookPr date1904=\"1\" defaultThemeVersion=\"166925\"/><extLst><ext uri=\"{B58B0392}\" xmlns:x15=\"" + x15 +
             "\"><x15:workbookPr chartTrackingRefBase=\"1\"/></ext></extLst>",
         "25/12/2024"},
        {"extension in a default namespace of its own",
         "<workbookPr date1904=\"1\"/><extLst><ext xmlns=\"" + x15 + "\"><workbookPr date1904=\"0\"/></ext></extLst>",
         "25/12/2024"},
        {"main namespace under a prefix",
         std::string("<m:workbookPr xmlns:m=\"") + kMain + "\" date1904=\"1\"/>", "25/12/2024"},
        {"extension alone", "<x15:workbookPr xmlns:x15=\"" + x15 + "\" date1904=\"1\"/>", "24/12/2020"},
    };
    for (const auto& c : cases) {
        XlsxParts parts;
        parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>44189</v></c></row>");
        parts.styles = kStyles;
        parts.workbookPr = c.workbookPr;
        EXPECT_EQ(ReadOne(parts, "A", 1), c.text) << c.name;
    }
}

TEST(Reading, EscapedCharacters) {
    // "_xHHHH_" carries a UTF-16 unit XML cannot hold; "_x005F_" a literal "_".
    struct Case { const char* name; const char* written; const char* text; };
    // The last case breaks each rule once: too few hex digits, non-hex digits, no leading
    // underscore, no trailing underscore. Each is kept as written.
    const Case cases[] = {
        {"carriage return", "ABC_x000D_\nDEF", "ABC\r\nDEF"},
        {"tab, lower-case hex", "a_x0009_b_x000d_", "a\tb\r"},
        {"escaped underscore", "_x005F_x0041_", "_x0041_"},
        {"surrogate pair", "_xD83D__xDE00_!", "\xF0\x9F\x98\x80!"},
        {"not escapes", "_x12_ _xZZZZ_ x0041_ _x0041", "_x12_ _xZZZZ_ x0041_ _x0041"},
    };
    for (const auto& c : cases) {
        XlsxParts parts;
        // The same written text goes into a shared string (A1), an inline string (B1) and a cached
        // formula string (C1), and all three must decode alike.
        parts.sheet = SheetXml(std::string("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>") +
                               "<c r=\"B1\" t=\"inlineStr\"><is><t>" + c.written + "</t></is></c>" +
                               "<c r=\"C1\" t=\"str\"><f>T(A1)</f><v>" + c.written + "</v></c></row>");
        parts.sharedStrings = std::string("<sst xmlns=\"") + kMain + "\"><si><t>" + c.written + "</t></si></sst>";
        for (const char* column : {"A", "B", "C"}) EXPECT_EQ(ReadOne(parts, column, 1), c.text) << c.name << " " << column;
    }
}

// A moment (date, time of day or both) reads as the short date of its serial's
// date part; an elapsed time keeps its number.
const std::string kTimeStyles =
    std::string("<styleSheet xmlns=\"") + kMain + "\"><numFmts count=\"4\">"
    "<numFmt numFmtId=\"164\" formatCode=\"[h]:mm:ss\"/><numFmt numFmtId=\"165\" formatCode=\"mm:ss.0\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"h:mm AM/PM\"/><numFmt numFmtId=\"167\" formatCode=\"[mm]:ss\"/></numFmts>"
    "<cellXfs count=\"7\"><xf numFmtId=\"0\"/><xf numFmtId=\"20\"/><xf numFmtId=\"46\"/><xf numFmtId=\"164\"/>"
    "<xf numFmtId=\"165\"/><xf numFmtId=\"166\"/><xf numFmtId=\"167\"/></cellXfs></styleSheet>";

// xf indexes cellXfs in kTimeStyles: 0 is general, 1 and 2 are built-in 20 and 46, and 3 to 6 are
// custom formats 164 to 167.
struct TimeCase { const char* name; int xf; const char* value; const char* text; };
const TimeCase kTimeCases[] = {
    {"built-in h:mm", 1, "12345.6789", "18/10/1933"},
    {"built-in h:mm, time alone", 1, "0.75", "30/12/1899"},
    {"custom h:mm AM/PM", 5, "12345.6789", "18/10/1933"},
    {"custom mm:ss.0", 4, "12345.6789", "18/10/1933"},
    {"built-in [h]:mm:ss", 2, "12345.6789", "12345.6789"},
    {"custom [h]:mm:ss", 3, "12345.6789", "12345.6789"},
    {"custom [mm]:ss", 6, "0.75", "0.75"},
    {"general", 0, "12345.6789", "12345.6789"},
};

// A moment format gives the date part, as in 12345.6789 to 18/10/1933. An elapsed format such as
// [h]:mm:ss keeps the number as written.
TEST(Reading, TimeFormats) {
    for (const auto& c : kTimeCases) {
        XlsxParts parts;
        parts.sheet = SheetXml(std::string("<row r=\"1\"><c r=\"A1\" s=\"") + std::to_string(c.xf) + "\"><v>" + c.value +
                               "</v></c></row>");
        parts.styles = kTimeStyles;
        EXPECT_EQ(ReadOne(parts, "A", 1), c.text) << c.name;
    }
}

// Serial 45357 is 6 March 2024. "d" drops the leading zero, "MM" keeps it, and "yy" gives two
// digits, as in 03-06-24.
TEST(Reading, RegionalShortDatePattern) {
    XlsxParts parts;
    parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45357</v></c></row>");
    parts.styles = kStyles;
    EXPECT_EQ(ReadOne(parts, "A", 1, Regional::from(".", "d/M/yyyy")), "6/3/2024");
    EXPECT_EQ(ReadOne(parts, "A", 1, Regional::from(".", "MM-dd-yy")), "03-06-24");
}

TEST(Reading, ActiveSheetIsRead) {
    XlsxParts parts;
    parts.sheet = SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>primera</t></is></c></row>");
    parts.extraSheets = {SheetXml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>segunda</t></is></c></row>")};
    EXPECT_EQ(ReadOne(parts, "A", 1), "primera");
    parts.bookViews = "<bookViews><workbookView activeTab=\"1\"/></bookViews>";
    EXPECT_EQ(ReadOne(parts, "A", 1), "segunda");
    // activeTab is zero-based: 1 selects the second sheet.
    parts.bookViews = "<bookViews><workbookView activeTab=\"7\"/></bookViews>";  // out of range: the first
    EXPECT_EQ(ReadOne(parts, "A", 1), "primera");
}

// Builds a one-sheet workbook from row XML and returns the number of rows in the region around A1.
int Region(const std::string& rows) {
    TempDir dir;
    XlsxParts parts;
    parts.sheet = SheetXml(rows);
    WriteZip(dir.file("libro.xlsx"), MakeXlsx(parts));
    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("libro.xlsx"));
    return book.RegionRowCount();
}

// Each listed column gets the value 1 in row r, so Row(2, {"A", "B"}) fills A2 and B2.
std::string Row(int r, const std::vector<const char*>& columns) {
    std::string xml = "<row r=\"" + std::to_string(r) + "\">";
    for (const char* c : columns) xml += std::string("<c r=\"") + c + std::to_string(r) + "\"><v>1</v></c>";
    return xml + "</row>";
}

// The region is a rectangle that grows while any filled cell touches it, diagonals included. In
// "column grows, then rows", A1:B1 takes in C2 diagonally, then D3, and the rectangle now spans
// A:D, so A4 touches A3 and the count is 4. In "empty A1, far cell", neither C1 nor A3 touches A1,
// so the count stays 1.
TEST(RegionRowCount, CurrentRegionAroundA1) {
    struct Case { const char* name; std::string rows; int expected; };
    const Case cases[] = {
        {"empty sheet", "", 1},
        {"one cell", Row(1, {"A"}), 1},
        {"block", Row(1, {"A", "B"}) + Row(2, {"A", "B"}) + Row(3, {"A"}), 3},
        {"gap ends it", Row(1, {"A"}) + Row(2, {"A"}) + Row(4, {"A"}) + Row(5, {"A"}), 2},
        {"diagonal neighbour", Row(1, {"A"}) + Row(2, {"B"}) + Row(3, {"C"}), 3},
        {"empty A1, filled B2", Row(2, {"B"}) + Row(3, {"B"}), 3},
        {"empty A1, far cell", Row(1, {"C"}) + Row(3, {"A"}), 1},
        {"row held by a wide neighbour", Row(1, {"A", "B", "C", "D"}) + Row(2, {"E"}) + Row(3, {"F"}), 3},
        {"column grows, then rows", Row(1, {"A"}) + Row(1, {"B"}) + Row(2, {"C"}) + Row(3, {"D"}) + Row(4, {"A"}), 4},
        {"key column empty but row filled", Row(1, {"A", "B"}) + Row(2, {"B"}) + Row(3, {"A"}), 3},
        {"wholly empty row", Row(1, {"A", "B"}) + Row(2, {"A", "B"}) + Row(4, {"A", "B"}), 2},
        {"unsorted rows", Row(3, {"A"}) + Row(1, {"A"}) + Row(2, {"A"}), 3},
    };
    for (const auto& c : cases) EXPECT_EQ(Region(c.rows), c.expected) << c.name;
}

// Columns are zero-based: A is 0, Z is 25, AA is 26, ZZ is 701 and XFD is 16383, the last column.
// Each value must also round-trip through ColumnLetters.
TEST(ColumnFromLetters, LettersOfEitherCaseUpToXFD) {
    struct Case { const char* letters; uint32_t column; };
    for (const Case c : {Case{"A", 0}, {"z", 25}, {"AA", 26}, {"aB", 27}, {"ZZ", 701}, {"XFD", 16383}}) {
        EXPECT_EQ(ColumnFromLetters(c.letters), c.column) << c.letters;
        EXPECT_EQ(ColumnFromLetters(ColumnLetters(c.column)), c.column) << c.letters;
    }
    // Rejected inputs include one past XFD, too many letters, a digit, and "@", "[", "`" and "{",
    // the ASCII characters just outside A-Z and a-z. The message must quote the input exactly.
    for (const char* letters : {"", "ABCD", "XFE", "ZZZ", "A1", "@", "[", "`", "{", "\xC3\x91"}) {
        try {
            ColumnFromLetters(letters);
            ADD_FAILURE() << letters;
        } catch (const SheetError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Columna no válida: \"") + letters + "\"");
        }
    }
}

// Before any workbook is open, after QuitSpreadsheet, and for bad letters or row 0, calls throw
// SheetError. XFD1048576, the last cell, reads as an empty string.
TEST(CellText, AddressingErrors) {
    Spreadsheet book(kPoint);
    EXPECT_THROW(book.CellText("A", 1), SheetError);  // nothing open
    book.OpenWorkbook(Fixture("sample.xlsx"));
    EXPECT_THROW(book.CellText("", 1), SheetError);
    EXPECT_THROW(book.CellText("A1", 1), SheetError);
    EXPECT_THROW(book.CellText("XFE", 1), SheetError);
    EXPECT_THROW(book.CellText("A", 0), SheetError);
    EXPECT_EQ(book.CellText("XFD", 1048576), "");
    book.QuitSpreadsheet();
    EXPECT_THROW(book.RegionRowCount(), SheetError);
}

}  // namespace

namespace {

// Returns the raw bytes of the "Workbook" stream in a compound file, so a test can patch records
// before writing them back.
std::string ReadWorkbookStream(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    return *CompoundFile::parse(bytes)->stream("Workbook");
}

// Wraps a patched stream back into a compound file at path.
void WriteCompound(const std::string& path, const std::string& stream) {
    std::ofstream(path, std::ios::binary) << CompoundFileWithWorkbook(stream);
}

TEST(XlsReading, ActiveSheetFromWindow1) {
    TempDir dir;
    std::string stream = ReadWorkbookStream(Fixture("sample.xls"));
    // ASSERT stops here on npos, so the offset below is never computed from a failed search.
    size_t window = FindRecord(stream, 0, 0x003D);
    ASSERT_NE(window, std::string::npos);
    // The +4 skips the record header, which is two bytes of type and two of length.
    stream[window + 4 + 10] = 1;  // itabCur: the second tab, "Otra"
    WriteCompound(dir.file("otra.xls"), stream);
    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("otra.xls"));
    EXPECT_EQ(book.CellText("A", 1), "hoja que no es la activa");
}

TEST(XlsReading, ActiveChartSheetGivesTheFirstWorksheet) {
    TempDir dir;
    std::string stream = ReadWorkbookStream(Fixture("sample.xls"));
    stream[FindRecord(stream, 0, 0x003D) + 4 + 10] = 1;  // the second tab, "Otra"...
    // The second BOUNDSHEET is found by searching again from just past the first one's header.
    size_t second = FindRecord(stream, FindRecord(stream, 0, 0x0085) + 4, 0x0085);
    // Byte 5 of the data, after the 4-byte offset and one more byte, is set to 2 to mark that
    // sheet as a chart; a chart tab that is active must fall back to the first worksheet.
    stream[second + 4 + 5] = 2;  // ...saved as a chart sheet
    WriteCompound(dir.file("grafico.xls"), stream);
    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("grafico.xls"));
    EXPECT_EQ(book.CellText("A", 1), "Clave");
}

TEST(XlsReading, FormulaResultsAsSpreadsheetsCacheThem) {
    // The records Excel writes for formula cells: the cached result in the
    // FORMULA record, and for a text result a STRING record after it.
    TempDir dir;
    Spreadsheet writer(kPoint);
    // A book written by Spreadsheet itself serves as the base; only its first sheet's records are
    // patched below.
    writer.NewWorkbook();
    writer.WriteBlock(1, 5, {{"x"}});  // the sheet's dimensions take in columns A to E
    writer.SaveWorkbookAs(dir.file("base.xls"));
    std::string stream = ReadWorkbookStream(dir.file("base.xls"));

    auto formula = [](uint16_t column, const std::string& result) {
        // The data starts with row 0, the given column and XF 15, two bytes each, then the 8-byte
        // result appended after it.
        std::string d = {0, 0, static_cast<char>(column), 0, 15, 0};
        d += result;
        // After the result come 6 bytes of option flags and chn, then a 2-byte formula length of 1
        // and its single token.
        d += std::string("\x00\x00\x00\x00\x00\x00\x00\x00", 6) + std::string("\x01\x00\x1D", 3);  // grbit, chn, =TRUE
        return Record(0x0006, d);
    };
    double number = 2.5;
    std::string numberBytes(reinterpret_cast<const char*>(&number), 8);
    // A result whose last two bytes are FF FF is not a double, and its first byte picks the kind.
    // B1 is 0, a string given by the STRING record that follows ("hola"). C1 is 1, a boolean with
    // value 1. D1 is a real double, 2.5. E1 is 2, an error whose code must read #REF!.
    std::string cells = formula(1, std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8)) +
                        Record(0x0207, std::string("\x04\x00\x00hola", 7)) +
                        formula(2, std::string("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8)) +
                        formula(3, numberBytes) +
                        formula(4, std::string("\x02\x00\x17\x00\x00\x00\xFF\xFF", 8));
    // The globals end with an EOF of empty data, so 4 bytes past its start is where the first
    // sheet's substream begins.
    size_t sheetStart = FindRecord(stream, 0, 0x000A) + 4;  // after the globals' EOF
    size_t sheetEnd = FindRecord(stream, sheetStart, 0x000A);
    // The cells go just before the sheet's own EOF, so they belong to the sheet.
    stream.insert(sheetEnd, cells);
    WriteCompound(dir.file("formulas.xls"), stream);

    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("formulas.xls"));
    EXPECT_EQ(book.CellText("A", 1), "x");
    EXPECT_EQ(book.CellText("B", 1), "hola");
    EXPECT_EQ(book.CellText("C", 1), "VERDADERO");
    EXPECT_EQ(book.CellText("D", 1), "2.5");
    EXPECT_EQ(book.CellText("E", 1), "#REF!");
    // All five cells are in row 1, so the region is a single row.
    EXPECT_EQ(book.RegionRowCount(), 1);
}

}  // namespace

namespace {

// Reads one cell from a BIFF stream wrapped in a fresh compound file, with the stream renamed when
// streamName is not "Workbook", as Excel 95 names it "Book".
std::string OpenStream(const std::string& stream, const char* column, int row, const std::string& streamName = "Workbook") {
    TempDir dir;
    std::string file = CompoundFileWithWorkbook(stream);
    if (streamName != "Workbook") file = RenameStream(file, streamName);
    WriteBytes(dir.file("libro.xls"), file);
    Spreadsheet book(kPoint);
    book.OpenWorkbook(dir.file("libro.xls"));
    return book.CellText(column, row);
}

// A BIFF8 LABEL or LABELSST cell.
std::string Label(uint16_t row, uint16_t column, const std::string& latin1) {
    // The '\0' flags byte marks the text as one byte per character, so latin1 must hold characters
    // below 256. XF 15 is the format index used.
    return Record(0x0204, Le16(row) + Le16(column) + Le16(15) + Le16(static_cast<uint16_t>(latin1.size())) + '\0' + latin1);
}
std::string LabelSst(uint16_t row, uint16_t column, uint32_t index) {
    // The cell points at a shared string by a 32-bit zero-based index.
    return Record(0x00FD, Le16(row) + Le16(column) + Le16(15) + Le32(index));
}
std::string Number(uint16_t row, uint16_t column, uint16_t xf, double value) {
    // The value is stored as a little-endian double under the given XF.
    return Record(0x0203, Le16(row) + Le16(column) + Le16(xf) + LeDouble(value));
}

TEST(XlsReading, TimeFormatsReadAsInXlsx) {
    // The cell formats of kTimeStyles, in the same order, as XF 17 on.
    std::string stream = WrittenStream({{"x"}});
    // Formats of the seven new XFs in kTimeStyles order; they follow the XFs already in the
    // stream, so kTimeStyles index xf becomes XF 17 + xf below.
    const uint16_t formats[] = {0, 20, 46, 164, 165, 166, 167};
    const std::string codes[] = {"[h]:mm:ss", "mm:ss.0", "h:mm AM/PM", "[mm]:ss"};
    std::string globals;
    for (uint16_t i = 0; i < 4; ++i)
        globals += Record(0x041E, Le16(static_cast<uint16_t>(164 + i)) + Le16(static_cast<uint16_t>(codes[i].size())) + '\0' + codes[i]);
    for (uint16_t f : formats) globals += Record(0x00E0, Le16(0) + Le16(f) + std::string(16, '\0'));
    InsertIntoGlobals(stream, globals);
    std::string cells;
    for (size_t i = 0; i < std::size(kTimeCases); ++i)
        cells += Number(static_cast<uint16_t>(i), 1, static_cast<uint16_t>(17 + kTimeCases[i].xf), std::stod(kTimeCases[i].value));
    InsertIntoSheet(stream, cells);
    for (size_t i = 0; i < std::size(kTimeCases); ++i)
        EXPECT_EQ(OpenStream(stream, "B", static_cast<int>(i) + 1), kTimeCases[i].text) << kTimeCases[i].name;
}

TEST(XlsReading, ChartsAndDrawingsInTheSheetCarryNoCell) {
    // As Excel and LibreOffice save a sheet with an embedded chart: the
    // drawing and its object, then the chart's own substream (whose records,
    // even a NUMBER, are no cells of the sheet), then the rest of the sheet.
    std::string stream = WrittenStream({{"antes"}});
    // The chart substream runs from its own BOF, of kind 0x0020, to its own EOF, and holds a
    // NUMBER at D1 with 99 that must not become a cell.
    std::string chart = Record(0x00EC, std::string(40, '\x0F')) + Record(0x003C, std::string(8, '\x01')) +
                        Record(0x005D, std::string(26, '\0')) +
                        Record(0x0809, Le16(0x0600) + Le16(0x0020) + std::string(12, '\0')) +
                        Record(0x1001, Le16(0)) + Record(0x1002, std::string(16, '\0')) + Number(0, 3, 15, 99) +
                        Record(0x000A, "");
    // B1 and C1 come after the chart's EOF, so reading them shows the sheet's records resume
    // there.
    InsertIntoSheet(stream, chart + Label(0, 1, "despu\xE9s") + Number(0, 2, 15, 7));
    const Expect expected[] = {{"A", 1, "antes"}, {"B", 1, "después"}, {"C", 1, "7"}, {"D", 1, ""}};
    for (const auto& e : expected) EXPECT_EQ(OpenStream(stream, e.column, e.row), e.text) << e.column;
}

TEST(XlsReading, SharedStringTables) {
    // An empty string; a string whose header is cut by a CONTINUE record (as
    // PHP writers split the table); one whose characters go on in two more
    // records, each with a flags byte of its own.
    std::u16string smile = u"\u263A";
    std::string wideNa = std::string("\xF1\x00" "a\x00", 4);
    // String 1, "uno", ends the SST record with the low length byte of string 2. The first
    // CONTINUE gives its high byte, its flags and "dos". String 3 declares 7 characters: 2
    // two-byte ones, then 4 one-byte ones after a fresh flags byte, then 1 two-byte one after
    // another. 2 + 4 + 1 = 7.
    auto table = [&](uint32_t claimed) {
        return Record(0x00FC, Le32(4) + Le32(claimed) + Le16(0) + '\0' + Le16(3) + '\0' + "uno" + '\x03') +
               Record(0x003C, std::string("\x00\x00", 2) + "dos" + Le16(7) + '\x01' + wideNa) +
               Record(0x003C, std::string("\x00", 1) + "nd\xFA ") + Record(0x003C, '\x01' + Le16(0x263A));
    };
    // With either claim, every string actually held must read the same.
    for (uint32_t claimed : {4u, 9u}) {  // 9: the header claims more than the table holds
        std::string stream = WrittenStream({{"x"}});
        ReplaceSharedStrings(stream, table(claimed));
        InsertIntoSheet(stream, LabelSst(0, 1, 1) + LabelSst(0, 2, 2) + LabelSst(0, 3, 3));
        // A1 is expected to read empty, matching the table's first, empty, string.
        const Expect expected[] = {{"A", 1, ""}, {"B", 1, "uno"}, {"C", 1, "dos"}, {"D", 1, "ñandú ☺"}};
        for (const auto& e : expected) EXPECT_EQ(OpenStream(stream, e.column, e.row), e.text) << claimed << " " << e.column;
        // Index 4 is one past the four strings held, and it must make reading the workbook throw
        // instead of giving a text.
        InsertIntoSheet(stream, LabelSst(0, 4, 4));  // past the strings held
        EXPECT_THROW(OpenStream(stream, "A", 1), SheetError) << claimed;
    }
}

TEST(XlsReading, CellsOutsideTheDeclaredDimensions) {
    // Gnumeric writes the last column as 0, other writers are off by one.
    std::string stream = WrittenStream({{"x", "y"}, {"z"}});
    // The sheet's record is found by searching from the globals' EOF, so a match in the globals is
    // skipped.
    size_t dimensions = FindRecord(stream, FindRecord(stream, 0, 0x000A), 0x0200);
    // The first claim gives a last column of 0. The second claims one row and one column fewer
    // than the cells written. Either way the reader must still find every cell.
    for (const std::string& claim : {Le32(0) + Le32(2) + Le16(0) + Le16(0), Le32(0) + Le32(1) + Le16(0) + Le16(1)}) {
        stream.replace(dimensions + 4, claim.size(), claim);
        std::string withFar = stream;
        // Row 60000 and column 200, both zero-based, read as GS60001, since G = 7 and S = 19 give
        // 7 × 26 + 19 - 1 = 200.
        InsertIntoSheet(withFar, Number(60000, 200, 15, 3.5));
        const Expect expected[] = {{"A", 1, "x"}, {"B", 1, "y"}, {"A", 2, "z"}, {"GS", 60001, "3.5"}};
        for (const auto& e : expected) EXPECT_EQ(OpenStream(withFar, e.column, e.row), e.text) << e.column << e.row;
    }
}

// An Excel 5.0/95 workbook: BIFF5 records, texts in Windows-1252, stream "Book".
std::string Excel95Stream() {
    // BIFF5 BOF: version 0x0500 and a substream kind, 0x0005 for the globals and 0x0010 for a
    // sheet.
    auto bof = [](uint16_t kind) { return Record(0x0809, Le16(0x0500) + Le16(kind) + Le16(0) + Le16(0)); };
    auto xf = [](uint16_t format) { return Record(0x00E0, Le16(0) + Le16(format) + std::string(12, '\0')); };
    std::string globals = bof(0x0005) + Record(0x0042, Le16(1252)) + Record(0x0022, Le16(0)) +
                          Record(0x041E, Le16(164) + '\x0A' + "dd/mm/yyyy") + xf(0) + xf(164) + xf(20) + xf(46);
    const std::string boundSheet = Le32(0) + std::string("\0\0", 2) + '\x05' + "Hoja1";
    // Points at the 4-byte sheet offset inside the BOUNDSHEET record about to be appended, just
    // past its 4-byte header.
    const size_t offsetAt = globals.size() + 4;
    globals += Record(0x0085, boundSheet) + Record(0x000A, "");
    // Once the globals' EOF is appended, their size is the offset of the sheet's BOF, and that
    // value is patched into the BOUNDSHEET.
    globals.replace(offsetAt, 4, Le32(static_cast<uint32_t>(globals.size())));
    const std::string camion = "Cami\xF3n \xF1" "and\xFA";
    // A BIFF5 LABEL has no flags byte, so the Windows-1252 bytes follow the length directly.
    std::string sheet = bof(0x0010) + Record(0x0200, Le16(0) + Le16(1) + Le16(0) + Le16(6) + Le16(0)) +
                        Record(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(static_cast<uint16_t>(camion.size())) + camion) +
                        Number(0, 1, 0, 12.5) +
                        Record(0x027E, Le16(0) + Le16(2) + Le16(1) + Le32((45651u << 2) | 2)) +  // RK date
                        Number(0, 3, 2, 12345.6789) + Number(0, 4, 3, 12345.6789) +
                        Record(0x0006, Le16(0) + Le16(5) + Le16(0) + std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) +
                                           std::string(6, '\0') + Le16(0)) +
                        Record(0x0207, Le16(3) + "\x80 5") + Record(0x0205, Le16(0) + Le16(6) + Le16(0) + '\x01' + '\0') +
                        Record(0x000A, "");
    return globals + sheet;
}

TEST(XlsReading, Excel95Workbook) {
    const Expect expected[] = {{"A", 1, "Camión ñandú"}, {"B", 1, "12.5"}, {"C", 1, "25/12/2024"}, {"D", 1, "18/10/1933"},
                               {"E", 1, "12345.6789"},   {"F", 1, "€ 5"}, {"G", 1, "VERDADERO"}};
    // Each name is tried because an Excel 95 file must read the same under either stream name.
    for (const char* name : {"Book", "Workbook"})
        for (const auto& e : expected) EXPECT_EQ(OpenStream(Excel95Stream(), e.column, e.row, name), e.text) << name << " " << e.column;
}

}  // namespace

namespace {

// A FILEPASS record put right after the globals' BOF, and every later record's
// data scrambled as a cipher would leave it (BOF records and the sheet offsets
// of BOUNDSHEET stay in the clear, as Excel writes them).
std::string Encrypted(std::string stream, const std::string& filePass) {
    // The globals' BOF is skipped using its length field at offset 2, so FILEPASS lands right
    // after it.
    const size_t afterBof = 4 + U16(stream, 2);
    ReplaceInGlobals(stream, afterBof, 0, Record(0x002F, filePass));
    // The walk starts past the new FILEPASS record and moves by each record's 4-byte header plus
    // its data length.
    for (size_t at = afterBof + 4 + filePass.size(); at + 4 <= stream.size(); at += 4 + U16(stream, at + 2)) {
        const uint16_t type = U16(stream, at);
        if (type == 0x0809) continue;
        // BOUNDSHEET data is scrambled from byte 4 on, so its sheet offset stays readable.
        for (size_t i = type == 0x0085 ? 4 : 0; i < U16(stream, at + 2); ++i) stream[at + 4 + i] ^= '\xA5';
    }
    return stream;
}

// Gives ASCII text as UTF-16LE by following each byte with a zero byte.
std::string Utf16(const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string{c, '\0'};
    return out;
}

// The encryption header of each kind: XOR obfuscation, RC4, and RC4 CryptoAPI
// with its provider's header and verifier.
std::string CryptoApiHeader() {
    // The provider name is in UTF-16LE, ending in a two-byte zero.
    const std::string provider = Utf16("Microsoft Base Cryptographic Provider v1.0") + std::string(2, '\0');
    const std::string header = Le32(0x04) + Le32(0) + Le32(0x6801) + Le32(0x8004) + Le32(128) + Le32(1) + Le32(0) +
                               Le32(0) + provider;
    // The verifier's size fields, 16 and 20, match the byte runs that follow each one.
    const std::string verifier = Le32(16) + std::string(16, '\x11') + std::string(16, '\x22') + Le32(20) +
                                 std::string(20, '\x33');
    // The header length is computed from the built header, so its size field stays right if the
    // provider text changes.
    return Le16(1) + Le16(4) + Le16(2) + Le32(0x04) + Le32(static_cast<uint32_t>(header.size())) + header + verifier;
}

TEST(XlsReading, PasswordProtectedWorkbooksOfEveryKindAskForTheirPasswordToGo) {
    const std::string biff8 = WrittenStream({{"x", "y"}, {"1", "2"}});
    const struct {
        const char* name;
        std::string stream;
    } cases[] = {
        {"BIFF8 XOR", Encrypted(biff8, Le16(0) + Le16(0x1234) + Le16(0xABCD))},
        {"BIFF8 RC4", Encrypted(biff8, Le16(1) + Le16(1) + Le16(1) + std::string(48, '\x5A'))},
        {"BIFF8 RC4 CryptoAPI", Encrypted(biff8, CryptoApiHeader())},
        {"BIFF5 XOR", Encrypted(Excel95Stream(), Le16(0x1234) + Le16(0xABCD))},
    };
    for (const auto& c : cases) {
        // Each stream is tried under both names, and every kind must fail with the same exact
        // message.
        for (const char* name : {"Workbook", "Book"}) {
            try {
                OpenStream(c.stream, "A", 1, name);
                ADD_FAILURE() << c.name << ": read";
            } catch (const SheetError& e) {
                EXPECT_STREQ(e.what(), "El libro está protegido con contraseña; guárdelo sin contraseña") << c.name;
            }
        }
    }
}

}  // namespace

namespace {

// An Excel 95 workbook whose A1 holds `bytes` as an inline text, under a
// CODEPAGE record naming `page` (none when it is empty).
std::string Excel95Text(std::optional<uint16_t> page, const std::string& bytes) {
    auto bof = [](uint16_t kind) { return Record(0x0809, Le16(0x0500) + Le16(kind) + Le16(0) + Le16(0)); };
    // The CODEPAGE record is left out when page is empty, and there is a single XF.
    std::string globals = bof(0x0005) + (page ? Record(0x0042, Le16(*page)) : "") +
                          Record(0x00E0, Le16(0) + Le16(0) + std::string(12, '\0'));
    // The sheet offset in BOUNDSHEET is patched as in Excel95Stream.
    const size_t offsetAt = globals.size() + 4;
    globals += Record(0x0085, Le32(0) + std::string("\0\0", 2) + '\x05' + "Hoja1") + Record(0x000A, "");
    globals.replace(offsetAt, 4, Le32(static_cast<uint32_t>(globals.size())));
    return globals + bof(0x0010) +
           Record(0x0204, Le16(0) + Le16(0) + Le16(0) + Le16(static_cast<uint16_t>(bytes.size())) + bytes) +
           Record(0x000A, "");
}

TEST(XlsReading, Excel95TextsInEveryCodePageExcelWrites) {
    const struct {
        std::optional<uint16_t> page;
        std::string bytes;
        const char* text;
    } cases[] = {
        {437, "ni\xA4o", "niño"},          {850, "ni\xA4o", "niño"},         {852, "\xA5", "ą"},
        {874, "\xA1", "ก"},                {932, "\x82\xA0", "あ"},           {936, "\xC4\xE3", "你"},
        {949, "\xB0\xA1", "가"},            {950, "\xA4\xA4", "中"},           {1250, "\x8A", "Š"},
        {1251, "\xC6", "Ж"},               {1252, "\x80 5", "€ 5"},          {1253, "\xE1", "α"},
        {1254, "\xD0", "Ğ"},               {1255, "\xF9", "ש"},              {1256, "\xC7", "ا"},
        {1257, "\xC0", "Ą"},               {1258, "\xC3", "Ă"},              {10000, "Cami\x97n \x96" "and\x9C", "Camión ñandú"},
        {0x8000, "Cami\x97n \x96", "Camión ñ"}, {0x8001, "\x80 5", "€ 5"},     {1200, std::string("\xF1\x00!\x00", 4), "ñ!"},
        {std::nullopt, "\x80 ni\xF1o", "€ niño"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenStream(Excel95Text(c.page, c.bytes), "A", 1, "Book"), c.text) << (c.page ? *c.page : 0);
}

TEST(XlsReading, AnExcel95CodePageThatIsNotKnownIsNamed) {
    try {
        // An unknown page must make opening fail with a message that names the page number.
        OpenStream(Excel95Text(12345, "x"), "A", 1, "Book");
        ADD_FAILURE() << "read";
    } catch (const SheetError& e) {
        EXPECT_NE(std::string(e.what()).find("página de códigos 12345"), std::string::npos) << e.what();
    }
}

}  // namespace

// CSV files: what the other systems write reads as text cells with the right
// separator, encoding and quoting; broken files fail naming their line; a written
// file is what a spreadsheet program opens with accents intact.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "sheet/csv.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"

using namespace velmora::sheet;

namespace {

// Two regional settings that differ only in the decimal sign; the tests below show that the CSV
// separator follows it: a decimal point gives ',' and a decimal comma gives ';'.
const Regional kPoint = Regional::from(".", "dd/MM/yyyy");
const Regional kComma = Regional::from(",", "dd/MM/yyyy");

// Every call makes sure the shared folder exists, so each case can write there without setting it
// up first; cases that reuse a name overwrite the same file.
std::filesystem::path scratch(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / "velmora_csv_test";
    std::filesystem::create_directories(folder);
    return folder / name;
}

// The trunc flag makes sure a shorter case never keeps the tail of a longer file written before it
// under the same name.
void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The region as the loads read it: rows of cell texts.
std::vector<std::vector<std::string>> regionTexts(const std::string& path, const Regional& regional = kPoint) {
    // Rows are counted from 1 and columns from 0, and each column index is turned into letters so
    // CellText can address the cell; an empty region gives an empty vector.
    Spreadsheet book(regional);
    book.OpenWorkbook(path);
    std::vector<std::vector<std::string>> rows;
    for (int r = 1; r <= book.RegionRowCount(); ++r) {
        rows.emplace_back();
        for (int c = 0; c < book.RegionColumnCount(); ++c)
            rows.back().push_back(book.CellText(ColumnLetters(static_cast<uint32_t>(c)), r));
    }
    return rows;
}

using Rows = std::vector<std::vector<std::string>>;

// One input file and the rows it must read as; `what` names the case in the failure trace.
struct ReadCase {
    const char* what;
    std::string bytes;
    Rows rows;
};

TEST(Csv, ReadsWhatOtherSystemsWrite) {
    const ReadCase cases[] = {
        {"LibreOffice: UTF-8, commas, quotes only where needed, LF",
         "CLAVE,ARTICULO,PRECIO\n001,\"Tornillo, 1/4\",12.50\n002,Tuerca \"hex\",3\n",
         {{"CLAVE", "ARTICULO", "PRECIO"}, {"001", "Tornillo, 1/4", "12.50"}, {"002", "Tuerca \"hex\"", "3"}}},
        {"Windows-1252 with accents, CR LF",
         "CLAVE;NOMBRE\r\nA1;Cami\xF3n \xF1" "and\xFA\r\nA2;\x80 y \x93" "comillas\x94\r\n",
         {{"CLAVE", "NOMBRE"}, {"A1", "Camión ñandú"}, {"A2", "€ y “comillas”"}}},
        {"UTF-8 with BOM, semicolons and decimal commas",
         "\xEF\xBB\xBF" "CLAVE;PRECIO;MARGEN\r\n10;12,5;0,25\r\n",
         {{"CLAVE", "PRECIO", "MARGEN"}, {"10", "12,5", "0,25"}}},
        {"quoted line breaks, doubled quotes and separators",
         "A\tB\n\"dos\r\nlíneas\"\t\"di \"\"hola\"\"\tya\"\n",
         {{"A", "B"}, {"dos\nlíneas", "di \"hola\"\tya"}}},
        {"leading zeros and dates stay as texts",
         "CLAVE,FECHA\n000123,01/02/2025\n0042,\n",
         {{"CLAVE", "FECHA"}, {"000123", "01/02/2025"}, {"0042", ""}}},
        {"the region ends at the first empty line",
         "A,B\n1,2\n\n3,4\n",
         {{"A", "B"}, {"1", "2"}}},
        {"an empty first field keeps the row in the region; no end of line at the end",
         "A,B,C\n,x,y",
         {{"A", "B", "C"}, {"", "x", "y"}}},
    };
    // All cases share the file read.csv, each writing it in full before it is read.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = scratch("read.csv");
        writeBytes(path, c.bytes);
        EXPECT_EQ(regionTexts(path.string()), c.rows);
    }
}

TEST(Csv, KeysKeepTheirZerosAndNumbersReadAsTheCellRulesSay) {
    const auto path = scratch("numbers.csv");
    writeBytes(path, "CLAVE;PRECIO\r\n00077;1234,50\r\n");
    // With the decimal comma, "1234,50" still reads back exactly as it was written, and the
    // leading zeros of "00077" are kept.
    Spreadsheet book(kComma);
    book.OpenWorkbook(path.string());
    EXPECT_EQ(book.CellText("A", 2), "00077");
    EXPECT_EQ(book.CellText("B", 2), "1234,50");
    // A copy writes them back as texts, not as the number 77.
    EXPECT_EQ(book.CellTypedText("A", 2), "'00077");
}

// `text` is a fragment that must appear somewhere in the error message, not the whole message.
struct BadCase {
    const char* what;
    std::string bytes;
    const char* text;
};

TEST(Csv, BrokenFilesFailNamingTheLine) {
    const BadCase cases[] = {
        {"unclosed quote at the end", "A,B\n1,2\n3,\"sin cerrar\n4,5\n", "comillas sin cerrar (línea 3)"},
        {"NUL byte", std::string("A,B\n1,2\nx\0y,3\n", 14), "carácter nulo (línea 3)"},
        {"line over 1 MB", "A,B\n" + std::string(kMaxCsvLineBytes + 10, 'x') + "\n", "más de 1 MB (línea 2)"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = scratch("bad.csv");
        writeBytes(path, c.bytes);
        Spreadsheet book;
        // Only a SheetError counts as the expected failure; any other exception leaves the loop
        // and fails the test.
        try {
            book.OpenWorkbook(path.string());
            ADD_FAILURE() << "no failure";
        } catch (const SheetError& e) {
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
        }
    }
}

TEST(Csv, WritesUtf8WithBomRegionalSeparatorQuotesAndCrLf) {
    const TextTable table{{"CLAVE", "NOMBRE", "PRECIO"},
                          {"'00123", "Camión; \"grande\"", "12,5"},
                          {"7", "dos\nlíneas", ""}};
    const auto path = scratch("out.csv");
    Spreadsheet book(kComma);
    book.NewWorkbook();
    book.WriteBlock(3, 3, table);
    book.SaveWorkbookAs(path.string());
    // The leading apostrophe of "'00123" is dropped. The name is quoted because it holds ';' and
    // quotes, and its quotes are doubled. The line break stays a bare LF inside its quotes while
    // rows end in CR LF. An empty last cell leaves nothing after the final ';'.
    EXPECT_EQ(readBytes(path), "\xEF\xBB\xBF" "CLAVE;NOMBRE;PRECIO\r\n"
                               "00123;\"Camión; \"\"grande\"\"\";12,5\r\n"
                               "7;\"dos\nlíneas\";\r\n");
    // And it reads back as written.
    EXPECT_EQ(regionTexts(path.string(), kComma),
              (Rows{{"CLAVE", "NOMBRE", "PRECIO"}, {"00123", "Camión; \"grande\"", "12,5"}, {"7", "dos\nlíneas", ""}}));
    EXPECT_EQ(CsvSeparator(kPoint), ',');
}

}  // namespace

// Writing: a block of texts saved as .xlsx or .xls reads back with the same
// texts; apostrophes keep keys as text; numbers and dates become values.
#include <gtest/gtest.h>
#include <freexl.h>

#include <filesystem>
#include <fstream>

#include "package.h"
#include "sheet/error.h"
#include "sheet/spreadsheet.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

// The two settings differ only in the decimal separator. Only CommaDecimalSettings uses kComma.
const Regional kPoint = Regional::from(".", "dd/MM/yyyy");
const Regional kComma = Regional::from(",", "dd/MM/yyyy");

// written is the text given to WriteBlock, and readBack is what CellText must return after the
// file is reopened.
struct RoundTrip {
    const char* written;
    const char* readBack;
};

// A leading apostrophe keeps a cell as text and is not read back. Without it, a digit string loses
// its leading zeros, "1e3" shows as "1000", and valid dates are shown again in the regional
// pattern with padding.
const RoundTrip kCells[] = {
    {"'00123", "00123"},
    {"00123", "123"},            // a spreadsheet takes it as the number 123
    {"'12", "12"},
    {"12", "12"},
    {"-3.25", "-3.25"},
    {"1e3", "1000"},
    {"25/12/2024", "25/12/2024"},
    {"5/3/2024", "05/03/2024"},
    {"31/02/2024", "31/02/2024"}, // no such date: stays text
    {"Camión ñandú", "Camión ñandú"},
    {"  espacios ", "  espacios "},
    {"'", ""},
    {"", ""},
    {"=1+1", "=1+1"},             // never a formula
    {"€ 5 — ok ✓", "€ 5 — ok ✓"},
    {"1,5", "1,5"},               // not a number with "." as decimal separator
};

// The parameter is the file extension. The suite runs once for .xlsx and once for .xls.
class RoundTripTest : public testing::TestWithParam<const char*> {};

// Row 1 holds the header, so kCells[i] lands in column B of row i+2.
TEST_P(RoundTripTest, TextsComeBack) {
    TempDir dir;
    std::string path = dir.file(std::string("salida") + GetParam());
    TextTable table{{"Clave", "Valor"}};
    for (const auto& c : kCells) table.push_back({"k", c.written});
    const int rows = static_cast<int>(table.size());

    // Writing needs NewWorkbook before WriteBlock, and saving comes after the block is written.
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(rows, 2, table);
    writer.AutoFitColumns();
    writer.SaveWorkbookAs(path);
    writer.QuitSpreadsheet();

    Spreadsheet reader(kPoint);
    reader.OpenWorkbook(path);
    EXPECT_EQ(reader.RegionRowCount(), rows);
    for (int i = 0; i < static_cast<int>(std::size(kCells)); ++i)
        EXPECT_EQ(reader.CellText("B", i + 2), kCells[i].readBack) << kCells[i].written;
}

// Under comma settings, "1,5" and "-0,25" become numbers and come back with a comma. "1.5" comes
// back unchanged rather than as "1,5", so it stayed text.
TEST_P(RoundTripTest, CommaDecimalSettings) {
    TempDir dir;
    std::string path = dir.file(std::string("coma") + GetParam());
    Spreadsheet writer(kComma);
    writer.NewWorkbook();
    writer.WriteBlock(1, 3, {{"1,5", "1.5", "-0,25"}});
    writer.SaveWorkbookAs(path);
    Spreadsheet reader(kComma);
    reader.OpenWorkbook(path);
    EXPECT_EQ(reader.CellText("A", 1), "1,5");
    EXPECT_EQ(reader.CellText("B", 1), "1.5");
    EXPECT_EQ(reader.CellText("C", 1), "-0,25");
}

// WriteBlock is told three rows but gets two, and the second row has one cell. Only the two rows
// come back, and the missing cells read as empty.
TEST_P(RoundTripTest, HeaderOnlyAndRaggedRows) {
    TempDir dir;
    std::string path = dir.file(std::string("corto") + GetParam());
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(3, 3, {{"A", "B", "C"}, {"x"}});  // row 3 missing entirely
    writer.SaveWorkbookAs(path);
    Spreadsheet reader(kPoint);
    reader.OpenWorkbook(path);
    EXPECT_EQ(reader.RegionRowCount(), 2);
    EXPECT_EQ(reader.CellText("C", 1), "C");
    EXPECT_EQ(reader.CellText("B", 2), "");
}

// A file already at the path, even one that is not a workbook, is overwritten.
TEST_P(RoundTripTest, ExistingFileIsReplaced) {
    TempDir dir;
    std::string path = dir.file(std::string("existente") + GetParam());
    std::ofstream(path) << "contenido anterior que no es un libro";
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(1, 1, {{"nuevo"}});
    writer.SaveWorkbookAs(path);
    Spreadsheet reader(kPoint);
    reader.OpenWorkbook(path);
    EXPECT_EQ(reader.CellText("A", 1), "nuevo");
}

// Each key r lands in row r+1, so A20000 holds "19999". The 9000-character text written at r=7
// lands in D8.
TEST_P(RoundTripTest, ManyRowsAndLongTexts) {
    // Enough rows to need several sectors of FAT and CONTINUE records in .xls.
    TempDir dir;
    std::string path = dir.file(std::string("grande") + GetParam());
    TextTable table;
    const std::string longText(9000, 'x');
    for (int r = 0; r < 20000; ++r)
        table.push_back({"'" + std::to_string(r), "fila ñ " + std::to_string(r), std::to_string(r) + ".5",
                         r == 7 ? longText : "corto"});
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(20000, 4, std::move(table));
    writer.SaveWorkbookAs(path);
    Spreadsheet reader(kPoint);
    reader.OpenWorkbook(path);
    EXPECT_EQ(reader.RegionRowCount(), 20000);
    EXPECT_EQ(reader.CellText("A", 20000), "19999");
    EXPECT_EQ(reader.CellText("B", 12345), "fila ñ 12344");
    EXPECT_EQ(reader.CellText("C", 3), "2.5");
    EXPECT_EQ(reader.CellText("D", 8), longText);
}

INSTANTIATE_TEST_SUITE_P(Sheet, RoundTripTest, testing::Values(".xlsx", ".xls"));

// Freexl reads the .xls here, apart from Spreadsheet. Cell (0,0) must be a date shown as
// "2024-12-25", cell (0,1) a number in either record form, and cell (0,2) a shared string.
TEST(Writing, XlsReadsBackThroughFreexlAsDatesAndNumbers) {
    TempDir dir;
    std::string path = dir.file("tipos.xls");
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(1, 3, {{"25/12/2024", "42", "texto"}});
    writer.SaveWorkbookAs(path);

    const void* handle = nullptr;
    ASSERT_EQ(freexl_open(path.c_str(), &handle), FREEXL_OK);
    ASSERT_EQ(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    FreeXL_CellValue value;
    ASSERT_EQ(freexl_get_cell_value(handle, 0, 0, &value), FREEXL_OK);
    EXPECT_EQ(value.type, FREEXL_CELL_DATE);
    EXPECT_STREQ(value.value.text_value, "2024-12-25");
    ASSERT_EQ(freexl_get_cell_value(handle, 0, 1, &value), FREEXL_OK);
    EXPECT_TRUE(value.type == FREEXL_CELL_DOUBLE || value.type == FREEXL_CELL_INT);
    ASSERT_EQ(freexl_get_cell_value(handle, 0, 2, &value), FREEXL_OK);
    EXPECT_EQ(value.type, FREEXL_CELL_SST_TEXT);
    freexl_close(handle);
}

// Each width is read from the first <col min="N"> entry. A 40-character column must get more than
// 40, and a one-character column less than 5.
TEST(Writing, AutoFitSetsColumnWidths) {
    TempDir dir;
    std::string path = dir.file("anchos.xlsx");
    Spreadsheet writer(kPoint);
    writer.NewWorkbook();
    writer.WriteBlock(2, 2, {{"a", std::string(40, 'x')}, {"b", "c"}});
    writer.AutoFitColumns();
    writer.SaveWorkbookAs(path);
    // The sheet part names a wider second column than the first.
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    ASSERT_NE(z, nullptr);
    zip_file_t* f = zip_fopen(z, "xl/worksheets/sheet1.xml", 0);
    ASSERT_NE(f, nullptr);
    // The read count trims the 64 KiB buffer to what zip_fread returned.
    std::string xml(1 << 16, '\0');
    xml.resize(static_cast<size_t>(zip_fread(f, xml.data(), xml.size())));
    zip_fclose(f);
    zip_close(z);
    auto widthOf = [&](const std::string& col) {
        size_t at = xml.find("<col min=\"" + col + "\"");
        EXPECT_NE(at, std::string::npos) << xml.substr(0, 600);
        if (at == std::string::npos) return 0.0;
        size_t w = xml.find("width=\"", at);
        return std::stod(xml.substr(w + 7));
    };
    EXPECT_GT(widthOf("2"), 40.0);
    EXPECT_LT(widthOf("1"), 5.0);
}

// The order matters. A 32768-character text passes WriteBlock and fails only at save, in both
// formats. 65537 empty rows fail the .xls save. Writing a 1×1 block again clears both problems, so
// the last two failures come from the missing folder alone.
TEST(Writing, LimitsAndMisuse) {
    TempDir dir;
    Spreadsheet writer(kPoint);
    EXPECT_THROW(writer.WriteBlock(1, 1, {{"x"}}), SheetError);  // no NewWorkbook
    writer.NewWorkbook();
    writer.WriteBlock(1, 1, {{std::string(32768, 'x')}});
    EXPECT_THROW(writer.SaveWorkbookAs(dir.file("largo.xlsx")), SheetError);
    EXPECT_THROW(writer.SaveWorkbookAs(dir.file("largo.xls")), SheetError);
    writer.WriteBlock(65537, 1, {});
    EXPECT_THROW(writer.SaveWorkbookAs(dir.file("filas.xls")), SheetError);
    writer.WriteBlock(1, 1, {{"x"}});
    EXPECT_THROW(writer.SaveWorkbookAs(dir.file("no/existe/libro.xlsx")), SheetError);
    EXPECT_THROW(writer.SaveWorkbookAs(dir.file("no/existe/libro.xls")), SheetError);
}

}  // namespace

// Template workbooks: the header row with its required columns marked, the value
// hints as notes, fitted widths and the row frozen (.xlsx); the captions alone in
// the other formats.
#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "sheet/spreadsheet.h"
#include "sheet/writers.h"

using namespace velmora::sheet;

namespace {

// Every test writes into one shared folder under the system temp directory, created on demand.
// Names are fixed, so each run overwrites the files from the run before.
std::filesystem::path scratch(const std::string& name) {
    auto folder = std::filesystem::temp_directory_path() / "velmora_template_test";
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Reads one member of a zip package into a string in 4096-byte chunks until zip_fread returns zero
// or less. A missing package or member gives a marker text rather than failing here, so the search
// that follows fails and prints the marker.
std::string part(const std::string& path, const char* name) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!archive) return "<sin paquete>";
    std::string text;
    if (zip_file_t* file = zip_fopen(archive, name, 0)) {
        char buffer[4096];
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
        zip_fclose(file);
    } else {
        text = "<sin parte>";
    }
    zip_close(archive);
    return text;
}

// The first cell is flagged required and the second carries a value hint. The third is a digit
// string with leading zeros, so a reader that turned it into a number would show it without them.
const std::vector<HeaderCell> kHeader{{"[A] CLAVE(*)", true, ""}, {"[B] ES JUEGO (**)", false, "Valores: S, N"},
                                      {"00123", false, ""}};

TEST(TemplateWriter, EveryFormatHoldsTheCaptionsInRowOne) {
    for (const char* name : {"plantilla.xlsx", "plantilla.xls", "plantilla.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = scratch(name).string();
        WriteTemplate(path, kHeader, Regional::from(".", "dd/MM/yyyy"));
        Spreadsheet book;
        book.OpenWorkbook(path);
        EXPECT_EQ(book.RegionRowCount(), 1);
        EXPECT_EQ(book.CellText("A", 1), "[A] CLAVE(*)");
        EXPECT_EQ(book.CellText("B", 1), "[B] ES JUEGO (**)");
        EXPECT_EQ(book.CellText("C", 1), "00123");  // a caption is never a number
    }
}

// Only the .xlsx package is checked at XML level: styles need a bold font and the fill text, the
// comments part needs the hint, and the sheet part needs a frozen pane and column entries.
TEST(TemplateWriter, XlsxMarksRequiredColumnsAndCarriesTheHints) {
    const std::string path = scratch("marcas.xlsx").string();
    WriteTemplate(path, kHeader, Regional::from(".", "dd/MM/yyyy"));
    const std::string styles = part(path, "xl/styles.xml");
    EXPECT_NE(styles.find("<b/>"), std::string::npos) << styles;
    EXPECT_NE(styles.find("FFF2CC"), std::string::npos) << styles;
    EXPECT_NE(part(path, "xl/comments1.xml").find("Valores: S, N"), std::string::npos);
    const std::string sheet = part(path, "xl/worksheets/sheet1.xml");
    EXPECT_NE(sheet.find("state=\"frozen\""), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<col "), std::string::npos) << sheet;
}

}  // namespace

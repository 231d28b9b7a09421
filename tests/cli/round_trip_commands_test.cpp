// Download, then load back: every download and export of velmora-cli writes a text
// column as text cells (shared or inline strings in .xlsx, LABELSST in .xls) whatever the
// value looks like, numbers as numbers and dates as dates; a download whose layout is its
// load's template loads back with the header box and changes nothing in the company.
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include "data/fb.h"
#include "sheet/cfb.h"
#include "sheet/cells.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>
#include <fstream>
#include <map>

namespace velmora {
namespace {

using test::Result;
using test::Rows;

// Other covers cells whose record the readers do not classify as text, number or date. Those cells
// keep this default.
enum class Kind { Text, Number, Date, Other };

struct WrittenCell {
    Kind kind = Kind::Other;
    std::string text;  // the text of a text cell
    double number = 0; // the value of a number or a date (its serial)
};

// Cells by address ("A2"), read from the file's own records.
using Written = std::map<std::string, WrittenCell>;

// Reads one member of the zip archive whole, in 64 KiB chunks. An archive that does not open, or a
// missing member, yields an empty string.
std::string zipPart(const std::string& path, const char* part) {
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (!z) return {};
    std::string bytes;
    if (zip_file_t* f = zip_fopen(z, part, 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(f, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(f);
    }
    zip_close(z);
    return bytes;
}

// Replaces each XML entity between '&' and the next ';' with one character. Names other than amp,
// lt, gt and quot all map to an apostrophe, which covers &apos;.
std::string unescaped(std::string_view xml) {
    std::string out;
    for (std::size_t i = 0; i < xml.size(); ++i) {
        if (xml[i] != '&') {
            out += xml[i];
            continue;
        }
        const std::size_t end = xml.find(';', i);
        const std::string_view name = xml.substr(i + 1, end - i - 1);
        out += name == "amp" ? '&' : name == "lt" ? '<' : name == "gt" ? '>' : name == "quot" ? '"' : '\'';
        i = end;
    }
    return out;
}

// The texts of every <t> inside `xml`, joined.
std::string innerTexts(std::string_view xml) {
    std::string text;
    for (std::size_t at = xml.find("<t"); at != std::string_view::npos; at = xml.find("<t", at + 1)) {
        // Skips tags whose name only begins with t, so just <t> and <t ...> contribute text.
        if (xml[at + 2] != '>' && xml[at + 2] != ' ') continue;
        const std::size_t open = xml.find('>', at) + 1;
        text += unescaped(xml.substr(open, xml.find("</t>", open) - open));
    }
    return text;
}

// Finds name="..." by searching for a leading space. Searching for "s" this way cannot match
// inside "t=" or "r=". A missing attribute yields an empty string.
std::string attribute(std::string_view tag, const char* name) {
    const std::string key = std::string(" ") + name + "=\"";
    const std::size_t at = tag.find(key);
    if (at == std::string_view::npos) return {};
    const std::size_t from = at + key.size();
    return std::string(tag.substr(from, tag.find('"', from) - from));
}

// Builds the shared-string table first, one joined text per <si>, so that cells of type "s" can
// index into it.
Written xlsxCells(const std::string& path) {
    const std::string sheet = zipPart(path, "xl/worksheets/sheet1.xml");
    const std::string shared = zipPart(path, "xl/sharedStrings.xml");
    std::vector<std::string> strings;
    for (std::size_t at = shared.find("<si>"); at != std::string::npos; at = shared.find("<si>", at + 1))
        strings.push_back(innerTexts(std::string_view(shared).substr(at, shared.find("</si>", at) - at)));
    Written cells;
    for (std::size_t at = sheet.find("<c "); at != std::string::npos; at = sheet.find("<c ", at + 1)) {
        const std::size_t tagEnd = sheet.find('>', at);
        const std::string_view tag(sheet.data() + at, tagEnd - at);
        // tag stops just before '>', so a self-closing cell ends in '/'. Such cells have no value
        // and are left out of the map.
        const bool selfClosed = tag.back() == '/';
        const std::size_t end = selfClosed ? tagEnd : sheet.find("</c>", tagEnd);
        const std::string_view body(sheet.data() + tagEnd, end - tagEnd);
        const std::string type = attribute(tag, "t");
        WrittenCell cell;
        if (type == "s") {
            const std::size_t v = body.find("<v>");
            // std::stoul stops at the '<' of "</v>", so the index parses without finding the end
            // tag. .at() throws on an index outside the table.
            cell = {Kind::Text, strings.at(std::stoul(std::string(body.substr(v + 3))))};
        } else if (type == "inlineStr" || type == "str") {
            cell = {Kind::Text, innerTexts(body)};
        } else if (type.empty() || type == "n") {
            // The writer gives only dates a style of their own.
            const std::string style = attribute(tag, "s");
            // Style index 0 or no style means a plain number; any other style is taken as a date.
            // For example, a cell with s="1" and <v>45853</v> reads as a date with serial 45853.
            cell.kind = style.empty() || style == "0" ? Kind::Number : Kind::Date;
            const std::size_t v = body.find("<v>");
            if (v != std::string_view::npos) cell.number = std::stod(std::string(body.substr(v + 3)));
        }
        // Cells are keyed by their r address such as "C2". A cell seen twice keeps its last
        // reading.
        if (!selfClosed) cells[attribute(tag, "r")] = cell;
    }
    return cells;
}

// Reads size bytes at at as a little-endian integer by folding from the highest byte down. For
// example, bytes 0x34 0x12 give 0x1234.
std::uint32_t le(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int i = size - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return v;
}

// The records of the workbook stream: SST for the texts, then the sheet's cell records.
Written xlsCells(const std::string& path) {
    const std::string file = test::readAll(path);
    // An .xls is a compound file, and its cells live in the "Workbook" stream. A file that does
    // not parse yields no cells, and the test's emptiness check then fails.
    const auto compound = sheet::CompoundFile::parse(file);
    if (!compound) return {};
    const std::string stream = compound->stream("Workbook").value_or("");
    std::vector<std::string> strings;
    std::vector<std::uint16_t> formats;  // format of each XF record
    Written cells;
    // Walks the stream record by record. Each record has a 2-byte type and a 2-byte length
    // followed by that many data bytes.
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint32_t type = le(stream, at, 2), size = le(stream, at + 2, 2);
        const std::string_view data(stream.data() + at + 4, size);
        at += 4 + size;
        // Each such record adds one entry, in order. A cell's 2-byte index at offset 4 later
        // selects its entry.
        if (type == 0x00E0) formats.push_back(static_cast<std::uint16_t>(le(data, 2, 2)));
        if (type == 0x00FC) {  // SST: texts of one record are enough for these small files
            // Skips the record's first eight bytes, then reads each string. A string has a 2-byte
            // character count and an option byte whose low bit marks 16-bit characters.
            for (std::size_t p = 8; p + 3 <= data.size();) {
                const std::uint32_t length = le(data, p, 2);
                const bool wide = data[p + 2] & 1;
                p += 3;
                std::string text;
                for (std::uint32_t i = 0; i < length; ++i) {
                    const std::uint32_t ch = wide ? le(data, p + 2 * i, 2) : static_cast<unsigned char>(data[p + i]);
                    // Re-encodes each character as UTF-8 in one to three bytes. For example, 'é'
                    // (0xE9) becomes 0xC3 0xA9, so texts compare with the .xlsx reading.
                    if (ch < 0x80) text += static_cast<char>(ch);
                    else if (ch < 0x800) text += {static_cast<char>(0xC0 | ch >> 6), static_cast<char>(0x80 | (ch & 0x3F))};
                    else text += {static_cast<char>(0xE0 | ch >> 12), static_cast<char>(0x80 | (ch >> 6 & 0x3F)),
                                  static_cast<char>(0x80 | (ch & 0x3F))};
                }
                // Steps past the characters, which take two bytes each when wide.
                p += length * (wide ? 2 : 1);
                strings.push_back(text);
            }
        }
        // Only four record types are cells; every other record has been used above or is skipped.
        if (type != 0x00FD && type != 0x0203 && type != 0x027E && type != 0x0204) continue;
        // Every cell record starts with a 2-byte row at offset 0, counted from zero, hence the +1.
        // The 2-byte column is at offset 2.
        const std::string address = sheet::ColumnLetters(le(data, 2, 2)) + std::to_string(le(data, 0, 2) + 1);
        const std::uint16_t format = formats.at(le(data, 4, 2));
        // This type carries a 4-byte index into the string table at offset 6.
        if (type == 0x00FD) cells[address] = {Kind::Text, strings.at(le(data, 6, 4))};
        else if (type == 0x0204) cells[address] = {Kind::Text, {}};
        else if (type == 0x0203) {
            double number;
            // The 8-byte value at offset 6 is copied out with memcpy. This avoids an unaligned
            // read through a cast.
            std::memcpy(&number, data.data() + 6, sizeof number);
            cells[address] = {format == 0 ? Kind::Number : Kind::Date, {}, number};
        } else cells[address] = {format == 0 ? Kind::Number : Kind::Date, {}};
    }
    return cells;
}

Written writtenCells(const std::string& path) {
    // Anything not ending in ".xls" is read as .xlsx. "x.xlsx" ends in "xlsx", not ".xls", so it
    // goes to the zip reader.
    return path.ends_with(".xls") ? xlsCells(path) : xlsxCells(path);
}

// A cell the file must hold: in column `column`, of kind `kind`; for a text, this text.
struct Expected {
    std::string column;
    Kind kind;
    std::string text;
};

// Some row of `column` holds the expected cell.
::testing::AssertionResult holds(const Written& cells, const Expected& e) {
    std::string seen;
    for (const auto& [address, cell] : cells) {
        // The character after the column prefix must be a digit, so column "A" does not match
        // "AA5": its second character is 'A', not a digit.
        if (address.substr(0, e.column.size()) != e.column || !std::isdigit(static_cast<unsigned char>(address[e.column.size()])))
            continue;
        // For numbers and dates only the kind is compared; the text must also match only for text
        // cells.
        if (cell.kind == e.kind && (e.kind != Kind::Text || cell.text == e.text)) return ::testing::AssertionSuccess();
        // The failure message lists every cell of the column that did not match. Text cells are
        // shown with a leading quote, and other cells by their kind's integer.
        seen += " " + address + "=" + (cell.kind == Kind::Text ? "'" + cell.text : std::to_string(static_cast<int>(cell.kind)));
    }
    return ::testing::AssertionFailure() << "no cell " << e.column << " " << static_cast<int>(e.kind) << " " << e.text
                                         << "; seen:" << seen;
}

class RoundTripCommandsTest : public test::DemoFolderTest {
protected:
    // Makes demo values that a writer could mistake for other types. These include leading-zero
    // codes, "1E5", "12/01", "0x1A" and "TRUE".
    void SetUp() override {
        test::DemoFolderTest::SetUp();
        Tdm dm;
        dm.connectCompany(test::localSettings(demo / "datos" / "DEMO.fdb"));
        // All the updates run in one transaction that is committed at the end of SetUp.
        db::Transaction tr(dm.fdConexion);
        tr.start();
        // Texts that look like numbers, dates and booleans, with leading zeros.
        for (const char* sql : {
                 "UPDATE CLAVES_ARTICULOS SET CLAVE_ARTICULO = '00710' WHERE CLAVE_ARTICULO = 'BEB-010'",
                 "UPDATE CLAVES_CLIENTES SET CLAVE_CLIENTE = '007' WHERE CLAVE_CLIENTE = 'C0002'",
                 "UPDATE CLAVES_CLIENTES SET CLAVE_CLIENTE = '0042' WHERE CLAVE_CLIENTE = 'CNORTE'",
                 "UPDATE DIRS_CLIENTES SET CODIGO_POSTAL = '04010', TELEFONO1 = '0155123456', NUM_EXTERIOR = '1E5' "
                 "WHERE ES_DIR_PPAL = 'S' AND CLIENTE_ID = (SELECT CLIENTE_ID FROM CLAVES_CLIENTES "
                 "WHERE CLAVE_CLIENTE = '007')",
                 "UPDATE RFCS_LCO SET DOMICILIO_FISCAL = '01000', NOMBRE_FISCAL = '12/01' WHERE RFC = 'CNO061015QK8'",
                 "UPDATE PAISES SET CLAVE_FISCAL = '052' WHERE NOMBRE = 'México'",
                 "UPDATE ESTADOS SET CLAVE_FISCAL = '0x1A' WHERE NOMBRE = 'Jalisco'",
                 "UPDATE DATOS_ADICIONALES SET CLAVE = '01010101' WHERE NOM_TABLA = 'ARTICULOS' AND TIPO_REG = 2 "
                 "AND ELEM_ID = (SELECT ARTICULO_ID FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = '00710')",
                 "UPDATE LIBRES_ARTICULOS SET MARCA_EMPAQUE = '0123' WHERE ARTICULO_ID = (SELECT ARTICULO_ID FROM "
                 "CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = 'ABA-001')",
                 // The factor load stores 1 for a factor not applied; the demo holds 0 there.
                 "UPDATE ARTICULOS SET FACTOR_VENTA = 1 WHERE APLICAR_FACTOR_VENTA = 'N'",
                 "UPDATE NIVELES_ARTICULOS SET LOCALIZACION = 'TRUE' WHERE ARTICULO_ID = (SELECT ARTICULO_ID FROM "
                 "CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = 'ABA-001')",
             })
            db::executeImmediate(tr, sql);
        // Without the commit, none of these values would be in the company when the commands run.
        tr.commit();
    }
};

// An entry without a load is only checked for its cell kinds; its file is not loaded back.
struct Download {
    std::vector<std::string> args;  // the command and its options; the target goes after the second word
    std::vector<Expected> cells;
    const char* load = nullptr;     // the load that takes this layout back
    std::vector<std::string> loadOptions;  // "--encabezados" where the tab has the header box
    const char* tables = nullptr;   // what the load may touch, as one query
};

// Short names that keep the table of downloads readable.
const Kind T = Kind::Text, N = Kind::Number, D = Kind::Date;

const std::vector<Download>& downloads() {
    // Each entry lists cells that some row of a column must hold. The doubled B entry for ciudades
    // needs both "014" and "003" to appear somewhere in column B.
    static const std::vector<Download> all{
        {{"descargar", "paises"}, {{"A", T, "México"}, {"C", T, "052"}}, "paises", {"--encabezados"},
         "SELECT * FROM PAISES ORDER BY PAIS_ID"},
        {{"descargar", "estados"}, {{"C", T, "0x1A"}, {"D", T, "México"}}, "estados", {"--encabezados"},
         "SELECT * FROM ESTADOS ORDER BY ESTADO_ID"},
        {{"descargar", "ciudades"}, {{"B", T, "014"}, {"B", T, "003"}}, "ciudades", {"--encabezados"},
         "SELECT * FROM CIUDADES ORDER BY CIUDAD_ID"},
        {{"descargar", "factores"}, {{"A", T, "00710"}, {"C", T, "N"}, {"D", N, ""}}, "factores", {"--encabezados"},
         "SELECT ARTICULO_ID, APLICAR_FACTOR_VENTA, FACTOR_VENTA FROM ARTICULOS ORDER BY ARTICULO_ID"},
        {{"descargar", "claves-sat"}, {{"A", T, "00710"}, {"C", T, "01010101"}}, "claves-sat", {"--actualizar"},
         "SELECT * FROM DATOS_ADICIONALES ORDER BY 1, 2, 3"},
        {{"descargar", "rfc-lco"}, {{"B", T, "12/01"}, {"C", T, "01000"}, {"D", T, "T"}}, "rfc-lco", {"--encabezados"},
         "SELECT * FROM RFCS_LCO ORDER BY RFC"},
        {{"descargar", "precios", "--lista", "Precio de lista"}, {{"A", T, "00710"}, {"C", N, ""}}},
        {{"descargar", "reorden", "--almacen", "Almacén general"}, {{"C", T, "TRUE"}, {"D", N, ""}}},
        {{"descargar", "datos-particulares"}, {{"A", T, "ABA-001"}, {"C", T, "0123"}, {"D", N, ""}, {"G", D, ""}}},
        {{"descargar", "articulos", "--almacen", "Almacén general"},
         {{"A", T, "00710"}, {"B", T, "00123"}, {"N", T, "01010101"}, {"F", N, ""}}},
        {{"descargar", "existencias", "--almacen", "Almacén general"}, {{"A", T, "00710"}, {"C", N, ""}}},
        {{"descargar", "claves"}, {{"E", T, "00710"}, {"C", T, "00123"}}},
        {{"descargar", "clientes"},
         {{"A", T, "007"}, {"B", T, "0042"}, {"S", T, "1E5"}, {"AA", T, "04010"}, {"AB", T, "0155123456"},
          {"G", N, ""}}},
        {{"exportar", "venta", "--folio", "1", "--tipo", "pedido", "--incluir-encabezado"},
         {{"A", T, "000000001"}, {"B", D, ""}, {"C", T, "C0001"}, {"C", N, ""}}},
        {{"exportar", "lista-ventas", "--fecha-inicial", "15/07/2025", "--fecha-final", "15/07/2025"},
         {{"A", T, "1"}, {"A", T, "1.1"}, {"B", T, "000000001"}, {"C", D, ""}, {"D", T, "BEB-001"}, {"H", N, ""}}},
        {{"exportar", "punto-venta", "--folio", "a1"}, {{"A", T, "FER-002"}, {"C", N, ""}}},
    };
    return all;
}

// The header row is text too; a download's records under it keep their columns' kinds.
// A load without the header box reads the titles as a row it does not find.
TEST_F(RoundTripCommandsTest, EveryDownloadWritesTextColumnsAsTextCellsAndLoadsBackUnchanged) {
    // Every download is written twice, once as .xlsx and once as .xls. Each file is checked by its
    // own reader.
    for (const Download& d : downloads()) {
        for (const char* extension : {".xlsx", ".xls"}) {
            // The file takes its name from the second word, for example demo/"paises.xls".
            const std::string target = (demo / (d.args[1] + extension)).string();
            SCOPED_TRACE(target);
            std::vector<std::string> args = d.args;
            // The target goes after the second word. For example,
            // {"descargar","precios","--lista",...} becomes descargar precios <target> --lista
            // ....
            args.insert(args.begin() + 2, target);
            const Result r = run(args);
            ASSERT_EQ(r.exit, 0) << r.err;
            const Written cells = writtenCells(target);
            ASSERT_FALSE(cells.empty());
            for (const Expected& e : d.cells) EXPECT_TRUE(holds(cells, e));
            // For downloads (not exports), every cell in row 1 must be text. The row is the text
            // after the first digit, so "AA1" gives "1" and "A10" gives "10".
            for (const auto& [address, cell] : cells)
                if (address.size() >= 2 && address.substr(address.find_first_of("0123456789")) == "1" &&
                    d.args[0] == "descargar")
                    EXPECT_EQ(cell.kind, Kind::Text) << address;
            // Entries without a load stop here, after the cell checks.
            if (!d.load) continue;
            // The tables are read before the load so the load can be shown to change nothing in
            // them.
            const Rows before = query(d.tables);
            std::vector<std::string> load{"cargar", d.load, target};
            load.insert(load.end(), d.loadOptions.begin(), d.loadOptions.end());
            const Result loaded = run(load);
            EXPECT_EQ(loaded.exit, 0) << loaded.out << loaded.err;
            // Compares the whole query result, so any row the load adds, drops or alters fails the
            // test.
            EXPECT_EQ(query(d.tables), before) << loaded.out;
        }
    }
}

// The outcome copy is the user's sheet with one column more: notes after an empty column,
// rows after an empty row, formulas (as their cached values), dates and texts of digits
// keep their places and kinds; the empty row stays empty.
TEST_F(RoundTripCommandsTest, TheOutcomeCopyKeepsEveryCellOfTheSheet) {
    const std::string input = (demo / "notas.xlsx").string();
    // Builds the user's sheet. Column D and row 4 are left empty, and there is a note column E
    // past the gap, a date in F2 and a formula in G2.
    lxw_workbook* book = workbook_new(input.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "dd/mm/yyyy");
    lxw_datetime day{2025, 7, 15, 0, 0, 0};
    for (const auto& [row, col, text] : std::vector<std::tuple<int, int, const char*>>{
             {0, 0, "PAIS"}, {0, 1, "ABREV"}, {0, 2, "CLAVE"}, {0, 4, "NOTAS"}, {0, 5, "FECHA"}, {0, 6, "TOTAL"},
             {1, 0, "Notalandia"}, {1, 1, "NTL"}, {1, 2, "052"}, {1, 4, "revisar"},
             {2, 0, "Zerolandia"}, {2, 4, "0007"},
             {4, 0, "Tras el hueco"}, {4, 1, "TH"}, {4, 4, "sin leer"}})
        worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text, nullptr);
    worksheet_write_datetime(sheet, 1, 5, &day, date);
    // The formula carries 2 as its cached value, which is what the copy is expected to hold.
    worksheet_write_formula_num(sheet, 1, 6, "=1+1", nullptr, 2);
    // The workbook is only written to disk when it is closed.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    // The CSV repeats the sheet's layout without FECHA and TOTAL. It keeps the empty fourth field
    // and the empty line before the last row.
    std::ofstream(demo / "notas.csv", std::ios::binary)
        << "PAIS,ABREV,CLAVE,,NOTAS\r\nCsvnotalandia,CNT,052,,revisar\r\nZerolandia,,,,0007\r\n\r\n"
           "Tras el hueco,TH,,,sin leer\r\n";

    // --resultado writes a copy of the input with the outcome of each row.
    const Result r = run({"cargar", "paises", "notas.xlsx", "--encabezados", "--resultado", "notas-r.xlsx"});
    ASSERT_EQ(r.exit, 0) << r.err;
    const Written copy = writtenCells((demo / "notas-r.xlsx").string());
    auto text = [](const char* t) { return WrittenCell{Kind::Text, t}; };
    // H is the one added column after the last used column G. Row 3 lacks ABREV and CLAVE and is
    // expected to be ignored. Row 5, after the empty row, is expected to be reported as not read.
    const std::map<std::string, WrittenCell> expected{
        {"A1", text("PAIS")}, {"B1", text("ABREV")}, {"C1", text("CLAVE")}, {"E1", text("NOTAS")},
        {"F1", text("FECHA")}, {"G1", text("TOTAL")}, {"H1", text("RESULTADO")},
        {"A2", text("Notalandia")}, {"B2", text("NTL")}, {"C2", text("052")}, {"E2", text("revisar")},
        {"F2", {Kind::Date, ""}}, {"G2", {Kind::Number, ""}}, {"H2", text("CARGADO")},
        {"A3", text("Zerolandia")}, {"E3", text("0007")}, {"H3", text("IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO")},
        {"A5", text("Tras el hueco")}, {"B5", text("TH")}, {"E5", text("sin leer")}, {"H5", text("NO LEIDO")},
    };
    // Equal sizes mean the copy holds no cell beyond the expected ones. In particular, the empty
    // row 4 and column D stay empty, because self-closed cells are not counted.
    ASSERT_EQ(copy.size(), expected.size());
    for (const auto& [address, cell] : expected) {
        SCOPED_TRACE(address);
        ASSERT_TRUE(copy.contains(address));
        EXPECT_EQ(copy.at(address).kind, cell.kind);
        EXPECT_EQ(copy.at(address).text, cell.text);
    }
    EXPECT_EQ(copy.at("F2").number, 45853);  // 15/07/2025
    EXPECT_EQ(copy.at("G2").number, 2);      // the formula's cached value

    const Result csv = run({"cargar", "paises", "notas.csv", "--encabezados", "--resultado", "notas-r.csv"});
    ASSERT_EQ(csv.exit, 0) << csv.err;
    // The CSV copy is expected to start with a UTF-8 byte order mark. Its empty line becomes
    // ",,,,,", six empty fields, with no outcome written in it.
    EXPECT_EQ(test::readAll(demo / "notas-r.csv"),
              "\xEF\xBB\xBFPAIS,ABREV,CLAVE,,NOTAS,RESULTADO\r\nCsvnotalandia,CNT,052,,revisar,CARGADO\r\n"
              "Zerolandia,,,,0007,IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO\r\n,,,,,\r\n"
              "Tras el hueco,TH,,,sin leer,NO LEIDO\r\n");
}

}  // namespace
}  // namespace velmora

// velmora-cli's template workbooks, dry runs, row outcomes, summary and CSV files.
#include "tests/catalogs/partner_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <set>
#include <sstream>

namespace velmora {
namespace {

using test::cli;
using test::readAll;
using test::Result;
using test::Rows;

// This is the line the articulos load writes when it reaches the end of its file, even when it
// loaded nothing.
const char* kEndMessage = "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....";

// All tests in this suite share one demo copy, made once before the first test and deleted after
// the last. Rows one test stores stay visible to the others, so each test uses its own names and
// files.
class ExtrasCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo = new test::TempFolder;
        test::copyDemo(demo->path());
    }
    static void TearDownTestSuite() { delete demo; }
    // --datos is prepended to point the CLI at the copy's datos folder. Commands that need no
    // company call cli directly instead.
    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--datos", (*demo / "datos").string()});
        return cli(*demo, args);
    }
    // Each call opens its own connection to the copy's DEMO.fdb, so it sees what earlier runs
    // committed.
    Rows query(const std::string& sql) {
        Tdm dm;
        dm.connectCompany(test::localSettings(*demo / "datos" / "DEMO.fdb"));
        return test::queryRows(dm.fdConexion, sql);
    }
    std::string path(const std::string& name) const { return (*demo / name).string(); }

    static test::TempFolder* demo;
};

test::TempFolder* ExtrasCommandsTest::demo = nullptr;

// Every load with a header box: its untouched template, header ticked, loads nothing.
TEST_F(ExtrasCommandsTest, AnUntouchedTemplateLoadsWithOnlyTheFinishedLine) {
    struct Case {
        const char* load;
        std::string log;
    };
    const Case cases[] = {
        {"precios", "TERMINADO\n"},
        {"reorden", "TERMINADO\n"},
        {"datos-particulares", "TERMINADO\n"},
        {"factores", "TERMINADO\n"},
        {"articulos", std::string(kEndMessage) + "\nTERMINADO\n"},  // its final write always says so
        {"juegos", "ABRIENDO ARCHIVO\nTERMINADO\n"},  // the line it shows while the file opens
        {"asignar-clasificadores", "TERMINADO\n"},
        {"etiquetas", "TERMINADO\n"},
        {"claves", "TERMINADO\n"},
        {"clientes", "TERMINADO\n"},
        {"actualizar-clientes", "TERMINADO\n"},
        {"proveedores", "TERMINADO\n"},
        {"rfc-lco", "TERMINADO\n"},
        {"paises", "TERMINADO\n"},
        {"estados", "TERMINADO\n"},
        {"ciudades", "TERMINADO\n"},
    };
    // For every load a template is written, then loaded unchanged with --encabezados. Only its
    // header row is present, so nothing is loaded and the log holds only the load's closing lines.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        const std::string file = std::string(c.load) + "-plantilla.xlsx";
        // Templates are made through cli without --datos, because they need no company.
        Result made = cli(*demo, {"plantilla", c.load, file});
        ASSERT_EQ(made.exit, 0) << made.err;
        Result loaded = run({"cargar", c.load, file, "--encabezados"});
        EXPECT_EQ(loaded.exit, 0) << loaded.err;
        EXPECT_EQ(loaded.out, c.log) << c.load;
    }
}

// The columns a template workbook marks: the cells of row 1 written with the required
// format (the others carry no style).
std::set<std::string> markedColumns(const std::filesystem::path& workbook) {
    // Opens the workbook as a zip archive and reads sheet1.xml whole. A row-1 cell counts as
    // marked when its tag carries an s="..." style. If the archive cannot be opened the result is
    // an empty set; a missing sheet gives empty text and also an empty set.
    int error = 0;
    zip_t* archive = zip_open(workbook.string().c_str(), ZIP_RDONLY, &error);
    if (!archive) return {};
    std::string sheet;
    if (zip_file_t* file = zip_fopen(archive, "xl/worksheets/sheet1.xml", 0)) {
        char buffer[65536];
        // Reads 64 KiB chunks until zip_fread returns zero or a negative error.
        for (zip_int64_t n; (n = zip_fread(file, buffer, sizeof buffer)) > 0;)
            sheet.append(buffer, static_cast<std::size_t>(n));
        zip_fclose(file);
    }
    zip_close(archive);
    std::set<std::string> marked;
    // Each cell tag is cut from "<c r=" up to its first '>'. The address starts at offset 6, the
    // length of <c r=". For <c r="AB1" s="2">, the address is "AB1", its digits start at 2, the
    // row is "1" and "AB" is stored.
    for (std::size_t at = sheet.find("<c r=\""); at != std::string::npos; at = sheet.find("<c r=\"", at + 1)) {
        const std::size_t end = sheet.find('>', at);
        const std::string cell = sheet.substr(at, end - at);
        const std::string address = cell.substr(6, cell.find('"', 6) - 6);
        const std::size_t digits = address.find_first_of("0123456789");
        // The row must be exactly "1", so cells of rows 10 or 11 are not counted.
        if (address.substr(digits) == "1" && cell.find(" s=\"") != std::string::npos)
            marked.insert(address.substr(0, digits));
    }
    return marked;
}

// Splits on '\n' without keeping it. A trailing newline adds no empty last line.
std::vector<std::string> linesOf(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every load: what its template marks is what it requires. A row of the template with one
// marked column empty gets the load's missing-field line; a row with only unmarked columns
// empty does not; the marked key ends the data instead.
TEST_F(ExtrasCommandsTest, TheTemplateMarksExactlyTheColumnsTheLoadRequires) {
    struct Case {
        const char* load;
        std::vector<std::string> options;  // --encabezados for the loads with a header box
        std::size_t width;                  // columns the load reads, from A
        test::Cells row;                    // a row the load reads through
        std::set<std::string> marks;
        const char* endKey;  // the marked column whose empty cell ends the data; nullptr: none
        const char* reason = "FALTA ALGUN CAMPO OBLIGATORIO";
    };
    const std::vector<std::string> header{"--encabezados"};
    const test::Cells client{{"A", "MK-1"}, {"B", "MK-ALT"}, {"C", "Cliente Marcas"}, {"D", "Ana"},
                             {"F", "XAXX010101000"}, {"G", "100"}, {"H", "CONTADO"}, {"M", "S"}, {"N", "N"},
                             {"O", "N"}, {"P", "S"}, {"Q", "S"}, {"R", "N"}, {"S", "Reforma"}, {"AD", "04010"},
                             {"AI", "M"}, {"AJ", "601"}};
    const test::Cells kit{{"A", "KIT-MARCAS"}, {"B", "KIT-MARCAS-ALT"}, {"C", "Kit de marcas"}, {"D", "KIT"},
                          {"E", "N"}, {"N", "16"}, {"O", "100"}, {"V", "FER-001"}, {"W", "2"}};
    const test::Cells article{{"A", "MARCA-001"}, {"B", "MARCA-ALT"}, {"C", "Articulo de marcas"}, {"D", "PIEZA"},
                              {"E", "CAJA"}, {"F", "1"}, {"G", "N"}, {"H", "S"}, {"I", "N"}, {"J", "0"},
                              {"K", "N"}, {"O", "A"}, {"R", "N"}, {"S", "16"}, {"T", "10"}};
    // Two loads use another missing-field text. Loads without an --encabezados option have their
    // data start at row 1.
    const Case cases[] = {
        {"paises", header, 3, {{"A", "Marcalandia"}, {"B", "MRC"}, {"C", "MR1"}}, {"A", "B"}, "A"},
        {"estados", header, 4, {{"A", "Estado Marca"}, {"B", "EMR"}, {"C", "EM1"}, {"D", "México"}},
         {"A", "B", "D"}, "A"},
        {"ciudades", header, 3, {{"A", "Villa Marca"}, {"B", "VM1"}, {"C", "Estado Marca"}}, {"A", "C"}, "A"},
        {"precios", header, 7, {{"B", "Cloro 950 ml"}, {"C", "Mayoreo"}, {"D", "10"}, {"E", "5"}},
         {"B", "C", "D"}, "B"},
        {"reorden", header, 7,
         {{"B", "Cloro 950 ml"}, {"C", "Almacén general"}, {"D", "P-9"}, {"E", "10"}, {"F", "5"}, {"G", "1"}},
         {"B", "C", "E", "F", "G"}, "B"},
        {"datos-particulares", header, 4, {{"A", "CLO-950"}, {"B", "Cloro 950 ml"}, {"C", "NO_EXISTE"}, {"D", "1"}},
         {"B", "C", "D"}, nullptr},
        {"factores", header, 4, {{"B", "Cloro 950 ml"}, {"C", "s"}, {"D", "1.2"}}, {"B"}, "B"},
        {"articulos", header, 34, article, {"A", "C", "D", "E", "F", "H", "K", "S"}, "C"},
        {"juegos", header, 31, kit, {"A", "C", "D", "E", "N", "V", "W"}, "C"},
        {"clasificadores", {}, 4, {{"A", "Marca"}, {"B", "Marca"}, {"C", "La marca"}, {"D", "Marca nueva"}},
         {"A", "B", "D"}, nullptr, "CAMPO OBLIGATORIO NO ENCONTRADO."},
        {"asignar-clasificadores", header, 4, {{"B", "Cloro 950 ml"}, {"C", "Marca"}, {"D", "Marca nueva"}},
         {"B", "C", "D"}, "B"},
        {"etiquetas", header, 3, {{"B", "Cloro 950 ml"}, {"C", "OFERTA"}}, {"B", "C"}, "B"},
        {"claves", header, 6, {{"B", "Cloro 950 ml"}, {"C", "Código de barras"}, {"D", "MARCA-CB-1"}, {"E", "N"}},
         {"B", "C", "D"}, "B"},
        {"claves-sat", {}, 3, {{"B", "Cloro 950 ml"}, {"C", "47131800"}}, {"B", "C"}, "B"},
        {"impuestos", {}, 4, {{"B", "Cloro 950 ml"}, {"C", "IVA 0%"}}, {"B", "C"}, "B"},
        {"clientes", header, test::kClientColumns, client,
         {"A", "C", "F", "G", "H", "M", "N", "O", "P", "Q", "AI", "AJ"}, "C"},
        {"actualizar-clientes", header, test::kClientColumns, client,
         {"A", "C", "F", "G", "H", "M", "N", "O", "P", "Q", "AI", "AJ"}, "C"},
        {"proveedores", header, test::kSupplierColumns,
         {{"A", "Proveedor Marcas"}, {"B", "PM-1"}, {"F", "PUN010101AAA"}, {"G", "2000"}, {"H", "10"},
          {"I", "Peso mexicano"}, {"J", "CONTADO"}, {"M", "S"}, {"N", "N"}, {"O", "N"}, {"AG", "N"}},
         {"A", "F", "G", "I", "J", "M", "O", "AG"}, "A"},
        {"rfc-lco", header, 4, {{"A", "MAR010101AA1"}, {"B", "Marcas SA"}, {"C", "04010"}, {"D", "T"}},
         {"A", "B", "C", "D"}, "A", "FALTA ALGUN CAMPO"},
        {"politica-promo", {"--nombre", "PROMO MARCAS", "--lista", "Mayoreo", "--descuento", "2"}, 5,
         {{"A", "G"}, {"C", "BEBIDAS"}, {"D", "Mayoreo"}, {"E", "12.5"}}, {"A", "C", "E"}, "A"},
        {"politica-volumen", {"--nombre", "VOLUMEN MARCAS"}, 6,
         {{"A", "D"}, {"C", "general"}, {"D", "Mayoreo"}, {"E", "5"}, {"F", "10"}}, {"A", "C", "E", "F"}, "A"},
        {"politica-cliente",
         {"--nombre", "CLIENTES MARCAS", "--lista", "Mayoreo", "--politica-articulo", "DESCUENTO MAYORISTAS"}, 5,
         {{"A", "Z"}, {"C", "NORTE"}, {"D", "Mayoreo"}, {"E", "DESCUENTO MAYORISTAS"}}, {"A", "C", "D", "E"}, "A"},
        {"politica-articulos", {"--nombre", "ARTICULOS MARCAS", "--descuento", "4"}, 4,
         {{"A", "L"}, {"C", "REFRESCOS"}, {"D", "7"}}, {"A", "C", "D"}, "A"},
        {"politica-maximo", {"--nombre", "MAXIMO MARCAS", "--descuento", "40"}, 4,
         {{"A", "L"}, {"C", "REFRESCOS"}, {"D", "7"}}, {"A", "C", "D"}, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        const std::string templateFile = std::string(c.load) + "-marcas.xlsx";
        Result made = cli(*demo, {"plantilla", c.load, templateFile});
        ASSERT_EQ(made.exit, 0) << made.err;
        // The template's marked columns must equal the expected set exactly: no more and no fewer.
        EXPECT_EQ(markedColumns(*demo / templateFile), c.marks);

        // One row per marked column left empty, then a row with every unmarked column
        // empty, then the rows with the key empty and one after it.
        test::Rows rows;
        // A header row comes first when the load takes --encabezados, which moves every data row
        // down by one.
        if (!c.options.empty() && c.options.front() == "--encabezados") rows.push_back({"ENCABEZADO"});
        const int first = static_cast<int>(rows.size()) + 1;
        std::vector<std::string> emptied;
        for (const std::string& column : c.marks) {
            // The end key is not emptied here, because an empty key would end the data instead of
            // producing a missing-field line.
            if (c.endKey && column == c.endKey) continue;
            rows.push_back(test::templateRow(c.width, c.row, {{column, ""}}));
            emptied.push_back(column);
        }
        test::Cells onlyMarked;
        // This keeps only the marked cells of the sample row, so every unmarked column of this row
        // is empty.
        for (const auto& [column, text] : c.row)
            if (c.marks.count(column)) onlyMarked[column] = text;
        rows.push_back(test::templateRow(c.width, onlyMarked));
        // rows.size() right after the push is the 1-based line number of the row just added.
        const int onlyMarkedRow = static_cast<int>(rows.size());
        if (c.endKey) {
            rows.push_back(test::templateRow(c.width, c.row, {{c.endKey, ""}}));
            test::Cells after;  // a row that would get the line if it were read
            // The row after the key would get a missing-field line if it were read. When the end
            // key is the only mark, as for factores, nothing is emptied and this row is the full
            // sample.
            if (!emptied.empty()) after[emptied.front()] = "";
            rows.push_back(test::templateRow(c.width, c.row, after));
        }
        const std::string file = std::string(c.load) + "-filas.xlsx";
        test::writeWorkbook(*demo / file, rows);
        std::vector<std::string> args{"cargar", c.load, file, "--responder", "no"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result loaded = run(args);
        ASSERT_EQ(loaded.exit, 0) << loaded.err;
        const std::vector<std::string> lines = linesOf(loaded.out);
        // missing(row) looks for the exact IGNORADO line this load writes for that line number.
        auto missing = [&](int row) {
            const std::string line = "IGNORADO\tLINEA: " + std::to_string(row) + "\t" + c.reason;
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        };
        for (std::size_t i = 0; i < emptied.size(); ++i)
            EXPECT_TRUE(missing(first + static_cast<int>(i))) << "empty " << emptied[i] << "\n" << loaded.out;
        EXPECT_FALSE(missing(onlyMarkedRow)) << "only unmarked columns empty\n" << loaded.out;
        // The key's empty cell ends the data: neither it nor the row after it is tested.
        if (c.endKey) {
            EXPECT_FALSE(missing(onlyMarkedRow + 1)) << loaded.out;
            EXPECT_FALSE(missing(onlyMarkedRow + 2)) << loaded.out;
        }
    }
}

// Every case must exit 2 and name its problem somewhere in stderr.
TEST_F(ExtrasCommandsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    const Case cases[] = {
        {{"cargar", "politica-promo", "p.xlsx", "--nombre", "X", "--validar"}, "La carga politica-promo"},
        {{"cargar", "rfc-lco", "p.xlsx", "--validar"}, "La carga rfc-lco"},
        {{"cargar", "paises", "p.xlsx", "--resultado", "r.txt"}, "--resultado debe terminar en .xlsx, .xls o .csv"},
        {{"cargar", "paises", "p.xlsx", "--resultado", "no-existe/r.xlsx"}, "--resultado: no existe la carpeta"},
        {{"descargar", "paises", "p.txt"}, "DESTINO debe terminar en .xlsx, .xls o .csv"},
        {{"plantilla", "paises", "p.ods"}, "DESTINO debe terminar en .xlsx, .xls o .csv"},
        {{"plantilla", "no-existe", "p.xlsx"}, "Carga desconocida"},
        {{"plantilla", "paises"}, "Uso: velmora-cli plantilla paises DESTINO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // A template needs no company: it takes no connection options.
        Result r = c.args[0] == "plantilla" ? cli(*demo, c.args) : run(c.args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

TEST_F(ExtrasCommandsTest, ADryRunWithOutcomesStoresNothingAndSaysHowItWent) {
    test::writeWorkbook(*demo / "validar.xlsx", {{"PAIS", "ABREV"}, {"Validalandia", "VAL"}, {"Sin abreviatura", ""}, {"", "FIN"}, {"Tras el fin", "TF"}});
    Result r = run({"cargar", "paises", "validar.xlsx", "--encabezados", "--validar", "--resultado", "validar-r.csv"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO\nVALIDADO SIN GUARDAR\n");
    EXPECT_NE(r.err.find("VALIDACION TERMINADA, NO SE GUARDO NINGUN CAMBIO"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Validación: filas leídas 2, ignoradas 1, con cambios 0, sin observaciones 1"),
              std::string::npos)
        << r.err;
    // The result file repeats each workbook row with an extra empty column and a RESULTADO column,
    // in CRLF lines. Rows at and after the end are marked NO LEIDO.
    EXPECT_EQ(readAll(*demo / "validar-r.csv"),
              "\xEF\xBB\xBFPAIS,ABREV,,RESULTADO\r\nValidalandia,VAL,,CARGADO\r\n"
              "Sin abreviatura,,,IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO\r\n"
              ",FIN,,NO LEIDO\r\nTras el fin,TF,,NO LEIDO\r\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Validalandia'"), (Rows{{"0"}}));
}

TEST_F(ExtrasCommandsTest, ACsvFileLoadsLikeAWorkbook) {
    // The CSV input uses ';' as its separator and CRLF lines. The second row leaves CLAVE empty
    // and still loads.
    std::ofstream(*demo / "paises.csv", std::ios::binary) << "PAIS;ABREV;CLAVE\r\nCsvlandia;CSV;CS7\r\nTierra \xD1u;TN;\r\n";
    Result r = run({"cargar", "paises", "paises.csv", "--encabezados"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "TERMINADO\n");
    EXPECT_EQ(query("SELECT NOMBRE, NOMBRE_ABREV FROM PAISES WHERE NOMBRE IN ('Csvlandia', 'Tierra Ñu') ORDER BY 1"),
              (Rows{{"Csvlandia", "CSV"}, {"Tierra Ñu", "TN"}}));
}

// What Python's csv module reads of a .csv download is what the .xlsx download shows.
TEST_F(ExtrasCommandsTest, ACsvDownloadHoldsTheTextsOfTheWorkbookDownload) {
    // The same catalog is downloaded twice, once per format.
    ASSERT_EQ(run({"descargar", "paises", "bajada.xlsx"}).exit, 0);
    ASSERT_EQ(run({"descargar", "paises", "bajada.csv"}).exit, 0);
    Result workbook = cli(*demo, {"leer", "bajada.xlsx"});
    ASSERT_EQ(workbook.exit, 0) << workbook.err;
    // leer prints a row-count line first, so the comparison starts after the first newline.
    const std::string rows = workbook.out.substr(workbook.out.find('\n') + 1);  // after the row count
    // Python prints each CSV row with its fields joined by tabs into py.txt. The cd makes the
    // relative name bajada.csv resolve inside the demo folder.
    const std::string python = "python3 -c \"import csv, sys\n"
                               "for row in csv.reader(open('bajada.csv', encoding='utf-8-sig', newline='')):\n"
                               "    print('\\t'.join(row))\" > py.txt";
    ASSERT_EQ(std::system(("cd " + test::quoted(demo->path().string()) + " && " + python).c_str()), 0);
    EXPECT_EQ(readAll(*demo / "py.txt"), rows);
    // The accented name must be present, so the comparison covers non-ASCII text and not only an
    // empty download.
    EXPECT_NE(rows.find("México"), std::string::npos);
}

// --columnas names a column by a caption of row 1 or by its letters; the rest are found
// by their captions. A column that cannot be found ends the run with exit 1 and nothing stored.
TEST_F(ExtrasCommandsTest, ColumnsChosenByCaptionOrByLetter) {
    // None of these captions is the load's own, and the Notas column is not used by any field.
    test::writeWorkbook(*demo / "propio.xlsx",
                        {{"Notas", "Abrev.", "Nombre oficial", "Clave fiscal"}, {"n", "CL", "Columnalandia", "CF1"}});
    struct Case {
        const char* what;
        std::string columns;
        int exit;
        std::string out;
        std::string stored;  // the row of Columnalandia, or none
    };
    // In the first case, "Abrev." does not match NOMBRE ABREVIADO, so the run exits 1 and stores
    // nothing. In the second, the caption matches regardless of case and B is a plain letter.
    // Clave fiscal is found by its caption both times.
    const Case cases[] = {
        {"the key chosen, the abbreviation not found", "PAIS=C", 1, "COLUMNAS: PAIS=C, CLAVE FISCAL=D\n"
         "COLUMNA SIN USAR: Notas (A)\nCOLUMNA SIN USAR: Abrev. (B)\n", ""},
        {"by caption and by letter", "PAIS=nombre oficial,nombre abreviado=B", 0,
         "COLUMNAS: PAIS=C, NOMBRE ABREVIADO=B, CLAVE FISCAL=D\nCOLUMNA SIN USAR: Notas (A)\nTERMINADO\n",
         "Columnalandia\tCL\tCF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = run({"cargar", "paises", path("propio.xlsx"), "--encabezados", "--columnas", c.columns});
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, c.out);
        const Rows rows = query("SELECT NOMBRE, NOMBRE_ABREV, CLAVE_FISCAL FROM PAISES WHERE NOMBRE = 'Columnalandia'");
        // The stored row is compared as tab-joined text, or as "" when Columnalandia is absent.
        EXPECT_EQ(rows.empty() ? "" : rows[0][0] + "\t" + rows[0][1] + "\t" + rows[0][2], c.stored);
        if (c.exit == 1) EXPECT_NE(r.err.find("Falta la columna NOMBRE ABREVIADO"), std::string::npos) << r.err;
    }
    // "PAIS" has no '=' and no column, so the option is refused as a usage error with exit 2.
    const Result bad = run({"cargar", "paises", path("propio.xlsx"), "--encabezados", "--columnas", "PAIS"});
    EXPECT_EQ(bad.exit, 2);
    EXPECT_NE(bad.err.find("--columnas: "), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace velmora

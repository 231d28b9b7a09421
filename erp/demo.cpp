/*
 * Builds a whole demo installation under one folder: a configuration database, a company database
 * with demo data, a second one built with the new_company script, a connection profile pointing at
 * the folder, place workbooks, one example workbook per load and document import, and a plan with
 * the workbooks it loads. createDemo runs these steps in order and records each finished file in
 * the summary; on failure it deletes just those files if the folder existed before, else the whole
 * folder. writeSampleWorkbook fills each workbook in one block, fits the column widths, then saves
 * and closes it.
 */
#include "erp/demo.h"

#include "data/fb.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include <fstream>

namespace velmora::erp {

namespace fs = std::filesystem;

namespace {

// Escapes only &, < and >, which is all element text needs; quotes are left as they are, and the
// only caller puts the result between tags.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Creates the parent folders, then replaces any existing file. Binary mode writes the bytes
// exactly as given, which the picture needs, and no newline translation touches the plan text. The
// stream is checked once after writing, so a failed open and a failed write raise the same error.
void writeFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw db::Error("No se pudo escribir el archivo: " + file.string());
}

// Sample workbooks for the places tab: new rows and a few that the demo already has.
void writeSampleWorkbook(const fs::path& file, sheet::TextTable rows) {
    fs::create_directories(file.parent_path());
    sheet::Spreadsheet book;
    book.NewWorkbook();
    // Precondition: rows holds at least one row, since row 1 alone sets the column count; e.g. the
    // countries table below gives a block of 5 rows by 3 columns. The table is moved into
    // WriteBlock, so rows is not read after that.
    const int count = static_cast<int>(rows.size());
    const int columns = static_cast<int>(rows.front().size());
    book.WriteBlock(count, columns, std::move(rows));
    book.AutoFitColumns();
    book.SaveWorkbookAs(file.string());
    book.QuitSpreadsheet();
}

// Returns the paths in dependency order, countries, states, cities: each state's column D names a
// country and each city's column C a state from the workbook before it. Ontario is the exception,
// naming the country Atlántida that no country row has, and Belice has an empty abbreviation.
std::vector<fs::path> writeSampleWorkbooks(const fs::path& folder) {
    const fs::path countries = folder / "paises.xlsx", states = folder / "estados.xlsx",
                   cities = folder / "ciudades.xlsx";
    writeSampleWorkbook(countries, {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"},
                                    {"Guatemala", "GUA", "GTM"},
                                    {"Canadá", "CAN", "CAN"},
                                    {"México", "MEX", "MEX"},
                                    {"Belice", "", "BLZ"}});
    writeSampleWorkbook(states, {{"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"},
                                 {"Petén", "PET", "PE", "Guatemala"},
                                 {"Quebec", "QC", "QC", "Canadá"},
                                 {"Nuevo León", "NL", "NLE", "México"},
                                 {"Ontario", "ON", "ON", "Atlántida"}});
    writeSampleWorkbook(cities, {{"CIUDAD", "CLAVE FISCAL", "ESTADO"},
                                 {"Flores", "", "Petén"},
                                 {"Montreal", "", "Quebec"},
                                 {"Monterrey", "", "Nuevo León"},
                                 {"Toronto", "", "Ontario"}});
    return {countries, states, cities};
}

// An article row, A to U: key, name, units, stored, normal tracking, line and group,
// active, prices without tax, 16 % tax, list and minimum price.
std::vector<std::string> demoArticle(const char* key, const char* name, const char* unit, const char* line,
                                     const char* group, const char* list, const char* minimum) {
    // The fixed cells, by column: purchase unit equals the unit, content 1, kit N, stored S,
    // weighed N, weight 0, tracking N, SAT key empty, status A, both suspension cells empty,
    // prices with tax N, tax 16. So list lands in T (index 19) and minimum in U (index 20),
    // matching the 21 captions of the articles sheets.
    return {key, "", name, unit, unit, "1", "N", "S", "N", "0", "N", line, group, "", "A", "", "", "N", "16",
            list, minimum};
}

// Row 1 of a client workbook, A to AJ.
std::vector<std::string> clientCaptions() {
    // 36 captions, A to AJ. demoClient writes cells by index into a row of the same width, so
    // adding or moving a caption here shifts what every later index there means.
    return {"CLAVE", "CLAVE ALTERNA", "CLIENTE", "CONTACTO 1", "CONTACTO 2", "RFC", "LIMITE DE CREDITO",
            "CONDICIONES DE PAGO", "TIPO DE CLIENTE", "ZONA DEL CLIENTE", "COBRADOR", "VENDEDOR", "COBRAR IMPUESTOS",
            "SUJETO DE IEPS", "RETIENE IMPUESTOS", "CARGAR MORATORIOS", "EMITIR EDO. CUENTA",
            "EMITIR CFDI RECIBO DE PAGO", "CALLE", "NO. EXTERIOR", "NO. INTERIOR", "COLONIA", "POBLACION",
            "REFERENCIA", "CIUDAD", "ESTADO", "ESTADO ABREVIADO", "PAIS", "PAIS ABREVIADO", "CODIGO POSTAL",
            "TELEFONO 1", "TELEFONO 2", "FAX", "E-MAIL", "TIPO DE PERSONA", "CLAVE DEL REGIMEN"};
}

// Row 1 of a supplier workbook.
std::vector<std::string> supplierCaptions() {
    // 35 captions, A to AI; unlike the client sheet, the name comes first and the key second,
    // which demoSupplier's indexes follow.
    return {"PROVEEDOR", "CLAVE", "CLAVE ALTERNA", "CONTACTO 1", "CONTACTO 2", "RFC", "LIMITE DE CREDITO",
            "ORDEN MINIMA", "MONEDA", "CONDICIONES DE PAGO", "TIPO DE PROVEEDOR", "CONCEPTO BANCARIO",
            "CARGA IMPUESTOS", "SUJETO DE IEPS", "RETENER IMPUESTOS", "PROVEEDOR EXTRANJERO", "CALLE", "NO. EXTERIOR",
            "NO. INTERIOR", "COLONIA", "POBLACION", "REFERENCIA", "CIUDAD", "ESTADO", "ESTADO ABREVIADO", "PAIS",
            "PAIS ABREVIADO", "CODIGO POSTAL", "TELEFONO 1", "TELEFONO 2", "FAX", "E-MAIL", "ESTATUS",
            "FECHA DE SUSPENSION", "CAUSA DE SUSPENSION"};
}

// A client row, A to AJ: keys, name, RFC, credit, terms, the boxes, the main address in
// the places the plan loaded first, a legal person's tax regime.
std::vector<std::string> demoClient(const char* key, const char* name, const char* rfc, const char* street,
                                    const char* city, const char* state) {
    // All 36 cells start empty and only the listed indexes are set: 6 is LIMITE DE CREDITO
    // (20000), 7 the payment terms, 8 the client type, 12 to 16 the yes/no boxes, 18 the street,
    // 24, 25 and 27 city, state and country, 29 a postal code shared by every demo client, 34 and
    // 35 the person type and regime.
    std::vector<std::string> row(36);
    row[0] = key, row[2] = name, row[5] = rfc, row[6] = "20000", row[7] = "CONTADO", row[8] = "MAYOREO";
    row[12] = "S", row[13] = "N", row[14] = "N", row[15] = "N", row[16] = "S";
    row[18] = street, row[24] = city, row[25] = state, row[27] = "México", row[29] = "64000";
    row[34] = "M", row[35] = "601";
    return row;
}

// A supplier row, A to AI.
std::vector<std::string> demoSupplier(const char* name, const char* key, const char* rfc, const char* city,
                                      const char* state) {
    // Same scheme over 35 cells: 0 name, 1 key, 5 RFC, 6 credit limit, 8 currency by name, 9
    // terms, 12 and 14 the tax boxes, 22, 23 and 25 city, state and country, 32 status.
    std::vector<std::string> row(35);
    row[0] = name, row[1] = key, row[5] = rfc, row[6] = "50000", row[8] = "Peso mexicano", row[9] = "CONTADO";
    row[12] = "S", row[14] = "N", row[22] = city, row[23] = state, row[25] = "México", row[32] = "N";
    return row;
}

// A small grey JPEG picture (16 x 16) for the pictures example.
const char kSamplePicture[] =
    "\xff\xd8\xff\xe0\x00\x10\x4a\x46\x49\x46\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xff\xdb\x00\x43"
    "\x00\x08\x06\x06\x07\x06\x05\x08\x07\x07\x07\x09\x09\x08\x0a\x0c\x14\x0d\x0c\x0b\x0b\x0c\x19\x12"
    "\x13\x0f\x14\x1d\x1a\x1f\x1e\x1d\x1a\x1c\x1c\x20\x24\x2e\x27\x20\x22\x2c\x23\x1c\x1c\x28\x37\x29"
    "\x2c\x30\x31\x34\x34\x34\x1f\x27\x39\x3d\x38\x32\x3c\x2e\x33\x34\x32\xff\xc0\x00\x0b\x08\x00\x10"
    "\x00\x10\x01\x01\x11\x00\xff\xc4\x00\x1f\x00\x00\x01\x05\x01\x01\x01\x01\x01\x01\x00\x00\x00\x00"
    "\x00\x00\x00\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\xff\xc4\x00\xb5\x10\x00\x02\x01\x03"
    "\x03\x02\x04\x03\x05\x05\x04\x04\x00\x00\x01\x7d\x01\x02\x03\x00\x04\x11\x05\x12\x21\x31\x41\x06"
    "\x13\x51\x61\x07\x22\x71\x14\x32\x81\x91\xa1\x08\x23\x42\xb1\xc1\x15\x52\xd1\xf0\x24\x33\x62\x72"
    "\x82\x09\x0a\x16\x17\x18\x19\x1a\x25\x26\x27\x28\x29\x2a\x34\x35\x36\x37\x38\x39\x3a\x43\x44\x45"
    "\x46\x47\x48\x49\x4a\x53\x54\x55\x56\x57\x58\x59\x5a\x63\x64\x65\x66\x67\x68\x69\x6a\x73\x74\x75"
    "\x76\x77\x78\x79\x7a\x83\x84\x85\x86\x87\x88\x89\x8a\x92\x93\x94\x95\x96\x97\x98\x99\x9a\xa2\xa3"
    "\xa4\xa5\xa6\xa7\xa8\xa9\xaa\xb2\xb3\xb4\xb5\xb6\xb7\xb8\xb9\xba\xc2\xc3\xc4\xc5\xc6\xc7\xc8\xc9"
    "\xca\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xe1\xe2\xe3\xe4\xe5\xe6\xe7\xe8\xe9\xea\xf1\xf2\xf3\xf4"
    "\xf5\xf6\xf7\xf8\xf9\xfa\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00\xa3\xa5\x7f\x0d\x77\x3a\x57\xf0"
    "\xd7\x0d\xa5\x7f\x0d\x77\x3a\x57\xf0\xd7\xff\xd9";

// One small example workbook for every other load and document import, written for the
// demo company DEMO: each names its articles, clients, lists and warehouses, so that
// every one of them loads there as it is (the user's guide runs them as its examples).
// Loads whose row 1 is a datum get no caption row.
std::vector<fs::path> writeLoadExamples(const fs::path& folder) {
    std::vector<fs::path> files;
    // Records each path before its workbook is written, so files lists the workbooks in write
    // order, with the pictures last.
    auto book = [&](const char* name, sheet::TextTable rows) {
        files.push_back(folder / name);
        writeSampleWorkbook(files.back(), std::move(rows));
    };
    // Three articles in demoArticle's 21-column layout, under keys that no other workbook here
    // uses.
    book("articulos.xlsx",
         {{"CLAVE", "CLAVE ALTERNA", "ARTICULO", "UNIDAD DE MEDIDA", "UNIDAD DE COMPRA", "CONTENIDO", "ES JUEGO",
           "ALMACENABLE", "PESADO EN BASCULA", "PESO UNITARIO", "SEGUIMIENTO", "LINEA", "GRUPO", "CLAVE SAT",
           "ESTATUS", "FECHA SUSPENSION", "CAUSA SUSPENSION", "PRECIOS CON IMPUESTOS", "IMPUESTO", "PRECIO DE LISTA",
           "PRECIO MINIMO"},
          demoArticle("BEB-020", "Agua natural 1 L", "PIEZA", "AGUAS Y JUGOS", "BEBIDAS", "14", "11"),
          demoArticle("BEB-021", "Jugo de mango 1 L", "PIEZA", "AGUAS Y JUGOS", "BEBIDAS", "32", "27"),
          demoArticle("ABA-020", "Café de olla 500 g", "PIEZA", "CAFÉ Y TÉ", "ABARROTES", "98", "85")});
    book("precios.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "NOMBRE_PRECIO", "PRECIO", "MARGEN", "MARKUP", "MONEDA"},
                          {"BEB-001", "Refresco de cola 2 L", "Distribuidor", "29.50", "", "", ""},
                          {"ABA-001", "Café soluble 200 g", "Distribuidor", "84", "", "", ""},
                          {"FER-002", "Desarmador de cruz 6 pulgadas", "Distribuidor", "55", "", "", ""}});
    book("reorden.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "NOMBRE DEL ALMACEN", "LOCALIZACION", "MAXIMO", "REORDEN",
                           "MINIMO"},
                          {"ABA-002", "Café de grano Uruapan 1 kg", "Almacén general", "PASILLO 3-B", "60", "20", "10"},
                          {"LIM-002", "Jabón líquido para trastes 750 ml", "Almacén general", "PASILLO 5-A", "90", "30", "15"}});
    book("datos-particulares.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "NOMBRE DEL CAMPO", "VALOR"},
                                     {"BEB-011", "Jugo de piña 1 L", "MARCA_EMPAQUE", "Valle Verde"},
                                     {"ABA-002", "Café de grano Uruapan 1 kg", "VIDA_UTIL_DIAS", "365"},
                                     {"LIM-002", "Jabón líquido para trastes 750 ml", "REFRIGERAR", "N"}});
    book("factores.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "MANEJAR FACTOR", "FACTOR"},
                           {"FER-010", "Tornillo para madera 1 1/2 pulg. caja con 100", "S", "100"},
                           {"FER-011", "Taquete de plástico 1/4 bolsa con 50", "S", "50"}});
    // A kit in one row: 21 article columns, then five pairs of component key and units, the last
    // pair giving FER-011 with 2 units. Its tax is written as a name rather than the bare 16 of
    // demoArticle.
    book("juegos.xlsx",
         {{"CLAVE", "CLAVE ALTERNA", "ARTICULO", "UNIDAD DE MEDIDA", "ALMACENABLE", "PESO UNITARIO", "LINEA", "GRUPO",
           "CLAVE SAT", "ESTATUS", "FECHA SUSPENSION", "CAUSA SUSPENSION", "PRECIOS CON IMPUESTOS", "IMPUESTO",
           "PRECIO DE LISTA", "PRECIO MINIMO", "PRECIO VARIABLE", "MONEDA", "MARGEN", "MARKUP", "FACTOR DE VENTA",
           "CLAVE COMPONENTE 1", "UNIDAD COMPONENTE 1", "CLAVE COMPONENTE 2", "UNIDAD COMPONENTE 2",
           "CLAVE COMPONENTE 3", "UNIDAD COMPONENTE 3", "CLAVE COMPONENTE 4", "UNIDAD COMPONENTE 4",
           "CLAVE COMPONENTE 5", "UNIDAD COMPONENTE 5"},
          {"KIT-010", "", "Kit de ferretería básico", "PIEZA", "S", "", "HERRAMIENTAS", "FERRETERÍA", "", "A", "", "",
           "N", "IVA 16%", "450", "", "", "", "", "", "", "FER-001", "1", "FER-002", "1", "FER-003", "1", "FER-004",
           "1", "FER-011", "2"}});
    // Two rows share one classifier, giving it two values.
    book("clasificadores.xlsx", {{"Temporada", "TEMP", "Temporada de venta", "Verano"},
                                 {"Temporada", "TEMP", "Temporada de venta", "Invierno"},
                                 {"Marca", "Marca", "", "Cola Norte"}});
    book("asignar-clasificadores.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "CLASIFICADOR", "VALOR"},
                                         {"ABA-002", "Café de grano Uruapan 1 kg", "Marca", "Sierra Alta"},
                                         {"FER-001", "Martillo de uña 16 oz", "Marca", "Ferrotec"},
                                         {"BEB-001", "Refresco de cola 2 L", "Presentación", "Familiar"}});
    book("etiquetas.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "ETIQUETA"},
                            {"BEB-001", "Refresco de cola 2 L", "Oferta"},
                            {"BEB-001", "Refresco de cola 2 L", "Temporada navideña"},
                            {"ABA-003", "Té de manzanilla 25 sobres", "Nuevo"}});
    book("claves.xlsx", {{"CLAVE ARTICULO", "ARTICULO", "NOMBRE_ROL_CLAVE", "NUEVA CLAVE DEL ARTICULO",
                          "ES CLAVE DE EMPAQUE", "CANTIDAD DEL EMPAQUE"},
                         {"BEB-010", "Agua mineral 600 ml", "Código de barras", "7501000000048", "N", ""},
                         {"FER-002", "Desarmador de cruz 6 pulgadas", "Clave del proveedor", "HIO-D6", "N", ""}});
    book("claves-sat.xlsx", {{"BEB-011", "Jugo de piña 1 L", "50202304"},
                             {"ABA-002", "Café de grano Uruapan 1 kg", "50201706"}});
    book("impuestos.xlsx", {{"BEB-010", "Agua mineral 600 ml", "IEPS 8%", ""},
                            {"BEB-011", "Jugo de piña 1 L", "IEPS cuota por litro", "1"}});
    book("clientes.xlsx",
         {clientCaptions(),
          demoClient("C-101", "Cafetería La Esquina", "CLE010101AB1", "Av. Juárez 100", "Monterrey", "Nuevo León"),
          demoClient("C-102", "Abarrotes Don Pepe", "ADP020202CD2", "Calle Hidalgo 25", "Guadalajara", "Jalisco")});
    sheet::TextTable updates = {
        clientCaptions(),
        demoClient("C0002", "ABARROTES DOÑA LUPITA", "ADL050505JK5", "Av. Vallarta 1500", "Zapopan", "Jalisco")};
    // Kept in a local so one cell can change: updates[1][6] is the client row's LIMITE DE CREDITO,
    // raised from demoClient's 20000 to 35000.
    updates[1][6] = "35000";
    book("actualizar-clientes.xlsx", std::move(updates));
    book("proveedores.xlsx",
         {supplierCaptions(),
          demoSupplier("Tostadores del Norte", "P-101", "TNO030303EF3", "Monterrey", "Nuevo León"),
          demoSupplier("Ingenio Azucarero de Occidente", "P-102", "IAO040404GH4", "Guadalajara", "Jalisco")});
    book("rfc-lco.xlsx", {{"RFC", "NOMBRE FISCAL", "CODIGO POSTAL", "ESTATUS"},
                          {"CLE010101AB1", "CAFETERIA LA ESQUINA", "64000", "T"},
                          {"ADP020202CD2", "ABARROTES DON PEPE", "44100", "C"}});
    // Each policy row starts with a one-letter code and gives an article key in column B only when
    // that code is A; the other rows leave B empty and put the name in C.
    book("politica-promo.xlsx", {{"L", "", "REFRESCOS", "", "10"},
                                 {"A", "ABA-001", "Café soluble 200 g", "Precio de lista", "15"}});
    book("politica-volumen.xlsx", {{"D", "", "GENERAL", "Precio de lista", "2", "12"},
                                   {"G", "", "ABARROTES", "Precio de lista", "4", "24"},
                                   {"A", "BEB-010", "Agua mineral 600 ml", "Mayoreo", "6", "48"}});
    book("politica-cliente.xlsx", {{"Z", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"},
                                   {"T", "", "MAYORISTA", "Distribuidor", "DESCUENTO MAYORISTAS"}});
    book("politica-articulos.xlsx", {{"G", "", "FERRETERÍA", "5"}, {"A", "FER-020", "Taladro inalámbrico 12 V", "8"}});
    book("politica-maximo.xlsx", {{"G", "", "BEBIDAS", "15"}, {"A", "FER-020", "Taladro inalámbrico 12 V", "10"}});
    book("entrada.xlsx", {{"CLAVE", "ARTICULO", "UNIDADES", "COSTO"},
                          {"BEB-001", "Refresco de cola 2 L", "48", "21.50"},
                          {"ABA-001", "Café soluble 200 g", "24", "58"}});
    book("salida.xlsx", {{"CLAVE", "ARTICULO", "UNIDADES", "COSTO"},
                         {"BEB-001", "Refresco de cola 2 L", "2", "21.50"}});
    // No caption rows here: each row gives key, name, units and cost or price, then three cells
    // left empty except the water's 2; the second sale row leaves its price empty as well.
    book("compra.xlsx", {{"BEB-001", "Refresco de cola 2 L", "96", "21", "", "", ""},
                         {"BEB-010", "Agua mineral 600 ml", "240", "6.80", "2", "", ""}});
    book("venta.xlsx", {{"BEB-001", "Refresco de cola 2 L", "12", "31", "", "", ""},
                        {"ABA-001", "Café soluble 200 g", "6", "", "", "", ""}});
    // Document rows ("1") give the folio in B, the client key and name in D and E and the
    // warehouse in N; each "1.1" row is a line of the document above it, with article key and name
    // in D and E, units in H and, on the first line only, a price in I. The first document row has
    // 14 cells and the line rows 13, so the block is 14 wide.
    book("lista-ventas.xlsx",
         {{"1", "PED-101", "", "C0002", "ABARROTES DOÑA LUPITA", "", "Pedido semanal", "", "", "P", "0", "", "",
           "Almacén general"},
          {"1.1", "", "", "BEB-001", "Refresco de cola 2 L", "", "", "24", "31", "", "0", "", ""},
          {"1.1", "", "", "BEB-010", "Agua mineral 600 ml", "", "", "48", "", "", "0", "", ""},
          {"1", "PED-102", "", "C0004", "FERRETERÍA EL TORNILLO FELIZ", "", "", "", "", "P", "0", "", "",
           "Almacén general"},
          {"1.1", "", "", "FER-001", "Martillo de uña 16 oz", "", "", "3", "", "", "0", "", ""}});
    // Pictures get their own subfolder and are named after article keys.
    const fs::path pictures = folder / "imagenes";
    fs::create_directories(pictures);
    for (const char* key : {"BEB-001", "ABA-001"}) {
        files.push_back(pictures / (std::string(key) + ".jpg"));
        // sizeof minus 1 drops only the literal's terminating NUL; building the string from a
        // length keeps the zero bytes inside the data, which reading it as a plain C string would
        // cut short.
        writeFile(files.back(), std::string(kSamplePicture, sizeof kSamplePicture - 1));
    }
    return files;
}

// A small complete company for PRUEBAS, one workbook per load, and the plan that moves it.
std::vector<fs::path> writeDemoPlan(const fs::path& folder) {
    // Same book helper as writeLoadExamples; the plan file is pushed last, after its workbooks.
    std::vector<fs::path> files;
    auto book = [&](const char* name, sheet::TextTable rows) {
        files.push_back(folder / name);
        writeSampleWorkbook(files.back(), std::move(rows));
    };
    // Places hold exactly what the client and supplier rows name: Monterrey in Nuevo León and
    // Guadalajara in Jalisco, both in México.
    book("paises.xlsx", {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"}, {"México", "MEX", "MEX"}});
    book("estados.xlsx", {{"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"},
                          {"Nuevo León", "NL", "NLE", "México"},
                          {"Jalisco", "JAL", "JAL", "México"}});
    book("ciudades.xlsx", {{"CIUDAD", "CLAVE FISCAL", "ESTADO"},
                           {"Monterrey", "", "Nuevo León"},
                           {"Guadalajara", "", "Jalisco"}});
    book("articulos.xlsx",
         {{"CLAVE", "CLAVE ALTERNA", "ARTICULO", "UNIDAD DE MEDIDA", "UNIDAD DE COMPRA", "CONTENIDO", "ES JUEGO",
           "ALMACENABLE", "PESADO EN BASCULA", "PESO UNITARIO", "SEGUIMIENTO", "LINEA", "GRUPO", "CLAVE SAT",
           "ESTATUS", "FECHA SUSPENSION", "CAUSA SUSPENSION", "PRECIOS CON IMPUESTOS", "IMPUESTO", "PRECIO DE LISTA",
           "PRECIO MINIMO"},
          demoArticle("CAF-250", "Café molido 250 g", "PIEZA", "CAFE", "ABARROTES", "85", "70"),
          demoArticle("CAF-1K", "Café en grano 1 kg", "PIEZA", "CAFE", "ABARROTES", "290", "250"),
          demoArticle("AZU-1K", "Azúcar estándar 1 kg", "PIEZA", "ENDULZANTES", "ABARROTES", "32", "27"),
          demoArticle("TAZ-01", "Taza de cerámica", "PIEZA", "ACCESORIOS", "MENAJE", "60", "45")});
    book("clientes.xlsx",
         {clientCaptions(),
          demoClient("C-001", "Cafetería La Esquina", "CLE010101AB1", "Av. Juárez 100", "Monterrey", "Nuevo León"),
          demoClient("C-002", "Abarrotes Don Pepe", "ADP020202CD2", "Calle Hidalgo 25", "Guadalajara", "Jalisco")});
    book("proveedores.xlsx",
         {supplierCaptions(),
          demoSupplier("Tostadores del Norte", "P-001", "TNO030303EF3", "Monterrey", "Nuevo León"),
          demoSupplier("Ingenio Azucarero de Occidente", "P-002", "IAO040404GH4", "Guadalajara", "Jalisco")});
    // Row 1 is data: L with CAFE, the line of both coffee articles, and A with TAZ-01.
    book("politica-articulos.xlsx", {{"L", "", "CAFE", "5"}, {"A", "TAZ-01", "Taza de cerámica", "10"}});
    // Opening stock for all four articles: key, name, units and cost.
    book("entrada-inventario-inicial.xlsx", {{"CLAVE", "ARTICULO", "UNIDADES", "COSTO"},
                                             {"CAF-250", "Café molido 250 g", "120", "48"},
                                             {"CAF-1K", "Café en grano 1 kg", "40", "170"},
                                             {"AZU-1K", "Azúcar estándar 1 kg", "200", "18"},
                                             {"TAZ-01", "Taza de cerámica", "36", "25"}});
    const fs::path plan = folder / "plan.txt";
    // The plan names each workbook without a folder and orders the loads so that places come
    // before the addresses using them, and articles before the policy and stock naming them. Only
    // politica-articulos lacks --encabezados, because its row 1 is data.
    writeFile(plan,
              "# Plan de demostración: una empresa pequeña completa para PRUEBAS, en orden de dependencias.\n"
              "# Desde la carpeta que contiene demo-data:\n"
              "#   velmora-cli plan ejecutar demo-data/Plan/plan.txt\n"
              "# La línea \"empresa\" elige la empresa cuando la línea de comandos no lleva --empresa.\n"
              "empresa PRUEBAS\n"
              "\n"
              "# Lugares, que nombran las direcciones de clientes y proveedores\n"
              "paises paises.xlsx --encabezados\n"
              "estados estados.xlsx --encabezados\n"
              "ciudades ciudades.xlsx --encabezados\n"
              "\n"
              "# Artículos con su línea, grupo, impuesto y precios de lista y mínimo\n"
              "articulos articulos.xlsx --encabezados\n"
              "\n"
              "# Clientes y proveedores; las condiciones de pago y el tipo de cliente que falten se crean\n"
              "clientes clientes.xlsx --encabezados\n"
              "proveedores proveedores.xlsx --encabezados\n"
              "\n"
              "# Política de descuento por artículo (la fila 1 es un dato)\n"
              "politica-articulos politica-articulos.xlsx --nombre \"Descuento de apertura\" --descuento 2\n"
              "\n"
              "# Inventario inicial en el almacén general\n"
              "entrada entrada-inventario-inicial.xlsx --concepto \"Inventario inicial\" --almacen \"Almacén general\" "
              "--folio INI-001 --encabezados\n");
    files.push_back(plan);
    return files;
}

}  // namespace

// Only the data folder varies; it is escaped because a folder name may hold &, < or >. The other
// connection values are fixed text.
std::string demoProfileXml(const fs::path& dataFolder) {
    // The data folder ends in a separator: company paths are folder + name + ".fdb".
    std::string folder = (dataFolder / "").string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ProgramData>\n"
           "  <LocalMachine>\n"
           "    <Software>\n"
           "      <Microsip>\n"
           "        <Conexiones>\n"
           "          <Demo>\n"
           "            <Tipo_de_acceso>1</Tipo_de_acceso>\n"
           "            <Nombre_del_servidor>localhost</Nombre_del_servidor>\n"
           "            <Protocolo>0</Protocolo>\n"
           "            <Directorio_de_datos>" +
           xmlEscaped(folder) +
           "</Directorio_de_datos>\n"
           "          </Demo>\n"
           "        </Conexiones>\n"
           "      </Microsip>\n"
           "    </Software>\n"
           "  </LocalMachine>\n"
           "</ProgramData>\n";
}

DemoSummary createDemo(const fs::path& folder, bool replace) {
    // absolute then lexically_normal gives paths free of . and .. parts and independent of the
    // working directory, for the summary and the profile alike.
    fs::path root = fs::absolute(folder).lexically_normal();
    // An existing folder is an error unless replace is set; even then only the files and folders
    // this function writes are cleared, not the rest of the folder.
    if (fs::exists(root) && !replace)
        throw db::Error("La carpeta ya existe: " + root.string() + " (use --reemplazar para crearla de nuevo)");

    // Taken before anything is written; it chooses the cleanup below.
    const bool existed = fs::exists(root);
    DemoSummary summary{root, {}};
    fs::path config = root / "System" / "Config.fdb";
    fs::path demo = root / "DEMO.fdb";
    fs::path tests = root / "PRUEBAS.fdb";
    fs::path profile = root / "Microsip" / "ProgramData.xml";
    // Old databases and profile go first because createDatabase refuses an existing file;
    // fs::remove on a missing path just returns false.
    for (const fs::path& file : {config, demo, tests, profile}) fs::remove(file);
    // Libros and Plan are emptied whole so no workbook from an earlier run stays beside the new
    // ones.
    fs::remove_all(root / "Libros");
    fs::remove_all(root / "Plan");
    try {
        // Each file enters summary.files only once complete, so the list is what cleanup may
        // delete. PRUEBAS gets the new_company script instead of the demo data, and it is the
        // company the plan's empresa line names.
        createConfigDatabase(config, {"demo_config"});
        summary.files.push_back(config);
        createCompanyDatabase(demo, {"demo_company"});
        summary.files.push_back(demo);
        createCompanyDatabase(tests, {"new_company"});
        summary.files.push_back(tests);
        writeFile(profile, demoProfileXml(root));
        summary.files.push_back(profile);
        // Each writer returns its whole list, appended in order: place workbooks, load examples
        // with pictures, then the plan's workbooks and plan.
        for (const fs::path& workbook : writeSampleWorkbooks(root / "Libros")) summary.files.push_back(workbook);
        for (const fs::path& file : writeLoadExamples(root / "Libros")) summary.files.push_back(file);
        for (const fs::path& file : writeDemoPlan(root / "Plan")) summary.files.push_back(file);
    } catch (...) {
        // Leave no half-made demo behind: a later run would take it for a finished one.
        std::error_code ec;
        // If the folder was already there, only files this run finished are removed, keeping
        // anything else in it; otherwise the new folder goes whole. Errors land in ec so the
        // original exception is what gets rethrown.
        if (existed)
            for (const fs::path& file : summary.files) fs::remove(file, ec);
        else
            fs::remove_all(root, ec);
        throw;
    }
    return summary;
}

}  // namespace velmora::erp

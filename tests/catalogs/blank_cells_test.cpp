// One rule for blank cells across every load and document import: a cell of only blanks
// (spaces, tabs, line breaks, no-break spaces) ends the data in the end column, is missing
// in a required column, and a name written with blanks around it finds the stored record.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "frame/load_extras.h"
#include "tests/catalogs/partner_fixture.h"
#include "tests/documents/inventory_fixture.h"
#include "tests/policies/policy_fixture.h"

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

using test::Cells;
using test::Rows;

// Blanks as other programs write them around and instead of a text.
const std::string B = " \xC2\xA0\t";
// B is four bytes: a space, an escaped two-byte sequence and a tab, so trimming ASCII spaces alone
// would leave bytes behind. padded puts B on both sides; padded("BU") is 10 bytes, and the load
// must store BU.
std::string padded(const std::string& text) { return B + text + B; }

// query(sql) must return rows exactly and in order, which is why expected results with several
// rows come from queries with ORDER BY.
struct Stored {
    std::string sql;
    Rows rows;
};

using Run = std::function<RunResult(Tdm&, UserPort&, LoadLog&, const std::string& path)>;

// run wraps each load and its options behind one signature, so a single loop can drive every case.
// The other fields say what the log, the tables and the row count must show afterwards.
struct BlankCase {
    std::string label;
    Run run;
    // Row 1: names with blanks around them; row 2: a required cell of blanks; row 3: the
    // end column of blanks; row 4: a valid row that must not be read. A load without an
    // end column reads rows 3 and 4; one without required columns has a valid row 2.
    Rows rows;
    std::vector<std::string> lines;  // lines the log must hold (row 2's missing field)
    std::vector<Stored> stored;      // queries and what they give after the run
    int read = 2;                    // rows read: row 3 ends the data
};

std::vector<std::string> client(const Cells& changes) { return test::clientRow(changes); }
std::vector<std::string> articleRow(const Cells& changes) {
    // base fills the columns an article row needs, and each case passes only its changes. Row 2 of
    // articulos passes D as blanks in place of PIEZA.
    static const Cells base{{"D", "PIEZA"}, {"E", "CAJA"}, {"F", "12"}, {"H", "S"}, {"K", "N"}, {"O", "A"}, {"S", "16"}};
    return test::templateRow(34, base, changes);  // A to AH
}
std::vector<std::string> kitRow(const Cells& changes) {
    // Kits start with component ABA-001 in V and 1 in W. Row 2 of juegos blanks W, and row 1 pads
    // V.
    static const Cells base{{"D", "PAQUETE"}, {"E", "N"}, {"J", "A"}, {"N", "16"}, {"V", "ABA-001"}, {"W", "1"}};
    return test::templateRow(31, base, changes);  // A to AE
}
std::vector<std::string> supplier(const Cells& changes) { return test::supplierRow(changes); }

// The tab-separated line for a row skipped because a required field is missing; most cases expect
// it for row 2.
const char* kMissing = "IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO OBLIGATORIO";

// Each stored query is written so that a wrongly written row 2, 3 or 4, or a row 1 stored with its
// blanks, would appear as an extra or different row. An example is the OR NOMBRE = '' clauses.
std::vector<BlankCase> blankCases() {
    using namespace articles;
    using namespace partners;
    // Several cases name martillo padded in row 1 and expect it back unpadded.
    const std::string martillo = "Martillo de uña 16 oz";
    return {
        {"clientes",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // Row 2 blanks AI and row 3 blanks C, so C is this load's end column. The count of
             // one CONTADO condition shows the padded condition matched the stored one instead of
             // adding another.
             return loadClients(dm, port, log, {path, false}, ClientMode::Load);
         },
         {client({{"A", "KB-1"}, {"C", padded("Blanco Uno")}, {"H", padded("CONTADO")}, {"AI", padded("M")}}),
          client({{"A", "KB-2"}, {"C", "Blanco Dos"}, {"AI", B}}),
          client({{"A", "KB-3"}, {"C", B}}),
          client({{"A", "KB-4"}, {"C", "Blanco Cuatro"}})},
         {kMissing},
         {{"SELECT C.NOMBRE, P.NOMBRE FROM CLIENTES C JOIN CONDICIONES_PAGO P ON P.COND_PAGO_ID = C.COND_PAGO_ID "
           "WHERE C.NOMBRE STARTING WITH 'Blanco' OR C.NOMBRE = ''",
           {{"Blanco Uno", "CONTADO"}}},
          {"SELECT COUNT(*) FROM CONDICIONES_PAGO WHERE NOMBRE LIKE '%CONTADO%'", {{"1"}}}}},
        {"proveedores",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadSuppliers(dm, port, log, {path, false});
         },
         {supplier({{"A", padded("Blanco Uno")}, {"F", padded("BUN010101AAA")}, {"I", padded("Peso mexicano")},
                    {"J", padded("CONTADO")}}),
          supplier({{"A", "Blanco Dos"}, {"F", B}}),
          supplier({{"A", B}}),
          supplier({{"A", "Blanco Cuatro"}})},
         {kMissing},
         {{"SELECT P.NOMBRE, P.RFC_CURP, C.NOMBRE, M.NOMBRE FROM PROVEEDORES P JOIN CONDICIONES_PAGO_CP C ON "
           "C.COND_PAGO_ID = P.COND_PAGO_ID JOIN MONEDAS M ON M.MONEDA_ID = P.MONEDA_ID "
           "WHERE P.NOMBRE STARTING WITH 'Blanco' OR P.NOMBRE = ''",
           {{"Blanco Uno", "BUN010101AAA", "CONTADO", "Peso mexicano"}}},
          {"SELECT COUNT(*) FROM CONDICIONES_PAGO_CP WHERE NOMBRE LIKE '%CONTADO%'", {{"1"}}}}},
        {"rfc lco",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // This load logs FALTA ALGUN CAMPO without OBLIGATORIO, so its expected line differs
             // from kMissing. The RFC in the first column ends the data.
             return loadRfcLco(dm, port, log, {path, false});
         },
         {{padded("BBB010101AA1"), padded("FISCAL BLANCO"), padded("01000"), padded("T")},
          {"BBB010101AA2", "FISCAL DOS", "01000", B},
          {B, "FISCAL TRES", "01000", "T"},
          {"BBB010101AA4", "FISCAL CUATRO", "01000", "T"}},
         {"IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO"},
         {{"SELECT RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION FROM RFCS_LCO "
           "WHERE NOMBRE_FISCAL LIKE 'FISCAL%' OR RFC = ''",
           {{"BBB010101AA1", "FISCAL BLANCO", "01000", "T"}}}}},
        {"paises",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The name ends the data, and the abbreviation is required.
             return places::loadCountries(dm, port, log, {path, false});
         },
         {{padded("Blanco Uno"), padded("BU")}, {"Blanco Dos", B}, {B, "BT"}, {"Blanco Cuatro", "BC"}},
         {kMissing},
         {{"SELECT NOMBRE, NOMBRE_ABREV FROM PAISES WHERE NOMBRE STARTING WITH 'Blanco' OR NOMBRE = ''",
           {{"Blanco Uno", "BU"}}}}},
        {"precios",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // A is empty in every row, and the name in B ends the data. Of prices 81 to 83, only
             // 81 may exist, so row 2 wrote nothing and row 4 was not read.
             PriceLoadOptions o;
             o.user = "SUPERVISOR";
             o.updateExisting = true;
             return loadPrices(dm, port, log, {path, false}, o);
         },
         {{"", padded("Café soluble 200 g"), padded("Mayoreo"), padded("81")},
          {"", "Café soluble 200 g", "Mayoreo", B},
          {"", B, "Mayoreo", "82"},
          {"", "Agua mineral 600 ml", "Mayoreo", "83"}},
         {kMissing},
         {{"SELECT A.NOMBRE, CAST(P.PRECIO AS INTEGER) FROM PRECIOS_ARTICULOS P JOIN ARTICULOS A ON A.ARTICULO_ID = "
           "P.ARTICULO_ID WHERE P.PRECIO BETWEEN 81 AND 83",
           {{"Café soluble 200 g", "81"}}}}},
        {"claves de articulos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The TRIM test also returns a key stored as blanks, which row 2 must not leave.
             return loadArticleKeys(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Código de barras"), padded("BLK-1")},
          {"", martillo, "Código de barras", B},
          {"", B, "Código de barras", "BLK-3"},
          {"", "Cloro 950 ml", "Código de barras", "BLK-4"}},
         {kMissing},
         {{"SELECT A.NOMBRE, R.NOMBRE, K.CLAVE_ARTICULO FROM CLAVES_ARTICULOS K JOIN ARTICULOS A ON A.ARTICULO_ID = "
           "K.ARTICULO_ID JOIN ROLES_CLAVES_ARTICULOS R ON R.ROL_CLAVE_ART_ID = K.ROL_CLAVE_ART_ID "
           "WHERE K.CLAVE_ARTICULO STARTING WITH 'BLK' OR TRIM(K.CLAVE_ARTICULO) = ''",
           {{martillo, "Código de barras", "BLK-1"}}}}},
        {"claves sat",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadSatKeys(dm, port, log, {path, false}, {true});
         },
         {{"", padded(martillo), padded("27111500")},
          {"", "Cloro 950 ml", B},
          {"", B, "27111501"},
          {"", "Agua mineral 600 ml", "27111502"}},
         {kMissing},
         {{"SELECT A.NOMBRE, D.CLAVE FROM DATOS_ADICIONALES D JOIN ARTICULOS A ON A.ARTICULO_ID = D.ELEM_ID "
           "WHERE D.NOM_TABLA = 'ARTICULOS' AND (D.CLAVE STARTING WITH '271115' OR TRIM(D.CLAVE) = '')",
           {{martillo, "27111500"}}}}},
        {"impuestos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // Row 1's martillo must appear, and row 4's Agua mineral 600 ml must not, since row 3
             // ended the data.
             return loadArticleTaxes(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("IEPS 8%"), ""},
          {"", "Cloro 950 ml", B, ""},
          {"", B, "IEPS 8%", ""},
          {"", "Agua mineral 600 ml", "IEPS 8%", ""}},
         {kMissing},
         {{"SELECT A.NOMBRE FROM IMPUESTOS_ARTICULOS T JOIN ARTICULOS A ON A.ARTICULO_ID = T.ARTICULO_ID "
           "JOIN IMPUESTOS I ON I.IMPUESTO_ID = T.IMPUESTO_ID WHERE I.NOMBRE = 'IEPS 8%' AND A.NOMBRE IN "
           "('Martillo de uña 16 oz', 'Agua mineral 600 ml')",
           {{martillo}}}}},
        {"asigna clasificador",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The padded Marca must reuse the stored classifier (one name like Marca), and only
             // Blanco Uno may be assigned.
             return loadClassifierAssignments(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Marca"), padded("Blanco Uno")},
          {"", "Cloro 950 ml", "Marca", B},
          {"", B, "Marca", "Blanco Tres"},
          {"", "Agua mineral 600 ml", "Marca", "Blanco Cuatro"}},
         {kMissing},
         {{"SELECT A.NOMBRE, C.NOMBRE, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
           "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN CLASIFICADORES_CAT C ON C.CLASIFICADOR_ID = "
           "V.CLASIFICADOR_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID WHERE V.VALOR LIKE '%Blanco%'",
           {{martillo, "Marca", "Blanco Uno"}}},
          {"SELECT COUNT(*) FROM CLASIFICADORES_CAT WHERE NOMBRE LIKE '%Marca%'", {{"1"}}}}},
        {"etiquetas",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // One Oferta value must exist afterwards, so the padded label matched instead of
             // adding a second value.
             return loadLabels(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Oferta")},
          {"", "Cloro 950 ml", B},
          {"", B, "Oferta"},
          {"", "Agua mineral 600 ml", "Oferta"}},
         {kMissing},
         {{"SELECT A.NOMBRE, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
           "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID "
           "WHERE V.CLASIFICADOR_ID = 440 AND V.VALOR LIKE '%Oferta%' AND A.NOMBRE IN "
           "('Martillo de uña 16 oz', 'Agua mineral 600 ml')",
           {{martillo, "Oferta"}}},
          {"SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE CLASIFICADOR_ID = 440 AND VALOR LIKE '%Oferta%'",
           {{"1"}}}}},
        {"articulos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The padded key and name come back as ABL-1 and Blanco Uno, and the padded line
             // finds the one REFRESCOS line.
             ArticleMasterOptions o;
             o.path = path;
             return loadArticles(dm, port, log, o);
         },
         {articleRow({{"A", padded("ABL-1")}, {"C", padded("Blanco Uno")}, {"L", padded("REFRESCOS")}}),
          articleRow({{"A", "ABL-2"}, {"C", "Blanco Dos"}, {"D", B}}),
          articleRow({{"A", "ABL-3"}, {"C", B}}),
          articleRow({{"A", "ABL-4"}, {"C", "Blanco Cuatro"}})},
         {kMissing},
         {{"SELECT A.NOMBRE, L.NOMBRE, K.CLAVE_ARTICULO FROM ARTICULOS A JOIN LINEAS_ARTICULOS L ON "
           "L.LINEA_ARTICULO_ID = A.LINEA_ARTICULO_ID JOIN CLAVES_ARTICULOS K ON K.ARTICULO_ID = A.ARTICULO_ID "
           "WHERE A.NOMBRE STARTING WITH 'Blanco' OR A.NOMBRE = ''",
           {{"Blanco Uno", "REFRESCOS", "ABL-1"}}},
          {"SELECT COUNT(*) FROM LINEAS_ARTICULOS WHERE NOMBRE LIKE '%REFRESCOS%'", {{"1"}}}}},
        {"puntos de reorden",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The padded quantities must still parse to 10, 5 and 2. Row 2 blanks the last
             // quantity.
             return loadReorderPoints(dm, port, log, {path, false}, {true});
         },
         {{"", padded(martillo), padded("Almacén general"), "", padded("10"), padded("5"), padded("2")},
          {"", "Cloro 950 ml", "Almacén general", "", "10", "5", B},
          {"", B, "Almacén general", "", "10", "5", "2"},
          {"", "Agua mineral 600 ml", "Almacén general", "", "10", "5", "2"}},
         {kMissing},
         {{"SELECT CAST(N.INVENTARIO_MAXIMO AS INTEGER), CAST(N.PUNTO_REORDEN AS INTEGER), "
           "CAST(N.INVENTARIO_MINIMO AS INTEGER) FROM NIVELES_ARTICULOS N JOIN ARTICULOS A ON A.ARTICULO_ID = "
           "N.ARTICULO_ID JOIN ALMACENES W ON W.ALMACEN_ID = N.ALMACEN_ID WHERE W.NOMBRE = 'Almacén general' AND "
           "A.NOMBRE = 'Martillo de uña 16 oz'",
           {{"10", "5", "2"}}}}},
        {"datos particulares (lee todas las filas)",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // There is no end column here, so read is 4. Row 3's blank name is logged as missing
             // like row 2, and row 4 is stored, sorting first as Agua mineral 600 ml.
             return loadParticularData(dm, port, log, {path, false}, {true});
         },
         {{"", padded(martillo), padded("MARCA_EMPAQUE"), padded("Blanco Uno")},
          {"", "Cloro 950 ml", "MARCA_EMPAQUE", B},
          {"", B, "MARCA_EMPAQUE", "Blanco Tres"},
          {"", "Agua mineral 600 ml", "MARCA_EMPAQUE", "Blanco Cuatro"}},
         {kMissing, "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO"},
         {{"SELECT A.NOMBRE, L.MARCA_EMPAQUE FROM LIBRES_ARTICULOS L JOIN ARTICULOS A ON A.ARTICULO_ID = "
           "L.ARTICULO_ID WHERE L.MARCA_EMPAQUE LIKE '%Blanco%' ORDER BY A.NOMBRE",
           {{"Agua mineral 600 ml", "Blanco Cuatro"}, {martillo, "Blanco Uno"}}}},
         4},
        {"factores de venta (sin columnas obligatorias)",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // With no required columns, lines is empty and row 2 is stored. Row 3's blank name
             // still ends the data, so Agua mineral 600 ml is absent. Factors come back with six
             // decimals, so 1.5 reads as 1.500000.
             return loadSalesFactors(dm, port, log, {path, false});
         },
         {{"", padded(martillo), padded("S"), padded("1.5")},
          {"", "Cloro 950 ml", "S", "2"},
          {"", B, "S", "3"},
          {"", "Agua mineral 600 ml", "S", "4"}},
         {},
         {{"SELECT A.NOMBRE, A.APLICAR_FACTOR_VENTA, A.FACTOR_VENTA FROM ARTICULOS A WHERE A.NOMBRE IN "
           "('Martillo de uña 16 oz', 'Cloro 950 ml', 'Agua mineral 600 ml') AND A.APLICAR_FACTOR_VENTA = 'S' "
           "ORDER BY A.NOMBRE",
           {{"Cloro 950 ml", "S", "2.000000"}, {martillo, "S", "1.500000"}}}}},
        {"juegos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // Row 2 blanks W. Row 1's padded V must still resolve to ABA-001 with 1 unit.
             KitOptions o;
             o.path = path;
             return loadKits(dm, port, log, o);
         },
         {kitRow({{"A", padded("KBL-1")}, {"C", padded("Juego Blanco")}, {"V", padded("ABA-001")}}),
          kitRow({{"A", "KBL-2"}, {"C", "Juego Dos"}, {"W", B}}),
          kitRow({{"A", "KBL-3"}, {"C", B}}),
          kitRow({{"A", "KBL-4"}, {"C", "Juego Cuatro"}})},
         {kMissing},
         {{"SELECT A.NOMBRE, K.CLAVE_ARTICULO, CAST(J.UNIDADES AS INTEGER) FROM JUEGOS_DET J JOIN ARTICULOS A ON "
           "A.ARTICULO_ID = J.ARTICULO_ID JOIN CLAVES_ARTICULOS K ON K.CLAVE_ARTICULO_ID = J.CLAVE_ARTICULO_ID "
           "WHERE A.NOMBRE STARTING WITH 'Juego' OR A.NOMBRE = ''",
           {{"Juego Blanco", "ABA-001", "1"}}}}},
        {"clasificadores (lee todas las filas)",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // There is no end column here either. Rows 2 and 3 are logged with CAMPO OBLIGATORIO
             // NO ENCONTRADO., and row 4 is stored, so Blanco Seis must be absent.
             return loadClassifiers(dm, port, log, {path, false}, {});
         },
         {{padded("Marca"), padded("Marca"), padded("descrita"), padded("Blanco Cinco")},
          {"Marca", "Marca", "", B},
          {B, "Marca", "", "Blanco Seis"},
          {"Marca", "Marca", "", "Blanco Siete"}},
         {"IGNORADO\tLINEA: 2\tCAMPO OBLIGATORIO NO ENCONTRADO.",
          "IGNORADO\tLINEA: 3\tCAMPO OBLIGATORIO NO ENCONTRADO."},
         {{"SELECT C.NOMBRE, V.VALOR FROM CLASIFICADORES_CAT_VALORES V JOIN CLASIFICADORES_CAT C ON "
           "C.CLASIFICADOR_ID = V.CLASIFICADOR_ID WHERE V.VALOR IN ('Blanco Cinco', 'Blanco Seis', 'Blanco Siete') "
           "ORDER BY V.VALOR",
           {{"Marca", "Blanco Cinco"}, {"Marca", "Blanco Siete"}}},
          {"SELECT COUNT(*) FROM CLASIFICADORES_CAT WHERE NOMBRE LIKE '%Marca%'", {{"1"}}}},
         4},
        {"estados",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The padded México must find the stored country.
             return places::loadStates(dm, port, log, {path, false});
         },
         {{padded("Blanco Uno"), padded("BU"), "", padded("México")},
          {"Blanco Dos", B, "", "México"},
          {B, "BT", "", "México"},
          {"Blanco Cuatro", "BC", "", "México"}},
         {kMissing},
         {{"SELECT E.NOMBRE, E.NOMBRE_ABREV, P.NOMBRE FROM ESTADOS E JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID "
           "WHERE E.NOMBRE STARTING WITH 'Blanco' OR E.NOMBRE = ''",
           {{"Blanco Uno", "BU", "México"}}}}},
        {"ciudades",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             // The padded Nuevo León must find the stored state; row 2 blanks it.
             return places::loadCities(dm, port, log, {path, false});
         },
         {{padded("Blanca Uno"), "", padded("Nuevo León")},
          {"Blanca Dos", "", B},
          {B, "", "Nuevo León"},
          {"Blanca Cuatro", "", "Nuevo León"}},
         {kMissing},
         {{"SELECT C.NOMBRE, E.NOMBRE FROM CIUDADES C JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID "
           "WHERE C.NOMBRE STARTING WITH 'Blanca' OR C.NOMBRE = ''",
           {{"Blanca Uno", "Nuevo León"}}}}},
    };
}

// Every case runs in one test body against one company, so each case sees what earlier cases
// wrote. Both classifier cases expect a single Marca.
class BlankCellsTest : public test::DemoCompanyTest {};

TEST_F(BlankCellsTest, EveryLoadTakesACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    for (const BlankCase& c : blankCases()) {
        SCOPED_TRACE(c.label);
        // Clearing per case keeps each case's checks to its own run.
        log.clear();
        port.messages.clear();
        const std::string path = workbook(c.rows, "blancos.xlsx");
        // ASSERT leaves the loop on a failed run, so later cases do not run.
        ASSERT_EQ(c.run(dm, port, log, path), RunResult::Completed) << log.text();
        const auto& lines = log.lines();
        // Expected lines may sit anywhere in the log, among other lines.
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\n" << log.text();
        for (const std::string& line : lines) {
            // The tab after 1 keeps LINEA: 10 and later rows from matching.
            if (line.find("LINEA: 1\t") != std::string::npos) {  // row 1 finds what it names
                EXPECT_EQ(line.find("NO EXISTE"), std::string::npos) << line;
                EXPECT_EQ(line.find("OBLIGATORIO"), std::string::npos) << line;
            }
            if (c.read == 2) {
                EXPECT_EQ(line.find("LINEA: 3"), std::string::npos) << line;
                EXPECT_EQ(line.find("LINEA: 4"), std::string::npos) << line;
            }
        }
        // rowsRead must equal read, which is 4 only for the two loads that read every row.
        ASSERT_TRUE(lastLoadSummary());
        EXPECT_EQ(lastLoadSummary()->rowsRead, c.read);  // 2: row 3 ended the data
        for (const Stored& s : c.stored) EXPECT_EQ(query(s.sql), s.rows) << s.sql << "\n" << log.text();
    }
}

// The same checks run over each policy kind, built from that kind's valid rows.
class BlankCellsPolicyTest : public test::PolicyTest {};

TEST_F(BlankCellsPolicyTest, EveryPolicyLoadTakesACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    for (const test::PolicyKind& kind : test::policyKinds()) {
        SCOPED_TRACE(kind.label);
        log.clear();
        // Rows 2, 3 and 4 all start from the second valid row, so row 4 is a valid row that must
        // stay unread.
        std::vector<std::string> first = kind.validRows[0], missing = kind.validRows[1], end = kind.validRows[1];
        // Only filled cells are padded. A padded empty cell would become a cell of blanks, which
        // in A would end the data.
        for (std::string& cell : first)
            if (!cell.empty()) cell = padded(cell);
        missing[2] = B;  // C, the target, is required in every policy
        end[0] = B;      // A, the type, ends the data
        // The request and details both take this name, which differs per kind.
        const std::string name = "BLANCOS " + kind.label;
        ASSERT_EQ(kind.run(dm, port, log, request({first, missing, end, kind.validRows[1]}, name)),
                  RunResult::Completed)
            << log.text();
        const auto& lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), kMissing), lines.end()) << log.text();
        // No log line may concern row 1.
        for (const std::string& line : lines) EXPECT_EQ(line.find("LINEA: 1\t"), std::string::npos) << line;
        EXPECT_EQ(details(kind, name), 1);  // row 1 found its target; rows 3 and 4 were not read
        ASSERT_TRUE(lastLoadSummary());
        EXPECT_EQ(lastLoadSummary()->rowsRead, 2);
    }
}

// The document imports share one walk; the two inventory windows show it.
const Rows kImportRows{{"", padded("Cloro 950 ml"), padded("2"), padded("1")},
                       {"", "Agua mineral 600 ml", B, "1"},
                       {"", B, "5", "1"},
                       {"", "Café soluble 200 g", "1", "1"}};
// Reads the lines of the document with the highest id, so each window sees only its own import:
// Cloro 950 ml with 2 units.
const char* kImportedLines = "SELECT A.NOMBRE, CAST(D.UNIDADES AS INTEGER) FROM DOCTOS_IN_DET D JOIN ARTICULOS A ON "
                             "A.ARTICULO_ID = D.ARTICULO_ID WHERE D.DOCTO_IN_ID = (SELECT MAX(DOCTO_IN_ID) FROM DOCTOS_IN)";

class BlankCellsEntryTest : public test::InventoryTest<documents::InventoryEntryWindow> {};

TEST_F(BlankCellsEntryTest, TheInventoryEntryTakesACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    // Concept, warehouse and folio are set directly on the window's fields before the import.
    window.dbConcepto = 27;
    window.dbAlmacen = 19;
    window.edFolio = "b1";
    ASSERT_EQ(import(kImportRows), documents::ImportResult::Completed);
    // The log must be exactly kMissing, then TERMINADO: nothing for row 1 and nothing past row 2.
    EXPECT_EQ(window.mLog.lines(), (std::vector<std::string>{kMissing, "TERMINADO"}));
    EXPECT_EQ(query(kImportedLines), (Rows{{"Cloro 950 ml", "2"}}));
}

class BlankCellsExitTest : public test::InventoryTest<documents::InventoryExitWindow> {};

TEST_F(BlankCellsExitTest, TheInventoryExitTakesACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    // moveFocus becomes a lambda that ignores its argument, and concept and warehouse are chosen
    // through the close-up handlers.
    window.moveFocus = [](const char*) {};
    window.dbConceptoCloseUp(35);
    window.dbAlmacenCloseUp(19);
    window.edFolio = "b1";
    ASSERT_EQ(import(kImportRows), documents::ImportResult::Completed) << window.mLog.text();
    // Only the first line is compared exactly; the loop below rejects any line about row 1.
    EXPECT_EQ(lines.front(), kMissing);
    for (const std::string& line : lines) EXPECT_EQ(line.find("LINEA: 1\t"), std::string::npos) << line;
    EXPECT_EQ(query(kImportedLines), (Rows{{"Cloro 950 ml", "2"}}));
}

}  // namespace
}  // namespace velmora

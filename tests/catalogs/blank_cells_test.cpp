// One rule for blank cells across every load and document import: a cell of only blanks
// (spaces, tabs, line breaks, no-break spaces) ends the data in the end column, is missing
// in a required column, and a name written with blanks around it finds the stored record.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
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
#include "policies/promotion.h"

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

using test::Cells;
using test::Rows;

// Blanks as other programs write them around and instead of a text.
const std::string B = " \xC2\xA0\t";
std::string padded(const std::string& text) { return B + text + B; }

struct Stored {
    std::string sql;
    Rows rows;
};

using Run = std::function<RunResult(Tdm&, UserPort&, LoadLog&, const std::string& path)>;

struct BlankCase {
    std::string label;
    Run run;
    // Row 1: names with blanks around them; row 2: a required cell of blanks; row 3: the
    // end column of blanks; row 4: a valid row that must not be read.
    Rows rows;
    std::string missingLine;                   // the line row 2 gets
    std::vector<Stored> stored;                // queries and what they give after the run
};

std::vector<std::string> client(const Cells& changes) { return test::clientRow(changes); }
std::vector<std::string> supplier(const Cells& changes) { return test::supplierRow(changes); }

const char* kMissing = "IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO OBLIGATORIO";

std::vector<BlankCase> blankCases() {
    using namespace articles;
    using namespace partners;
    const std::string martillo = "Martillo de uña 16 oz";
    return {
        {"clientes",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadClients(dm, port, log, {path, false}, ClientMode::Load);
         },
         {client({{"A", "KB-1"}, {"C", padded("Blanco Uno")}, {"H", padded("CONTADO")}, {"AI", padded("M")}}),
          client({{"A", "KB-2"}, {"C", "Blanco Dos"}, {"AI", B}}),
          client({{"A", "KB-3"}, {"C", B}}),
          client({{"A", "KB-4"}, {"C", "Blanco Cuatro"}})},
         kMissing,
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
         kMissing,
         {{"SELECT P.NOMBRE, P.RFC_CURP, C.NOMBRE, M.NOMBRE FROM PROVEEDORES P JOIN CONDICIONES_PAGO_CP C ON "
           "C.COND_PAGO_ID = P.COND_PAGO_ID JOIN MONEDAS M ON M.MONEDA_ID = P.MONEDA_ID "
           "WHERE P.NOMBRE STARTING WITH 'Blanco' OR P.NOMBRE = ''",
           {{"Blanco Uno", "BUN010101AAA", "CONTADO", "Peso mexicano"}}},
          {"SELECT COUNT(*) FROM CONDICIONES_PAGO_CP WHERE NOMBRE LIKE '%CONTADO%'", {{"1"}}}}},
        {"rfc lco",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadRfcLco(dm, port, log, {path, false});
         },
         {{padded("BBB010101AA1"), padded("FISCAL BLANCO"), padded("01000"), padded("T")},
          {"BBB010101AA2", "FISCAL DOS", "01000", B},
          {B, "FISCAL TRES", "01000", "T"},
          {"BBB010101AA4", "FISCAL CUATRO", "01000", "T"}},
         "IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO",
         {{"SELECT RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION FROM RFCS_LCO "
           "WHERE NOMBRE_FISCAL LIKE 'FISCAL%' OR RFC = ''",
           {{"BBB010101AA1", "FISCAL BLANCO", "01000", "T"}}}}},
        {"paises",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return places::loadCountries(dm, port, log, {path, false});
         },
         {{padded("Blanco Uno"), padded("BU")}, {"Blanco Dos", B}, {B, "BT"}, {"Blanco Cuatro", "BC"}},
         kMissing,
         {{"SELECT NOMBRE, NOMBRE_ABREV FROM PAISES WHERE NOMBRE STARTING WITH 'Blanco' OR NOMBRE = ''",
           {{"Blanco Uno", "BU"}}}}},
        {"precios",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             PriceLoadOptions o;
             o.user = "SUPERVISOR";
             o.updateExisting = true;
             return loadPrices(dm, port, log, {path, false}, o);
         },
         {{"", padded("Café soluble 200 g"), padded("Mayoreo"), padded("81")},
          {"", "Café soluble 200 g", "Mayoreo", B},
          {"", B, "Mayoreo", "82"},
          {"", "Agua mineral 600 ml", "Mayoreo", "83"}},
         kMissing,
         {{"SELECT A.NOMBRE, CAST(P.PRECIO AS INTEGER) FROM PRECIOS_ARTICULOS P JOIN ARTICULOS A ON A.ARTICULO_ID = "
           "P.ARTICULO_ID WHERE P.PRECIO BETWEEN 81 AND 83",
           {{"Café soluble 200 g", "81"}}}}},
        {"claves de articulos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadArticleKeys(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Código de barras"), padded("BLK-1")},
          {"", martillo, "Código de barras", B},
          {"", B, "Código de barras", "BLK-3"},
          {"", "Cloro 950 ml", "Código de barras", "BLK-4"}},
         kMissing,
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
         kMissing,
         {{"SELECT A.NOMBRE, D.CLAVE FROM DATOS_ADICIONALES D JOIN ARTICULOS A ON A.ARTICULO_ID = D.ELEM_ID "
           "WHERE D.NOM_TABLA = 'ARTICULOS' AND (D.CLAVE STARTING WITH '271115' OR TRIM(D.CLAVE) = '')",
           {{martillo, "27111500"}}}}},
        {"impuestos",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadArticleTaxes(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("IEPS 8%"), ""},
          {"", "Cloro 950 ml", B, ""},
          {"", B, "IEPS 8%", ""},
          {"", "Agua mineral 600 ml", "IEPS 8%", ""}},
         kMissing,
         {{"SELECT A.NOMBRE FROM IMPUESTOS_ARTICULOS T JOIN ARTICULOS A ON A.ARTICULO_ID = T.ARTICULO_ID "
           "JOIN IMPUESTOS I ON I.IMPUESTO_ID = T.IMPUESTO_ID WHERE I.NOMBRE = 'IEPS 8%' AND A.NOMBRE IN "
           "('Martillo de uña 16 oz', 'Agua mineral 600 ml')",
           {{martillo}}}}},
        {"asigna clasificador",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadClassifierAssignments(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Marca"), padded("Blanco Uno")},
          {"", "Cloro 950 ml", "Marca", B},
          {"", B, "Marca", "Blanco Tres"},
          {"", "Agua mineral 600 ml", "Marca", "Blanco Cuatro"}},
         kMissing,
         {{"SELECT A.NOMBRE, C.NOMBRE, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
           "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN CLASIFICADORES_CAT C ON C.CLASIFICADOR_ID = "
           "V.CLASIFICADOR_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID WHERE V.VALOR LIKE '%Blanco%'",
           {{martillo, "Marca", "Blanco Uno"}}},
          {"SELECT COUNT(*) FROM CLASIFICADORES_CAT WHERE NOMBRE LIKE '%Marca%'", {{"1"}}}}},
        {"etiquetas",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadLabels(dm, port, log, {path, false}, {});
         },
         {{"", padded(martillo), padded("Oferta")},
          {"", "Cloro 950 ml", B},
          {"", B, "Oferta"},
          {"", "Agua mineral 600 ml", "Oferta"}},
         kMissing,
         {{"SELECT A.NOMBRE, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
           "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID "
           "WHERE V.CLASIFICADOR_ID = 440 AND V.VALOR LIKE '%Oferta%' AND A.NOMBRE IN "
           "('Martillo de uña 16 oz', 'Agua mineral 600 ml')",
           {{martillo, "Oferta"}}},
          {"SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE CLASIFICADOR_ID = 440 AND VALOR LIKE '%Oferta%'",
           {{"1"}}}}},
        {"politica de promocion",
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             policies::PromotionOptions o;
             o.policy = {path, "PROMO BLANCOS", false, false};
             o.allLists = true;
             o.generalDiscount = "5";
             return policies::loadPromotionPolicy(dm, port, log, o);
         },
         {{padded("A"), "", padded("Refresco de cola 2 L"), padded("Mayoreo"), padded("15")},
          {"A", "", "Agua mineral 600 ml", "", B},
          {B, "", "Cloro 950 ml", "", "5"},
          {"A", "", "Cloro 950 ml", "", "5"}},
         "IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO OBLIGATORIO",
         {{"SELECT A.NOMBRE, D.PRECIO_EMPRESA_ID, D.DESCUENTO FROM DSCTOS_PROMO_ARTS D JOIN ARTICULOS A ON "
           "A.ARTICULO_ID = D.ARTICULO_ID JOIN POLITICAS_DSCTOS_PROMOCION P ON P.POLITICA_DSCTO_PROMO_ID = "
           "D.POLITICA_DSCTO_PROMO_ID WHERE P.NOMBRE = 'PROMO BLANCOS'",
           {{"Refresco de cola 2 L", "190", "15.000000"}}}}},
    };
}

class BlankCellsTest : public test::DemoCompanyTest {};

TEST_F(BlankCellsTest, EveryLoadTakesACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    for (const BlankCase& c : blankCases()) {
        SCOPED_TRACE(c.label);
        log.clear();
        port.messages.clear();
        const std::string path = workbook(c.rows, "blancos.xlsx");
        ASSERT_EQ(c.run(dm, port, log, path), RunResult::Completed) << log.text();
        const auto& lines = log.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.missingLine), lines.end()) << log.text();
        for (const std::string& line : lines) {
            if (line.find("LINEA: 1\t") != std::string::npos)  // row 1 goes through
                EXPECT_EQ(line.find("IGNORADO"), std::string::npos) << line;
            EXPECT_EQ(line.find("LINEA: 3"), std::string::npos) << line;
            EXPECT_EQ(line.find("LINEA: 4"), std::string::npos) << line;
        }
        ASSERT_TRUE(lastLoadSummary());
        EXPECT_EQ(lastLoadSummary()->rowsRead, 2);  // row 3 ended the data
        for (const Stored& s : c.stored) EXPECT_EQ(query(s.sql), s.rows) << s.sql << "\n" << log.text();
    }
}

class BlankCellsImportTest : public test::InventoryTest<documents::InventoryEntryWindow> {};

TEST_F(BlankCellsImportTest, TheDocumentImportsTakeACellOfBlanksAsEmptyAndANameWithBlanksAsTheName) {
    window.dbConcepto = 27;
    window.dbAlmacen = 19;
    window.edFolio = "b1";
    ASSERT_EQ(import({{"", padded("Cloro 950 ml"), padded("2")},
                      {"", "Agua mineral 600 ml", B},
                      {"", B, "5"},
                      {"", "Café soluble 200 g", "1"}}),
              documents::ImportResult::Completed);
    EXPECT_EQ(window.mLog.lines(),
              (std::vector<std::string>{"IGNORADO\tLINEA: 2\tFALTA ALGUN CAMPO OBLIGATORIO", "TERMINADO"}));
    EXPECT_EQ(query("SELECT A.NOMBRE, CAST(D.UNIDADES AS INTEGER) FROM DOCTOS_IN_DET D JOIN ARTICULOS A ON "
                    "A.ARTICULO_ID = D.ARTICULO_ID WHERE D.DOCTO_IN_ID = (SELECT MAX(DOCTO_IN_ID) FROM DOCTOS_IN)"),
              (Rows{{"Cloro 950 ml", "2"}}));
}

}  // namespace
}  // namespace velmora

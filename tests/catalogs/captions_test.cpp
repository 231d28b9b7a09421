// Every load with a header box and every import whose row 1 may be a header: the
// template's columns shuffled, under captions of the user's own, with a notes column and a
// total column added, load exactly what the template's own order loads.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
#include "frame/column_match.h"
#include "frame/load_extras.h"
#include "tests/catalogs/partner_fixture.h"
#include "tests/documents/inventory_fixture.h"

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

using test::Cells;
using test::Rows;

using Run = std::function<RunResult(Tdm&, UserPort&, LoadLog&, const std::string& path)>;

// One load under test: the template whose captions and width shape both workbooks, a runner that
// calls the load with row 1 read as a header, the data rows, and a query whose result must change
// from the fresh demo company and match between the two layouts.
struct CaptionCase {
    std::string label;
    const LoadTemplate* loadTemplate;
    Run run;          // with the header box ticked
    Rows rows;        // data rows in the template's order
    std::string sql;  // what the rows stored
};

// Article name shared by the reorder, particular data, sales factor, key, classifier and label
// cases.
const std::string kMartillo = "Martillo de uña 16 oz";

// Hands fixed base cells keyed by column letter, plus the case's own changes, to test::templateRow
// so each case lists only the cells it cares about.
std::vector<std::string> articleRow(const Cells& changes) {
    static const Cells base{{"D", "PIEZA"}, {"E", "CAJA"}, {"F", "12"}, {"H", "S"}, {"K", "N"}, {"O", "A"}, {"S", "16"}};
    return test::templateRow(34, base, changes);
}
std::vector<std::string> kitRow(const Cells& changes) {
    static const Cells base{{"D", "PAQUETE"}, {"E", "N"}, {"J", "A"}, {"N", "16"}, {"V", "ABA-001"}, {"W", "1"}};
    return test::templateRow(31, base, changes);
}

// In every case the second row blanks a cell, holds a non-number such as "x" or "no", or names an
// article that does not exist, so the compared logs cover whatever those rows produce and not only
// clean stores.
std::vector<CaptionCase> captionCases() {
    using namespace articles;
    using namespace partners;
    return {
        {"articulos", &kArticleTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             ArticleMasterOptions o;
             o.path = path;
             // The header flag is what lets row 1 be read as captions; the other cases pass it as
             // the second member of the braced path-and-flag pair.
             o.header = true;
             return loadArticles(dm, port, log, o);
         },
         {articleRow({{"A", "CAP-1"}, {"C", "Caption Uno"}, {"L", "REFRESCOS"}, {"T", "12.5"}}),
          articleRow({{"A", "CAP-2"}, {"C", "Caption Dos"}, {"D", ""}})},
         "SELECT A.NOMBRE, A.UNIDAD_VENTA, L.NOMBRE FROM ARTICULOS A JOIN LINEAS_ARTICULOS L ON "
         "L.LINEA_ARTICULO_ID = A.LINEA_ARTICULO_ID WHERE A.NOMBRE STARTING WITH 'Caption' ORDER BY 1"},
        {"juegos", &kKitTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             KitOptions o;
             o.path = path;
             o.header = true;
             return loadKits(dm, port, log, o);
         },
         {kitRow({{"A", "KCAP-1"}, {"C", "Juego Caption"}}), kitRow({{"A", "KCAP-2"}, {"C", "Juego Dos"}, {"W", ""}})},
         "SELECT A.NOMBRE, K.CLAVE_ARTICULO, CAST(J.UNIDADES AS INTEGER) FROM JUEGOS_DET J JOIN ARTICULOS A ON "
         "A.ARTICULO_ID = J.ARTICULO_ID JOIN CLAVES_ARTICULOS K ON K.CLAVE_ARTICULO_ID = J.CLAVE_ARTICULO_ID "
         "WHERE A.NOMBRE STARTING WITH 'Juego' ORDER BY 1"},
        {"precios", &kPriceTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             PriceLoadOptions o;
             o.user = "SUPERVISOR";
             o.updateExisting = true;
             // The braced pair is the workbook path and the header flag; both runs of a case use
             // the same options.
             return loadPrices(dm, port, log, {path, true}, o);
         },
         {{"", "Café soluble 200 g", "Mayoreo", "81", "", "", ""}, {"", "Agua mineral 600 ml", "Mayoreo", "x"}},
         "SELECT A.NOMBRE, CAST(P.PRECIO AS INTEGER) FROM PRECIOS_ARTICULOS P JOIN ARTICULOS A ON A.ARTICULO_ID = "
         "P.ARTICULO_ID ORDER BY 1, 2"},
        {"reorden", &kReorderTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadReorderPoints(dm, port, log, {path, true}, {true});
         },
         {{"", kMartillo, "Almacén general", "P-1", "10", "5", "2"}, {"", "Cloro 950 ml", "Almacén general", "", "1"}},
         "SELECT A.NOMBRE, N.LOCALIZACION, CAST(N.INVENTARIO_MAXIMO AS INTEGER), CAST(N.INVENTARIO_MINIMO AS INTEGER) "
         "FROM NIVELES_ARTICULOS N JOIN ARTICULOS A ON A.ARTICULO_ID = N.ARTICULO_ID ORDER BY 1, 2"},
        {"datos particulares", &kParticularDataTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadParticularData(dm, port, log, {path, true}, {true});
         },
         {{"", kMartillo, "MARCA_EMPAQUE", "Caption Uno"}, {"", "Cloro 950 ml", "MARCA_EMPAQUE", ""}},
         "SELECT A.NOMBRE, L.MARCA_EMPAQUE FROM LIBRES_ARTICULOS L JOIN ARTICULOS A ON A.ARTICULO_ID = "
         "L.ARTICULO_ID ORDER BY 1"},
        {"factores", &kSalesFactorTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadSalesFactors(dm, port, log, {path, true});
         },
         {{"", kMartillo, "S", "1.5"}, {"", "Cloro 950 ml", "S", "no"}},
         "SELECT A.NOMBRE, A.APLICAR_FACTOR_VENTA, A.FACTOR_VENTA FROM ARTICULOS A ORDER BY 1"},
        {"claves", &kArticleKeyTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadArticleKeys(dm, port, log, {path, true}, {});
         },
         {{"", kMartillo, "Código de barras", "CAP-K1"}, {"", "No existe", "Código de barras", "CAP-K2"}},
         "SELECT K.CLAVE_ARTICULO, K.ARTICULO_ID FROM CLAVES_ARTICULOS K ORDER BY 1"},
        {"asignar clasificadores", &kClassifierAssignmentTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadClassifierAssignments(dm, port, log, {path, true}, {});
         },
         {{"", kMartillo, "Marca", "Caption Uno"}, {"", "Cloro 950 ml", "Marca", ""}},
         "SELECT E.ELEMENTO_ID, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
         "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID ORDER BY 1, 2"},
        {"etiquetas", &kLabelTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadLabels(dm, port, log, {path, true}, {});
         },
         {{"", kMartillo, "Oferta"}, {"", "No existe", "Oferta"}},
         "SELECT E.ELEMENTO_ID, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
         "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID ORDER BY 1, 2"},
        {"clientes", &kClientTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadClients(dm, port, log, {path, true}, ClientMode::Load);
         },
         {test::clientRow({{"A", "KC-1"}, {"C", "Caption Uno"}, {"S", "Reforma"}, {"AD", "06600"}}),
          test::clientRow({{"A", "KC-2"}, {"C", "Caption Dos"}, {"F", ""}})},
         "SELECT C.NOMBRE, D.CALLE, D.CODIGO_POSTAL FROM CLIENTES C LEFT JOIN DIRS_CLIENTES D ON D.CLIENTE_ID = "
         "C.CLIENTE_ID WHERE C.NOMBRE STARTING WITH 'Caption' ORDER BY 1"},
        {"proveedores", &kSupplierTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadSuppliers(dm, port, log, {path, true});
         },
         {test::supplierRow({{"A", "Caption Uno"}, {"B", "PC-1"}, {"AB", "06600"}}),
          test::supplierRow({{"A", "Caption Dos"}, {"G", ""}})},
         "SELECT P.NOMBRE, P.RFC_CURP, P.LIMITE_CREDITO FROM PROVEEDORES P WHERE P.NOMBRE STARTING WITH 'Caption' "
         "ORDER BY 1"},
        {"rfc lco", &kRfcLcoTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return loadRfcLco(dm, port, log, {path, true});
         },
         {{"CAP010101AA1", "FISCAL UNO", "01000", "T"}, {"CAP010101AA2", "FISCAL DOS", "01000", ""}},
         "SELECT RFC, NOMBRE_FISCAL, DOMICILIO_FISCAL, ESTATUS_VERIFICACION FROM RFCS_LCO ORDER BY 1"},
        {"paises", &places::kCountryTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return places::loadCountries(dm, port, log, {path, true});
         },
         {{"Caption Uno", "CU", "X1"}, {"Caption Dos", ""}},
         "SELECT NOMBRE, NOMBRE_ABREV, CLAVE_FISCAL FROM PAISES ORDER BY 1"},
        {"estados", &places::kStateTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return places::loadStates(dm, port, log, {path, true});
         },
         {{"Caption Uno", "CU", "", "México"}, {"Caption Dos", "CD", "", ""}},
         "SELECT E.NOMBRE, E.NOMBRE_ABREV, P.NOMBRE FROM ESTADOS E JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID ORDER BY 1"},
        {"ciudades", &places::kCityTemplate,
         [](Tdm& dm, UserPort& port, LoadLog& log, const std::string& path) {
             return places::loadCities(dm, port, log, {path, true});
         },
         {{"Caption Uno", "", "Nuevo León"}, {"Caption Dos", "", ""}},
         "SELECT C.NOMBRE, E.NOMBRE FROM CIUDADES C JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID ORDER BY 1"},
    };
}

// A workbook in the template's order under the template's own captions, and the same
// columns in reverse under their names written the user's way (lower case, no "[X]", no
// marks), with a notes column first and a total column last.
struct Layouts {
    // Both hold a header row first, then one row per data row, with the data in matching order.
    Rows ordered, shuffled;
};

// Example with three captions a, b, c and the row {"x", "y"}: ordered gets {a, b, c} and {"x",
// "y", ""}; shuffled gets {"Notas", name(c), name(b), name(a), "Total"} and {"nota 1", "", "y",
// "x", "100"}, so each value sits two columns away or more from its template letter.
Layouts layouts(const LoadTemplate& t, const Rows& rows) {
    const std::vector<sheet::HeaderCell> header = templateHeader(t);
    const std::size_t width = header.size();
    Layouts out;
    std::vector<std::string> captions, userCaptions{"Notas"};
    for (const auto& cell : header) captions.push_back(cell.caption);
    // The c-- > 0 form visits width-1 down to 0 and does nothing when width is 0, without the
    // unsigned index wrapping.
    for (std::size_t c = width; c-- > 0;) {
        std::string name = columnName(header[c].caption);
        // Each byte goes through unsigned char because std::tolower is undefined for negative char
        // values, which bytes of accented UTF-8 letters would give.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        userCaptions.push_back(name);
    }
    userCaptions.push_back("Total");
    out.ordered.push_back(captions);
    out.shuffled.push_back(userCaptions);
    int n = 0;
    // The row is a copy, so resizing leaves the case's rows alone; resize pads short rows such as
    // the four-cell price row with empty cells and cuts longer ones, so every row has the
    // template's width.
    for (std::vector<std::string> row : rows) {
        row.resize(width);
        out.ordered.push_back(row);
        // n starts from 1, giving notes "nota 1", "nota 2" and totals "100", "200": real-looking
        // values that must still be reported as unused columns.
        std::vector<std::string> user{"nota " + std::to_string(++n)};
        for (std::size_t c = width; c-- > 0;) user.push_back(row[c]);
        user.push_back(std::to_string(n * 100));
        out.shuffled.push_back(user);
    }
    return out;
}

// rfind with position 0 is a starts-with test; the column map and unused column lines are the only
// ones allowed to differ between the two layouts.
std::vector<std::string> withoutColumnLines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("COLUMNAS: ", 0) != 0 && line.rfind("COLUMNA SIN USAR: ", 0) != 0) out.push_back(line);
    return out;
}

class CaptionsTest : public test::DemoCompanyTest {};

TEST_F(CaptionsTest, EveryLoadReadsAShuffledWorkbookByItsCaptionsAsItReadsTheTemplatesOrder) {
    // Each case runs twice on a freshly reopened demo company, so the second run never sees what
    // the first stored; an ASSERT failure returns from the whole test and skips the cases after
    // it.
    for (const CaptionCase& c : captionCases()) {
        SCOPED_TRACE(c.label);
        const Layouts books = layouts(*c.loadTemplate, c.rows);
        reopenDemoCompany();
        log.clear();
        // Without this baseline two equal results could mean both loads stored nothing.
        const Rows before = query(c.sql);
        ASSERT_EQ(c.run(dm, port, log, workbook(books.ordered, "plantilla.xlsx")), RunResult::Completed) << log.text();
        const std::vector<std::string> orderedLines = log.lines();
        const Rows orderedStored = query(c.sql);
        EXPECT_NE(orderedStored, before);  // the rows stored something to compare
        // The template's own order: the letters decide and the log says nothing new.
        EXPECT_EQ(withoutColumnLines(orderedLines), orderedLines);

        reopenDemoCompany();
        log.clear();
        ASSERT_EQ(c.run(dm, port, log, workbook(books.shuffled, "propio.xlsx")), RunResult::Completed) << log.text();
        const std::vector<std::string> shuffledLines = log.lines();
        // Every other line, with its line numbers and rejections, must be the same: both workbooks
        // have the header in row 1, so data lines number alike.
        EXPECT_EQ(withoutColumnLines(shuffledLines), withoutColumnLines(orderedLines));
        EXPECT_EQ(query(c.sql), orderedStored);
        // The notes and total columns are named as unused, with their letters.
        const std::string total = "COLUMNA SIN USAR: Total (" +
                                  sheet::ColumnLetters(static_cast<uint32_t>(books.shuffled[0].size() - 1)) + ")";
        EXPECT_NE(std::find(shuffledLines.begin(), shuffledLines.end(), "COLUMNA SIN USAR: Notas (A)"),
                  shuffledLines.end());
        EXPECT_NE(std::find(shuffledLines.begin(), shuffledLines.end(), total), shuffledLines.end());
    }
}

TEST_F(CaptionsTest, AMissingRequiredCaptionEndsTheRunBeforeAnyRowWithNothingStored) {
    const Rows rows{{"Notas", "Abreviatura", "Clave fiscal"}, {"x", "FA", "F1"}};  // no PAIS, the key
    const Rows reversed{{"Abreviatura", "Notas", "País"}, {"FA", "x", "Faltalandia"}};
    // Moved away from its letter, a column says the header is the user's own: PAIS must be there.
    ASSERT_EQ(places::loadCountries(dm, port, log, {workbook({{"Clave fiscal", "Abreviatura"}, {"F1", "FA"}}), true}),
              RunResult::Failed);
    EXPECT_EQ(port.messages.back().text, "Ocurrio un error\r\rError: Falta la columna PAIS");
    // The column map is still logged before the failure, listing only the two columns it found.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"COLUMNAS: NOMBRE ABREVIADO=B, CLAVE FISCAL=A"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE_ABREV = 'FA' OR CLAVE_FISCAL = 'F1'"), 0);
    // Nothing moved: the template's letters decide, as they always did.
    ASSERT_EQ(places::loadCountries(dm, port, log, {workbook(rows), true}), RunResult::Completed) << log.text();
    EXPECT_EQ(value("SELECT NOMBRE FROM PAISES WHERE NOMBRE_ABREV = 'FA'"), "x");
    // Abreviatura in A is off its letter, so captions decide: País is found in C, Notas is left
    // out and, with no fiscal key caption, CLAVE FISCAL is absent from the map.
    ASSERT_EQ(places::loadCountries(dm, port, log, {workbook(reversed), true}), RunResult::Completed) << log.text();
    EXPECT_EQ(log.lines().front(), "COLUMNAS: PAIS=C, NOMBRE ABREVIADO=A");
    EXPECT_EQ(value("SELECT NOMBRE_ABREV FROM PAISES WHERE NOMBRE = 'Faltalandia'"), "FA");
}

TEST_F(CaptionsTest, AnOutcomeCopyKeepsTheUsersLayoutAndADryRunStoresNothing) {
    const Rows rows{{"Notas", "Abrev", "País", "Total"}, {"uno", "R1", "Resultalandia", "5"}, {"dos", "", "Sinabrev", "6"}};
    LoadExtras extras;
    extras.outcomePath = (folder / "resultado.xlsx").string();
    // Names the caption that stands for NOMBRE ABREVIADO, since "Abrev" is not written the way the
    // template writes it.
    extras.columns = {{"NOMBRE ABREVIADO", "Abrev"}};
    {
        // Both scopes end at the closing brace, so the outcome path, the column names and the dry
        // run apply only to the load inside the block.
        ScopedLoadExtras scope(extras);
        extras.dryRun = true;
        ScopedLoadExtras dry(extras);
        ASSERT_EQ(places::loadCountries(dm, port, log, {workbook(rows), true}), RunResult::Completed) << log.text();
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Resultalandia'"), 0);
    const Rows copy = test::readWorkbook(folder / "resultado.xlsx");
    ASSERT_EQ(copy.size(), 3u);
    // The copy keeps the user's columns in the user's order and appends a RESULTADO column; the
    // first row reads CARGADO even though the dry run stored nothing.
    EXPECT_EQ(copy[0], (std::vector<std::string>{"Notas", "Abrev", "País", "Total", "RESULTADO"}));
    EXPECT_EQ(copy[1], (std::vector<std::string>{"uno", "R1", "Resultalandia", "5", "CARGADO"}));
    // The second row lacks its abbreviation, a required field, so it is marked ignored with the
    // reason after a tab.
    EXPECT_EQ(copy[2], (std::vector<std::string>{"dos", "", "Sinabrev", "6", "IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO"}));
}

// The inventory windows: the same document from both layouts.
class CaptionsEntryTest : public test::InventoryTest<documents::InventoryEntryWindow> {};

TEST_F(CaptionsEntryTest, TheInventoryEntryReadsAShuffledWorkbookByItsCaptions) {
    window.dbConcepto = 27;
    window.dbAlmacen = 19;
    const Rows rows{{"", "Cloro 950 ml", "2", "1.5"}, {"", "Agua mineral 600 ml", "0", "1"}, {"", "Café soluble 200 g", "3", ""}};
    // The entry window's own column list shapes both layouts, as the templates do for the catalog
    // loads.
    const Layouts books = layouts(documents::kEntryColumns, rows);
    const char* stored = "SELECT A.NOMBRE, CAST(D.UNIDADES AS INTEGER), D.COSTO_UNITARIO FROM DOCTOS_IN_DET D JOIN "
                         "ARTICULOS A ON A.ARTICULO_ID = D.ARTICULO_ID WHERE D.DOCTO_IN_ID = (SELECT MAX(DOCTO_IN_ID) "
                         "FROM DOCTOS_IN) ORDER BY 1";
    // A distinct folio per import gives each layout its own document; the query reads the newest
    // one through MAX(DOCTO_IN_ID).
    window.edFolio = "c1";
    ASSERT_EQ(import(books.ordered, true), documents::ImportResult::Completed) << window.mLog.text();
    const auto orderedLines = window.mLog.lines();
    const Rows orderedStored = query(stored);
    // One of the three rows is not stored, so the compared logs also cover its rejection.
    ASSERT_EQ(orderedStored.size(), 2u);
    window.mLog.clear();
    window.edFolio = "c2";
    ASSERT_EQ(import(books.shuffled, true), documents::ImportResult::Completed) << window.mLog.text();
    EXPECT_EQ(withoutColumnLines(window.mLog.lines()), withoutColumnLines(orderedLines));
    EXPECT_EQ(window.mLog.lines().front(), "COLUMNAS: CLAVE=I, ARTICULO=H, UNIDADES=G, COSTO=F, TIPO SEGUIMIENTO=E, "
                                           "PEDIMENTO=D, FECHA=C, ADUANA=B");
    EXPECT_EQ(query(stored), orderedStored);
}

class CaptionsExitTest : public test::InventoryTest<documents::InventoryExitWindow> {};

TEST_F(CaptionsExitTest, TheInventoryExitEndsBeforeAnyRowWhenARequiredCaptionIsMissing) {
    // A no-op focus callback keeps the close-up handlers below from calling into a real window.
    window.moveFocus = [](const char*) {};
    window.dbConceptoCloseUp(35);
    window.dbAlmacenCloseUp(19);
    window.edFolio = "c1";
    // Counted first so the failed import can be shown to add no document.
    const std::int64_t documents = count("SELECT COUNT(*) FROM DOCTOS_IN");
    // Without a caption for UNIDADES the import fails before any document is written.
    ASSERT_EQ(import({{"Costo", "Descripción", "Notas"}, {"1", "Cloro 950 ml", "x"}}, true),
              documents::ImportResult::Failed);
    EXPECT_EQ(port.messages.back().text, "Ocurrio un error\r\rError: Falta la columna UNIDADES");
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_IN"), documents);
    // The same workbook with the column: read by caption.
    window.edFolio = "c2";
    // Here the Cantidad caption is read as UNIDADES, and the stored quantity comes from that
    // column.
    ASSERT_EQ(import({{"Costo", "Descripción", "Cantidad"}, {"1", "Cloro 950 ml", "4"}}, true),
              documents::ImportResult::Completed)
        << window.mLog.text();
    EXPECT_EQ(value("SELECT CAST(D.UNIDADES AS INTEGER) FROM DOCTOS_IN_DET D WHERE D.DOCTO_IN_ID = "
                    "(SELECT MAX(DOCTO_IN_ID) FROM DOCTOS_IN)"),
              "4");
}

}  // namespace
}  // namespace velmora

// The window "Entrada de inventario" on copies of the demo company: the walk and its log,
// the header and its lines, customs entries, the commit points and the log file.
#include "tests/documents/inventory_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;
using documents::ImportResult;
using Lines = std::vector<std::string>;

// Each test gets an entry window from the inventory fixture with concept 27, warehouse 19 and
// folio "a12" already chosen, so a test sets only the choice it checks.
class EntryTest : public test::InventoryTest<documents::InventoryEntryWindow> {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        window.dbConcepto = 27;  // Entrada por ajuste
        window.dbAlmacen = 19;
        // The typed folio "a12" is stored justified as "A00000012", and later tests look the
        // header up by that stored form.
        window.edFolio = "a12";
    }
    // The run's header is taken as the one with the largest DOCTO_IN_ID. The id comes back as text
    // so it can be spliced straight into the SQL of the queries that follow.
    std::string lastDocument() { return value("SELECT MAX(DOCTO_IN_ID) FROM DOCTOS_IN"); }
};

// The box every completed run shows: empty caption and information icon. Tests compare the whole
// message list against it, so any extra warning fails them.
const Shown kGenerated{"Generado correctamente", "", Icon::Information};

// Sorting makes the check independent of the combo's order. The expected ids are 25 to 28, so 29
// is the one entry concept left out.
TEST_F(EntryTest, ListsOfferTheEntryConceptsButTwentyNine) {
    std::vector<std::int64_t> ids;
    for (const auto& c : window.concepts()) ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{25, 26, 27, 28}));
    EXPECT_EQ(documents::idOf(window.warehouses(), "Almacén Guadalajara"), 20);
}

TEST_F(EntryTest, WalksTheRowsAndLogsEachSkippedLine) {
    // Article 900 is neither storable nor a kit, so row 10 shows that such an article is still
    // loaded (its line appears with id 900) while kits are refused.
    execute("INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, ES_ALMACENABLE, ES_JUEGO) VALUES (900, 'Servicio de flete', "
            "'N', 'N')");
    // The numbers in the row comments are workbook rows, and the log reports the same numbers. Row
    // 18 has an empty name, which ends the walk, so row 19's 7 units of Cloro never become a line.
    const Rows rows{
        {"BEB-001", "Refresco de cola 2 L", "5", "10"},                          // 1 header, never read
        {"", "Refresco de cola 2 L", "0"},                                        // 2
        {"", "Agua mineral 600 ml", "-3"},                                        // 3
        {"", "Agua mineral 600 ml", ""},                                          // 4
        {"", "Refresco sin nombre", "1"},                                         // 5
        {"XX-999", "Tampoco existe", "1"},                                        // 6
        {"ABA-001", "Refresco de cola 2 L", "2", "10.5"},                         // 7 the name wins
        {"", "Despensa básica familiar", "1"},                                    // 8 kit by name
        {"KIT-001", "Kit sin nombre", "1"},                                       // 9 kit by key
        {"", "Servicio de flete", "1", "100"},                                    // 10 not storable, not a kit
        {"", "Agua mineral 600 ml", "3", "", "p", "X1", "01/02/2025", "ADUANA X"},  // 11
        {"", "Atún en agua 140 g", "4", "2", "P", "NUEVO-1", "31/02/2025", "NUEVO LAREDO"},
        {"", "Cloro 950 ml", "1", "1", "P", "NUEVO-1", "15/03/2025", ""},
        {"", "Café soluble 200 g", "2", "64", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"},
        {"", "Frijoles refritos 430 g", "2", "15", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"},
        {"", "Martillo de uña 16 oz", "1", "98", "P", "25 24 3807 5000123", "10/01/2025", "NUEVO LAREDO"},
        {"", "Té verde \xE6\x9D\xB1", "1"},                                       // 17
        {"X", "", "5"},                                                           // 18 ends the data
        {"", "Cloro 950 ml", "7"},
    };
    // With true the first row is a header that is never read, so the walk starts at row 2.
    ASSERT_EQ(import(rows, true), ImportResult::Completed);

    // A refused row is logged as IGNORADO, with the name only when the article lookup failed. Rows
    // 12 and 13 have a bad date (31/02) or no city, but they are still loaded as lines; only their
    // customs link is dropped. Row 11's lowercase "p" starts no customs part, so it gets no log
    // line and no office.
    const Lines expected{
        "IGNORADO\tLINEA: 2\tEXISTENCIA NEGATIVA O CERO",
        "IGNORADO\tLINEA: 3\tEXISTENCIA NEGATIVA O CERO",
        "IGNORADO\tLINEA: 4\tFALTA ALGUN CAMPO OBLIGATORIO",
        "IGNORADO\tRefresco sin nombre\tLINEA: 5\tEL ARTICULO NO EXISTE",
        "IGNORADO\tTampoco existe\tLINEA: 6\tEL ARTICULO NO EXISTE",
        "IGNORADO\tLINEA: 8\tARTICULO TIPO JUEGO NO ALMACENABLE",
        "IGNORADO\tLINEA: 9\tARTICULO TIPO JUEGO NO ALMACENABLE",
        "PEDIMENTO IGNORADO\tAtún en agua 140 g\tLINEA: 12\tLA INFORMACION DEL PEDIMENTO NO ESTA COMPLETA",
        "PEDIMENTO IGNORADO\tCloro 950 ml\tLINEA: 13\tLA INFORMACION DEL PEDIMENTO NO ESTA COMPLETA",
        "IGNORADO\tLINEA: 17\tLA COLUMNA B TIENE UN CARACTER QUE LA BASE NO ADMITE: \xE6\x9D\xB1",
        "TERMINADO",
    };
    EXPECT_EQ(window.mLog.lines(), expected);
    EXPECT_EQ(port.messages, std::vector<Shown>{kGenerated});
    EXPECT_FALSE(port.progressShown);

    const std::string doc = lastDocument();
    // Units and totals are scaled by 10 and cast so decimals compare as text. Row 7 gives 2 units
    // at 10.5: 20 and 210. It keeps its key ABA-001 but takes article 200, the name's article. Row
    // 11's empty cost is stored as 0.
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO, ARTICULO_ID, CAST(UNIDADES * 10 AS INTEGER), "
                    "CAST(COSTO_TOTAL * 10 AS INTEGER), APLICADO FROM DOCTOS_IN_DET WHERE DOCTO_IN_ID = " + doc +
                    " ORDER BY DOCTO_IN_DET_ID"),
              (Rows{{"ABA-001", "200", "20", "210", "S"},
                    {"", "900", "10", "1000", "S"},
                    {"", "202", "30", "0", "S"},
                    {"", "207", "40", "80", "S"},
                    {"", "212", "10", "10", "S"},
                    {"", "204", "20", "1280", "S"},
                    {"", "209", "20", "300", "S"},
                    {"", "213", "10", "980", "S"}}));
    // One new customs entry for two rows, in a new office with the first city; the
    // existing entry reused; one link per line with complete data.
    EXPECT_EQ(query("SELECT P.CLAVE, A.NOMBRE, P.FECHA FROM PEDIMENTOS P JOIN ADUANAS A ON A.ADUANA_ID = P.ADUANA_ID "
                    "ORDER BY P.PEDIMENTO_ID"),
              (Rows{{"25 24 3807 5000123", "NUEVO LAREDO", "2025-01-10"}, {"NUEVO-2", "COLOMBIA", "2025-03-15"}}));
    // The new office COLOMBIA, created for rows 14 and 15, is attached to the first city the
    // CIUDADES table returns.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ADUANAS WHERE NOMBRE = 'COLOMBIA' AND CIUDAD_ID = "
                    "(SELECT FIRST 1 CIUDAD_ID FROM CIUDADES)"),
              "1");
    // Only rows 14, 15 and 16 get a link. The link's UNIDADES stays NULL, read back as empty.
    EXPECT_EQ(query("SELECT D.ARTICULO_ID, P.CLAVE, L.UNIDADES FROM DESGLOSE_EN_PEDIMENTOS L "
                    "JOIN DOCTOS_IN_DET D ON D.DOCTO_IN_DET_ID = L.DOCTO_IN_DET_ID "
                    "JOIN PEDIMENTOS P ON P.PEDIMENTO_ID = L.PEDIMENTO_ID WHERE D.DOCTO_IN_ID = " + doc +
                    " ORDER BY L.DOCTO_IN_DET_ID"),
              (Rows{{"204", "NUEVO-2", ""}, {"209", "NUEVO-2", ""}, {"213", "25 24 3807 5000123", ""}}));
    // Row 11's office name was never inserted, which confirms that the lowercase flag skipped the
    // customs part entirely.
    EXPECT_EQ(value("SELECT COUNT(*) FROM ADUANAS WHERE NOMBRE = 'ADUANA X'"), "0");
}

// Justification pads to nine characters: the letter prefix is uppercased and kept, and the digits
// are zero-filled. "FAC5" becomes "FAC" plus "000005", while "ABCDEFGH9" is already nine long and
// stays as typed.
TEST_F(EntryTest, HeaderTakesTheWindowsChoicesAndTheJustifiedFolio) {
    struct Case {
        std::string typed, stored;
    } cases[] = {{"a12", "A00000012"}, {"123", "000000123"}, {"FAC5", "FAC000005"}, {"ABCDEFGH9", "ABCDEFGH9"}};
    // Warehouse 20 and concept 25 differ from the fixture's choices, so the header must show the
    // window's values. SUCURSAL_ID 2 comes with warehouse 20.
    window.dbAlmacen = 20;
    window.dbConcepto = 25;
    window.dFecha = {2025, 3, 15};
    for (const Case& c : cases) {
        window.edFolio = c.typed;
        window.dFecha = {2025, 3, 15};  // the reset sets it back to today
        // The second row has no cost, and its line is stored with cost 0.
        ASSERT_EQ(import({{"", "Cloro 950 ml", "3", "2.5"}, {"", "Agua mineral 600 ml", "2"}}),
                  ImportResult::Completed)
            << c.typed;
        const std::string doc = lastDocument();
        EXPECT_EQ(query("SELECT FOLIO, CONCEPTO_IN_ID, ALMACEN_ID, SUCURSAL_ID, NATURALEZA_CONCEPTO, FECHA, "
                        "DESCRIPCION, SISTEMA_ORIGEN, ALMACEN_DESTINO_ID, APLICADO, USUARIO_CREADOR FROM DOCTOS_IN "
                        "WHERE DOCTO_IN_ID = " + doc),
                  (Rows{{c.stored, "25", "20", "2", "E", "2025-03-15", "Alta Velmora", "IN", "", "S", "SYSDBA"}}));
        // The Cloro line has 3 units at 2.5, so unit cost is 25 and total is 75 in tenths.
        EXPECT_EQ(query("SELECT ALMACEN_ID, CONCEPTO_IN_ID, TIPO_MOVTO, METODO_COSTEO, CANCELADO, COSTEO_PEND, ROL, "
                        "FECHA, CAST(COSTO_UNITARIO * 10 AS INTEGER), CAST(COSTO_TOTAL * 10 AS INTEGER) "
                        "FROM DOCTOS_IN_DET WHERE DOCTO_IN_ID = " + doc + " ORDER BY DOCTO_IN_DET_ID"),
                  (Rows{{"20", "25", "E", "C", "N", "N", "N", "2025-03-15", "25", "75"},
                        {"20", "25", "E", "C", "N", "N", "N", "2025-03-15", "0", "0"}}));
    }
    // The last completed run in the loop set the date back to today.
    EXPECT_EQ(window.dFecha, sheet::Today());
}

// The first run takes folio A00000012 under concept 27. The second run, under concept 26, still
// completes, so a folio is checked only against documents of the same concept.
TEST_F(EntryTest, AFolioIsRefusedOnlyWithItsOwnConcept) {
    const Rows rows{{"", "Cloro 950 ml", "1"}};
    ASSERT_EQ(import(rows), ImportResult::Completed);
    window.dbConcepto = 26;
    ASSERT_EQ(import(rows), ImportResult::Completed);
    const auto before = documents();
    const auto linesBefore = lineCount();
    port.messages.clear();
    // "A00000012" is already justified and matches the document now stored under concept 26. The
    // run stops with a warning before writing any header or line.
    window.edFolio = "A00000012";
    EXPECT_EQ(import(rows), ImportResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"El folio ya se encuentra registrado.", "Quorva", Icon::Warning}}));
    EXPECT_EQ(documents(), before);
    EXPECT_EQ(lineCount(), linesBefore);
    EXPECT_FALSE(port.progressShown);
}

// An empty folio stops the run with an information box. A missing concept or warehouse (id 0) goes
// through the error path instead.
TEST_F(EntryTest, EmptyFolioOrMissingChoiceStartsNothing) {
    window.edFolio.clear();
    EXPECT_EQ(import({{"", "Cloro 950 ml", "1"}}), ImportResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Escribe un Folio", "Quorva", Icon::Information}}));

    struct Case {
        std::int64_t conceptId, warehouse;
        std::string text;
    } cases[] = {{0, 19, "No se ha elegido: Conceptos de Entrada."}, {27, 0, "No se ha elegido: Seleccione almácen."}};
    const auto before = documents();
    for (const Case& c : cases) {
        port.messages.clear();
        window.edFolio = "1";
        window.dbConcepto = c.conceptId;
        window.dbAlmacen = c.warehouse;
        // These runs end as Failed, not Stopped, and their text carries the "Ocurrio un error"
        // prefix. Still, no document is written.
        EXPECT_EQ(import({{"", "Cloro 950 ml", "1"}}), ImportResult::Failed);
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + c.text, "Quorva", Icon::Error}}));
        EXPECT_EQ(documents(), before);
    }
}

TEST_F(EntryTest, AnEmptyWorkbookGivesAnAppliedHeaderWithoutLines) {
    // The only row has a key but an empty name, which ends the data at once. The header is written
    // and applied with no lines, and the log shows only TERMINADO.
    ASSERT_EQ(import({{"ABA-001", "", "3"}}), ImportResult::Completed);
    EXPECT_EQ(value("SELECT APLICADO FROM DOCTOS_IN WHERE FOLIO = 'A00000012'"), "S");
    // The count stays at 9, the initial inventory's lines, so no line was added.
    EXPECT_EQ(lineCount(), 9);  // the initial inventory's
    EXPECT_EQ(port.messages, std::vector<Shown>{kGenerated});
    EXPECT_EQ(window.mLog.lines(), Lines{"TERMINADO"});
}

// A failure before the first commit leaves nothing, the customs office inserted at once included.
TEST_F(EntryTest, AFailureInTheWalkLeavesNothingOfTheRun) {
    // Row 1 inserts office COLOMBIA at once. Row 2's "tres" then fails the walk, and the office,
    // the header and every line are undone together. The demo's single document, customs entry and
    // link remain.
    const auto before = lineCount();
    EXPECT_EQ(import({{"", "Café soluble 200 g", "2", "64", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"},
                      {"", "Cloro 950 ml", "tres"}}),
              ImportResult::Failed);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: \"tres\" no es un valor numérico válido",
                                                  "Quorva", Icon::Error}}));
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(lineCount(), before);
    EXPECT_EQ(value("SELECT COUNT(*) FROM ADUANAS WHERE NOMBRE = 'COLOMBIA'"), "0");
    EXPECT_EQ(value("SELECT COUNT(*) FROM PEDIMENTOS"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DESGLOSE_EN_PEDIMENTOS"), "1");  // the demo's
    EXPECT_FALSE(port.progressShown);
    // The window is reset and usable: the same folio goes through afterwards.
    port.messages.clear();
    EXPECT_EQ(import({{"", "Cloro 950 ml", "1"}}), ImportResult::Completed);
}

// A key longer than its column is refused by the database: the run ends, nothing left out silently.
TEST_F(EntryTest, ALineTheDatabaseRefusesEndsTheRun) {
    // The 24-character key is longer than its column, so the database refuses the line and the
    // whole run fails instead of skipping that line.
    EXPECT_EQ(import({{"CLAVE-DEMASIADO-LARGA-21", "Cloro 950 ml", "1"}}), ImportResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(documents(), 1);
}

TEST_F(EntryTest, AFailingApplicationLeavesTheCommittedDocumentUnapplied) {
    // With the application procedure broken, the header, line, customs entry and link are already
    // committed before the failure. They stay with APLICADO 'N', and the stock is untouched.
    breakProcedure("APLICA_DOCTO_IN");
    const std::string stockBefore = stock(212, 19);
    EXPECT_EQ(import({{"", "Cloro 950 ml", "5", "2", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"}}), ImportResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_NE(port.messages[0].text.find("Falla de prueba del ERP"), std::string::npos) << port.messages[0].text;
    EXPECT_EQ(port.messages[0].icon, Icon::Error);
    EXPECT_EQ(value("SELECT APLICADO FROM DOCTOS_IN WHERE FOLIO = 'A00000012'"), "N");
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_IN_DET WHERE APLICADO = 'N' AND ARTICULO_ID = 212"), "1");
    EXPECT_EQ(value("SELECT COUNT(*) FROM PEDIMENTOS WHERE CLAVE = 'NUEVO-2'"), "1");
    // The count of 2 is the demo's link plus the one for this line.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DESGLOSE_EN_PEDIMENTOS"), "2");
    EXPECT_EQ(stock(212, 19), stockBefore);
    port.messages.clear();
    // Because the failed run's header stayed, the same folio under the same concept is refused.
    EXPECT_EQ(import({{"", "Cloro 950 ml", "5"}}), ImportResult::Stopped);
    EXPECT_EQ(port.messages.at(0).text, "El folio ya se encuentra registrado.");
}

// The window's log keeps growing across runs, so the second run's lines follow the first run's
// TERMINADO. The saved file holds the same lines converted to the system code page, with the
// accented letter written as a single byte.
TEST_F(EntryTest, TheLogFileHoldsEveryRunOfTheWindowInTheSystemCodePage) {
    ASSERT_EQ(import({{"", "Café inexistente", "1"}}), ImportResult::Completed);
    window.edFolio = "a13";
    ASSERT_EQ(import({{"", "Cloro 950 ml", "0"}}), ImportResult::Completed);
    const Lines expected{
        "IGNORADO\tCafé inexistente\tLINEA: 1\tEL ARTICULO NO EXISTE",
        "TERMINADO",
        "IGNORADO\tLINEA: 1\tEXISTENCIA NEGATIVA O CERO",
        "TERMINADO",
    };
    EXPECT_EQ(window.mLog.lines(), expected);
    EXPECT_EQ(savedLines(), inCodePage(expected));
    EXPECT_EQ(savedLines().at(0), "IGNORADO\tCaf\xE9 inexistente\tLINEA: 1\tEL ARTICULO NO EXISTE");
}

}  // namespace
}  // namespace velmora

// The window "Documento de compras" on copies of the demo company: the header of each
// type, the walk of the rows and their costs, folios, the commit points and the log file.
#include "tests/documents/commercial_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using documents::PurchaseWindow;
using documents::ImportResult;
using test::Rows;
using test::Shown;
using Lines = std::vector<std::string>;

class PurchaseTest : public test::CommercialTest<PurchaseWindow> {
protected:
    void SetUp() override {
        CommercialTest::SetUp();
        // The header cases below expect this supplier's key P003 and terms 561 in CLAVE_PROV and
        // COND_PAGO_ID.
        window.dbParty = 572;  // one key, terms 561
        window.dbAlmacenes = 19;
        // Upper-cased and justified, "c1" is stored as "C00000001", the folio the first header
        // case reads back.
        window.edFolio = "c1";
    }
    // A receipt of the rows under its own folio.
    void receive(const std::string& folio, const Rows& rows) {
        // A receipt books stock when it completes: two boxes of article 212 add 24 units in
        // warehouse 19, as the walk test checks.
        window.cboTipoChange(PurchaseWindow::Receipt);
        window.edFolio = folio;
        // The supplier's folio is derived from the document's, so "r1" carries "F-r1".
        window.edFolioRemFac = "F-" + folio;
        // ASSERT_EQ in a void helper only returns from the helper, so a test calling receive goes
        // on after a failed receipt and reports again at its own checks.
        ASSERT_EQ(import(rows), ImportResult::Completed);
    }
    // Takes the folio as stored, already upper-cased and justified (for example "O00000001").
    // Returns the id as text so it can be spliced into later queries.
    std::string documentId(const std::string& folio) {
        return value("SELECT DOCTO_CM_ID FROM DOCTOS_CM WHERE FOLIO = '" + folio + "'");
    }
};

TEST_F(PurchaseTest, ListsOfferSuppliersWithStatusNAndTheDefaultCurrency) {
    std::vector<std::int64_t> ids;
    // The ids are sorted so the check does not depend on the order parties() gives.
    for (const auto& s : window.parties()) ids.push_back(s.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{570, 571, 572, 573, 574}));
    EXPECT_EQ(window.currencies().size(), 3u);
    EXPECT_EQ(window.dbMoneda, 1);
    EXPECT_EQ(window.cboTipo, PurchaseWindow::Order);
    // The new window starts on an order, with the delivery date disabled and the supplier folio
    // box enabled.
    EXPECT_FALSE(window.dFechaEntregaEnabled);
    EXPECT_TRUE(window.edFolioRemFacEnabled);
    EXPECT_EQ(window.edDscto, "0");
}

// One case per type. Each gives its currency, warehouse and discount kind. Currency 1 stores an
// exchange rate of 10000 after the *10000 cast, 2 stores 183120 and 3 stores 212511. Warehouses 19
// and 22 give branch 1, and 20 gives branch 2. A 12.5 percentage is stored as DSCTO_PCTJE 1250
// with kind P, and an amount of 15 as DSCTO_IMPORTE 1500 with kind I.
TEST_F(PurchaseTest, HeaderOfEachTypeWithItsExtraDiscountRateAndBranch) {
    struct Case {
        PurchaseWindow::Type type;
        std::string folio, remFac, discount;
        documents::DiscountKind kind;
        std::int64_t currency, warehouse;
        Rows header;
    } cases[] = {
        {PurchaseWindow::Order, "c1", "X-1", "12.5", documents::DiscountKind::Percentage, 1, 19,
         {{"O", "C00000001", "NULL", "N", "2025-03-15", "2025-04-01", "P003", "572", "561", "19", "1", "1", "10000",
           "P", "1250", "0", "N", "S", "Alta con Velmora", "CM", "S", "SYSDBA"}}},
        {PurchaseWindow::Receipt, "c2", "rem-5", "15", documents::DiscountKind::Amount, 2, 20,
         {{"R", "C00000002", "rem-5", "N", "2025-03-15", "2025-04-01", "P003", "572", "561", "20", "2", "2", "183120",
           "I", "0", "1500", "N", "S", "Alta con Velmora", "CM", "S", "SYSDBA"}}},
        {PurchaseWindow::Purchase, "c3", "FAC-9", "0", documents::DiscountKind::Percentage, 3, 22,
         {{"C", "C00000003", "FAC-9", "N", "2025-03-15", "2025-04-01", "P003", "572", "561", "22", "1", "3", "212511",
           "P", "0", "0", "N", "S", "Alta con Velmora", "CM", "S", "SYSDBA"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folio);
        window.cboTipoChange(c.type);
        window.edFolio = c.folio;
        window.edFolioRemFac = c.remFac;
        window.edDscto = c.discount;
        window.cobTipoDscto = c.kind;
        window.dbMoneda = c.currency;
        window.dbAlmacenes = c.warehouse;
        window.dFecha = {2025, 3, 15};
        window.dFechaEntrega = {2025, 4, 1};
        // A single row of 2 units at 10 is enough to get a document with totals.
        ASSERT_EQ(import({{"", "Cloro 950 ml", "2", "10"}}), ImportResult::Completed) << c.folio;
        // "c2" becomes "C00000002": the letters are upper-cased and zeros are padded before the
        // number up to nine characters.
        const std::string id = documentId(sheet::JustificarFolio(sheet::UpperLatin1(c.folio)));
        EXPECT_EQ(query("SELECT TIPO_DOCTO, FOLIO, FOLIO_PROV, SUBTIPO_DOCTO, FECHA, FECHA_ENTREGA, CLAVE_PROV, "
                        "PROVEEDOR_ID, COND_PAGO_ID, ALMACEN_ID, SUCURSAL_ID, MONEDA_ID, "
                        "CAST(TIPO_CAMBIO * 10000 AS INTEGER), TIPO_DSCTO, CAST(DSCTO_PCTJE * 100 AS INTEGER), "
                        "CAST(DSCTO_IMPORTE * 100 AS INTEGER), ESTATUS, APLICADO, DESCRIPCION, SISTEMA_ORIGEN, "
                        "CARGAR_SUN, USUARIO_CREADOR FROM DOCTOS_CM WHERE DOCTO_CM_ID = " + id),
                  c.header)
            << c.folio;
        // Each type gets one due date for the full 100 percent, on the document's date
        // (2025-03-15), not on the delivery date.
        EXPECT_EQ(query("SELECT FECHA_VENCIMIENTO, CAST(PCTJE_VEN AS INTEGER) FROM VENCIMIENTOS_CARGOS_CM "
                        "WHERE DOCTO_CM_ID = " + id),
                  (Rows{{"2025-03-15", "100"}}));
        // A net amount above 0 shows the totals were computed for the 2 x 10 row.
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_CM WHERE IMPORTE_NETO > 0 AND DOCTO_CM_ID = " + id), "1");
    }
    // Unlike the sales window, this one shows no "Terminado" message.
    EXPECT_TRUE(port.messages.empty());  // no message on success
}

// Rows are read from 1 to the end; a key decides over the name; the cost is D, else the
// last purchase cost, else 0. The receipt before books its units times the purchase content.
TEST_F(PurchaseTest, WalksEveryRowAndTakesTheCostFromTheRowOrTheLastPurchase) {
    // The stock is read before the receipt so the check below is relative to what the demo holds.
    const std::string stockBefore = stock(212, 19);
    receive("r1", {{"", "Cloro 950 ml", "2", "12.5"}});
    EXPECT_EQ(std::stoi(stock(212, 19)), std::stoi(stockBefore) + 24);

    window.cboTipoChange(PurchaseWindow::Order);
    window.edFolio = "o1";
    const Rows rows{
        {"Clave", "Artículo", "Cantidad", "Costo", "Dscto 1", "Dscto 2", "Dscto 3"},
        {"", "", "5"},
        {"LIM-003", "Cloro 950 ml", ""},
        {"DES-001", "Cloro 950 ml", "1"},
        {"XX-999", "Agua mineral 600 ml", "2", "7.5", "10", "10", "10"},
        {"", "Producto inexistente", "1"},
        {"", "Kit de herramientas para el hogar", "1"},
        {"LIM-003", "Nombre distinto", "3", "0"},
        {"", "Cloro 950 ml", "4", "", "10"},
        {"", "Martillo de uña 16 oz", "1"},
    };
    // Only ignored rows and TERMINADO are logged here, with no space after "LINEA:". The sales
    // window logs every row.
    ASSERT_EQ(import(rows), ImportResult::Completed);
    const Lines expected{
        "IGNORADO\tLINEA:1\tARTICULO NO REGISTRADO",
        "IGNORADO\tLINEA:2\tARTICULO EN BLANCO",
        "IGNORADO\tLINEA:3\tCANTIDAD EN BLANCO",
        "IGNORADO\tLINEA:4\tARTICULO TIPO JUEGO NO ALMACENABLE",
        "IGNORADO\tLINEA:6\tARTICULO NO REGISTRADO",
        "IGNORADO\tLINEA:7\tARTICULO TIPO JUEGO NO ALMACENABLE",
        "TERMINADO",
    };
    EXPECT_EQ(lines, expected);
    // The file holds the same lines converted to the system code page.
    EXPECT_EQ(savedLines(), inCodePage(expected));
    EXPECT_TRUE(window.mLog.lines().empty());  // the reset after success clears the box
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO, ARTICULO_ID, CAST(UNIDADES * 10 AS INTEGER), UMED, "
                    "CAST(CONTENIDO_UMED AS INTEGER), CAST(PRECIO_UNITARIO * 100 AS INTEGER), "
                    "CAST(PCTJE_DSCTO * 10 AS INTEGER), CAST(PCTJE_DSCTO_PRO AS INTEGER), "
                    "CAST(PCTJE_DSCTO_PROMO AS INTEGER), CAST(PCTJE_DSCTO_VOL AS INTEGER), CAST(DSCTO_ART AS INTEGER), "
                    "CAST(DSCTO_EXTRA AS INTEGER), CAST(PRECIO_TOTAL_NETO * 100 AS INTEGER), POSICION, CAST(UNIDADES_A_REC * 10 AS INTEGER) "
                    "FROM DOCTOS_CM_DET WHERE DOCTO_CM_ID = " + documentId("O00000001") +
                    " ORDER BY DOCTO_CM_DET_ID"),
              (Rows{{"XX-999", "202", "20", "CAJA", "24", "750", "271", "10", "10", "10", "0", "0", "1500", "5", "20"},
                    {"LIM-003", "212", "30", "CAJA", "12", "1250", "0", "0", "0", "0", "0", "0", "3750", "8", "30"},
                    {"", "212", "40", "CAJA", "12", "1250", "100", "10", "0", "0", "0", "0", "5000", "9", "40"},
                    {"", "213", "10", "PIEZA", "1", "0", "0", "0", "0", "0", "0", "0", "0", "10", "10"}}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_CM_DET WHERE CLAVE_ARTICULO IS NULL AND DOCTO_CM_ID = " +
                    documentId("O00000001")),
              "2");
}

// GET_ULTCOM_ART giving a null cost, or no row at all, gives a cost of 0.
TEST_F(PurchaseTest, ALastCostThatIsNullOrMissingIsZero) {
    // The first body returns a null cost. The second never suspends, so it returns no row at all.
    const std::string bodies[] = {
        "RETURNS (COSTO_ULTIMA_COMPRA NUMERIC(18,6)) AS BEGIN COSTO_ULTIMA_COMPRA = NULL; SUSPEND; END",
        "RETURNS (COSTO_ULTIMA_COMPRA NUMERIC(18,6)) AS BEGIN IF (1 = 0) THEN SUSPEND; END",
    };
    // The receipt leaves a real last cost of 12.50. The 0 read below therefore comes only from the
    // replaced procedure.
    receive("r1", {{"", "Cloro 950 ml", "2", "12.5"}});
    int n = 0;
    for (const std::string& body : bodies) {
        execute("ALTER PROCEDURE GET_ULTCOM_ART (V_ARTICULO_ID INTEGER) " + body);
        // The folios n1 and n2 are stored as N00000001 and N00000002. The query below builds that
        // form by appending the single digit n.
        window.edFolio = "n" + std::to_string(++n);
        ASSERT_EQ(import({{"", "Cloro 950 ml", "2", "0"}}), ImportResult::Completed) << body;
        EXPECT_EQ(value("SELECT CAST(D.PRECIO_UNITARIO * 100 AS INTEGER) FROM DOCTOS_CM_DET D JOIN DOCTOS_CM C ON "
                        "C.DOCTO_CM_ID = D.DOCTO_CM_ID WHERE C.FOLIO = 'N0000000" + std::to_string(n) + "'"),
                  "0")
            << body;
    }
}

TEST_F(PurchaseTest, AFolioIsUpperCasedJustifiedAndRefusedOnlyWithItsOwnType) {
    const Rows rows{{"", "Cloro 950 ml", "1", "5"}};
    window.edFolio = "ab7";
    ASSERT_EQ(import(rows), ImportResult::Completed);
    EXPECT_EQ(value("SELECT TIPO_DOCTO FROM DOCTOS_CM WHERE FOLIO = 'AB0000007'"), "O");

    // "AB7" justifies to the same "AB0000007", so it collides with the order just stored.
    window.edFolio = "AB7";
    const auto documents = count("SELECT COUNT(*) FROM DOCTOS_CM");
    const auto dueDates = count("SELECT COUNT(*) FROM VENCIMIENTOS_CARGOS_CM");
    // The import stops before the progress bar is shown and writes no document or due date.
    EXPECT_EQ(import(rows), ImportResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"El folio ya existe.", "Quorva", Icon::Information}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_CM"), documents);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENCIMIENTOS_CARGOS_CM"), dueDates);
    EXPECT_FALSE(port.progressShown);

    // The same folio is accepted under another type, so duplicates are checked only within a type.
    window.cboTipoChange(PurchaseWindow::Purchase);
    window.edFolioRemFac = "F1";
    EXPECT_EQ(import(rows), ImportResult::Completed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_CM WHERE FOLIO = 'AB0000007'"), "2");
}

// A failure in the walk leaves nothing; one in the totals leaves the document and its
// lines without totals, not applied; one in the application leaves it totalled, not applied.
TEST_F(PurchaseTest, CommitPoints) {
    const Rows rows{{"", "Cloro 950 ml", "2", "10"}, {"", "Agua mineral 600 ml", "1", "5"}, {"", "Cloro 950 ml", "tres"}};
    window.cboTipoChange(PurchaseWindow::Receipt);
    window.edFolioRemFac = "F1";
    window.edFolio = "w1";
    EXPECT_EQ(import(rows), ImportResult::Failed);
    const std::string error = "ERROR\tLINEA: 3\tError:\"tres\" no es un valor numérico válido";
    EXPECT_EQ(lines.back(), error);
    EXPECT_EQ(savedLines().back(), toWindows1252(error));
    // The message shows the error after two CR characters. The log line shows it after "Error:"
    // with no space.
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: \"tres\" no es un valor numérico válido",
                                                  "Quorva", Icon::Error}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_CM"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM VENCIMIENTOS_CARGOS_CM"), 0);
    // The window keeps its values after a failure, so the same run can be retried.
    EXPECT_EQ(window.edFolio, "w1");  // no reset after a failure
    EXPECT_EQ(window.mLog.lines().back(), error);
    EXPECT_FALSE(port.progressShown);

    // The application first: the totals procedure is still the ERP's then.
    struct Case {
        const char* procedure;
        const char* inputs;
        const char* folio;
        bool totalled;
    } cases[] = {{"APLICA_DOCTO_CM", "V_DOCTO_CM_ID INTEGER", "t1", true},
                 {"CALC_TOTALES_DOCTO_CM", "V_DOCTO_CM_ID INTEGER, V_SOLO_LECTURA CHAR(1)", "t2", false}};
    // The exception is created once, before the loop, and both replaced procedures raise it.
    execute("CREATE EXCEPTION EX_PRUEBA 'Falla de prueba del ERP'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
        const std::string stockBefore = stock(212, 19);
        execute("ALTER PROCEDURE " + std::string(c.procedure) + " (" + c.inputs +
                ") AS BEGIN EXCEPTION EX_PRUEBA; END");
        window.edFolio = c.folio;
        port.messages.clear();
        EXPECT_EQ(import({{"", "Cloro 950 ml", "2", "10"}}), ImportResult::Failed);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_NE(port.messages[0].text.find("Falla de prueba del ERP"), std::string::npos);
        EXPECT_EQ(lines.back().rfind("ERROR\tLINEA: 0\tError:", 0), 0u) << lines.back();
        EXPECT_NE(lines.back().find("Falla de prueba del ERP"), std::string::npos);
        EXPECT_EQ(savedLines().back(), toWindows1252(lines.back()));
        const std::string folio = sheet::JustificarFolio(sheet::UpperLatin1(window.edFolio));
        const std::string id = documentId(folio);
        // The detail line and its due date remain after the failure, so the walk was committed
        // before the totals.
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_CM_DET WHERE DOCTO_CM_ID = " + id), "1");
        EXPECT_EQ(value("SELECT COUNT(*) FROM VENCIMIENTOS_CARGOS_CM WHERE DOCTO_CM_ID = " + id), "1");
        EXPECT_EQ(value("SELECT IIF(IMPORTE_NETO > 0, 'S', 'N') FROM DOCTOS_CM WHERE DOCTO_CM_ID = " + id),
                  c.totalled ? "S" : "N");
        // The receipt was not applied: no inventory document came from it and the stock of article
        // 212 did not change.
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_IN WHERE SISTEMA_ORIGEN = 'CM' AND DOCTO_ORIGEN_ID = " + id), "0");
        EXPECT_EQ(stock(212, 19), stockBefore);
        port.messages.clear();
        // The document kept from the failed run still holds the folio, so a second import stops.
        EXPECT_EQ(import({{"", "Cloro 950 ml", "2", "10"}}), ImportResult::Stopped);
        EXPECT_EQ(port.messages.at(0).text, "El folio ya existe.");
    }
}

}  // namespace
}  // namespace velmora

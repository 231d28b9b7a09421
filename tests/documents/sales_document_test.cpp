// The window "Documento de ventas" on copies of the demo company: the header of each
// type and client, the walk of the rows with their prices and discounts, kit lines with
// their components, folios, the reset, the commit points and the log file.
#include "tests/documents/commercial_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using documents::DiscountKind;
using documents::SalesWindow;
using documents::ImportResult;
using test::Rows;
using test::Shown;
using Lines = std::vector<std::string>;

// The message a successful sales import shows, checked after each completed run.
const Shown kFinished{"Terminado", "Quorva", Icon::Information};

class SalesTest : public test::CommercialTest<SalesWindow> {
protected:
    void SetUp() override {
        CommercialTest::SetUp();
        // The first header case reads back address 542 and terms 461 from this client, and
        // salesperson 480.
        window.dbParty = 502;  // one key, terms 461, salesperson 480, address 542 by "Reparto local"
        window.dbAlmacenes = 19;
        window.edFolio = "v1";
        // The customer's order folio, stored in ORDEN_COMPRA for an order.
        window.edFolioOC = "OC-1";
    }
    std::string documentId(const std::string& folio) {
        return value("SELECT DOCTO_VE_ID FROM DOCTOS_VE WHERE FOLIO = '" + folio + "'");
    }
};

TEST_F(SalesTest, ShowingChoosesTheFirstClientAndWarehouseAndTheDefaultCurrency) {
    // Showing the window picks client 502, the warehouse that sorts first by name and the default
    // currency.
    window.FormShow();
    EXPECT_EQ(window.dbParty, 502);  // "ABARROTES DOÑA LUPITA"
    EXPECT_EQ(std::to_string(window.dbAlmacenes), value("SELECT FIRST 1 ALMACEN_ID FROM ALMACENES ORDER BY NOMBRE"));
    EXPECT_EQ(window.dbMoneda, 1);
    EXPECT_EQ(window.cboTipo, SalesWindow::Order);
    EXPECT_EQ(window.cobTipoDscto, DiscountKind::Percentage);
    // The client with status 502 dropped (510) is not offered, not even when looked up by name.
    EXPECT_EQ(window.parties().size(), 10u);  // the dropped client 510 is not offered
    EXPECT_FALSE(documents::idOf(window.parties(), "MISCELÁNEA LA GÜERA"));

    window.cobTipoDscto = DiscountKind::Amount;
    window.edFolio = "X";
    window.edDscto = "7";
    // With no currency marked as default, the next show leaves the currency at 0.
    execute("UPDATE MONEDAS SET ES_PREDET = 'N'");
    window.FormShow();
    EXPECT_EQ(window.dbMoneda, 0);
    // Showing again clears the folio and resets the discount to "0", but keeps the discount kind.
    EXPECT_EQ(window.cobTipoDscto, DiscountKind::Amount);  // kept
    EXPECT_EQ(window.edFolio, "");
    EXPECT_EQ(window.edDscto, "0");
}

TEST_F(SalesTest, HeaderOfEachTypeAndClient) {
    // Client 900 has no address and no terms. Client 901 has a main address (951) and terms 460,
    // but no shipping method. The expected rows show 0 or empty for whatever the client lacks.
    execute("INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, ESTATUS) VALUES (900, 'CLIENTE SIN DIRECCION', 'A')");
    execute("INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, ESTATUS, COND_PAGO_ID) VALUES (901, 'CLIENTE SIN VIA', 'A', 460)");
    execute("INSERT INTO DIRS_CLIENTES (DIR_CLI_ID, CLIENTE_ID, ES_DIR_PPAL) VALUES (951, 901, 'S')");
    // A quotation stores the delivery date as FECHA_VIGENCIA_ENTREGA. An order stores it as
    // FECHA_ORDEN_COMPRA, with the customer folio as entered ("oc-77" keeps its case). An amount
    // of 5 is stored as DSCTO_IMPORTE 500 with kind I, a percentage of 5 as 5 with kind P.
    // Warehouse 20 gives branch 2, and currency 2 gives an exchange rate of 183120.
    struct Case {
        SalesWindow::Type type;
        std::int64_t client, warehouse, currency;
        std::string folio, orderFolio, discount;
        DiscountKind kind;
        Rows header;
    } cases[] = {
        {SalesWindow::Quotation, 502, 19, 2, "v1", "OC-9", "5", DiscountKind::Amount,
         {{"C", "V00000001", "2025-05-01", "", "", "C0002", "502", "542", "542", "141", "480", "461", "1", "19", "2",
           "183120", "I", "0", "500", "P", "S", "N", "Creado en Velmor", "VE", "S", "SYSDBA", ""}}},
        {SalesWindow::Order, 500, 20, 1, "v2", "oc-77", "5", DiscountKind::Percentage,
         {{"P", "V00000002", "", "2025-05-01", "oc-77", "C0000", "500", "540", "540", "142", "", "460", "2", "20", "1",
           "10000", "P", "5", "0", "P", "S", "N", "Creado en Velmor", "VE", "S", "SYSDBA", ""}}},
        {SalesWindow::Order, 900, 19, 1, "v3", "A", "0", DiscountKind::Percentage,
         {{"P", "V00000003", "", "2025-05-01", "A", "", "900", "0", "0", "", "", "", "1", "19", "1", "10000", "P", "0",
           "0", "P", "S", "N", "Creado en Velmor", "VE", "S", "SYSDBA", ""}}},
        {SalesWindow::Order, 901, 19, 1, "v4", "B", "0", DiscountKind::Percentage,
         {{"P", "V00000004", "", "2025-05-01", "B", "", "901", "951", "951", "", "", "460", "1", "19", "1", "10000",
           "P", "0", "0", "P", "S", "N", "Creado en Velmor", "VE", "S", "SYSDBA", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folio);
        window.cboTipoChange(c.type);
        window.dbParty = c.client;
        window.dbAlmacenes = c.warehouse;
        window.dbMoneda = c.currency;
        window.edFolio = c.folio;
        window.edFolioOC = c.orderFolio;  // the box is disabled for a quotation: what it held is not read
        window.edDscto = c.discount;
        window.cobTipoDscto = c.kind;
        window.dFecha = {2025, 3, 15};
        window.dFechaEntrega = {2025, 5, 1};
        port.messages.clear();
        ASSERT_EQ(import({{"", "Cloro 950 ml", "2", "10"}}), ImportResult::Completed);
        EXPECT_EQ(port.messages, std::vector<Shown>{kFinished});
        const std::string id = documentId(sheet::JustificarFolio(sheet::UpperLatin1(c.folio)));
        EXPECT_EQ(query("SELECT TIPO_DOCTO, FOLIO, FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, "
                        "CLAVE_CLIENTE, CLIENTE_ID, DIR_CLI_ID, DIR_CONSIG_ID, VIA_EMBARQUE_ID, VENDEDOR_ID, "
                        "COND_PAGO_ID, SUCURSAL_ID, ALMACEN_ID, MONEDA_ID, CAST(TIPO_CAMBIO * 10000 AS INTEGER), "
                        "TIPO_DSCTO, CAST(DSCTO_PCTJE * 100 AS INTEGER) / 100, CAST(DSCTO_IMPORTE * 100 AS INTEGER), "
                        "ESTATUS, APLICADO, SUBTIPO_DOCTO, DESCRIPCION, SISTEMA_ORIGEN, CARGAR_SUN, USUARIO_CREADOR, "
                        "LUGAR_EXPEDICION_ID FROM DOCTOS_VE WHERE DOCTO_VE_ID = " + id),
                  c.header);
        // The document's date comes from dFecha, not from the delivery date.
        EXPECT_EQ(value("SELECT FECHA FROM DOCTOS_VE WHERE DOCTO_VE_ID = " + id), "2025-03-15");
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE WHERE HORA IS NOT NULL AND IMPORTE_NETO > 0 AND DOCTO_VE_ID = " +
                        id),
                  "1");
        // lines is never cleared inside this loop, so front() is the header line of the first
        // import.
        EXPECT_EQ(lines.front(), "INSERTADO\tLINEA: 0\tENCABEZADO");
    }
    EXPECT_EQ(window.cobTipoDscto, DiscountKind::Percentage);
}

// Every row is read; a key decides over the name; a row without a price asks the ERP's
// policies, a priced one combines E to G; a kit line gets its components once stored.
TEST_F(SalesTest, WalksEveryRowWithItsPriceDiscountsAndKitComponents) {
    // This is the date passed to GET_DSCTO_ART below for the rows without a price.
    window.dFecha = {2025, 6, 10};
    const Rows rows{
        {"Clave", "Artículo", "Cantidad", "Precio", "Dscto 1", "Dscto 2", "Dscto 3"},
        {"", "Refresco de cola 2 L", "3"},
        {"", "", "2"},
        {"XX-9", "Café soluble 200 g", "2", "", "50", "50", "50"},
        {"", "Cloro 950 ml", "", "5"},
        {"", "Cloro 950 ml", "2", "20", "10"},
        {"LIM-003", "Otro nombre", "1", "20"},
        {"", "Agua mineral 600 ml", "10", "8", "10", "10", "10"},
        {"", "Martillo de uña 16 oz", "1", "0"},
        {"DES-001", "Despensa básica familiar", "2", "100"},
        {"", "Nada registrado", "1"},
    };
    // Unlike the purchase window, the sales window logs every stored row by its sheet name, and it
    // takes kits.
    ASSERT_EQ(import(rows), ImportResult::Completed);
    const Lines expected{
        "INSERTADO\tLINEA: 0\tENCABEZADO",
        "IGNORAR\tLINEA: 1\tARTICULO NO REGISTRADO",
        "INSERTADO DETALLE\tLINEA: 2\tRefresco de cola 2 L",
        "IGNORAR\tLINEA: 3\tARTICULO EN BLANCO",
        "INSERTADO DETALLE\tLINEA: 4\tCafé soluble 200 g",
        "IGNORAR\tLINEA: 5\tCANTIDAD EN BLANCO",
        "INSERTADO DETALLE\tLINEA: 6\tCloro 950 ml",
        "INSERTADO DETALLE\tLINEA: 7\tOtro nombre",
        "INSERTADO DETALLE\tLINEA: 8\tAgua mineral 600 ml",
        "INSERTADO DETALLE\tLINEA: 9\tMartillo de uña 16 oz",
        "INSERTADO DETALLE\tLINEA: 10\tDespensa básica familiar",
        "IGNORAR\tLINEA: 11\tARTICULO NO REGISTRADO",
        "TERMINADO",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(savedLines(), inCodePage(expected));
    EXPECT_EQ(port.messages, std::vector<Shown>{kFinished});
    EXPECT_TRUE(window.mLog.lines().empty());

    const std::string id = documentId("V00000001");
    // Component rows and the policy-priced rows (positions 2 and 4) are left out here. The kit
    // line has role J and the plain lines have role N.
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO, ARTICULO_ID, CAST(UNIDADES AS INTEGER), "
                    "CAST(PRECIO_UNITARIO * 100 AS INTEGER), CAST(PCTJE_DSCTO * 10 AS INTEGER), "
                    "CAST(PCTJE_DSCTO_CLI AS INTEGER), CAST(PCTJE_DSCTO_PROMO AS INTEGER), "
                    "CAST(PCTJE_DSCTO_VOL AS INTEGER), CAST(DSCTO_ART * 100 AS INTEGER), "
                    "CAST(PRECIO_TOTAL_NETO * 100 AS INTEGER), POSICION, ROL, CAST(UNIDADES_A_SURTIR AS INTEGER) "
                    "FROM DOCTOS_VE_DET WHERE ROL <> 'C' AND POSICION NOT IN (2, 4) AND DOCTO_VE_ID = " + id +
                    " ORDER BY DOCTO_VE_DET_ID"),
              (Rows{{"", "212", "2", "2000", "100", "10", "0", "0", "400", "3600", "6", "N", "2"},
                    {"LIM-003", "212", "1", "2000", "0", "0", "0", "0", "0", "2000", "7", "N", "1"},
                    {"", "202", "10", "800", "271", "10", "10", "10", "2168", "5832", "8", "N", "10"},
                    {"", "213", "1", "0", "0", "0", "0", "0", "0", "0", "9", "N", "1"},
                    {"DES-001", "222", "2", "10000", "0", "0", "0", "0", "0", "20000", "10", "J", "2"}}));
    // The components point to the kit line through DOCTO_VE_DET_JUEGO_ID and are stored for the 2
    // kits ordered.
    EXPECT_EQ(query("SELECT C.ARTICULO_ID, CAST(C.UNIDADES AS INTEGER), C.ROL FROM DOCTOS_VE_DET C "
                    "JOIN DOCTOS_VE_DET J ON J.DOCTO_VE_DET_ID = C.DOCTO_VE_DET_JUEGO_ID "
                    "WHERE J.ROL = 'J' AND J.DOCTO_VE_ID = " + id + " ORDER BY C.DOCTO_VE_DET_ID"),
              (Rows{{"204", "2", "C"}, {"207", "8", "C"}, {"209", "4", "C"}, {"210", "2", "C"}}));

    // The rows without a price carry what GET_DSCTO_ART answers for the client, the
    // document's date, the units and the branch; E to G are not read.
    db::Transaction tr(dm.fdConexion);
    // The policy is asked inside a transaction of the test's own, which is rolled back at the end.
    tr.start();
    db::Statement policy(dm.fdConexion,
                         "EXECUTE PROCEDURE GET_DSCTO_ART(502, :ARTICULO, '2025-06-10', CURRENT_TIME, :UNIDADES, 1)");
    struct Priced {
        int article, units, position;
    } priced[] = {{200, 3, 2}, {204, 2, 4}};
    for (const Priced& p : priced) {
        // Each answer is compared with what the window stored for the same article and units at
        // that sheet position.
        policy.set("ARTICULO", p.article).set("UNIDADES", p.units).execute(tr);
        const Rows answer{{policy.asString("PRECIO_UNITARIO"), policy.asString("DESCUENTO"),
                           policy.asString("DESCUENTO_CLI"), policy.asString("DESCUENTO_VOL"),
                           policy.asString("DESCUENTO_PROMO")}};
        EXPECT_EQ(query("SELECT PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO "
                        "FROM DOCTOS_VE_DET WHERE POSICION = " + std::to_string(p.position) +
                        " AND DOCTO_VE_ID = " + id),
                  answer)
            << p.article;
    }
    // A non-zero price from the last answer keeps the comparison from passing only on zeros.
    EXPECT_NE(policy.asString("PRECIO_UNITARIO"), "0.000000");
    tr.rollback();
}

TEST_F(SalesTest, AFolioIsUpperCasedJustifiedAndADuplicateKeepsTheWindowsValues) {
    const Rows rows{{"", "Cloro 950 ml", "1", "5"}};
    window.edFolio = "ab7";
    ASSERT_EQ(import(rows), ImportResult::Completed);
    EXPECT_EQ(value("SELECT TIPO_DOCTO FROM DOCTOS_VE WHERE FOLIO = 'AB0000007'"), "P");

    // The client, customer folio and discount are changed so the check can show they survive the
    // refused import.
    window.dbParty = 503;
    window.edFolio = "ab7";
    window.edFolioOC = "OC-2";
    window.edDscto = "3";
    const auto documents = count("SELECT COUNT(*) FROM DOCTOS_VE");
    port.messages.clear();
    EXPECT_EQ(import(rows), ImportResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"El folio ya existe.", "Quorva", Icon::Information}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_VE"), documents);
    // The box still holds "ab7" as typed, not its justified form.
    EXPECT_EQ(window.edFolio, "ab7");
    EXPECT_EQ(window.edFolioOC, "OC-2");
    EXPECT_EQ(window.edDscto, "3");
    EXPECT_EQ(window.dbParty, 503);

    // The same folio is accepted as a quotation, so the check is made only within a type.
    window.cboTipoChange(SalesWindow::Quotation);
    EXPECT_EQ(import(rows), ImportResult::Completed);
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE WHERE FOLIO = 'AB0000007'"), "2");
}

// A failure in the walk leaves nothing, kit components included; one in the totals leaves
// the document and its lines without totals, not applied; one in the application leaves
// it totalled, not applied.
TEST_F(SalesTest, CommitPoints) {
    // The demo already has documents and lines, so the checks compare counts before and after.
    const auto documents = count("SELECT COUNT(*) FROM DOCTOS_VE");  // the demo's
    const auto lineCount = count("SELECT COUNT(*) FROM DOCTOS_VE_DET");
    // The kit row comes first, so its components would be written before the failing row. None of
    // them remain.
    EXPECT_EQ(import({{"", "Despensa básica familiar", "1", "100"}, {"", "Cloro 950 ml", "1", "5"},
                      {"", "Cloro 950 ml", "tres"}}),
              ImportResult::Failed);
    const std::string error = "ERROR\tLINEA: 3\tError:\"tres\" no es un valor numérico válido";
    EXPECT_EQ(lines.back(), error);
    EXPECT_EQ(savedLines().back(), toWindows1252(error));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: \"tres\" no es un valor numérico válido",
                                                  "Quorva", Icon::Error}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_VE"), documents);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_VE_DET"), lineCount);
    // The window keeps its values after a failure.
    EXPECT_EQ(window.edFolio, "v1");  // no reset after a failure
    EXPECT_FALSE(port.progressShown);

    struct Case {
        const char* procedure;
        const char* inputs;
        const char* folio;
        bool totalled;
    } cases[] = {{"APLICA_DOCTO_VE", "V_DOCTO_VE_ID INTEGER", "t1", true},
                 {"CALC_TOTALES_DOCTO_VE", "V_DOCTO_VE_ID INTEGER, V_SOLO_LECTURA CHAR(1)", "t2", false}};
    // The exception is created once, and both replaced procedures raise it.
    execute("CREATE EXCEPTION EX_PRUEBA 'Falla de prueba del ERP'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.procedure);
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
        const std::string id = documentId(sheet::JustificarFolio(sheet::UpperLatin1(c.folio)));
        // The one detail line remains, reading 0 units to deliver after a failure in either
        // procedure.
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE_DET WHERE UNIDADES_A_SURTIR = 0 AND DOCTO_VE_ID = " + id), "1");
        EXPECT_EQ(value("SELECT IIF(IMPORTE_NETO > 0, 'S', 'N') FROM DOCTOS_VE WHERE DOCTO_VE_ID = " + id),
                  c.totalled ? "S" : "N");
        port.messages.clear();
        // The document kept from the failed run holds the folio, so a second import stops.
        EXPECT_EQ(import({{"", "Cloro 950 ml", "2", "10"}}), ImportResult::Stopped);
        EXPECT_EQ(port.messages.at(0).text, "El folio ya existe.");
    }
}

}  // namespace
}  // namespace velmora

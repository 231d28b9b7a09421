// The window "frmDoctosVentasLista" on copies of the demo company: documents with their
// lines, kit components and totals; rejected documents and their silent lines; line rows
// without a document; the client by name or key and the key it keeps; dates and the
// purchase-order folio of each kind; values that end the run and roll every document back.
#include "documents/sales_list_import.h"
#include "tests/documents/commercial_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora {
namespace {

using documents::ImportResult;
using documents::SalesListWindow;
using test::Rows;
using test::Shown;
using Lines = std::vector<std::string>;

const std::string kNorte = "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.";  // 501: C0001 and CNORTE, salesperson 480
const std::string kLupita = "ABARROTES DOÑA LUPITA";                     // 502: C0002
const std::string kGeneral = "Almacén general";                          // 19, branch 1
const std::string kGuadalajara = "Almacén Guadalajara";                  // 20, branch 2

// A document row, A to N.
struct Document {
    // Column B as written; the import stores it justified to nine characters, so "20" becomes
    // "000000020" and "A5" becomes "A00000005", as the expected log lines show.
    std::string folio;
    // The defaults make a row the import accepts, so a test changes only the field it checks; for
    // example, .client = "" alone makes a row fail with "Campo obligatorio faltante".
    std::string client = kNorte;
    std::string key = "";
    std::string seller = "";
    std::string kind = "P";
    std::string discount = "0";
    // Day/month/year text. An empty date makes the document take today's date, as the second case
    // of DatesAndPurchaseOrderOfEachKind expects.
    std::string date = "05/08/2025";
    std::string delivery = "";
    std::string order = "";
    std::string warehouse = kGeneral;
    // Empty by default. A non-numeric net or tax value rejects the document, as rows 6 and 7 of
    // the rejection test show.
    std::string net = "";
    std::string taxes = "";
};

// Builds cells A to N in sheet order. "1" in column A marks a document row. Column G is a fixed
// text, yet DESCRIPCION is stored as "Creado en Velmor", per the header query below.
std::vector<std::string> row(const Document& d) {
    return {"1", d.folio, d.date, d.key, d.client, d.seller, "Descripción", d.net, d.taxes, d.kind, d.discount,
            d.delivery, d.order, d.warehouse};
}

// A line row: article name, units, price, discount, article key, note.
std::vector<std::string> line(const std::string& name, const std::string& units, const std::string& price = "",
                              const std::string& discount = "", const std::string& key = "",
                              const std::string& note = "") {
    return {"1.1", "", "", key, name, "", note, units, price, "", discount, "", "", ""};
}

// The tab-separated log line written for each stored document. Tests compare whole log vectors
// against lists built with it.
std::string inserted(const std::string& folio) { return "Insertado\t" + folio + "\tPedido insertado."; }

// Formats a sheet date the way DATE columns come back from query(), so expectations built from
// sheet::Today() compare as text.
std::string isoDate(const sheet::Date& d) {
    char text[16];
    // A four-digit year needs ten characters plus the terminator, which fits in the sixteen-byte
    // buffer.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

// window, import, lines, port, query, value and count are used below without being defined here,
// so they come from test::CommercialTest.
class SalesListTest : public test::CommercialTest<SalesListWindow> {
protected:
    std::string documentId(const std::string& folio) {
        // Returns the id as text so callers can append it directly to the WHERE clause of another
        // query.
        return value("SELECT DOCTO_VE_ID FROM DOCTOS_VE WHERE FOLIO = '" + folio + "'");
    }
    // These counts cover the whole table, and the demo company already holds documents. Tests
    // therefore compare against a count taken before the run.
    std::int64_t documents() { return count("SELECT COUNT(*) FROM DOCTOS_VE"); }
    std::int64_t lineCount() { return count("SELECT COUNT(*) FROM DOCTOS_VE_DET"); }
};

TEST_F(SalesListTest, ShowingChoosesTheLocalCurrencyAndEveryRunResetsToTheFirstByName) {
    // The header list has 14 entries, for columns A to N, and the line list has 13. Index 9 is
    // column J and index 13 is column N.
    EXPECT_EQ(SalesListWindow::kTypes, (Lines{"Cotización", "Pedido"}));
    ASSERT_EQ(SalesListWindow::kHeaderItems.size(), 14u);
    EXPECT_EQ(SalesListWindow::kHeaderItems[9], "[J] Tipo de dscto. [I = Importe, P = Pctje]");
    EXPECT_EQ(SalesListWindow::kHeaderItems[13], "[N] Nombre del Almacén (*)");
    ASSERT_EQ(SalesListWindow::kLineItems.size(), 13u);
    EXPECT_EQ(SalesListWindow::kLineItems[4], "[E] Nombre del artículo  (*)");
    EXPECT_EQ(SalesListWindow::kLineItems[12], "[M]");

    std::vector<std::string> names;
    // currencies() comes back ordered by name, so the expected list is alphabetical.
    for (const auto& currency : window.currencies()) names.push_back(currency.name);
    EXPECT_EQ(names, (Lines{"Dólar estadounidense", "Euro", "Peso mexicano"}));
    EXPECT_EQ(window.dbMoneda, 1);  // the local one
    EXPECT_EQ(window.cboTipo, SalesListWindow::Order);
    EXPECT_EQ(window.edRuta, "");

    // However a run ends: the first currency by name, "Pedido", no path; the log stays.
    for (ImportResult expected : {ImportResult::Completed, ImportResult::Failed}) {
        // Values are moved away from their defaults first, so the reset after the run is visible.
        window.dbMoneda = 3;
        window.cboTipo = SalesListWindow::Quotation;
        if (expected == ImportResult::Completed) {
            // A row with only two empty cells is enough for a completed run.
            EXPECT_EQ(import({{"", ""}}), expected);
        } else {
            // A path to a file that does not exist makes the run fail.
            window.edRuta = (folder / "no-existe.xlsx").string();
            EXPECT_EQ(window.btnImportarClick(), expected);
        }
        // The result is 2, not the local 1 that FormShow chose: a reset picks the first currency
        // by name.
        EXPECT_EQ(window.dbMoneda, 2);
        EXPECT_EQ(window.cboTipo, SalesListWindow::Order);
        EXPECT_EQ(window.edRuta, "");
        EXPECT_FALSE(window.mLog.lines().empty());
    }

    // With no local currency marked, FormShow falls back to the same first-by-name currency and
    // clears the path.
    execute("UPDATE MONEDAS SET ES_MONEDA_LOCAL = 'N'");
    window.dbMoneda = 3;
    window.edRuta = "x.xlsx";
    window.FormShow();
    EXPECT_EQ(window.dbMoneda, 2);
    EXPECT_EQ(window.edRuta, "");
}

// Two orders, the second closing the first; an empty row 1 as the export writes it; a
// price from the row, from the discount policies and a kit with its components; totals for
// both, nothing applied, one log saved and no message.
TEST_F(SalesListTest, DocumentsWithTheirLinesKitsAndTotals) {
    // Any call to APLICA_DOCTO_VE would now raise EX_PRUEBA. The completed run below shows the
    // import stores documents without calling it.
    execute("CREATE EXCEPTION EX_PRUEBA 'Falla de prueba del ERP'");
    execute("ALTER PROCEDURE APLICA_DOCTO_VE (V_DOCTO_VE_ID INTEGER) AS BEGIN EXCEPTION EX_PRUEBA; END");
    window.dbMoneda = 2;
    const Rows rows{
        std::vector<std::string>(14, ""),
        row({.folio = "20", .seller = "José Luis Hernández", .discount = "2.5", .delivery = "20/08/2025",
             .order = "OC-77", .warehouse = kGuadalajara, .net = "100", .taxes = "16"}),
        line("Refresco de cola 2 L", "3", "30", "5", "'00123", "Entregar en el andén 3"),  // text, zeros kept
        line("Despensa básica familiar", "2", "250", "0", "DES-001"),
        line("Cloro 950 ml", "2"),
        row({.folio = "A5", .client = kLupita, .key = "C0002", .kind = "I", .discount = "5", .date = "06/08/2025"}),
        line("Atún en agua 140 g", "4", "12", "0", "ABA-010"),
    };
    // The first document's Insertado line comes before the second's, then TERMINADO. The saved
    // file holds the same lines after inCodePage conversion. A clean run shows no message box and
    // leaves no progress display.
    ASSERT_EQ(import(rows), ImportResult::Completed);
    const Lines expected{inserted("000000020"), inserted("A00000005"), "TERMINADO"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(savedLines(), inCodePage(expected));
    EXPECT_TRUE(port.messages.empty());
    EXPECT_FALSE(port.progressShown);

    EXPECT_EQ(query("SELECT TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, DIR_CLI_ID, DIR_CONSIG_ID, "
                    "ALMACEN_ID, SUCURSAL_ID, MONEDA_ID, TIPO_DSCTO, CAST(DSCTO_PCTJE * 10 AS INTEGER), "
                    "CAST(DSCTO_IMPORTE AS INTEGER), VENDEDOR_ID, COND_PAGO_ID, VIA_EMBARQUE_ID, "
                    "FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, ESTATUS, APLICADO, DESCRIPCION, "
                    "IIF(HORA IS NULL, 'N', 'S'), IIF(IMPORTE_NETO > 0, 'S', 'N') "
                    "FROM DOCTOS_VE WHERE FOLIO IN ('000000020', 'A00000005') ORDER BY FOLIO"),
              (Rows{{"P", "000000020", "2025-08-05", "C0001", "501", "541", "541", "20", "2", "2", "P", "25", "0",
                     "481", "462", "141", "", "2025-08-20", "OC-77", "P", "S", "Creado en Velmor", "S", "S"},
                    {"P", "A00000005", "2025-08-06", "C0002", "502", "542", "542", "19", "1", "2", "I", "0", "5",
                     "480", "461", "141", "", isoDate(sheet::Today()), "", "P", "S", "Creado en Velmor", "S", "S"}}));

    const std::string first = documentId("000000020");
    // Worked numbers for the first line: 3 units at 30.00 is 90.00; 5 percent off is 4.50 (450
    // cents), leaving 85.50 (8550). The key cell "'00123" loses its apostrophe but keeps its
    // zeros. Kit components and article 212 are left out here and checked separately.
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO, ARTICULO_ID, CAST(UNIDADES AS INTEGER), "
                    "CAST(PRECIO_UNITARIO * 100 AS INTEGER), CAST(PCTJE_DSCTO AS INTEGER), "
                    "CAST(PCTJE_DSCTO_CLI AS INTEGER), CAST(PCTJE_DSCTO_VOL AS INTEGER), "
                    "CAST(PCTJE_DSCTO_PROMO AS INTEGER), CAST(DSCTO_ART * 100 AS INTEGER), "
                    "CAST(PRECIO_TOTAL_NETO * 100 AS INTEGER), POSICION, ROL, NOTAS "
                    "FROM DOCTOS_VE_DET WHERE ROL <> 'C' AND ARTICULO_ID <> 212 AND DOCTO_VE_ID = " + first +
                    " ORDER BY DOCTO_VE_DET_ID"),
              (Rows{{"00123", "200", "3", "3000", "5", "5", "0", "0", "450", "8550", "-1", "N",
                     "Entregar en el andén 3"},
                    {"DES-001", "222", "2", "25000", "0", "0", "0", "0", "0", "50000", "-1", "J", ""}}));
    // Components are reached through DOCTO_VE_DET_JUEGO_ID and carry ROL 'C'. Their units cover
    // both of the kits ordered.
    EXPECT_EQ(query("SELECT C.ARTICULO_ID, CAST(C.UNIDADES AS INTEGER) FROM DOCTOS_VE_DET C "
                    "JOIN DOCTOS_VE_DET J ON J.DOCTO_VE_DET_ID = C.DOCTO_VE_DET_JUEGO_ID "
                    "WHERE C.ROL = 'C' AND J.DOCTO_VE_ID = " + first + " ORDER BY C.DOCTO_VE_DET_ID"),
              (Rows{{"204", "2"}, {"207", "8"}, {"209", "4"}, {"210", "2"}}));

    // A line without a price carries what GET_DSCTO_ART answers for the document's
    // client, date and branch; its discount goes to PCTJE_DSCTO_CLI too.
    db::Transaction tr(dm.fdConexion);
    tr.start();
    // Asks the policy procedure for client 501 and article 212 on the document's date, then
    // compares its outputs with the stored line.
    db::Statement policy(dm.fdConexion,
                         "EXECUTE PROCEDURE GET_DSCTO_ART(501, 212, '2025-08-05', CURRENT_TIME, 2, 2)");
    policy.execute(tr);
    EXPECT_EQ(query("SELECT PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO, "
                    "CLAVE_ARTICULO, NOTAS, POSICION FROM DOCTOS_VE_DET WHERE ARTICULO_ID = 212 AND DOCTO_VE_ID = " +
                    first),
              (Rows{{policy.asString("PRECIO_UNITARIO"), policy.asString("DESCUENTO"), policy.asString("DESCUENTO"),
                     "0.000000", "0.000000", "", "", "-1"}}));
    // Without this check, a zero price on both sides would let the comparison above pass
    // trivially.
    EXPECT_NE(policy.asString("PRECIO_UNITARIO"), "0.000000");
    // Nothing in this transaction needs to persist; the procedure was only queried.
    tr.rollback();
}

TEST_F(SalesListTest, DatesAndPurchaseOrderOfEachKind) {
    const std::string today = isoDate(sheet::Today());
    struct Case {
        SalesListWindow::Type type;
        std::string date, delivery, order;
        Lines log;
        Rows header;  // TIPO_DOCTO, FECHA, FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA
    } cases[] = {
        {SalesListWindow::Order, "05/08/2025", "20/08/2025", "123456789", {},
         {{"P", "2025-08-05", "", "2025-08-20", "123456789"}}},
        {SalesListWindow::Order, "", "no es fecha", "1234567890",
         {"Alerta\tLINEA: 1\tEl folio de orden de compra no es valido y se ignora."},
         {{"P", today, "", today, ""}}},
        {SalesListWindow::Quotation, "05/08/2025", "20/08/2025", "OC-77", {},
         {{"C", "2025-08-05", "2025-08-20", "", ""}}},
    };
    // In the second case, an empty date and an unreadable delivery both become today, and a
    // ten-character purchase-order folio is logged and dropped while nine characters pass. For
    // quotations, the delivery date goes to FECHA_VIGENCIA_ENTREGA and no purchase order is
    // stored.
    int folio = 50;
    for (const Case& c : cases) {
        SCOPED_TRACE(folio);
        window.cboTipo = c.type;
        // Each case gets a fresh folio (51, 52, 53), so no case is refused as a duplicate of an
        // earlier one.
        const std::string number = std::to_string(++folio);
        ASSERT_EQ(import({row({.folio = number, .date = c.date, .delivery = c.delivery, .order = c.order}),
                          line("Cloro 950 ml", "1", "20", "0")}),
                  ImportResult::Completed);
        Lines expected = c.log;
        // Prefixing seven zeros to a two-digit number gives the nine-character justified folio.
        expected.push_back(inserted("0000000" + number));
        expected.push_back("TERMINADO");
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(query("SELECT TIPO_DOCTO, FECHA, FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA "
                        "FROM DOCTOS_VE WHERE FOLIO = '0000000" + number + "'"),
                  c.header);
    }
}

// Each reason rejects its document; the lines under it pass without a word and the next
// document row is handled. The duplicate test sees documents created earlier in the run.
TEST_F(SalesListTest, RejectedDocumentsAndLinesWithoutADocument) {
    const auto before = documents();
    // Log row numbers count from 1 in this list. Row 11's folio "1" justifies to the demo's
    // pending 000000001, and row 9's lowercase "p" is refused just like the empty kind.
    const Rows rows{
        line("Cloro 950 ml", "1", "20", "0"),
        row({.folio = ""}),
        line("Cloro 950 ml", "1", "20", "0"),
        row({.folio = "31", .client = ""}),
        row({.folio = "31", .warehouse = ""}),
        row({.folio = "31", .net = "cien"}),
        row({.folio = "31", .taxes = "x"}),
        row({.folio = "31", .kind = ""}),
        row({.folio = "31", .kind = "p"}),
        row({.folio = "31", .discount = "dos"}),
        row({.folio = "1"}),  // the demo's pending order 000000001
        row({.folio = "31", .warehouse = "Bodega inexistente"}),
        row({.folio = "31", .client = "CLIENTE INEXISTENTE"}),
        row({.folio = "31", .client = "CLIENTE INEXISTENTE", .key = "NO-EXISTE"}),
        line("Cloro 950 ml", "1", "20", "0"),
        {"2", "31"},
        row({.folio = "31", .kind = "I", .discount = "0"}),
        line("Cloro 950 ml", "1", "20", "0"),
        {"", "x"},
        row({.folio = "31"}),
        line("Cloro 950 ml", "1", "20", "0"),
    };
    ASSERT_EQ(import(rows), ImportResult::Completed);
    // Builds one rejection line. The first expected entry, for a line with no document, has no
    // "LINEA: " and is written out in full.
    auto ignored = [](int row, const std::string& reason) {
        return "Ignorado\tLINEA: " + std::to_string(row) + "\t" + reason;
    };
    // Rows 3, 15 and 21 are lines under a missing or rejected document, and rows 16 and 19 are
    // neither kind of row, so none of them logs anything. Row 17 stores 000000031 with row 18's
    // line, and row 20 repeats that folio.
    const Lines expected{
        "Ignorado\t1\tEl detalle requiere previamente un encabezado del documento.",
        ignored(2, "Campo obligatorio faltante"),
        ignored(4, "Campo obligatorio faltante"),
        ignored(5, "Campo obligatorio faltante"),
        ignored(6, "El importe no es númerico."),
        ignored(7, "El impuesto no es númerico."),
        ignored(8, "El tipo de descuento no es valido."),
        ignored(9, "El tipo de descuento no es valido."),
        ignored(10, "El descuento del documento no es númerico."),
        ignored(11, "El folio ya esta registrado"),
        ignored(12, "Almacén no encontrado"),
        ignored(13, "Cliente no encontrado"),
        ignored(14, "Cliente no encontrado"),
        inserted("000000031"),
        ignored(20, "El folio ya esta registrado"),
        "TERMINADO",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(documents(), before + 1);
    // Only row 18's line belongs to 000000031; row 21's line was dropped along with its duplicate
    // document.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON V.DOCTO_VE_ID = D.DOCTO_VE_ID "
                    "WHERE V.FOLIO = '000000031'"),
              "1");
}

TEST_F(SalesListTest, LineRowsAndTheirArticles) {
    const Rows rows{
        row({.folio = "40"}),
        line("", "1", "20", "0", "LIM-003"),
        line("Cloro 950 ml", ""),
        line("Artículo inexistente", "1", "20", "0"),
        line("Artículo inexistente", "1", "20", "0", "NO-EXISTE"),
        line("Otro nombre", "2", "15", "10", "BEB-002"),  // by its key when the name is unknown
        line("Cloro 950 ml", "1", "0", "0", "CLAVE-LIBRE"),  // price 0 stays 0; the key as written
    };
    ASSERT_EQ(import(rows), ImportResult::Completed);
    // Row 2 has a key but no name, and row 3 has no units; both are missing fields. Rows 4 and 5
    // name no known article, and the unknown key in row 5 does not help.
    const Lines expected{
        "Ignorado\t2\tCampo obligatorio faltante",   "Ignorado\t3\tCampo obligatorio faltante",
        "Ignorado\t4\tArtículo no encontrado.",      "Ignorado\t5\tArtículo no encontrado.",
        inserted("000000040"),                       "TERMINADO",
    };
    EXPECT_EQ(lines, expected);
    // Row 6's unknown name falls back to key BEB-002, giving article 201. Row 7 finds article 212
    // by name but stores its own key. Each line's discount is written to both PCTJE_DSCTO and
    // PCTJE_DSCTO_CLI.
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO, ARTICULO_ID, CAST(UNIDADES AS INTEGER), CAST(PRECIO_UNITARIO AS INTEGER), "
                    "CAST(PCTJE_DSCTO AS INTEGER), CAST(PCTJE_DSCTO_CLI AS INTEGER), ROL FROM DOCTOS_VE_DET "
                    "WHERE DOCTO_VE_ID = " + documentId("000000040") + " ORDER BY DOCTO_VE_DET_ID"),
              (Rows{{"BEB-002", "201", "2", "15", "10", "10", "N"}, {"CLAVE-LIBRE", "212", "1", "0", "0", "0", "N"}}));
}

// The client by name keeps the row's key only when it is one of its own keys; else its
// first key. A name no client has is looked up by the key. A salesperson found by name
// replaces the client's.
TEST_F(SalesListTest, ClientKeyAndSalesperson) {
    // A key belonging to another client is replaced by the named client's first key, here C0001.
    // An unknown name with key C0007 finds client 507 and its salesperson 482. The general public
    // with no salesperson name leaves VENDEDOR_ID empty.
    struct Case {
        std::string client, key, seller;
        Lines expected;  // CLIENTE_ID, CLAVE_CLIENTE, VENDEDOR_ID
    } cases[] = {
        {kNorte, "", "", {"501", "C0001", "480"}},
        {kNorte, "CNORTE", "", {"501", "CNORTE", "480"}},
        {kNorte, "C0002", "", {"501", "C0001", "480"}},  // another client's key
        {kNorte, "NO-EXISTE", "Nadie", {"501", "C0001", "480"}},
        {"CLIENTE INEXISTENTE", "C0007", "", {"507", "C0007", "482"}},
        {"PÚBLICO EN GENERAL", "", "", {"500", "C0000", ""}},
        {"PÚBLICO EN GENERAL", "", "Ana Sofía Ramírez", {"500", "C0000", "482"}},
    };
    // All seven documents, folios 61 to 67, go in one import. Each is then read back by its
    // justified folio.
    Rows rows;
    int folio = 60;
    for (const Case& c : cases)
        rows.push_back(row({.folio = std::to_string(++folio), .client = c.client, .key = c.key, .seller = c.seller}));
    ASSERT_EQ(import(rows), ImportResult::Completed);
    folio = 60;
    for (const Case& c : cases) {
        const std::string justified = "0000000" + std::to_string(++folio);
        EXPECT_EQ(query("SELECT CLIENTE_ID, CLAVE_CLIENTE, VENDEDOR_ID FROM DOCTOS_VE WHERE FOLIO = '" + justified +
                        "'"),
                  Rows{c.expected})
            << justified;
    }
}

// A value that does not convert ends the run: the ERROR line with the row, the log file,
// the failure box, every document of the run rolled back and the window reset.
TEST_F(SalesListTest, AValueThatDoesNotConvertRollsBackTheWholeRun) {
    // Set on a failing document row. Reaching that row first closes document 72, so its Insertado
    // line appears before the ERROR line.
    struct Case {
        std::vector<std::string> failing;
        std::string text;
        bool closesTheOpenDocument = false;
    } cases[] = {
        {line("Cloro 950 ml", "tres", "20", "0"), "\"tres\" no es un valor numérico válido"},
        {line("Cloro 950 ml", "1", "veinte", "0"), "\"veinte\" no es un valor numérico válido"},
        {line("Cloro 950 ml", "1", "20", ""), "\"\" no es un valor numérico válido"},
        {row({.folio = "79", .discount = ""}), "\"\" no es un valor numérico válido", true},
    };
    // Counts taken before the loop. Every failed run must leave both tables as they were,
    // including documents already logged as inserted.
    const auto documentsBefore = documents();
    const auto linesBefore = lineCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        port.messages.clear();
        window.dbMoneda = 1;
        // Row 4 always holds the failing value. By then 000000071 has been logged and document 72
        // is open.
        ASSERT_EQ(import({row({.folio = "71"}), line("Cloro 950 ml", "1", "20", "0"), row({.folio = "72"}), c.failing}),
                  ImportResult::Failed);
        Lines expected{inserted("000000071")};
        if (c.closesTheOpenDocument) expected.push_back(inserted("000000072"));
        // The log joins "Error:" to the text without a space. The message box instead puts "Error:
        // " after two carriage returns.
        expected.push_back("ERROR\tLINEA: 4\tError:" + c.text);
        EXPECT_EQ(lines, expected);
        EXPECT_EQ(savedLines(), inCodePage(expected));
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + c.text, "Quorva", Icon::Error}}));
        EXPECT_EQ(documents(), documentsBefore);
        EXPECT_EQ(lineCount(), linesBefore);
        EXPECT_FALSE(port.progressShown);
        // Even after a failure, the currency resets to the first by name.
        EXPECT_EQ(window.dbMoneda, 2);
    }
}

TEST_F(SalesListTest, AFailureInTheTenthDocumentRollsBackTheNineBeforeIt) {
    const auto before = documents();
    Rows rows;
    Lines expected;
    for (int n = 1; n <= 10; ++n) {
        rows.push_back(row({.folio = "B" + std::to_string(n)}));
        rows.push_back(line("Cloro 950 ml", "1", "20", "0"));
        // Document n-1's Insertado line is written when document n's row is reached. The expected
        // log therefore lags one folio, and B10 never gets one.
        if (n > 1) expected.push_back(inserted(sheet::JustificarFolio("B" + std::to_string(n - 1))));
    }
    // The tenth document's line carries a note longer than the column: the database refuses it.
    rows.back() = line("Cloro 950 ml", "1", "20", "0", "", std::string(1001, 'n'));
    ASSERT_EQ(import(rows), ImportResult::Failed);
    ASSERT_EQ(lines.size(), expected.size() + 1);
    EXPECT_EQ(Lines(lines.begin(), lines.end() - 1), expected);
    // Only the prefix is fixed; the rest is the database's own error text.
    EXPECT_EQ(lines.back().rfind("ERROR\tLINEA: 20\tError:", 0), 0u) << lines.back();
    EXPECT_EQ(savedLines(), inCodePage(lines));
    // All nine documents logged as inserted are gone after the rollback.
    EXPECT_EQ(documents(), before);
}

TEST_F(SalesListTest, AMissingWorkbookOrCurrencyEndsTheRunBeforeAnyRow) {
    window.edRuta = (folder / "no-existe.xlsx").string();
    // A missing workbook fails with a single error box.
    EXPECT_EQ(window.btnImportarClick(), ImportResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].icon, Icon::Error);

    port.messages.clear();
    // Currency 99 does not exist, so the run stops at LINEA: 0, before row 1 is read, and folio 90
    // is never stored.
    window.dbMoneda = 99;
    EXPECT_EQ(import({row({.folio = "90"})}), ImportResult::Failed);
    EXPECT_EQ(lines, (Lines{"ERROR\tLINEA: 0\tError:No se ha elegido: Moneda"}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE WHERE FOLIO = '000000090'"), "0");
}

// A document row with a text the database cannot hold is rejected with its lines; the
// document before it is closed first.
TEST_F(SalesListTest, ARowTheDatabaseCannotHold) {
    ASSERT_EQ(import({row({.folio = "81"}), line("Cloro 950 ml", "1", "20", "0"),
                      row({.folio = "82", .client = "Łódź"}), line("Cloro 950 ml", "1", "20", "0"),
                      line("Cloro 950 ml", "1", "20", "0", "", "Nota ₡"), row({.folio = "83"}),
                      line("Cloro 950 ml", "1", "20", "0", "", "Nota ₡")}),
              ImportResult::Completed);
    // Document 81 is logged, then row 3's client name is refused under column E. Row 5's line
    // passes silently because its document was rejected. Row 7's note is refused under column G,
    // with no "LINEA:", and document 83 is still stored without that line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], inserted("000000081"));
    EXPECT_EQ(lines[1].rfind("Ignorado\tLINEA: 3\tLA COLUMNA E ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Ignorado\t7\tLA COLUMNA G ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], inserted("000000083"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE WHERE FOLIO = '000000082'"), "0");
}

}  // namespace
}  // namespace velmora

// The document imports with batching off and on: an entry with customs data, an exit, a
// transfer, a sales order and a purchase order, every kind of skipped line among them,
// and an exit whose line the database refuses, leave the same rows in every document
// table and the same logs and messages (the refused line named by its row).
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "tests/support/batching_comparison.h"

namespace velmora {
namespace {

using test::Rows;

// Runs one fixed sequence of imports on the demo company copy and flattens every outcome into text
// lines, so runs with batching off and on can be compared line by line.
class DocumentBatchingTest : public test::DemoCompanyTest {
protected:
    // Every stored article as a line, after the given lines.
    Rows withEveryArticle(Rows rows, const std::function<std::vector<std::string>(const std::string&, int)>& line) {
        // With ORDER BY ARTICULO_ID, each article gets the same position i in every run, so the
        // generated lines are identical between runs.
        int i = 0;
        for (const auto& article : query("SELECT NOMBRE FROM ARTICULOS ORDER BY ARTICULO_ID"))
            rows.push_back(line(article[0], i++));
        return rows;
    }

    // Appends the result code as a number, then every window log line, then each shown message as
    // "caption: text". Messages are cleared afterwards so the next import records only its own.
    void keep(std::vector<std::string>& outcome, const std::string& what, documents::ImportResult result,
              const LoadLog& windowLog) {
        outcome.push_back(what + ": " + std::to_string(static_cast<int>(result)));
        for (const std::string& line : windowLog.lines()) outcome.push_back(line);
        for (const auto& shown : port.messages) outcome.push_back(shown.caption + ": " + shown.text);
        port.messages.clear();
    }

    std::vector<std::string> importAll() {
        std::vector<std::string> outcome;
        // The fixed lines cover skipped cases: quantity 0, names and keys that are not stored, the
        // date 31/02/2025, and an empty last column. Two lines share NUEVO-2 and one carries a
        // long customs number; one line per article follows them.
        const Rows entryRows = withEveryArticle(
            {
                {"", "Refresco de cola 2 L", "0"},
                {"", "Refresco sin nombre", "1"},
                {"XX-999", "Tampoco existe", "1"},
                {"ABA-001", "Refresco de cola 2 L", "2", "10.5"},
                {"", "Despensa básica familiar", "1"},
                {"KIT-001", "Kit sin nombre", "1"},
                {"", "Atún en agua 140 g", "4", "2", "P", "NUEVO-1", "31/02/2025", "NUEVO LAREDO"},
                {"", "Cloro 950 ml", "1", "1", "P", "NUEVO-1", "15/03/2025", ""},
                {"", "Café soluble 200 g", "2", "64", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"},
                {"", "Frijoles refritos 430 g", "2", "15", "P", "NUEVO-2", "15/03/2025", "COLOMBIA"},
                {"", "Martillo de uña 16 oz", "1", "98", "P", "25 24 3807 5000123", "10/01/2025", "NUEVO LAREDO"},
                {"", "Té verde \xE6\x9D\xB1", "1"},
            },
            [](const std::string& name, int i) -> std::vector<std::string> {
                // The quantity cycles with i % 3, and the fifth column is "P" only when i is a
                // multiple of 4. For example, i = 4 gives quantity 2, "P" and LOTE-1, while i = 5
                // gives quantity 3, an empty fifth column and LOTE-2.
                return {"", name, std::to_string(1 + i % 3), "12.5", i % 4 ? "" : "P",
                        "LOTE-" + std::to_string(i % 3), "15/03/2025", "COLOMBIA"};
            });
        {
            documents::InventoryEntryWindow entry(dm, port);
            entry.IniciarControles();
            entry.dbConcepto = 27;
            entry.dbAlmacen = 19;
            entry.edFolio = "L1";
            entry.edRuta = workbook(entryRows, "entrada.xlsx");
            keep(outcome, "entrada", entry.btnCargarArticuloClick(), entry.mLog);
        }
        // An unknown name and a negative quantity come first, then one line per article with
        // quantity 1 and price 3.
        const Rows exitRows = withEveryArticle({{"", "No existe", "1"}, {"", "Cloro 950 ml", "-1"}},
                                               [](const std::string& name, int) -> std::vector<std::string> {
                                                   return {"", name, "1", "3"};
                                               });
        // The same worksheet runs under concept 35 with folio S1 and concept 36 with folio T1;
        // only under 36 is a destination warehouse, 20, chosen.
        for (const auto& [conceptId, folio] : {std::pair{35, "S1"}, std::pair{36, "T1"}}) {
            documents::InventoryExitWindow exit(dm, port);
            exit.IniciarControles();
            exit.dbConceptoCloseUp(conceptId);
            exit.dbAlmacenCloseUp(19);
            if (conceptId == 36) exit.dbDestinoCloseUp(20);
            exit.edFolio = folio;
            exit.edRuta = workbook(exitRows, "salida.xlsx");
            keep(outcome, std::string("salida ") + folio, exit.btnCargarArticuloClick(), exit.mLog);
        }
        // These lines are shared by the sales and purchase runs. They start with no name, an
        // unknown name, and a stored key under another name with an empty quantity. Odd positions
        // fill price 15.5 and the values 10 and 5, even positions leave those columns empty, and
        // quantities cycle 1 to 4.
        const Rows commercialRows = withEveryArticle(
            {{"", "", "1"}, {"", "No existe", "2"}, {"BEB-001", "Otro nombre", ""}},
            [](const std::string& name, int i) -> std::vector<std::string> {
                if (i % 2) return {"", name, std::to_string(1 + i % 4), "15.5", "10", "", "5"};
                return {"", name, std::to_string(1 + i % 4), "", "", "", ""};
            });
        {
            documents::SalesWindow sales(dm, port);
            sales.FormShow();
            sales.dbParty = 502;
            sales.dbAlmacenes = 19;
            sales.edFolio = "V1";
            sales.edFolioOC = "OC-1";
            sales.edRuta = workbook(commercialRows, "venta.xlsx");
            keep(outcome, "venta", sales.btnImportarClick(), sales.mLog);
        }
        {
            documents::PurchaseWindow purchase(dm, port);
            purchase.FormShow();
            purchase.dbParty = 572;
            purchase.dbAlmacenes = 19;
            purchase.edFolio = "C1";
            purchase.edRuta = workbook(commercialRows, "compra.xlsx");
            keep(outcome, "compra", purchase.btnImportarClick(), purchase.mLog);
        }
        // A line the database refuses, past the first batch: the run fails naming its row.
        execute("ALTER TABLE DOCTOS_IN_DET ADD CONSTRAINT CK_PRUEBA_LOTE CHECK (UNIDADES < 1000)");
        // Every article at quantity 1, then the first ten repeated until there are at least 300
        // lines; this needs at least ten stored articles.
        Rows refused = withEveryArticle({}, [](const std::string& name, int) -> std::vector<std::string> {
            return {"", name, "1", "3"};
        });
        const Rows first(refused.begin(), refused.begin() + 10);
        while (refused.size() < 300) refused.insert(refused.end(), first.begin(), first.end());
        // The element at index 280 is the line the log names as LINEA 281. Its 5000 units break
        // the check UNIDADES < 1000 added above, and it lies past the first batch.
        refused[280] = {"", "Cloro 950 ml", "5000", "3"};
        {
            documents::InventoryExitWindow exit(dm, port);
            exit.IniciarControles();
            exit.dbConceptoCloseUp(35);
            exit.dbAlmacenCloseUp(19);
            exit.edFolio = "S2";
            exit.edRuta = workbook(refused, "rechazo.xlsx");
            keep(outcome, "rechazo", exit.btnCargarArticuloClick(), exit.mLog);
        }
        return outcome;
    }
};

TEST_F(DocumentBatchingTest, BatchedImportsWriteWhatRowByRowImportsWrite) {
    const std::vector<std::string> tables{
        "SELECT * FROM DOCTOS_IN ORDER BY DOCTO_IN_ID",
        "SELECT * FROM DOCTOS_IN_DET ORDER BY DOCTO_IN_DET_ID",
        "SELECT * FROM PEDIMENTOS ORDER BY PEDIMENTO_ID",
        "SELECT * FROM DESGLOSE_EN_PEDIMENTOS ORDER BY DESGLOSE_PEDIMENTO_ID",
        "SELECT * FROM ADUANAS ORDER BY ADUANA_ID",
        "SELECT * FROM DOCTOS_VE ORDER BY DOCTO_VE_ID",
        "SELECT * FROM DOCTOS_VE_DET ORDER BY DOCTO_VE_DET_ID",
        "SELECT * FROM DOCTOS_CM ORDER BY DOCTO_CM_ID",
        "SELECT * FROM DOCTOS_CM_DET ORDER BY DOCTO_CM_DET_ID",
    };
    // compareBatching is given importAll and the table queries; the outcome lines of the batched
    // run are read below from runs.batched.
    const test::ComparedRuns runs = test::compareBatching(dm, folder, [&] { return importAll(); }, tables);
    test::expectSameRuns(runs);
    // The refused line is named by its worksheet row in both runs.
    bool named = false;
    // rfind with position 0 matches only a line that starts with the prefix, and that line must
    // also name the constraint.
    for (const std::string& line : runs.batched)
        named = named || (line.rfind("ERROR\tLINEA: 281\t", 0) == 0 && line.find("CK_PRUEBA_LOTE") != std::string::npos);
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace velmora

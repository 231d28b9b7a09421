// The document imports with batching off and on: an entry with customs data, an exit, a
// transfer, a sales order and a purchase order, every kind of skipped line among them,
// and an exit whose line the database refuses, leave the same rows in every document
// table and the same logs and messages (the refused line named by its row). So do long
// sales and purchase documents whose lines wait in groups (policy prices, kits, last costs
// that follow the document's own earlier lines, a policy question and a line the database
// refuse) and a sales list of many documents.
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "documents/sales_list_import.h"
#include "tests/support/batching_comparison.h"

namespace velmora {
namespace {

using test::Rows;

class DocumentBatchingTest : public test::DemoCompanyTest {
protected:
    // Every stored article as a line, after the given lines.
    Rows withEveryArticle(Rows rows, const std::function<std::vector<std::string>(const std::string&, int)>& line) {
        int i = 0;
        for (const auto& article : query("SELECT NOMBRE FROM ARTICULOS ORDER BY ARTICULO_ID"))
            rows.push_back(line(article[0], i++));
        return rows;
    }

    void keep(std::vector<std::string>& outcome, const std::string& what, documents::ImportResult result,
              const LoadLog& windowLog) {
        outcome.push_back(what + ": " + std::to_string(static_cast<int>(result)));
        for (const std::string& line : windowLog.lines()) outcome.push_back(line);
        for (const auto& shown : port.messages) outcome.push_back(shown.caption + ": " + shown.text);
        port.messages.clear();
    }

    std::vector<std::string> importAll() {
        std::vector<std::string> outcome;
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
        const Rows exitRows = withEveryArticle({{"", "No existe", "1"}, {"", "Cloro 950 ml", "-1"}},
                                               [](const std::string& name, int) -> std::vector<std::string> {
                                                   return {"", name, "1", "3"};
                                               });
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
        Rows refused = withEveryArticle({}, [](const std::string& name, int) -> std::vector<std::string> {
            return {"", name, "1", "3"};
        });
        const Rows first(refused.begin(), refused.begin() + 10);
        while (refused.size() < 300) refused.insert(refused.end(), first.begin(), first.end());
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

const std::vector<std::string> kCommercialTables{
    "SELECT * FROM DOCTOS_VE ORDER BY DOCTO_VE_ID",
    "SELECT * FROM DOCTOS_VE_DET ORDER BY DOCTO_VE_DET_ID",
    "SELECT * FROM DOCTOS_CM ORDER BY DOCTO_CM_ID",
    "SELECT * FROM DOCTOS_CM_DET ORDER BY DOCTO_CM_DET_ID",
    "SELECT * FROM VENCIMIENTOS_CARGOS_CM ORDER BY DOCTO_CM_ID",
};

// Whether the outcome names `row` in an ERROR line holding `text`.
bool failedAt(const std::vector<std::string>& outcome, int row, const std::string& text) {
    for (const std::string& line : outcome)
        if (line.rfind("ERROR\tLINEA: " + std::to_string(row) + "\t", 0) == 0 && line.find(text) != std::string::npos)
            return true;
    return false;
}

class CommercialBatchingTest : public DocumentBatchingTest {
protected:
    // `count` lines over every stored article in turn, made by `line`.
    Rows cycled(int count, const std::function<std::vector<std::string>(const std::string&, int)>& line) {
        const Rows articles = query("SELECT NOMBRE FROM ARTICULOS ORDER BY ARTICULO_ID");
        Rows rows;
        for (int i = 0; i < count; ++i) rows.push_back(line(articles[i % articles.size()][0], i));
        return rows;
    }

    documents::ImportResult sale(const Rows& rows, const std::string& folio) {
        documents::SalesWindow sales(dm, port);
        sales.FormShow();
        sales.dbParty = 501;
        sales.dbAlmacenes = 20;
        sales.edFolio = folio;
        sales.edFolioOC = "OC-" + folio;
        sales.edRuta = workbook(rows, "venta-" + folio + ".xlsx");
        const documents::ImportResult result = sales.btnImportarClick();
        last = sales.mLog;
        return result;
    }

    std::vector<std::string> importAll() {
        std::vector<std::string> outcome;
        // Policy prices (the client has policies) and given prices in turn, keys and names,
        // the kits with their components: more lines than one group holds.
        const Rows saleRows = cycled(300, [](const std::string& name, int i) -> std::vector<std::string> {
            const std::string key = i % 24 == 0 ? "BEB-001" : "";
            if (i % 3) return {key, name, std::to_string(1 + i % 9), "", "", "", ""};
            return {key, name, std::to_string(1 + i % 5), std::to_string(10 + i) + ".25", "5", "2", ""};
        });
        keep(outcome, "venta", sale(saleRows, "V2"), last);

        // A purchase, applied as it is written: a line without a cost takes the last cost,
        // which earlier lines of the same article in this document change.
        const Rows purchaseRows = cycled(300, [](const std::string& name, int i) -> std::vector<std::string> {
            if (i / 24 % 2) return {"", name, std::to_string(1 + i % 4), i % 5 == 1 ? "0" : "", "", "", ""};
            return {"", name, std::to_string(1 + i % 4), std::to_string(3 + i) + ".5", "10", "", "5"};
        });
        {
            documents::PurchaseWindow purchase(dm, port);
            purchase.FormShow();
            purchase.dbParty = 572;
            purchase.dbAlmacenes = 19;
            purchase.cboTipoChange(documents::PurchaseWindow::Purchase);
            purchase.edFolioRemFac = "F-77";
            purchase.edFolio = "C2";
            purchase.edRuta = workbook(purchaseRows, "compra-larga.xlsx");
            keep(outcome, "compra", purchase.btnImportarClick(), purchase.mLog);
        }

        // The ERP refuses the policy question of one article: the run fails at its row.
        const std::string source =
            value("SELECT RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'GET_DSCTO_ART'");
        const std::size_t begin = source.find("\nBEGIN");
        execute("CREATE EXCEPTION E_PRUEBA_POLITICA 'politica rechazada'");
        execute("ALTER PROCEDURE GET_DSCTO_ART (V_CLIENTE_ID INTEGER, V_ARTICULO_ID INTEGER, V_FECHA_VENTA DATE, "
                "V_HORA_VENTA TIME, V_UNIDADES DOUBLE PRECISION, V_SUCURSAL_ID INTEGER) RETURNS (PRECIO_UNITARIO "
                "NUMERIC(18,6), NOMBRE_PRECIO VARCHAR(50), DESCUENTO NUMERIC(18,6), FUE_TOPADO CHAR(1), "
                "DESCUENTO_CLI NUMERIC(18,6), DESCUENTO_VOL NUMERIC(18,6), DESCUENTO_PROMO NUMERIC(18,6), "
                "DSCTO_VOL_APL NUMERIC(18,6)) AS " +
                source.substr(0, begin) +
                "\nBEGIN\n  IF (V_ARTICULO_ID = 205 AND V_UNIDADES = 7) THEN EXCEPTION E_PRUEBA_POLITICA;" +
                source.substr(begin + 6));
        Rows refusedQuestion = cycled(60, [](const std::string& name, int i) -> std::vector<std::string> {
            return {"", name, std::to_string(1 + i % 3), "", "", "", ""};
        });
        refusedQuestion[40] = {"", value("SELECT NOMBRE FROM ARTICULOS WHERE ARTICULO_ID = 205"), "7", "", "", "", ""};
        keep(outcome, "pregunta rechazada", sale(refusedQuestion, "V3"), last);

        // The database refuses a line past the first group: named by its row, the log as line by line.
        execute("ALTER TABLE DOCTOS_VE_DET ADD CONSTRAINT CK_PRUEBA_VENTA CHECK (UNIDADES < 1000)");
        Rows refusedLine = cycled(300, [](const std::string& name, int i) -> std::vector<std::string> {
            if (i % 2) return {"", name, "2", "9.5", "", "", ""};
            return {"", name, "3", "", "", "", ""};
        });
        refusedLine[279] = {"", refusedLine[279][1], "5000", "", "", "", ""};
        keep(outcome, "linea rechazada", sale(refusedLine, "V4"), last);
        return outcome;
    }

    LoadLog last;
};

TEST_F(CommercialBatchingTest, LongSalesAndPurchasesWriteWhatLineByLineWrites) {
    const test::ComparedRuns runs = test::compareBatching(dm, folder, [&] { return importAll(); }, kCommercialTables);
    test::expectSameRuns(runs);
    EXPECT_TRUE(failedAt(runs.batched, 41, "politica rechazada"));
    EXPECT_TRUE(failedAt(runs.batched, 280, "CK_PRUEBA_VENTA"));
    // Every line stored but the refused ones; a kit's components follow it.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE_DET D JOIN DOCTOS_VE V ON V.DOCTO_VE_ID = D.DOCTO_VE_ID "
                    "WHERE V.FOLIO = 'V00000002' AND D.ROL <> 'C'"),
              "300");
    EXPECT_NE(value("SELECT COUNT(*) FROM DOCTOS_VE_DET WHERE ROL = 'C'"), "0");
    // A line without a cost took the cost of the line of its article just before it.
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_CM_DET D JOIN DOCTOS_CM C ON C.DOCTO_CM_ID = D.DOCTO_CM_ID "
                    "WHERE C.FOLIO = 'C00000002' AND D.POSICION = 30"),
              "1");
    EXPECT_EQ(value("SELECT D.PRECIO_UNITARIO FROM DOCTOS_CM_DET D JOIN DOCTOS_CM C ON C.DOCTO_CM_ID = D.DOCTO_CM_ID "
                    "WHERE C.FOLIO = 'C00000002' AND D.POSICION = 30"),
              value("SELECT D.PRECIO_UNITARIO FROM DOCTOS_CM_DET D JOIN DOCTOS_CM C ON C.DOCTO_CM_ID = D.DOCTO_CM_ID "
                    "WHERE C.FOLIO = 'C00000002' AND D.POSICION = 6"));
}

class SalesListBatchingTest : public DocumentBatchingTest {
protected:
    std::vector<std::string> importAll() {
        const std::string norte = "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.", lupita = "ABARROTES DOÑA LUPITA";
        const Rows articles = query("SELECT NOMBRE FROM ARTICULOS ORDER BY ARTICULO_ID");
        auto document = [](const std::string& folio, const std::string& client, const std::string& key,
                           const std::string& warehouse) -> std::vector<std::string> {
            return {"1", folio, "05/08/2025", key, client, "", "Descripción", "", "", "P", "0", "", "OC-1", warehouse};
        };
        Rows rows;
        for (int d = 0; d < 14; ++d) {
            if (d == 5)
                rows.push_back(document("X5", "Cliente que no existe", "", "Almacén general"));
            else if (d == 9)
                rows.push_back(document("L2", norte, "", "Almacén general"));  // the folio of document 2, now taken
            else
                rows.push_back(document("L" + std::to_string(d), d % 2 ? lupita : norte, d % 3 ? "" : "C0001",
                                        d % 4 ? "Almacén general" : "Almacén Guadalajara"));
            for (int l = 0; l < 30; ++l) {
                const int i = d * 30 + l;
                const std::string name = l == 7 ? "Artículo que no existe" : articles[i % articles.size()][0];
                const std::string price = i % 3 ? "" : std::to_string(5 + i % 40) + ".5";
                rows.push_back({"1.1", "", "", i % 11 ? "" : "BEB-001", name, "", l == 3 ? "Nota" : "",
                                std::to_string(1 + i % 6), price, "", price.empty() ? "" : "4", "", "", ""});
            }
        }
        rows.push_back({"1.1", "", "", "", "Té verde \xE6\x9D\xB1", "", "", "1", "", "", "", "", "", ""});
        std::vector<std::string> outcome;
        for (const auto& [type, folioShift] : {std::pair{documents::SalesListWindow::Order, 0},
                                               std::pair{documents::SalesListWindow::Quotation, 0}}) {
            (void)folioShift;
            documents::SalesListWindow window(dm, port);
            window.FormShow();
            window.cboTipo = type;
            window.edRuta = workbook(rows, "lista.xlsx");
            keep(outcome, "lista", window.btnImportarClick(), window.mLog);
        }
        // The database refuses a line of the second document: the run fails naming its row.
        execute("ALTER TABLE DOCTOS_VE_DET ADD CONSTRAINT CK_PRUEBA_LISTA CHECK (UNIDADES < 1000)");
        Rows refused(rows.begin(), rows.begin() + 62);
        refused[0][1] = "R0";
        refused[31][1] = "R1";
        refused[31][4] = norte;
        refused[50][7] = "5000";
        refused[55][4] = "Artículo que no existe";  // logged line by line only if the run got there
        {
            documents::SalesListWindow window(dm, port);
            window.FormShow();
            window.edRuta = workbook(refused, "lista-rechazo.xlsx");
            keep(outcome, "lista rechazada", window.btnImportarClick(), window.mLog);
        }
        return outcome;
    }
};

TEST_F(SalesListBatchingTest, ManyDocumentsWriteWhatLineByLineWrites) {
    const test::ComparedRuns runs = test::compareBatching(
        dm, folder, [&] { return importAll(); },
        {"SELECT * FROM DOCTOS_VE ORDER BY DOCTO_VE_ID", "SELECT * FROM DOCTOS_VE_DET ORDER BY DOCTO_VE_DET_ID"});
    test::expectSameRuns(runs);
    EXPECT_TRUE(failedAt(runs.batched, 51, "CK_PRUEBA_LISTA"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_VE WHERE FOLIO STARTING WITH 'L'"), "24");
}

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
    const test::ComparedRuns runs = test::compareBatching(dm, folder, [&] { return importAll(); }, tables);
    test::expectSameRuns(runs);
    // The refused line is named by its worksheet row in both runs.
    bool named = false;
    for (const std::string& line : runs.batched)
        named = named || (line.rfind("ERROR\tLINEA: 281\t", 0) == 0 && line.find("CK_PRUEBA_LOTE") != std::string::npos);
    EXPECT_TRUE(named);
}

}  // namespace
}  // namespace velmora

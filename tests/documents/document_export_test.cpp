// "Exportar documento de ventas" and "Exportar Punto de Venta" on copies of the demo
// company: the kinds, the document row, the line filter, the messages that stop an
// export, a missing document, the replaced target and a cancel flag raised before.
#include "documents/document_export.h"
#include "tests/documents/export_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace velmora {
namespace {

using documents::DocumentExportWindow;
using test::Rows;
using test::Shown;

// The message shown after each saved export; kNoDocument is shown when no document has the folio
// and kind.
const Shown kExported{"Exportado...", "Quorva", Icon::Information};
const Shown kNoDocument{"No existe registro con el folio y tipo de de documento seleccionado.", "Quorva",
                        Icon::Warning};

class SalesExportTest : public test::ExportTest {
protected:
    // Runs IniciarControles, then sets the folio, turns the letter into a radio index with
    // kindIndex, and sets whether the document row is written.
    DownloadResult exportDocument(const std::string& folio, const std::string& letter, bool info = false) {
        window.IniciarControles();
        window.edFolio = folio;
        window.rDocumento = window.kindIndex(letter);
        window.cheInfo = info;
        return window.btnImportarClick();
    }
    // Reads the target back as rows of 7 cells. Row 0 is the document row, empty when cheInfo is
    // off, and the lines follow.
    Rows exported() { return test::readExport(target(), 7); }

    DocumentExportWindow window{documents::salesDocumentExport(), dm, port};
};

// The kinds are listed in radio order, and the first choice is F.
TEST_F(SalesExportTest, KindsAreTheGroupsItemsAndLetters) {
    std::vector<std::string> items, letters;
    for (const auto& k : window.description().kinds) {
        items.push_back(k.item);
        letters.push_back(k.letter);
    }
    EXPECT_EQ(items, (std::vector<std::string>{"Cotización", "Pedido", "Remisiones", "Factura",
                                               "Devolución de remisiones", "Devoluciónes de ventas"}));
    EXPECT_EQ(letters, (std::vector<std::string>{"C", "P", "R", "F", "r", "D"}));
    EXPECT_EQ(window.rDocumento, window.kindIndex("F"));
}

// The same folio in every kind, one line each: each item finds its own document only
// ("r" is not "R").
TEST_F(SalesExportTest, EachKindSearchesItsOwnLetter) {
    // Each pair is a kind letter and an article id. Document ids step by two, each line taking the
    // next id: 900/901, 902/903 and so on.
    const std::vector<std::pair<std::string, int>> kinds{{"C", 202}, {"P", 203}, {"R", 205}, {"F", 209},
                                                         {"r", 210}, {"D", 211}};
    int id = 900;
    for (const auto& [letter, article] : kinds) {
        add({id, letter, "X00000007"});
        addLine(id + 1, id, "K" + letter, article, "1", "10");
        id += 2;
    }
    for (const auto& [letter, article] : kinds) {
        SCOPED_TRACE(letter);
        // The short folio "x7" finds X00000007: the letter is upper-cased and the number padded to
        // 8 digits. "1" likewise finds 000000001 and "123" finds 000000123.
        ASSERT_EQ(exportDocument("x7", letter), DownloadResult::Saved);
        const Rows rows = exported();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1][0], "K" + letter);
        EXPECT_EQ(rows[1][1], value("SELECT NOMBRE FROM ARTICULOS WHERE ARTICULO_ID = " + std::to_string(article)));
    }
}

// Folio 1 is the demo's pending order 000000001; F and G are the volume and the
// promotion discounts.
TEST_F(SalesExportTest, WritesTheLinesWithOrWithoutTheDocumentRow) {
    // Sets the three line discounts that the second expected line shows as 1, 2 and 3.
    execute("UPDATE DOCTOS_VE_DET SET PCTJE_DSCTO_CLI = 1, PCTJE_DSCTO_VOL = 2, PCTJE_DSCTO_PROMO = 3 "
            "WHERE DOCTO_VE_DET_ID = 722");
    const Rows lines{{"BEB-001", "Refresco de cola 2 L", "96", "30.1724", "5", "5", "0"},
                     {"ABA-001", "Café soluble 200 g", "18", "84", "1", "2", "3"}};

    ASSERT_EQ(exportDocument("1", "P", true), DownloadResult::Saved);
    // The folio is a text of the document: its zeros stay.
    Rows expected{{"000000001", "15/07/2025", "C0001", "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.", "2", "", ""}};
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(exported(), expected);

    // The full folio finds the same document; with cheInfo off, row 0 stays as seven empty cells
    // instead of being dropped.
    ASSERT_EQ(exportDocument("000000001", "P"), DownloadResult::Saved);
    expected[0] = std::vector<std::string>(7, "");
    EXPECT_EQ(exported(), expected);
    EXPECT_EQ(port.messages, (std::vector<Shown>{kExported, kExported}));
    EXPECT_EQ(port.saveDialogs.at(0).filter, "Excel|*.xls|Excel XLSX|*.xlsx|Archivos CSV|*.csv");
    EXPECT_EQ(port.saveDialogs.at(0).defaultExtension, "xlsx");
}

// A kit line with its components: the components only with cheComponentes.
TEST_F(SalesExportTest, ComponentLinesOnlyWithTheBox) {
    // Roles J, C, C and N. Without cheComponentes only the J and N lines are written; with it, the
    // C lines follow the J line in id order.
    add({900, "F", "000000123"});
    addLine(901, 900, "DES-001", 222, "1", "250", "0, 0, 0", "J");
    addLine(902, 900, "ABA-001", 204, "1", "0", "0, 0, 0", "C");
    addLine(903, 900, "ABA-010", 207, "4", "0", "0, 0, 0", "C");
    addLine(904, 900, "BEB-001", 200, "2", "30", "0, 0, 0", "N");

    ASSERT_EQ(exportDocument("123", "F"), DownloadResult::Saved);
    Rows rows = exported();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "DES-001");
    EXPECT_EQ(rows[2][0], "BEB-001");

    window.cheComponentes = true;
    ASSERT_EQ(exportDocument("123", "F"), DownloadResult::Saved);
    rows = exported();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{rows[1][0], rows[2][0], rows[3][0], rows[4][0]}),
              (std::vector<std::string>{"DES-001", "ABA-001", "ABA-010", "BEB-001"}));
    // A save clears edFolio and cheInfo, but not this box.
    EXPECT_TRUE(window.cheComponentes) << "the box keeps its state";
}

// A folio and kind of no document write nothing, with or without the document row.
TEST_F(SalesExportTest, MissingDocumentWritesNothing) {
    // The missing document stops the export whether or not the document row is asked for.
    for (bool info : {false, true}) {
        SCOPED_TRACE(info);
        port.messages.clear();
        EXPECT_EQ(exportDocument("1", "F", info), DownloadResult::Stopped);  // 000000001 is an order
        EXPECT_EQ(port.messages, std::vector<Shown>{kNoDocument});
        EXPECT_FALSE(std::filesystem::exists(target()));
    }
}

TEST_F(SalesExportTest, MessagesThatStopBeforeTheDialog) {
    struct Case {
        std::string folio;
        int kind;
        bool target;
        std::string message;
    };
    const std::vector<Case> cases{
        {"", 1, true, "Se cancela el proceso por no escribir un folio"},
        {"1", -1, true, "Se cancela el proceso por no seleccionar una tipo de documento."},
        {"1", 1, false, "Se cancela el proceso por no seleccionar una ruta valida"},
    };
    // An empty folio or kind -1 stops before any save dialog. With saveFiles cleared, the dialog
    // opens once, gives no path, and the export stops.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        port.messages.clear();
        port.saveDialogs.clear();
        if (!c.target) port.saveFiles.clear();
        window.edFolio = c.folio;
        window.rDocumento = c.kind;
        window.cheInfo = true;
        EXPECT_NE(window.btnImportarClick(), DownloadResult::Saved);
        // These stops show an empty caption and the Information icon, unlike kNoDocument.
        EXPECT_EQ(port.messages, (std::vector<Shown>{{c.message, "", Icon::Information}}));
        EXPECT_EQ(port.saveDialogs.size(), c.target ? 0u : 1u);
        EXPECT_TRUE(window.cheInfo) << "a stop before the lines keeps the controls";
        EXPECT_FALSE(std::filesystem::exists(target()));
    }
}

TEST_F(SalesExportTest, ReplacesAnExistingTargetAndResetsTheControls) {
    // The old content is replaced: 3 rows are the document row plus order 000000001's two lines.
    std::ofstream(target()) << "otro contenido";
    window.edFolio = "1";
    window.rDocumento = window.kindIndex("P");
    window.cheInfo = true;
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    EXPECT_EQ(exported().size(), 3u);
    // After a save, the folio and the info box are cleared while the chosen kind stays.
    EXPECT_EQ(window.edFolio, "");
    EXPECT_FALSE(window.cheInfo);
    EXPECT_EQ(window.rDocumento, window.kindIndex("P"));
    EXPECT_FALSE(port.progressShown);
}

// A target that cannot be written: the closing steps run and the failure goes on to the
// caller's general error report.
TEST_F(SalesExportTest, FailureRunsTheClosingStepsAndIsThrownOn) {
    // Pointing the save path at the folder itself makes writing fail. The exception reaches the
    // caller with no message, progress is hidden and the controls are reset as after a save.
    port.saveFiles["Guardar archivo como..."] = folder.path().string();  // a folder
    window.edFolio = "1";
    window.rDocumento = window.kindIndex("P");
    window.cheInfo = true;
    EXPECT_ANY_THROW(window.btnImportarClick());
    EXPECT_TRUE(port.messages.empty());
    EXPECT_FALSE(port.progressShown);
    EXPECT_EQ(window.edFolio, "");
    EXPECT_FALSE(window.cheInfo);
}

// The export does not lower the flag when it starts: raised before, it stops the export
// after the first line, and is lowered then.
TEST_F(SalesExportTest, CancelFlagRaisedBeforeStopsAfterTheFirstLine) {
    // Raised before the run, the flag is seen after the first line (position 1). The file is not
    // written, the flag is lowered, and the folio is cleared.
    cancelFlag().raise();
    EXPECT_EQ(exportDocument("1", "P", true), DownloadResult::Cancelled);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_EQ(port.position, 1);
    EXPECT_FALSE(std::filesystem::exists(target()));
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_EQ(window.edFolio, "");
}

class PointOfSaleExportTest : public test::ExportTest {
protected:
    // Unlike the sales helper, this one does not call IniciarControles before setting the
    // controls.
    DownloadResult exportDocument(const std::string& folio, const std::string& letter, bool info = false) {
        window.edFolio = folio;
        window.rDocumento = window.kindIndex(letter);
        window.cheInfo = info;
        return window.btnImportarClick();
    }
    // One point-of-sale document of the given kind and folio with a single line: 3 units at 20,
    // 23.2 with tax and 1.5 discount, as the expected row below reads.
    void addPointOfSale(int id, const std::string& kind, const std::string& folio) {
        execute("INSERT INTO DOCTOS_PV (DOCTO_PV_ID, TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, ALMACEN_ID, "
                "DSCTO_PCTJE) VALUES (" + std::to_string(id) + ", '" + kind + "', '" + folio +
                "', '2025-08-01', 'C0002', 502, 19, 4)");
        execute("INSERT INTO DOCTOS_PV_DET (DOCTO_PV_DET_ID, DOCTO_PV_ID, CLAVE_ARTICULO, ARTICULO_ID, UNIDADES, "
                "PRECIO_UNITARIO, PRECIO_UNITARIO_IMPTO, PCTJE_DSCTO) VALUES (" + std::to_string(id + 1) + ", " +
                std::to_string(id) + ", 'ABA-012', 209, 3, 20, 23.2, 1.5)");
    }

    DocumentExportWindow window{documents::pointOfSaleExport(), dm, port};
};

TEST_F(PointOfSaleExportTest, KindsAndFirstChoice) {
    std::vector<std::string> items;
    for (const auto& k : window.description().kinds) items.push_back(std::string(k.item) + "=" + k.letter);
    EXPECT_EQ(items, (std::vector<std::string>{"Orden de venta=O", "Venta de mostrador=V", "Devolución de venta=D"}));
    EXPECT_EQ(window.rDocumento, window.kindIndex("V"));
    // The point-of-sale description has no component filter, so a line's role does not decide
    // whether it is written.
    EXPECT_EQ(window.description().componentFilter, nullptr);
}

// Kinds O and D are read from the point-of-sale documents; a sales return with the same
// folio is not found.
TEST_F(PointOfSaleExportTest, KindsReadThePointOfSaleDocuments) {
    addPointOfSale(900, "O", "B00000002");
    addPointOfSale(910, "D", "B00000003");
    // A sales return with kind D and folio B00000004 is never found by this window's kind D.
    execute("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FOLIO, CLIENTE_ID) VALUES (920, 'D', 'B00000004', 501)");
    // Six columns: an empty document row, because info is off, then the single line.
    const Rows line{{"", "", "", "", "", ""}, {"ABA-012", "Frijoles refritos 430 g", "3", "20", "23.2", "1.5"}};
    for (const auto& [folio, letter] : std::vector<std::pair<std::string, std::string>>{{"b2", "O"}, {"b3", "D"}}) {
        ASSERT_EQ(exportDocument(folio, letter), DownloadResult::Saved);
        EXPECT_EQ(test::readExport(target(), 6), line);
    }
    // Removing the target lets the check below show that the missing document writes nothing.
    std::filesystem::remove(target());
    EXPECT_EQ(exportDocument("b4", "D"), DownloadResult::Stopped);
    EXPECT_EQ(port.messages.back(), kNoDocument);
    EXPECT_FALSE(std::filesystem::exists(target()));
}

// The demo's counter sale A00000001 with one line of another role: every line, 6 columns.
TEST_F(PointOfSaleExportTest, EveryLineWhateverItsRole) {
    // With one line set to role C, all five lines are still written.
    execute("UPDATE DOCTOS_PV_DET SET ROL = 'C' WHERE DOCTO_PV_DET_ID = 733");
    const Rows lines{{"FER-002", "Desarmador de cruz 6 pulgadas", "1", "62.069", "72", "0"},
                     {"LIM-002", "Jabón líquido para trastes 750 ml", "2", "33.6207", "39", "0"},
                     {"FER-010", "Tornillo para madera 1 1/2 pulg. caja con 100", "1", "54.3103", "63", "0"},
                     {"LIM-003", "Cloro 950 ml", "1", "19.8276", "23", "0"},
                     {"FER-011", "Taquete de plástico 1/4 bolsa con 50", "1", "21.5517", "25", "0"}};
    ASSERT_EQ(exportDocument("a1", "V", true), DownloadResult::Saved);
    // The document row has 6 cells here, against 7 in the sales export.
    Rows expected{{"A00000001", "20/07/2025", "C0000", "PÚBLICO EN GENERAL", "0", ""}};
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(test::readExport(target(), 6), expected);

    ASSERT_EQ(exportDocument("a1", "V"), DownloadResult::Saved);
    expected[0] = std::vector<std::string>(6, "");
    EXPECT_EQ(test::readExport(target(), 6), expected);
}

}  // namespace
}  // namespace velmora

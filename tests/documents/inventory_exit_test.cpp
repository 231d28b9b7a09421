// The window "Salida de inventario" on copies of the demo company: exits and transfers,
// the destination combo, the failure path with its log file and the commit points.
#include "tests/documents/inventory_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;
using documents::ImportResult;
using Lines = std::vector<std::string>;

// The fixture picks concept 35 and warehouse 19 through the close-up handlers, as a user picking
// from the combos would, so their side effects run. moveFocus records each control the window asks
// to focus.
class ExitTest : public test::InventoryTest<documents::InventoryExitWindow> {
protected:
    void SetUp() override {
        InventoryTest::SetUp();
        window.dbConceptoCloseUp(35);  // Salida por ajuste
        window.dbAlmacenCloseUp(19);
        window.edFolio = "s1";
        window.moveFocus = [this](const char* control) { focus.push_back(control); };
    }
    // Concept 36 from warehouse 19 to 20.
    void chooseTransfer() {
        window.dbConceptoCloseUp(36);
        window.dbDestinoCloseUp(20);
    }
    // The folio "s1" is stored as "S00000001". A NULL column comes back as an empty string.
    std::string header(const std::string& columns) {
        return value("SELECT " + columns + " FROM DOCTOS_IN WHERE FOLIO = 'S00000001'");
    }

    std::vector<std::string> focus;
};

const Shown kGenerated{"Generado correctamente", "", Icon::Information};

// The expected ids are 35 to 39, so 40 is the one exit concept left out.
TEST_F(ExitTest, ListsOfferTheExitConceptsButForty) {
    std::vector<std::int64_t> ids;
    for (const auto& c : window.concepts()) ids.push_back(c.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::int64_t>{35, 36, 37, 38, 39}));
}

// The destination combo is disabled and empty until concept 36 is chosen; then it lists every
// warehouse. Choosing a destination equal to the origin warns and focuses dbAlmacen. Choosing an
// origin equal to the destination warns and focuses dbDestino.
TEST_F(ExitTest, TheTransferConceptEnablesTheDestinationAndTheCloseUpsWarn) {
    EXPECT_FALSE(window.destinoEnabled());
    EXPECT_TRUE(window.destinations().empty());
    window.dbConceptoCloseUp(36);
    EXPECT_TRUE(window.destinoEnabled());
    EXPECT_EQ(window.destinations().size(), window.warehouses().size());
    window.dbDestinoCloseUp(19);
    window.dbAlmacenCloseUp(19);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Escoja un almacén distinto al Origen.", "Quorva", Icon::Warning},
                                                 {"Escoja un almacén distinto al destino.", "Quorva", Icon::Warning}}));
    EXPECT_EQ(focus, (std::vector<std::string>{"dbAlmacen", "dbDestino"}));
    window.dbConceptoCloseUp(35);
    EXPECT_FALSE(window.destinoEnabled());
    EXPECT_TRUE(window.destinations().empty());
    // Other concepts are not compared.
    window.dbAlmacenCloseUp(19);
    EXPECT_EQ(port.messages.size(), 2u);
}

TEST_F(ExitTest, ATransferMovesTheStockIntoTheDestination) {
    const int before = std::stoi(stock(200, 19));
    chooseTransfer();
    // The header row is skipped, so the missing article is reported as row 3.
    ASSERT_EQ(import({{"ART", "NOMBRE", "UNIDADES", "COSTO"},
                      {"", "Refresco de cola 2 L", "5", "24.5"},
                      {"", "Refresco sin nombre", "1", "1"}},
                     true),
              ImportResult::Completed);
    // The log order is: refused rows, then the transfer balance, then the application, then
    // TERMINADO.
    EXPECT_EQ(lines, (Lines{"IGNORADO\tRefresco sin nombre\tLINEA: 3\tEL ARTICULO NO EXISTE", "SE CUADRA EL TRASPASO.",
                            "SE APLICA EL DOCUMENTO.", "TERMINADO"}));
    EXPECT_EQ(savedLines(), inCodePage(lines));
    EXPECT_EQ(port.messages, std::vector<Shown>{kGenerated});
    // With warehouse 19 the header gets SUCURSAL_ID 1, and it gets NATURALEZA 'S' with destination
    // 20 recorded.
    EXPECT_EQ(query("SELECT ALMACEN_ID, SUCURSAL_ID, CONCEPTO_IN_ID, NATURALEZA_CONCEPTO, ALMACEN_DESTINO_ID, "
                    "CANCELADO, APLICADO, DESCRIPCION, SISTEMA_ORIGEN FROM DOCTOS_IN WHERE FOLIO = 'S00000001'"),
              (Rows{{"19", "1", "36", "S", "20", "N", "S", "Alta Velmora", "IN"}}));
    // 5 units leave warehouse 19, and warehouse 20 goes from none to 5.
    EXPECT_EQ(stock(200, 19), std::to_string(before - 5));
    EXPECT_EQ(stock(200, 20), "5");
    // A completed run resets the window: folio and log cleared, date today.
    EXPECT_TRUE(window.edFolio.empty());
    EXPECT_TRUE(window.mLog.lines().empty());
}

// Switching from 36 to 38 drops the chosen destination from the header. No balance step is logged
// because the concept is not a transfer.
TEST_F(ExitTest, AnotherConceptStoresNoDestinationEvenAfterOneWasChosen) {
    chooseTransfer();
    window.dbConceptoCloseUp(38);
    // The name is unknown, so the key BEB-001 finds article 200. This contrasts with the entry
    // test, where a known name won over the key.
    ASSERT_EQ(import({{"BEB-001", "Nombre que no existe", "2", "10"}}), ImportResult::Completed);
    EXPECT_EQ(lines, (Lines{"SE APLICA EL DOCUMENTO.", "TERMINADO"}));
    EXPECT_EQ(header("ALMACEN_DESTINO_ID"), "");
    EXPECT_EQ(value("SELECT CLAVE_ARTICULO || ' ' || ARTICULO_ID || ' ' || TIPO_MOVTO FROM DOCTOS_IN_DET D "
                    "JOIN DOCTOS_IN H ON H.DOCTO_IN_ID = D.DOCTO_IN_ID WHERE H.FOLIO = 'S00000001'"),
              "BEB-001 200 S");
}

TEST_F(ExitTest, ATransferWithoutDestinationStoresNothing) {
    window.dbConceptoCloseUp(36);
    // A transfer without a destination fails at row 0 before anything is written. The log's
    // "Error:" has no space after it, while the box's text does.
    EXPECT_EQ(import({{"", "Refresco de cola 2 L", "5", "1"}}), ImportResult::Failed);
    const std::string text = "No se ha elegido: Almacén Destino";
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + text, "Quorva", Icon::Error}}));
    EXPECT_EQ(documents(), 1);
    EXPECT_EQ(window.mLog.lines(), (Lines{"ERROR\tLINEA: 0\tError:" + text}));
}

// The failure keeps the run's lines before its ERROR line, in the box and in the file.
TEST_F(ExitTest, ACostThatDoesNotConvertEndsTheRunKeepingItsLog) {
    // Both an empty cost and "diez" fail the run on an exit. On an entry, an empty cost was stored
    // as 0.
    for (const std::string cost : {"", "diez"}) {
        // The log, messages and folio carry over between iterations, so each pass starts them
        // afresh.
        lines.clear();
        port.messages.clear();
        window.mLog.clear();
        window.edFolio = "s1";
        EXPECT_EQ(import({{"", "Refresco sin nombre", "1", "1"},
                          {"", "Refresco de cola 2 L", "2", "3"},
                          {"", "Agua mineral 600 ml", "1", cost}}),
                  ImportResult::Failed);
        const std::string text = "\"" + cost + "\" no es un valor numérico válido";
        const Lines expected{"IGNORADO\tRefresco sin nombre\tLINEA: 1\tEL ARTICULO NO EXISTE",
                             "ERROR\tLINEA: 3\tError:" + text};
        EXPECT_EQ(window.mLog.lines(), expected) << cost;
        EXPECT_EQ(savedLines(), inCodePage(expected));
        EXPECT_EQ(port.messages, (std::vector<Shown>{{"Ocurrio un error\r\rError: " + text, "Quorva", Icon::Error}}));
        // Row 2's valid line is not kept, and the line count stays at the demo's 9.
        EXPECT_EQ(documents(), 1);
        EXPECT_EQ(lineCount(), 9);
        // The rest of the reset: folio cleared, date today.
        EXPECT_TRUE(window.edFolio.empty());
    }
}

// A failing procedure runs after the commit: the document and its lines stay, unapplied,
// the failure goes through the failure path and the folio stays taken.
class FailingProcedureTest : public ExitTest {
protected:
    // check breaks one procedure and runs a transfer. The procedure's error is appended to the
    // lines logged before it. destinationLines counts the entry-type lines balancing created: 0
    // when balancing failed, 1 when it succeeded. No line is applied, no stock moves, and the
    // committed header keeps the folio taken.
    void check(const char* procedure, const Lines& logged, int destinationLines) {
        breakProcedure(procedure);
        chooseTransfer();
        const std::string before = stock(200, 19);
        EXPECT_EQ(import({{"", "Refresco de cola 2 L", "5", "1"}}), ImportResult::Failed);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_NE(port.messages[0].text.find("Falla de prueba del ERP"), std::string::npos) << port.messages[0].text;
        ASSERT_FALSE(window.mLog.lines().empty());
        const std::string error = window.mLog.lines().back();
        EXPECT_EQ(error.rfind("ERROR\tLINEA: 0\tError:", 0), 0u) << error;
        Lines expected = logged;
        expected.push_back(error);
        EXPECT_EQ(window.mLog.lines(), expected);
        EXPECT_EQ(savedLines(), inCodePage(expected));
        EXPECT_EQ(header("ALMACEN_DESTINO_ID"), "20");
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_IN_DET D JOIN DOCTOS_IN H ON H.DOCTO_IN_ID = D.DOCTO_IN_ID "
                        "WHERE H.FOLIO = 'S00000001' AND D.TIPO_MOVTO = 'E'"),
                  std::to_string(destinationLines));
        EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_IN_DET D JOIN DOCTOS_IN H ON H.DOCTO_IN_ID = D.DOCTO_IN_ID "
                        "WHERE H.FOLIO = 'S00000001' AND D.APLICADO = 'S'"),
                  "0");
        EXPECT_EQ(stock(200, 19), before);
        EXPECT_EQ(stock(200, 20), "0");
        port.messages.clear();
        window.edFolio = "s1";
        EXPECT_EQ(import({{"", "Refresco de cola 2 L", "5", "1"}}), ImportResult::Stopped);
        EXPECT_EQ(port.messages.at(0).text, "El folio ya se encuentra registrado.");
    }
};

// Balancing fails first, so nothing is logged before the error and no destination line exists.
TEST_F(FailingProcedureTest, BalanceOfATransfer) { check("CUADRA_TRASPASO_IN", {}, 0); }

// Balancing succeeds and creates one destination line, then the application fails.
TEST_F(FailingProcedureTest, ApplicationAfterTheTransferWasBalanced) {
    check("APLICA_DOCTO_IN", {"SE CUADRA EL TRASPASO."}, 1);
}

// A separate entry window on the same data module and port stores folio S00000001 under concept
// 27. The exit then stores the same folio under concept 35. The stock rises by 10 and falls by 4.
TEST_F(ExitTest, AFolioMayServeAnEntryAndAnExit) {
    documents::InventoryEntryWindow entry(dm, port);
    // The controls are initialised before any choice is set.
    entry.IniciarControles();
    entry.dbConcepto = 27;
    entry.dbAlmacen = 19;
    entry.edFolio = "s1";
    entry.edRuta = workbook({{"", "Cloro 950 ml", "10", "20"}}, "entrada.xlsx");
    const std::string before = stock(212, 19);
    ASSERT_EQ(entry.btnCargarArticuloClick(), ImportResult::Completed);
    EXPECT_EQ(stock(212, 19), std::to_string(std::stoi(before) + 10));
    ASSERT_EQ(import({{"", "Cloro 950 ml", "4", "20"}}), ImportResult::Completed);
    EXPECT_EQ(stock(212, 19), std::to_string(std::stoi(before) + 6));
    EXPECT_EQ(value("SELECT COUNT(*) FROM DOCTOS_IN WHERE FOLIO = 'S00000001'"), "2");
}

}  // namespace
}  // namespace velmora

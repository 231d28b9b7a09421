// velmora-cli importar entrada|salida as a process: the log on stdout, the window's
// boxes on stderr, choices by name and the exit codes.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

class DocumentCommandsTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        if (HasFatalFailure()) return;
        test::writeWorkbook(demo / "lineas.xlsx", {{"CLAVE", "NOMBRE", "UNIDADES", "COSTO"},
                                                   {"", "Cloro 950 ml", "4", "20"},
                                                   {"", "Cloro sin nombre", "1", "1"}});
    }
};

TEST_F(DocumentCommandsTest, EntryPrintsItsLogAndTheFinalBoxAlone) {
    Result r = run({"importar", "entrada", "lineas.xlsx", "--concepto", "Entrada por ajuste", "--almacen",
                    "Almacén Guadalajara", "--folio", "e7", "--fecha", "15/03/2025", "--encabezados"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "IGNORADO\tCloro sin nombre\tLINEA: 3\tEL ARTICULO NO EXISTE\nTERMINADO\n");
    EXPECT_EQ(r.err, "Generado correctamente\n");
    EXPECT_EQ(query("SELECT FOLIO, CONCEPTO_IN_ID, ALMACEN_ID, SUCURSAL_ID, FECHA, APLICADO FROM DOCTOS_IN "
                    "WHERE FOLIO = 'E00000007'"),
              (Rows{{"E00000007", "27", "20", "2", "2025-03-15", "S"}}));
}

// The destination is chosen after the origin: the same warehouse warns and the run goes on.
TEST_F(DocumentCommandsTest, TransferWarnsOfTheSameWarehouseAndGoesOn) {
    Result r = run({"importar", "salida", "lineas.xlsx", "--encabezados", "--concepto", "Traspaso entre almacenes",
                    "--almacen", "Almacén general", "--destino", "Almacén general", "--folio", "T1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.err, "Quorva: Escoja un almacén distinto al Origen.\nGenerado correctamente\n");
    EXPECT_EQ(r.out,
              "IGNORADO\tCloro sin nombre\tLINEA: 3\tEL ARTICULO NO EXISTE\nSE CUADRA EL TRASPASO.\n"
              "SE APLICA EL DOCUMENTO.\nTERMINADO\n");
    EXPECT_EQ(query("SELECT ALMACEN_ID, ALMACEN_DESTINO_ID FROM DOCTOS_IN WHERE FOLIO = 'T00000001'"),
              (Rows{{"19", "19"}}));
}

TEST_F(DocumentCommandsTest, DestinationCountsOnlyForTheTransfer) {
    Result r = run({"importar", "salida", "lineas.xlsx", "--encabezados", "--concepto", "Merma", "--almacen",
                    "Almacén general", "--destino", "Almacén Guadalajara", "--folio", "M1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(query("SELECT ALMACEN_DESTINO_ID FROM DOCTOS_IN WHERE FOLIO = 'M00000001'"), (Rows{{""}}));
}

TEST_F(DocumentCommandsTest, ExitCodesOfStopsFailuresAndUsage) {
    const std::string failure = "Quorva: Ocurrio un error\n\nError: ";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;  // the start of stderr
    } cases[] = {
        {{"importar", "entrada", "lineas.xlsx", "--concepto", "Compra", "--almacen", "Almacén general"}, 1,
         "Quorva: Escribe un Folio\n"},
        {{"importar", "entrada", "lineas.xlsx", "--concepto", "Entrada por traspaso", "--almacen", "Almacén general",
          "--folio", "1"},
         1, "No existe el concepto \"Entrada por traspaso\".\n" + failure + "No se ha elegido: Conceptos de Entrada.\n"},
        {{"importar", "salida", "lineas.xlsx", "--concepto", "Salida por venta", "--almacen", "Almacén general",
          "--folio", "1"},
         1, "No existe el concepto \"Salida por venta\".\n" + failure + "No se ha elegido: Conceptos de Salida.\n"},
        {{"importar", "entrada", "lineas.xlsx", "--concepto", "Compra", "--folio", "1"}, 1,
         failure + "No se ha elegido: Seleccione almácen.\n"},
        {{"importar", "salida", "lineas.xlsx", "--concepto", "Traspaso entre almacenes", "--almacen",
          "Almacén general", "--folio", "1"},
         1, failure + "No se ha elegido: Almacén Destino\n"},
        {{"importar", "entrada", "no-existe.xlsx", "--concepto", "Compra", "--almacen", "Almacén general", "--folio",
          "1"},
         1, failure},
        {{"importar", "entrada", "lineas.xlsx", "--folio", "1", "--lista", "x"}, 2, "Opción desconocida"},
        {{"importar", "entrada", "lineas.xlsx", "--folio", "1", "--fecha", "2025-03-15"}, 2, "--fecha lleva"},
        {{"importar", "compras", "lineas.xlsx"}, 2, "Documento desconocido"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    EXPECT_EQ(query("SELECT COUNT(*) FROM DOCTOS_IN"), (Rows{{"1"}}));

    // A folio in use with the same concept stops the run.
    const std::vector<std::string> entry{"importar", "entrada", "lineas.xlsx", "--concepto", "Compra",
                                         "--almacen", "Almacén general", "--folio", "9", "--encabezados"};
    ASSERT_EQ(run(entry).exit, 0);
    Result again = run(entry);
    EXPECT_EQ(again.exit, 1);
    EXPECT_EQ(again.err, "Quorva: El folio ya se encuentra registrado.\n");
}

TEST_F(DocumentCommandsTest, HelpListsTheWindowsOptions) {
    Result r = cli(demo, {"importar", "salida", "--help"});
    EXPECT_EQ(r.exit, 0);
    for (const char* text : {"--concepto VALOR", "Conceptos de Salida.", "--destino VALOR", "Almacén Destino",
                             "--encabezados", "Contiene encabezados", "--folio VALOR", "--fecha VALOR",
                             "Clave, Nombre artículo, Unidades, Costo."})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    Result general = cli(demo, {"--help"});
    EXPECT_NE(general.out.find("importar DOCUMENTO ARCHIVO"), std::string::npos);
    EXPECT_NE(general.out.find("Documentos: entrada salida"), std::string::npos);
}

}  // namespace
}  // namespace velmora

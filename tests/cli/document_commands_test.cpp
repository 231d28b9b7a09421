// velmora-cli importar entrada|salida|compra|venta as a process: the log on stdout, the window's
// boxes on stderr, choices by name and the exit codes.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "sheet/values.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

class DocumentCommandsTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        // After a fatal failure in the base setup the workbook is not written, so that failure is
        // the one the test reports.
        if (HasFatalFailure()) return;
        test::writeWorkbook(demo / "lineas.xlsx", {{"CLAVE", "NOMBRE", "UNIDADES", "COSTO"},
                                                   {"", "Cloro 950 ml", "4", "20"},
                                                   {"", "Cloro sin nombre", "1", "1"}});
    }
};

// An entry whose options are all valid exits 0. stdout holds only the log: the ignored line and
// TERMINADO. stderr holds the single success box.
TEST_F(DocumentCommandsTest, EntryPrintsItsLogAndTheFinalBoxAlone) {
    Result r = run({"importar", "entrada", "lineas.xlsx", "--concepto", "Entrada por ajuste", "--almacen",
                    "Almacén Guadalajara", "--folio", "e7", "--fecha", "15/03/2025", "--encabezados"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "IGNORADO\tCloro sin nombre\tLINEA: 3\tEL ARTICULO NO EXISTE\nTERMINADO\n");
    EXPECT_EQ(r.err, "Generado correctamente\n");
    // The folio "e7" is stored uppercased and zero-padded to nine characters as 'E00000007'. The
    // date 15/03/2025 reads back as 2025-03-15, and APLICADO 'S' shows the document was applied.
    EXPECT_EQ(query("SELECT FOLIO, CONCEPTO_IN_ID, ALMACEN_ID, SUCURSAL_ID, FECHA, APLICADO FROM DOCTOS_IN "
                    "WHERE FOLIO = 'E00000007'"),
              (Rows{{"E00000007", "27", "20", "2", "2025-03-15", "S"}}));
}

// The destination is chosen after the origin: the same warehouse warns and the run goes on.
TEST_F(DocumentCommandsTest, TransferWarnsOfTheSameWarehouseAndGoesOn) {
    // The options come in a different order than in the entry test, with --encabezados first.
    // Origin and destination name the same warehouse.
    Result r = run({"importar", "salida", "lineas.xlsx", "--encabezados", "--concepto", "Traspaso entre almacenes",
                    "--almacen", "Almacén general", "--destino", "Almacén general", "--folio", "T1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    // The warning box comes before the success box on stderr, and the exit code is still 0.
    EXPECT_EQ(r.err, "Quorva: Escoja un almacén distinto al Origen.\nGenerado correctamente\n");
    // The transfer logs two lines an entry does not, between the ignored line and TERMINADO.
    EXPECT_EQ(r.out,
              "IGNORADO\tCloro sin nombre\tLINEA: 3\tEL ARTICULO NO EXISTE\nSE CUADRA EL TRASPASO.\n"
              "SE APLICA EL DOCUMENTO.\nTERMINADO\n");
    // Both ids are 19: the same warehouse is kept as origin and destination despite the warning.
    EXPECT_EQ(query("SELECT ALMACEN_ID, ALMACEN_DESTINO_ID FROM DOCTOS_IN WHERE FOLIO = 'T00000001'"),
              (Rows{{"19", "19"}}));
}

// The concept "Merma" is not a transfer, so the given --destino is not stored and
// ALMACEN_DESTINO_ID comes back empty.
TEST_F(DocumentCommandsTest, DestinationCountsOnlyForTheTransfer) {
    Result r = run({"importar", "salida", "lineas.xlsx", "--encabezados", "--concepto", "Merma", "--almacen",
                    "Almacén general", "--destino", "Almacén Guadalajara", "--folio", "M1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(query("SELECT ALMACEN_DESTINO_ID FROM DOCTOS_IN WHERE FOLIO = 'M00000001'"), (Rows{{""}}));
}

// Exit 1 covers stops by the window's checks and failures shown in an error box. Exit 2 covers
// usage errors caught before any import. Only the start of stderr is compared, because the failure
// texts go on past the checked part.
TEST_F(DocumentCommandsTest, ExitCodesOfStopsFailuresAndUsage) {
    // This is the prefix of an error box, followed by the error's own text.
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
    // Every case runs against the same company data, and none of them may store a document.
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // rfind with position 0 only looks at the start, so it returns 0 exactly when stderr
        // begins with c.err. For the missing-file case only the failure prefix is checked.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
    }
    // The count must match what the folder held before the cases, so no refused run added a row to
    // DOCTOS_IN.
    EXPECT_EQ(query("SELECT COUNT(*) FROM DOCTOS_IN"), (Rows{{"1"}}));

    // A folio in use with the same concept stops the run.
    const std::vector<std::string> entry{"importar", "entrada", "lineas.xlsx", "--concepto", "Compra",
                                         "--almacen", "Almacén general", "--folio", "9", "--encabezados"};
    // ASSERT stops the test here, so the refusal below can only come from the folio being taken,
    // not from a failing first run.
    ASSERT_EQ(run(entry).exit, 0);
    // This repeats the exact arguments, so concept Compra and folio 9 are the same as in the
    // stored document.
    Result again = run(entry);
    EXPECT_EQ(again.exit, 1);
    EXPECT_EQ(again.err, "Quorva: El folio ya se encuentra registrado.\n");
}

// Help is asked through cli with only the command words. The texts pair each option with the
// window caption it stands for.
TEST_F(DocumentCommandsTest, HelpListsTheWindowsOptions) {
    Result r = cli(demo, {"importar", "salida", "--help"});
    EXPECT_EQ(r.exit, 0);
    for (const char* text : {"--concepto VALOR", "Conceptos de Salida.", "--destino VALOR", "Almacén Destino",
                             "--encabezados", "Contiene encabezados", "--folio VALOR", "--fecha VALOR",
                             "Clave, Nombre artículo, Unidades, Costo."})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
    // The general help must name the import command and list the documents it accepts.
    Result general = cli(demo, {"--help"});
    EXPECT_NE(general.out.find("importar DOCUMENTO ARCHIVO"), std::string::npos);
    EXPECT_NE(general.out.find("Documentos: entrada salida"), std::string::npos);
}

// ---- importar compra | venta

// The log file the window wrote beside velmora-cli, back as the terminal printed it.
std::string savedLog(const char* name) {
    // This reads the log file from the folder holding the velmora-cli binary, not from the demo
    // folder.
    std::string text = test::readAll(std::filesystem::path(test::paths::cli).parent_path() / name);
    std::string out;
    // The \r of each \r\n pair is dropped, so a CRLF file compares equal to stdout's \n lines. A
    // lone \r, or a \r at the very end, is kept: "A\r\nB\r" becomes "A\nB\r".
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

class CommercialCommandsTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        if (HasFatalFailure()) return;
        test::writeWorkbook(demo / "renglones.xlsx",
                            {{"Clave", "Artículo", "Cantidad", "Costo"}, {"", "Cloro 950 ml", "2", "10"}});
    }
    // Formats today's date as yyyy-mm-dd, the form in which the queries return dates, e.g.
    // 2025-03-15. The buffer holds those ten characters plus the terminator.
    static std::string today() {
        const sheet::Date d = sheet::Today();
        char text[11];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
        return text;
    }
};

// Without options the controls stay as the windows' reset leaves them: an order, today,
// pesos, no extra discount; for sales the first client and warehouse by name.
TEST_F(CommercialCommandsTest, DefaultsLogOnStdoutAndTheBoxesOnStderr) {
    // A purchase with no --tipo, --fecha, --moneda or discount options, so the defaults from the
    // test comment are stored.
    Result purchase = run({"importar", "compra", "renglones.xlsx", "--proveedor",
                           "QUÍMICOS Y LIMPIEZA REGIOMONTANA, S.A. DE C.V.", "--almacen", "Almacén general", "--folio",
                           "c9"});
    EXPECT_EQ(purchase.exit, 0) << purchase.err;
    EXPECT_EQ(purchase.out, "IGNORADO\tLINEA:1\tARTICULO NO REGISTRADO\nTERMINADO\n");
    // A successful purchase shows no box at all, while a sale ends with "Terminado".
    EXPECT_EQ(purchase.err, "");
    // The saved file holds the same text as stdout once its \r\n pairs are folded.
    EXPECT_EQ(savedLog("LOG_DOCTO_COMPRA.TXT"), purchase.out);
    // The stored row is an order ('O') with FOLIO_PROV NULL, both dates today, and discount type
    // 'P' at 0 percent.
    EXPECT_EQ(query("SELECT TIPO_DOCTO, FOLIO_PROV, PROVEEDOR_ID, ALMACEN_ID, MONEDA_ID, FECHA, FECHA_ENTREGA, "
                    "TIPO_DSCTO, CAST(DSCTO_PCTJE AS INTEGER) FROM DOCTOS_CM WHERE FOLIO = 'C00000009'"),
              (Rows{{"O", "NULL", "572", "19", "1", today(), today(), "P", "0"}}));

    // A sale is run with no --cliente or --almacen. --orden-compra is needed, because a sale
    // without it stops with "Escriba un folio de orden de compra".
    Result sale = run({"importar", "venta", "renglones.xlsx", "--folio", "v9", "--orden-compra", "OC-1"});
    EXPECT_EQ(sale.exit, 0) << sale.err;
    EXPECT_EQ(sale.out,
              "INSERTADO\tLINEA: 0\tENCABEZADO\nIGNORAR\tLINEA: 1\tARTICULO NO REGISTRADO\n"
              "INSERTADO DETALLE\tLINEA: 2\tCloro 950 ml\nTERMINADO\n");
    EXPECT_EQ(sale.err, "Quorva: Terminado\n");
    EXPECT_EQ(savedLog("LOG_DOCTO_VENTA.TXT"), sale.out);
    // The expected warehouse is read with the same ordering by name, so the test does not
    // hard-code the id that comes first.
    EXPECT_EQ(query("SELECT TIPO_DOCTO, CLIENTE_ID, ALMACEN_ID, MONEDA_ID, FECHA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, "
                    "TIPO_DSCTO FROM DOCTOS_VE WHERE FOLIO = 'V00000009'"),
              (Rows{{"P", "502", query("SELECT FIRST 1 ALMACEN_ID FROM ALMACENES ORDER BY NOMBRE")[0][0], "1",
                     today(), today(), "OC-1", "P"}}));
}

// The type is chosen first: a quotation takes no purchase-order folio, an order no
// delivery-note folio; the delivery date counts for every type.
TEST_F(CommercialCommandsTest, TypeFirstThenTheOtherControls) {
    // The quotation gets --orden-compra OC-9, yet both ORDEN_COMPRA and FECHA_ORDEN_COMPRA come
    // back empty. The --fecha-oc-vigencia date lands in FECHA_VIGENCIA_ENTREGA, and the discount
    // type importe stores 'I' with 5 in DSCTO_IMPORTE.
    Result quotation = run({"importar", "venta", "renglones.xlsx", "--tipo", "cotizacion", "--cliente",
                            "FERRETERÍA EL TORNILLO FELIZ", "--almacen", "Almacén Guadalajara", "--folio", "q1",
                            "--orden-compra", "OC-9", "--fecha", "15/03/2025", "--fecha-oc-vigencia", "30/04/2025",
                            "--moneda", "Euro", "--descuento-extra", "5", "--tipo-descuento", "importe"});
    EXPECT_EQ(quotation.exit, 0) << quotation.err;
    EXPECT_EQ(query("SELECT TIPO_DOCTO, CLIENTE_ID, ALMACEN_ID, SUCURSAL_ID, MONEDA_ID, FECHA, "
                    "FECHA_VIGENCIA_ENTREGA, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, TIPO_DSCTO, "
                    "CAST(DSCTO_IMPORTE AS INTEGER) FROM DOCTOS_VE WHERE FOLIO = 'Q00000001'"),
              (Rows{{"C", "504", "20", "2", "3", "2025-03-15", "2025-04-30", "", "", "I", "5"}}));

    // All three purchase types get the same --remision-factura and --fecha-entrega. Only the order
    // leaves FOLIO_PROV NULL, and every type stores the delivery date.
    struct Case {
        std::string type, folio, stored;
    } cases[] = {{"orden", "o1", "NULL"}, {"recepcion", "r1", "REM-1"}, {"compra", "k1", "REM-1"}};
    for (const Case& c : cases) {
        Result r = run({"importar", "compra", "renglones.xlsx", "--tipo", c.type, "--proveedor",
                        "QUÍMICOS Y LIMPIEZA REGIOMONTANA, S.A. DE C.V.", "--almacen", "Almacén general", "--folio",
                        c.folio, "--remision-factura", "REM-1", "--fecha-entrega", "01/05/2025"});
        EXPECT_EQ(r.exit, 0) << c.type << r.err;
        // The stored folio is built with the same sheet functions instead of a literal, so "o1" is
        // looked up in its uppercased, justified form.
        EXPECT_EQ(query("SELECT FOLIO_PROV, FECHA_ENTREGA FROM DOCTOS_CM WHERE FOLIO = '" +
                        sheet::JustificarFolio(sheet::UpperLatin1(c.folio)) + "'"),
                  (Rows{{c.stored, "2025-05-01"}}))
            << c.type;
    }
}

// Exit 1 covers the window's checks and stops. Exit 2 covers values refused while options are
// read. In neither case does anything reach stdout. An unknown supplier or client gets the same
// box as a missing one.
TEST_F(CommercialCommandsTest, ExitCodesOfChecksStopsAndUsage) {
    const std::string supplier = "QUÍMICOS Y LIMPIEZA REGIOMONTANA, S.A. DE C.V.";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;  // the end of stderr
    } cases[] = {
        {{"compra", "--almacen", "Almacén general", "--folio", "1"}, 1, "Quorva: Seleccione un proveedor.\n"},
        {{"compra", "--proveedor", "ENVASES Y EMPAQUES DE JALISCO, S.A. DE C.V.", "--almacen", "Almacén general",
          "--folio", "1"},
         1, "Quorva: Seleccione un proveedor.\n"},
        {{"compra", "--proveedor", supplier, "--folio", "1"}, 1, "Quorva: Seleccione un almacén.\n"},
        {{"compra", "--proveedor", supplier, "--almacen", "Almacén general", "--folio", "1", "--tipo", "recepcion"},
         1, "Quorva: Escriba un folio de Remisión/Factura.\n"},
        {{"compra", "--proveedor", supplier, "--almacen", "Almacén general"}, 1,
         "Quorva: Escriba un folio para el documento.\n"},
        {{"venta", "--cliente", "MISCELÁNEA LA GÜERA", "--folio", "1", "--orden-compra", "A"}, 1,
         "Quorva: Seleccione un cliente.\n"},
        {{"venta", "--folio", "1"}, 1, "Quorva: Escriba un folio de orden de compra\n"},
        {{"venta", "--folio", "1", "--orden-compra", "A", "--moneda", "Yen"}, 1, "Quorva: Seleccione una moneda.\n"},
        {{"venta", "--folio", "1", "--orden-compra", "A", "--descuento-extra", "100"}, 1,
         "Quorva: El descuento extra es inválido.\n"},
        {{"venta", "--folio", "1234567890"}, 2, ""},
        {{"venta", "--folio", "1", "--orden-compra", "OC-1234567"}, 2, ""},
        {{"compra", "--folio", "1", "--remision-factura", "1234567890"}, 2, ""},
        {{"compra", "--folio", "1", "--descuento-extra", "1000000000"}, 2, ""},
        {{"compra", "--folio", "1", "--fecha-entrega", "31/02/2025"}, 2, ""},
        {{"venta", "--folio", "1", "--fecha-oc-vigencia", "1/1/2025"}, 2, ""},
        {{"venta", "--folio", "1", "--tipo", "factura"}, 2, ""},
        {{"compra", "--folio", "1", "--tipo-descuento", "otro"}, 2, ""},
    };
    // Each case names its document first. The loop puts "importar", that name and the workbook in
    // front of the case's remaining options.
    for (const Case& c : cases) {
        std::vector<std::string> args{"importar", c.args[0], "renglones.xlsx"};
        // begin() + 1 skips the document name, which is already in place.
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        Result r = run(args);
        EXPECT_EQ(r.exit, c.exit) << c.args[0] << " " << c.args[1] << " " << r.err;
        // This checks that stderr ends with c.err. The size check comes first, because a shorter
        // stderr would make the start position wrap around and compare would throw. An empty
        // c.err, as in every exit-2 case, always matches.
        EXPECT_TRUE(r.err.size() >= c.err.size() && r.err.compare(r.err.size() - c.err.size(), c.err.size(), c.err) == 0)
            << r.err;
        EXPECT_EQ(r.out, "");
    }
    // Zero rows in DOCTOS_CM shows that none of the purchase cases stored anything.
    EXPECT_EQ(query("SELECT COUNT(*) FROM DOCTOS_CM"), (Rows{{"0"}}));

    // The same folio and type is refused; exit 1 also for a failure after the commit.
    const std::vector<std::string> sale{"importar", "venta", "renglones.xlsx", "--folio", "7", "--orden-compra", "A"};
    // The first sale with folio 7 must be stored, or the refusal below would prove nothing.
    ASSERT_EQ(run(sale).exit, 0);
    Result again = run(sale);
    EXPECT_EQ(again.exit, 1);
    // The repeated sale is refused with a text that differs from the entry's duplicate-folio box.
    EXPECT_EQ(again.err, "Quorva: El folio ya existe.\n");
    {
        // This block swaps APLICA_DOCTO_VE for a body that only raises a new exception, so the
        // next sale fails at its apply step. dm and tr live only inside this block.
        Tdm dm;
        dm.connectCompany(test::localSettings(demo / "datos" / "DEMO.fdb"));
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::executeImmediate(tr, "CREATE EXCEPTION EX_PRUEBA 'Falla de prueba del ERP'");
        // The exception is committed in its own transaction before the procedure that raises it is
        // altered.
        tr.commit();
        tr.start();
        db::executeImmediate(tr, "ALTER PROCEDURE APLICA_DOCTO_VE (V_DOCTO_VE_ID INTEGER) AS BEGIN EXCEPTION "
                                 "EX_PRUEBA; END");
        tr.commit();
    }
    // Folio 8 is unused, so nothing stops this run before the failing apply step.
    Result failed = run({"importar", "venta", "renglones.xlsx", "--folio", "8", "--orden-compra", "A"});
    EXPECT_EQ(failed.exit, 1);
    EXPECT_NE(failed.err.find("Quorva: Ocurrio un error\n\nError: "), std::string::npos) << failed.err;
    EXPECT_NE(failed.out.find("ERROR\tLINEA: 0\tError:"), std::string::npos) << failed.out;
}

// Help for each document lists its options, the window captions they stand for, and the column
// layout its workbook expects.
TEST_F(CommercialCommandsTest, HelpListsTheWindowsOptions) {
    Result purchase = cli(demo, {"importar", "compra", "--help"});
    EXPECT_EQ(purchase.exit, 0);
    for (const char* text : {"--proveedor VALOR", "--tipo VALOR", "Recepcion de mercacia", "--fecha-entrega VALOR",
                             "--remision-factura VALOR", "Remision/Factura", "--moneda VALOR", "--descuento-extra VALOR",
                             "Dscto Extra", "--tipo-descuento VALOR", "Tipo de dscto.",
                             "|Clave|Artículo|Cantidad|Costo|Dscto 1|Dscto 2|Dscto 3|"})
        EXPECT_NE(purchase.out.find(text), std::string::npos) << text;
    Result sale = cli(demo, {"importar", "venta", "--help"});
    for (const char* text : {"--cliente VALOR", "Cotización", "--fecha-oc-vigencia VALOR", "Fecha OC/Vigencia",
                             "--orden-compra VALOR", "Orden de compra", "|Clave|Artículo|Cantidad|Precio|"})
        EXPECT_NE(sale.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace velmora

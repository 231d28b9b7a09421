// velmora-cli with the article tabs: their options, the dialogs' choices by name and
// their exit codes.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

// Each test gets a fresh copy of the demo company from DemoFolderTest, so one test's loads never
// reach another.
class ArticleCommandsTest : public test::DemoFolderTest {};

// --encabezados skips the first row. The row with an empty key is found by its article name.
// --crear-lista makes the missing "Internet" list and logs NUEVA_LISTA_PRECIOS.
TEST_F(ArticleCommandsTest, PriceLoadCreatesTheListInTheSessionsNameAndDownloadsItByName) {
    test::writeWorkbook(demo / "precios.xlsx", {{"CLAVE", "ARTICULO", "LISTA", "PRECIO"},
                                                {"", "Cloro 950 ml", "Internet", "21.5"},
                                                {"BEB-001", "Refresco", "Internet", "33"}});
    Result load = run({"cargar", "precios", "precios.xlsx", "--encabezados", "--crear-lista"});
    EXPECT_EQ(load.exit, 0) << load.err;
    EXPECT_EQ(load.out, "NUEVA_LISTA_PRECIOS\tInternet\nTERMINADO\n");
    // No --usuario is given, so the list is stamped with the session's user, SYSDBA.
    EXPECT_EQ(query("SELECT USUARIO_ULT_MODIF FROM PRECIOS_EMPRESA WHERE NOMBRE = 'Internet'"), (Rows{{"SYSDBA"}}));

    Result download = run({"descargar", "precios", "internet.xlsx", "--lista", "Internet"});
    EXPECT_EQ(download.exit, 0) << download.err;
    // The download writes the stored key and name rather than the workbook's: the empty key comes
    // back as LIM-003 and "Refresco" as the full name. Margin and markup are 0.
    EXPECT_EQ(test::readWorkbook(demo / "internet.xlsx"),
              (Rows{{"Clave_Principal", "Articulo", "Precio", "Margen", "Markup"},
                    {"LIM-003", "Cloro 950 ml", "21.5", "0", "0"},
                    {"BEB-001", "Refresco de cola 2 L", "33", "0", "0"}}));
}

// An unknown name is said first, then the dialog's cancel message; a missing option is
// a usage error before anything opens.
TEST_F(ArticleCommandsTest, UnknownListOrWarehouseCancelsWithTheDialogsMessage) {
    // Exit 1 means the dialog was cancelled over an unknown name. Exit 2 means a usage error found
    // before anything opens.
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
    } cases[] = {
        {{"descargar", "precios", "x.xlsx", "--lista", "internet"}, 1,
         "No existe la lista de precios \"internet\".\nSe cancela el proceso por no seleccionar un precio\n"},
        {{"descargar", "reorden", "x.xlsx", "--almacen", "almacén general"}, 1,
         "No existe el almacén \"almacén general\".\nSe cancela el proceso por no seleccionar un almácen\n"},
        {{"descargar", "existencias", "x.xlsx", "--almacen", "Ninguno", "--ultimo-costo"}, 1,
         "No existe el almacén \"Ninguno\".\nSe cancela el proceso por no seleccionar un almácen\n"},
        {{"descargar", "precios", "x.xlsx"}, 2, "Falta la opción --lista"},
        {{"descargar", "articulos", "x.xlsx"}, 2, "Falta la opción --almacen"},
        {{"descargar", "existencias", "x.xlsx", "--ultimo-costo"}, 2, "Falta la opción --almacen"},
    };
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args[1];
        // Exit-1 stderr must match whole. For usage errors, rfind(c.err, 0) is 0 only when stderr
        // begins with the message, so anything printed after it is allowed.
        if (c.exit == 1)
            EXPECT_EQ(r.err, c.err) << c.args[1];
        else
            EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        // No case writes its workbook, whether it was cancelled or rejected.
        EXPECT_FALSE(std::filesystem::exists(demo / "x.xlsx"));
    }
}

// With --fecha 31/12/2025 and --ultimo-costo, the first data row carries key, name, stock 360 and
// last cost 8.1.
TEST_F(ArticleCommandsTest, StockDownloadTakesTheDateAndLastCost) {
    Result stock = run({"descargar", "existencias", "e.xlsx", "--almacen", "Almacén general", "--fecha", "31/12/2025",
                        "--ultimo-costo"});
    EXPECT_EQ(stock.exit, 0) << stock.err;
    const Rows rows = test::readWorkbook(demo / "e.xlsx");
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[1], (std::vector<std::string>{"BEB-010", "Agua mineral 600 ml", "360", "8.1"}));
    // 31/02/2025 is no real date, so the option is a usage error and the run exits 2.
    EXPECT_EQ(run({"descargar", "existencias", "e.xlsx", "--almacen", "Almacén general", "--fecha", "31/02/2025"}).exit,
              2);
    EXPECT_EQ(run({"descargar", "reorden", "e.xlsx", "--almacen", "Almacén general", "--fecha", "01/01/2025"}).exit,
              2);  // only the stock download has a date
    // A date before any stock still succeeds, and the workbook holds only its header row.
    Result early = run({"descargar", "existencias", "e.xlsx", "--almacen", "Almacén general", "--fecha", "01/01/2020"});
    EXPECT_EQ(early.exit, 0);
    EXPECT_EQ(test::readWorkbook(demo / "e.xlsx").size(), 1u);
}

// Without --encabezados the first row is LINEA 1. --actualizar lets the existing point for the
// second article be updated while the first is inserted.
TEST_F(ArticleCommandsTest, LoadsTakeTheirTabsOptions) {
    test::writeWorkbook(demo / "reorden.xlsx", {{"", "Cloro 950 ml", "Almacén general", "P-9", "10", "10", "10"},
                                                {"", "Refresco de cola 2 L", "Almacén general", "P-1", "5", "3", "1"}});
    Result reorder = run({"cargar", "reorden", "reorden.xlsx", "--actualizar"});
    EXPECT_EQ(reorder.exit, 0) << reorder.err;
    EXPECT_EQ(reorder.out, "INSERTADO\tCloro 950 ml\tLINEA: 1\tPUNTO DE REORDEN INSERTADO\n"
                           "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 2\tPUNTO DE REORDEN ACTUALIZADO\n"
                           "TERMINADO\n");

    test::writeWorkbook(demo / "factores.xlsx", {{"", "Cloro 950 ml", "s", "1.2"}});
    Result factors = run({"cargar", "factores", "factores.xlsx"});
    EXPECT_EQ(factors.exit, 0) << factors.err;
    EXPECT_EQ(factors.out, "TERMINADO\n");
    // The "s" is stored as written, and the factor reads back with six decimals.
    EXPECT_EQ(query("SELECT APLICAR_FACTOR_VENTA, FACTOR_VENTA FROM ARTICULOS WHERE NOMBRE = 'Cloro 950 ml'"),
              (Rows{{"s", "1.200000"}}));

    test::writeWorkbook(demo / "datos.xlsx", {{"", "Cloro 950 ml", "NO_EXISTE", "1"}});
    Result data = run({"cargar", "datos-particulares", "datos.xlsx", "--actualizar"});
    EXPECT_EQ(data.exit, 0) << data.err;
    // An unknown field only ignores its line; the run still exits 0.
    EXPECT_EQ(data.out, "IGNORADO\tLINEA: 1\tEL CAMPO NO EXISTE\nTERMINADO\n");

    // The factors tab has no --actualizar, so passing it is a usage error.
    EXPECT_EQ(run({"cargar", "factores", "factores.xlsx", "--actualizar"}).exit, 2);
}

// Help lists the tab's template lines indented by two spaces, hint lines included.
TEST_F(ArticleCommandsTest, HelpShowsTheTemplateAsTheTabListsIt) {
    Result help = cli(demo, {"cargar", "factores", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("  [C] MANEJAR FACTOR (**)\n  ** Valores S para SI\n"), std::string::npos) << help.out;
    Result stock = cli(demo, {"descargar", "existencias", "--help"});
    EXPECT_NE(stock.out.find("--ultimo-costo"), std::string::npos) << stock.out;
}

}  // namespace
}  // namespace velmora

// velmora-cli with the five policy loads: each reaches its page's options, the page's
// warnings and the usage errors come before anything opens, and an unknown list name
// chooses nothing.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

// Writes the four sample workbooks into the demo folder that every test here loads. The promo and
// maximum tests both read articulos.xlsx.
class PolicyCommandsTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        // A fatal failure in the base SetUp leaves no usable demo folder, so the workbooks are not
        // written.
        if (HasFatalFailure()) return;
        // The first row is accepted. The second row's first cell "X" is what the test expects to
        // be reported as "LINEA: 2" with "TIPO INVALIDO".
        test::writeWorkbook(demo / "promo.xlsx", {{"G", "", "BEBIDAS", "Mayoreo", "12.5"}, {"X", "", "Z", "", "1"}});
        test::writeWorkbook(demo / "volumen.xlsx", {{"D", "", "general", "", "5", "10"}});
        test::writeWorkbook(demo / "cliente.xlsx", {{"Z", "", "NORTE", "Mayoreo", "DESCUENTO MAYORISTAS"}});
        test::writeWorkbook(demo / "articulos.xlsx", {{"L", "", "REFRESCOS", "7"}});
    }
};

// Each of the five loads runs in turn against the same company, so a later step sees what an
// earlier one wrote.
TEST_F(PolicyCommandsTest, EachLoadTakesItsPagesOptions) {
    // The expected row shows how options are stored. "2.5" becomes 2.500000 and --lista becomes a
    // PRECIO_EMPRESA_ID, not text. The dd/mm/yyyy dates become ISO dates, and "09:00" gains
    // seconds as 09:00:00. Each flag becomes 'S', while ES_PERMANENTE is 'N' because --vigencia
    // was given.
    Result r = run({"cargar", "politica-promo", "promo.xlsx", "--nombre", "PROMO CLI", "--lista", "Distribuidor",
                    "--descuento", "2.5", "--vigencia", "--fecha-ini", "01/02/2026", "--fecha-fin", "28/02/2026",
                    "--horario", "--hora-ini", "09:00", "--hora-fin", "18:30:15", "--exclusiva", "--habilitada"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "INSERTA ENCABEZADO\t\nIGNORADO\tLINEA: 2\tTIPO INVALIDO\nTERMINADO\n");
    EXPECT_EQ(query("SELECT DESCUENTO, PRECIO_EMPRESA_ID, ES_DSCTO_EXCLUSIVO, HABILITADA, ES_PERMANENTE, "
                    "FECHA_INI_VIGENCIA, FECHA_FIN_VIGENCIA, APLICAR_HORARIO, HORA_INI, HORA_FIN FROM "
                    "POLITICAS_DSCTOS_PROMOCION WHERE NOMBRE = 'PROMO CLI'"),
              (Rows{{"2.500000", "191", "S", "S", "N", "2026-02-01", "2026-02-28", "S", "09:00:00",
                     "18:30:15"}}));

    // --actualizar targets an existing policy of that name. Because --eliminar-detalle is also
    // given, the query below expects none of its group rows to remain.
    r = run({"cargar", "politica-volumen", "volumen.xlsx", "--nombre", "VOLUMEN BEBIDAS", "--actualizar",
             "--eliminar-detalle", "--habilitada"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "ACTUALIZANDO\t\nTERMINADO\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM DSCTOS_VOL_GRUPOS WHERE POLITICA_DSCTO_VOLUMEN_ID = 630"), (Rows{{"0"}}));

    // --politica-articulo is given by name and stored as POLITICA_DSCTO_ART_CLI_ID. This is the
    // name the failing test replaces with one that does not exist.
    r = run({"cargar", "politica-cliente", "cliente.xlsx", "--nombre", "CLIENTES CLI", "--lista", "Mayoreo",
             "--politica-articulo", "DESCUENTO MAYORISTAS"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "INSERTA POLITICA\t\nTERMINADO\n");
    EXPECT_EQ(query("SELECT PRECIO_EMPRESA_ID, POLITICA_DSCTO_ART_CLI_ID FROM POLITICAS_PRECIOS_CLIENTES "
                    "WHERE NOMBRE = 'CLIENTES CLI'"),
              (Rows{{"190", "600"}}));

    // No row-level line is expected, only the NUEVA line for the policy itself.
    r = run({"cargar", "politica-articulos", "articulos.xlsx", "--nombre", "ARTICULOS CLI", "--descuento", "4",
             "--exclusiva"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "NUEVA\t\tLINEA: \tSE CREO NUEVA POLITICA\nTERMINADO\n");

    // Rerunning articulos.xlsx through the maximum load with --actualizar reports the row's
    // previous discount (10). The stored maximum then becomes 40.
    r = run({"cargar", "politica-maximo", "articulos.xlsx", "--nombre", "TOPE GENERAL", "--descuento", "40",
             "--actualizar"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "ACTUALIZA\t\tLINEA: \tSE ACTUALIZA POLITICA\n"
                     "ACTUALIZANDO\tREFRESCOS\tLINEA: 1\tDESCUENTO PREVIO\t10\nTERMINADO\n");
    EXPECT_EQ(query("SELECT DESCUENTO_MAXIMO FROM POLITICAS_DSCTOS_MAXIMOS WHERE NOMBRE = 'TOPE GENERAL'"),
              (Rows{{"40.000000"}}));
}

// Exit code 1, unlike the usage errors' 2, marks a failure found only after the company is open.
TEST_F(PolicyCommandsTest, AListNameThePageDoesNotHoldChoosesNothingAndTheRunFails) {
    // "mayoreo" differs from the fixture's "Mayoreo" only in case. The test expects that to match
    // no list, so nothing is printed and the run fails.
    Result r = run({"cargar", "politica-promo", "promo.xlsx", "--nombre", "SIN LISTA", "--lista", "mayoreo",
                    "--descuento", "1"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("Quorva: Ocurrio un error"), std::string::npos) << r.err;
    // An article policy name that does not exist must leave no client policy behind. The count
    // query checks that nothing was inserted.
    r = run({"cargar", "politica-cliente", "cliente.xlsx", "--nombre", "SIN POLITICA", "--lista", "Mayoreo",
             "--politica-articulo", "NO EXISTE"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_EQ(query("SELECT COUNT(*) FROM POLITICAS_PRECIOS_CLIENTES WHERE NOMBRE = 'SIN POLITICA'"), (Rows{{"0"}}));
}

// Each case lacks the policy name, the file path or the discount. It must fail with exactly the
// page's warning text on stderr.
TEST_F(PolicyCommandsTest, ThePagesWarningsComeBeforeAnythingOpens) {
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"politica-promo", "promo.xlsx"}, "Quorva: Escriba el nombre de la política.\n"},
        {{"politica-volumen", "", "--nombre", "X"}, "Quorva: Seleccione un archivo antes de continuar.\n"},
        {{"politica-cliente", "cliente.xlsx", "--nombre", ""}, "Quorva: Escriba el nombre de la política.\n"},
        {{"politica-articulos", "articulos.xlsx", "--nombre", "X"},
         "Quorva: Agregue el descuento general antes de continuar\n"},
        {{"politica-maximo", "", "--descuento", "3"}, "Quorva: Seleccione la ruta del archivo antes de continuar\n"},
        {{"politica-maximo", "articulos.xlsx", "--descuento", "3"},
         "Quorva: Agregue el nombre de la politica antes de continuar\n"},
    };
    for (const Case& c : cases) {
        // --datos points at a folder that does not exist. Exit 2 with the exact warning therefore
        // proves the checks run before any data is opened.
        std::vector<std::string> args{"--datos", (demo / "no-existe").string(), "cargar"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = cli(demo, args);
        // The trace names the load, so a failing case can be told apart.
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(r.exit, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// The cases cover several usage errors. These are: a missing file argument, an unknown option, the
// impossible date 31/02/2026, the unpadded date 1/2/2026, and the hours 24:00 and 9h. The rest are
// --fecha-ini without --vigencia, --hora-ini without --horario, and --lista together with
// --todas-las-listas. Last come options a page lacks: --horario on the volume load and --vigencia
// on the articles load.
TEST_F(PolicyCommandsTest, BadOptionsAreUsageErrors) {
    const std::vector<std::vector<std::string>> cases{
        {"politica-promo"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--desconocida"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--vigencia", "--fecha-ini", "31/02/2026"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--vigencia", "--fecha-ini", "1/2/2026"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--horario", "--hora-ini", "24:00"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--horario", "--hora-fin", "9h"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--fecha-ini", "01/02/2026"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--hora-ini", "09:00"},
        {"politica-promo", "promo.xlsx", "--nombre", "X", "--lista", "Mayoreo", "--todas-las-listas"},
        {"politica-volumen", "volumen.xlsx", "--nombre", "X", "--horario"},
        {"politica-articulos", "articulos.xlsx", "--nombre", "X", "--descuento", "1", "--vigencia"},
    };
    for (const auto& c : cases) {
        // The missing --datos folder again shows that these errors are raised before anything
        // opens.
        std::vector<std::string> args{"--datos", (demo / "no-existe").string(), "cargar"};
        args.insert(args.end(), c.begin(), c.end());
        Result r = cli(demo, args);
        // The last argument is the one that makes each case invalid, so it identifies the case.
        SCOPED_TRACE(c.back());
        EXPECT_EQ(r.exit, 2) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

// Both the option spelling and the page's caption must appear in the help text. "[E] DESCUENTO
// (*)" is expected there too.
TEST_F(PolicyCommandsTest, HelpListsEachOptionWithThePagesCaption) {
    Result r = run({"cargar", "politica-promo", "--help"});
    EXPECT_EQ(r.exit, 0);
    for (const char* text : {"--nombre VALOR", "Nombre de la promoción", "--todas-las-listas", "Todas las listas",
                             "--horario", "Horario de vigencia", "--exclusiva", "Política de descuento exclusiva",
                             "--actualizar", "Actualizar Política", "--eliminar-detalle",
                             "Si actualiza, eliminar detalle", "[E] DESCUENTO (*)"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace velmora

// velmora-cli with the tabs "Claves artículos", "Claves SAT" and "Impuestos de artículos":
// each option reaches its load, the downloads write their workbooks, and the tabs without
// a header box take no --encabezados.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

// Nothing added: run() and query() come from DemoFolderTest, on a fresh demo folder per test.
class KeyCommandsTest : public test::DemoFolderTest {};

TEST_F(KeyCommandsTest, KeyLoadTakesEveryOptionOfItsTab) {
    test::writeWorkbook(demo / "claves.xlsx", {{"CLAVE", "ARTICULO", "ROL", "CLAVE NUEVA"},
                                               {"", "Cloro 950 ml", "Tarima", "TAR-LIM", "S", "80"},
                                               {"", "Cloro 950 ml", "Clave del proveedor", "EMB-COLA2L"},
                                               {"", "Refresco de cola 2 L", "Código de barras", "'7501000000062"}});
    // The same workbook loaded twice. First with default options: the unknown role is ignored, the
    // taken key gets an X suffix, the second key is refused. Then with the role created, no
    // suffix, and the existing key replaced.
    struct Case {
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {{}, "IGNORADO\tCloro 950 ml\tLINEA: 2\tROL DE LA CLAVE NO EXISTE\n"
             "MODIFICADO\tCloro 950 ml\tLINEA: 3\tSE AGREGO SUFIJO X A LA CLAVE.\n"
             "IGNORADO\tRefresco de cola 2 L\tLINEA: 4\tEL ARTICULO YA CONTIENE UNA CLAVE EN ESTE ROL.\n"
             "TERMINADO\n"},
        {{"--crear-rol", "--no-sufijo-x", "--mismo-articulo", "remplazar"},
         "NUEVO_ROL_CLAVE\tTarima\n"
         "IGNORADO\tCloro 950 ml\tLINEA: 3\tLA CLAVE YA EXISTE.\n"
         "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 4\tCLAVE_ACTUALIZADA\t7501000000062\n"
         "TERMINADO\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"cargar", "claves", "claves.xlsx", "--encabezados"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = run(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Row 2's extra cells "S" and "80" end up as the created role's package flag and the key's
    // package contents.
    EXPECT_EQ(query("SELECT R.ES_CLAVE_EMPAQUE, K.CONTENIDO_EMPAQUE FROM CLAVES_ARTICULOS K JOIN "
                    "ROLES_CLAVES_ARTICULOS R ON R.ROL_CLAVE_ART_ID = K.ROL_CLAVE_ART_ID WHERE K.CLAVE_ARTICULO = "
                    "'TAR-LIM'"),
              (Rows{{"True", "80"}}));
    // The replacement is stored without the leading apostrophe the workbook cell had.
    EXPECT_EQ(query("SELECT CLAVE_ARTICULO FROM CLAVES_ARTICULOS WHERE ARTICULO_ID = 200 AND ROL_CLAVE_ART_ID = 170"),
              (Rows{{"7501000000062"}}));

    // No header row and no `--encabezados`. In `agregar` mode a second key is added in the same
    // role beside the first, so the count becomes 2.
    test::writeWorkbook(demo / "agregar.xlsx", {{"", "Refresco de cola 2 L", "Código de barras", "'7501000000079"}});
    Result add = run({"cargar", "claves", "agregar.xlsx", "--mismo-articulo", "agregar"});
    EXPECT_EQ(add.exit, 0) << add.err;
    EXPECT_EQ(query("SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE ARTICULO_ID = 200 AND ROL_CLAVE_ART_ID = 170"),
              (Rows{{"2"}}));
    // A word outside the three modes is a usage error (code 2) that lists the allowed words.
    Result wrong = run({"cargar", "claves", "agregar.xlsx", "--mismo-articulo", "sufijo"});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_NE(wrong.err.find("--mismo-articulo lleva ignorar, remplazar o agregar: sufijo"), std::string::npos)
        << wrong.err;
}

// These loads take no header, so row 1 is data (LINEA: 1). Without `--actualizar`, an article that
// already has a SAT key is ignored; with it, both rows pass and the key is stored without its
// apostrophe.
TEST_F(KeyCommandsTest, SatKeysAndTaxesReadRowOneAsData) {
    test::writeWorkbook(demo / "sat.xlsx", {{"", "Refresco de cola 2 L", "'01010101"}, {"", "Cloro 950 ml", "47131800"}});
    Result plain = run({"cargar", "claves-sat", "sat.xlsx"});
    EXPECT_EQ(plain.exit, 0) << plain.err;
    EXPECT_EQ(plain.out, "IGNORADO\tRefresco de cola 2 L\tLINEA: 1\tEL ARTICULO YA TIENE ASIGANDO CLAVE SAT\nTERMINADO\n");
    Result update = run({"cargar", "claves-sat", "sat.xlsx", "--actualizar"});
    EXPECT_EQ(update.out, "TERMINADO\n");
    EXPECT_EQ(query("SELECT CLAVE FROM DATOS_ADICIONALES WHERE ELEM_ID = 200 AND TIPO_REG = '2'"), (Rows{{"01010101"}}));

    // The first row gives no units and stores 0; the second stores 3.
    test::writeWorkbook(demo / "impuestos.xlsx", {{"", "Refresco de cola 2 L", "IVA 0%"},
                                                  {"", "Refresco de cola 2 L", "IEPS cuota por litro", "3"}});
    Result taxes = run({"cargar", "impuestos", "impuestos.xlsx", "--remplazar"});
    EXPECT_EQ(taxes.exit, 0) << taxes.err;
    EXPECT_EQ(taxes.out, "TERMINADO\n");
    EXPECT_EQ(query("SELECT IMPUESTO_ID, UNIDADES_IMPUESTO FROM IMPUESTOS_ARTICULOS WHERE ARTICULO_ID = 200 ORDER BY 1"),
              (Rows{{"101", "0.000000"}, {"103", "3.000000"}}));

    // Both loads refuse `--encabezados` as a usage error.
    for (const char* load : {"claves-sat", "impuestos"}) {
        Result header = run({"cargar", load, "sat.xlsx", "--encabezados"});
        EXPECT_EQ(header.exit, 2) << load;
        EXPECT_NE(header.err.find("no lleva --encabezados"), std::string::npos) << header.err;
    }
}

// The "abc" in the second row's units fails the load with code 1. The table equals its earlier
// copy, so the first row, which had no problem, is not kept either.
TEST_F(KeyCommandsTest, ARefusedValueFailsTheLoadWithNothingStored) {
    const Rows before = query("SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY 1");
    test::writeWorkbook(demo / "impuestos.xlsx", {{"", "Refresco de cola 2 L", "IVA 0%"},
                                                  {"", "Cloro 950 ml", "IVA 0%", "abc"}});
    Result r = run({"cargar", "impuestos", "impuestos.xlsx", "--remplazar", "--log", "log.txt"});
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Quorva: Ocurrio un error"), std::string::npos) << r.err;
    EXPECT_EQ(query("SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY 1"), before);
}

TEST_F(KeyCommandsTest, DownloadsWriteKeysAsText) {
    Result keys = run({"descargar", "claves", "claves.xlsx"});
    EXPECT_EQ(keys.exit, 0) << keys.err;
    const Rows keyRows = test::readWorkbook(demo / "claves.xlsx");
    // 25 rows, counting the header row.
    ASSERT_EQ(keyRows.size(), 25u);
    EXPECT_EQ(keyRows[0].front(), "Articulo");
    EXPECT_EQ(keyRows[0].size(), 6u);

    Result sat = run({"descargar", "claves-sat", "sat.xlsx"});
    EXPECT_EQ(sat.exit, 0) << sat.err;
    const Rows satRows = test::readWorkbook(demo / "sat.xlsx");
    ASSERT_EQ(satRows.size(), 25u);
    EXPECT_EQ(satRows[0], (std::vector<std::string>{"Clave_Principal", "Articulo", "CLAVE SAT"}));
}

}  // namespace
}  // namespace velmora

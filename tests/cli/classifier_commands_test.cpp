// velmora-cli with the tabs "Clasificadores", "Asigna Clasificador al Artículo" and
// "Etiquetas de artículos": their options and exit codes.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

// Each test gets its own copy of the demo company, so the starting classifiers and labels are the
// same every time.
class ClassifierCommandsTest : public test::DemoFolderTest {
protected:
    // Values of the classifier with this name, in the order they were created (by
    // VALOR_CLASIF_ID).
    Rows valuesOf(const std::string& classifier) {
        return query("SELECT V.VALOR FROM CLASIFICADORES_CAT_VALORES V JOIN CLASIFICADORES_CAT C "
                     "ON C.CLASIFICADOR_ID = V.CLASIFICADOR_ID WHERE C.NOMBRE = '" + classifier +
                     "' ORDER BY V.VALOR_CLASIF_ID");
    }
    // Values under classifier 440 assigned to the given element id, sorted by text so the
    // comparisons do not depend on insertion order.
    Rows labelsOf(int article) {
        return query("SELECT V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
                     "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID WHERE V.CLASIFICADOR_ID = 440 AND E.ELEMENTO_ID = " +
                     std::to_string(article) + " ORDER BY V.VALOR");
    }
};

// Each row gives classifier name, abbreviation, an empty column and a value. In the first run
// "Marca" already exists, so its line is ignored, and after the run it has no values. "Sabor" is
// new and is created with its value.
TEST_F(ClassifierCommandsTest, ClassifierLoadTakesItsBoxesAndNoHeaderOption) {
    test::writeWorkbook(demo / "clas.xlsx", {{"Marca", "Marca", "", "Nueva marca"}, {"Sabor", "Sab", "", "Limón"}});
    Result first = run({"cargar", "clasificadores", "clas.xlsx", "--no-agregar-valores", "--eliminar-valores"});
    EXPECT_EQ(first.exit, 0) << first.err;
    EXPECT_EQ(first.out, "IGNORADO\tLINEA: 1\tEL CLASIFICADOR O ABREVIATURA YA EXISTE.\nNUEVO CLASIFICADOR\tSabor\n"
                         "TERMINADO\n");
    EXPECT_EQ(valuesOf("Marca"), Rows{});

    Result second = run({"cargar", "clasificadores", "clas.xlsx"});
    EXPECT_EQ(second.exit, 0) << second.err;
    EXPECT_EQ(second.out, "IGNORADO\tLINEA: 2\tEL VALOR YA EXISTE EN ESTE CLASIFICADOR.\nTERMINADO\n");
    EXPECT_EQ(valuesOf("Marca"), (Rows{{"Nueva marca"}}));

    // The tab has no header box.
    Result header = run({"cargar", "clasificadores", "clas.xlsx", "--encabezados"});
    // The option is refused before any load: exit 2 and an empty stdout.
    EXPECT_EQ(header.exit, 2);
    EXPECT_EQ(header.out, "");
}

TEST_F(ClassifierCommandsTest, AssignmentTakesItsBoxes) {
    test::writeWorkbook(demo / "asignar.xlsx", {{"CLAVE", "ARTICULO", "CLASIFICADOR", "VALOR"},
                                                {"", "Refresco de cola 2 L", "Marca", "Ferrotec"},
                                                {"", "Cloro 950 ml", "Color", "Rojo"}});
    Result unticked = run({"cargar", "asignar-clasificadores", "asignar.xlsx", "--encabezados", "--no-actualizar",
                           "--no-crear"});
    EXPECT_EQ(unticked.exit, 0) << unticked.err;
    EXPECT_EQ(unticked.out, "IGNORADO\tRefresco de cola 2 L\tLINEA: 2\tEL ARTICULO YA TIENE VALOR ASIGNADO PARA ESTE "
                            "CLASIFICADOR\nIGNORADO\tCloro 950 ml\tLINEA: 3\tEL CLASIFICADOR NO EXISTE\nTERMINADO\n");

    Result defaults = run({"cargar", "asignar-clasificadores", "asignar.xlsx", "--encabezados"});
    EXPECT_EQ(defaults.exit, 0) << defaults.err;
    EXPECT_EQ(defaults.out, "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 2\tEL VALOR SE ACTUALIZO.\n"
                            "NUEVO CLASIFICADOR CREADO\tColor\tLINEA: 3\nNUEVO VALOR CREADO\tRojo\tLINEA: 3\n"
                            "NUEVO VALOR ASIGNADO\tCloro 950 ml\tLINEA: 3\nTERMINADO\n");
    EXPECT_EQ(valuesOf("Color"), (Rows{{"Rojo"}}));
}

// Article 219 starts with the label "Nuevo". --no-borrar keeps it beside "Oferta", and --no-crear
// ignores the unknown "Liquidación".
TEST_F(ClassifierCommandsTest, LabelsTakeTheirBoxes) {
    test::writeWorkbook(demo / "etiquetas.xlsx", {{"CLAVE", "ARTICULO", "ETIQUETA"},
                                                  {"", "Taladro inalámbrico 12 V", "Oferta"},
                                                  {"", "Cloro 950 ml", "Liquidación"}});
    Result unticked = run({"cargar", "etiquetas", "etiquetas.xlsx", "--encabezados", "--no-borrar", "--no-crear"});
    EXPECT_EQ(unticked.exit, 0) << unticked.err;
    EXPECT_EQ(unticked.out, "NUEVA ETIQUETA ASIGNADA\tTaladro inalámbrico 12 V\tLINEA: 2\n"
                            "IGNORADO\tCloro 950 ml\tLINEA: 3\tLA ETIQUETA NO EXISTE\nTERMINADO\n");
    EXPECT_EQ(labelsOf(219), (Rows{{"Nuevo"}, {"Oferta"}}));

    Result defaults = run({"cargar", "etiquetas", "etiquetas.xlsx", "--encabezados"});
    EXPECT_EQ(defaults.exit, 0) << defaults.err;
    // By default the article's earlier labels are deleted before the new one is assigned, so only
    // "Oferta" remains. "Liquidación" is created and then assigned.
    EXPECT_EQ(defaults.out, "ELIMINAR\tTaladro inalámbrico 12 V\tLINEA: 2\tETIQUETAS PREVIAS DEL ARTICULO\n"
                            "NUEVA ETIQUETA ASIGNADA\tTaladro inalámbrico 12 V\tLINEA: 2\n"
                            "Nueva Etiqueta Creada\tLiquidación\tLINEA: 3\n"
                            "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 3\nTERMINADO\n");
    EXPECT_EQ(labelsOf(219), (Rows{{"Oferta"}}));
    EXPECT_EQ(labelsOf(212), (Rows{{"Liquidación"}}));
}

TEST_F(ClassifierCommandsTest, AFailedLabelRunExitsWithOneAndSavesItsLog) {
    // The log is saved beside the binary under a fixed name. Removing it first means its existence
    // afterwards proves this run wrote it.
    const std::filesystem::path saved = std::filesystem::path(test::paths::cli).parent_path() / "LOG_ASIG_ETIQUETA_ART.TXT";
    std::filesystem::remove(saved);
    Result failed = run({"cargar", "etiquetas", "no-existe.xlsx"});
    EXPECT_EQ(failed.exit, 1);
    EXPECT_EQ(failed.out.rfind("ERROR\t\tLINEA: 0\tERROR:", 0), 0u) << failed.out;
    EXPECT_EQ(failed.err, "Quorva: Ocurrio un error\n\nError: No se puede abrir el archivo no-existe.xlsx\n");
    EXPECT_TRUE(std::filesystem::exists(saved));
    std::filesystem::remove(saved);
}

}  // namespace
}  // namespace velmora

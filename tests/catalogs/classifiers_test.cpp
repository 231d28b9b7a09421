/*
 * Exercises the classifier loader against the demo company's database. Each test turns rows into a
 * workbook through the fixture, runs loadClassifiers with the chosen options, and then checks four
 * things: the run result, the log lines, what the port showed (message boxes and save dialogs),
 * and the rows left in CLASIFICADORES_CAT and CLASIFICADORES_CAT_VALORES. The fixture's load,
 * values and failureText helpers are what let each test stay a list of rows plus expectations.
 */
#include "catalogs/articles/classifiers.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using articles::ClassifierLoadOptions;
using test::Rows;
using test::Shown;

// The demo company has the classifiers "Etiquetador de artículos" (short name
// "Etiquetas"), "Marca" and "Presentación" ("Present.") with their values.
class ClassifiersTest : public test::DemoCompanyTest {
protected:
    // Options default to value-initialised ClassifierLoadOptions, so a test only sets the flags it
    // is about.
    RunResult load(const Rows& rows, ClassifierLoadOptions options = {}) {
        return articles::loadClassifiers(dm, port, log, {workbook(rows), false}, options);
    }
    // Values of the classifier of that name, in the order they were stored.
    Rows values(const std::string& classifier) {
        // Joins on CLASIFICADOR_ID so the classifier is picked by its full name; a value that went
        // to a classifier through its short name is found under the stored name.
        return query("SELECT V.VALOR FROM CLASIFICADORES_CAT_VALORES V JOIN CLASIFICADORES_CAT C "
                     "ON C.CLASIFICADOR_ID = V.CLASIFICADOR_ID WHERE C.NOMBRE = '" + classifier +
                     "' ORDER BY V.VALOR_CLASIF_ID");
    }
    // Streamed after ASSERTs on the run result, so a failed run prints the text of the last box
    // the port showed, or nothing when none was shown.
    std::string failureText() const { return port.messages.empty() ? std::string() : port.messages.back().text; }
};

TEST_F(ClassifiersTest, EveryRowIsReadAndNewClassifiersTakeTheirValues) {
    ASSERT_EQ(load({
                  {"NOMBRE", "ABREVIADO", "DESCRIPCION", "VALOR"},  // no header box: a classifier like any other
                  {"Color", "Col", "Color del empaque", "Rojo"},
                  {"Color", "Col", "otra descripción", "Azul"},
                  {"", "Col", "", "Verde"},                          // an empty A does not end the data
                  {"Color", "Col", "", "Rojo"},
                  {"Marca", "Marca", "", "Ferrotec"},
                  {"Talla", "Tal", "", ""},
                  {"Talla", "", "", "Chica"},
                  {"Tamaño", "Present.", "", "Mediano"},             // the short name of "Presentación"
                  {"Color", "Col", "", "Amarillo"},
              }),
              RunResult::Completed)
        << failureText();
    // No log line for row 9, so routing a value by short name is silent.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVO CLASIFICADOR\tNOMBRE",
                               "NUEVO CLASIFICADOR\tColor",
                               "IGNORADO\tLINEA: 4\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "IGNORADO\tLINEA: 5\tEL VALOR YA EXISTE EN ESTE CLASIFICADOR.",
                               "IGNORADO\tLINEA: 6\tEL VALOR YA EXISTE EN ESTE CLASIFICADOR.",
                               "IGNORADO\tLINEA: 7\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "IGNORADO\tLINEA: 8\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "TERMINADO",
                           }));
    // The first row is loaded as data: a classifier named NOMBRE with the value VALOR.
    EXPECT_EQ(values("NOMBRE"), (Rows{{"VALOR"}}));
    EXPECT_EQ(values("Color"), (Rows{{"Rojo"}, {"Azul"}, {"Amarillo"}}));
    // The demo values come first, then the one added through the short name.
    EXPECT_EQ(values("Presentación"), (Rows{{"Individual"}, {"Familiar"}, {"Mediano"}}));
    // "Talla" had only refused rows, so a classifier is created only by a row that passes its
    // checks.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT WHERE NOMBRE IN ('Talla', 'Tamaño')"), 0);
    // The description only on creation; no labeler flag written; values at position -1,
    // keyed from ID_DOCTOS.
    EXPECT_EQ(query("SELECT NOMBRE_ABREV, TIPO_OBJETO, DESCRIPCION, ES_ETIQUETADOR FROM CLASIFICADORES_CAT "
                    "WHERE NOMBRE = 'Color'"),
              (Rows{{"Col", "A", "Color del empaque", "False"}}));
    // The id filter above 1000 leaves out the demo company's own values, so only values written by
    // this run are checked for position -1.
    EXPECT_EQ(query("SELECT DISTINCT V.POSICION FROM CLASIFICADORES_CAT_VALORES V JOIN CLASIFICADORES_CAT C "
                    "ON C.CLASIFICADOR_ID = V.CLASIFICADOR_ID WHERE C.NOMBRE IN ('Color', 'NOMBRE', 'Presentación') "
                    "AND V.VALOR_CLASIF_ID > 1000"),
              (Rows{{"-1"}}));
    // Keys come in blocks: the newest is in the last block drawn from its generator.
    EXPECT_EQ(value("SELECT IIF(GEN_ID(ID_DOCTOS, 0) - MAX(VALOR_CLASIF_ID) BETWEEN 0 AND 1023, 'S', 'N') "
                    "FROM CLASIFICADORES_CAT_VALORES"),
              "S");
    // Same block check for classifier ids, which are drawn from ID_CATALOGOS instead of ID_DOCTOS.
    EXPECT_EQ(value("SELECT IIF(GEN_ID(ID_CATALOGOS, 0) - MAX(CLASIFICADOR_ID) BETWEEN 0 AND 1023, 'S', 'N') "
                    "FROM CLASIFICADORES_CAT"),
              "S");
    // A completed run shows only the finish box and then proposes saving the log.
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_CLASIFICADORES.TXT");
}

// A stored classifier loses its old values once per run, however its rows are spread;
// the values the run gives it stay.
TEST_F(ClassifiersTest, StoredValuesAreDeletedOncePerClassifier) {
    // Deleting is on; adding values keeps its default.
    ClassifierLoadOptions options;
    options.deleteValues = true;
    ASSERT_EQ(load({{"Marca", "Marca", "", "x"},
                    {"Presentación", "Present.", "", "y"},
                    {"Marca", "Marca", "", "z"},
                    {"Color", "Col", "", "Rojo"},
                    {"Color", "Col", "", "Azul"}},
                   options),
              RunResult::Completed)
        << failureText();
    // Marca and Presentación already exist and so log nothing; only Color is new.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVO CLASIFICADOR\tColor", "TERMINADO"}));
    // Both x and z stay: the stored values of Marca are deleted before its first row only, so the
    // third row does not wipe the value of the first.
    EXPECT_EQ(values("Marca"), (Rows{{"x"}, {"z"}}));
    EXPECT_EQ(values("Presentación"), (Rows{{"y"}}));
    EXPECT_EQ(values("Color"), (Rows{{"Rojo"}, {"Azul"}}));
    // Deleting a value takes it off the articles.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ELEMENTOS_CAT_CLASIF WHERE VALOR_CLASIF_ID IN (453, 454, 455, 456, 457)"), 0);
    // Value 450 is not one of those deleted, and its article link survives.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ELEMENTOS_CAT_CLASIF WHERE VALOR_CLASIF_ID = 450"), 1);
}

// Unticked "Agregar valores..." refuses stored classifiers only: one the run creates
// takes every value of its rows.
TEST_F(ClassifiersTest, WithoutAddingOnlyNewClassifiersTakeValues) {
    // marca holds what Marca should contain after the run: its demo values when nothing is
    // deleted, nothing when deleting.
    struct Case {
        bool deleteValues;
        Rows marca;
    } cases[] = {{false, {{"Sierra Alta"}, {"Don Tomás"}, {"Ferrotec"}}}, {true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleteValues ? "eliminando" : "sin eliminar");
        // The first member, false here, is the unticked add-values flag; the second is the delete
        // flag.
        ClassifierLoadOptions options{false, c.deleteValues};
        ASSERT_EQ(load({{"Sabor", "Sab", "", "Limón"},
                        {"Sabor", "Sab", "", "Fresa"},
                        {"Marca", "Marca", "", "Nueva marca"},
                        {"Sabor", "Sab", "", "Uva"},
                        {"Marca", "Marca", "", "Otra marca"}},
                       options),
                  RunResult::Completed)
            << failureText();
        EXPECT_EQ(log.lines(), (std::vector<std::string>{
                                   "NUEVO CLASIFICADOR\tSabor",
                                   "IGNORADO\tLINEA: 3\tEL CLASIFICADOR O ABREVIATURA YA EXISTE.",
                                   "IGNORADO\tLINEA: 5\tEL CLASIFICADOR O ABREVIATURA YA EXISTE.",
                                   "TERMINADO",
                               }));
        EXPECT_EQ(values("Sabor"), (Rows{{"Limón"}, {"Fresa"}, {"Uva"}}));
        // With deleting on, Marca is emptied even though both of its rows are refused.
        EXPECT_EQ(values("Marca"), c.marca);
        // Removing Sabor lets the second pass create it anew and log it as new again.
        execute("DELETE FROM CLASIFICADORES_CAT WHERE NOMBRE = 'Sabor'");
    }
}

// Each limit is passed by one character: names and values at 50, short names at 30.
TEST_F(ClassifiersTest, CellsAreTrimmedThenCheckedThenCut) {
    // 51 characters, so the stored name is the 50 'N's.
    const std::string name51 = std::string(50, 'N') + "x";
    const std::string short31 = std::string(30, 'S') + "x";
    const std::string value51 = std::string(50, 'V') + "x";
    ASSERT_EQ(load({
                  {"  Envase \t", " Env ", "  como se escribió ", "  Vidrio  "},
                  {name51, short31, "", value51},
                  {"   ", "Env", "", "Lata"},
                  {"Envase", " \t", "", "Lata"},
                  {"Envase", "Env", "", "  "},
                  {"Envase", "Env", "", "PET"},
              }),
              RunResult::Completed)
        << failureText();
    // The cut notices for a row come before that row's NUEVO CLASIFICADOR line. Rows 3 to 5 hold
    // only blanks in a required cell and are refused after trimming.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "NUEVO CLASIFICADOR\tEnvase",
                               "MODIFICADO\tLINEA: 2\tCAMPO NOMBRE EXCEDE LOS CARACTERES, SE RECORTO A 50.",
                               "MODIFICADO\tLINEA: 2\tCAMPO ABREVIADO EXCEDE LOS CARACTERES, SE RECORTO A 30.",
                               "MODIFICADO\tLINEA: 2\tCAMPO VALOR EXCEDE LOS CARACTERES, SE RECORTO A 50.",
                               "NUEVO CLASIFICADOR\t" + std::string(50, 'N'),
                               "IGNORADO\tLINEA: 3\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "IGNORADO\tLINEA: 4\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "IGNORADO\tLINEA: 5\tCAMPO OBLIGATORIO NO ENCONTRADO.",
                               "TERMINADO",
                           }));
    // The description is trimmed like the other cells.
    EXPECT_EQ(query("SELECT NOMBRE_ABREV, DESCRIPCION FROM CLASIFICADORES_CAT WHERE NOMBRE = 'Envase'"),
              (Rows{{"Env", "como se escribió"}}));
    EXPECT_EQ(values("Envase"), (Rows{{"Vidrio"}, {"PET"}}));
    EXPECT_EQ(query("SELECT NOMBRE_ABREV FROM CLASIFICADORES_CAT WHERE NOMBRE = '" + std::string(50, 'N') + "'"),
              (Rows{{std::string(30, 'S')}}));
    EXPECT_EQ(values(std::string(50, 'N')), (Rows{{std::string(50, 'V')}}));
    // No value made only of blanks reaches the table.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE TRIM(VALOR) = ''"), 0);
}

// The description has no cut: at 201 characters the database refuses it. The whole run fails,
// including the first row's new Marca value.
TEST_F(ClassifiersTest, ARefusedDescriptionEndsTheRunWithNothingStored) {
    const Rows before = query("SELECT * FROM CLASIFICADORES_CAT_VALORES ORDER BY 1");
    EXPECT_EQ(load({{"Marca", "Marca", "", "Nueva"}, {"Color", "Col", std::string(201, 'd'), "Rojo"}}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    // The box text starts with the fixed prefix and then carries the error.
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    // A failed run writes no log lines and offers no save dialog.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_EQ(query("SELECT * FROM CLASIFICADORES_CAT_VALORES ORDER BY 1"), before);
    // Only the demo company's three classifiers remain, so Color was not kept either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT"), 3);
    // The article transaction is closed after the failure.
    EXPECT_FALSE(dm.fdArtTrans.active());
}

TEST_F(ClassifiersTest, CancelRemovesWhatTheRunWrote) {
    // Raising the flag on the first event round cancels before the run can finish.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    ClassifierLoadOptions options;
    options.deleteValues = true;
    EXPECT_EQ(load({{"Marca", "Marca", "", "Nueva"}, {"Color", "Col", "", "Rojo"}}, options), RunResult::Cancelled);
    // The log holds only the cancel line; the lines of rows already handled are not kept.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"PROCESO CANCELADO POR EL USAURIO."}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    // Marca's deleted demo values are back, so the cancel also undoes the deletion.
    EXPECT_EQ(values("Marca"), (Rows{{"Sierra Alta"}, {"Don Tomás"}, {"Ferrotec"}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT"), 3);
}

}  // namespace
}  // namespace velmora

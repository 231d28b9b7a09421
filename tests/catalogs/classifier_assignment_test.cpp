/*
 * Tests the load that assigns classifier values to articles from a workbook, against the demo
 * company set up by DemoCompanyTest. The fixture's load helper turns rows into a workbook and
 * calls loadClassifierAssignments with optional options and a header flag. valuesOf reads back
 * every classifier and value joined to an article by name, and failureText shows the last message
 * when an assertion fails. One test feeds a sequence of rows in which later rows see what earlier
 * ones stored. One turns creating and updating off. One makes the database refuse an insert and
 * checks the error line, the message, the saved log file and that nothing from earlier rows is
 * kept.
 */
#include "catalogs/articles/classifier_assignment.h"
#include "data/platform.h"
#include "frame/log_files.h"
#include "tests/catalogs/article_load_fixture.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <fstream>

namespace velmora {
namespace {

using articles::ClassifierAssignmentOptions;
using test::Rows;
using test::Shown;

// In the demo company "Refresco de cola 2 L" has the "Marca" Sierra Alta and the
// "Presentación" ("Present.") Familiar, "Café soluble 200 g" (alternate key CAFSOL200) the
// "Marca" Don Tomás; "Cloro 950 ml" and "Cinta métrica 5 m" (FER-004) have no values.
class ClassifierAssignmentTest : public test::DemoCompanyTest {
protected:
    // Defaults to no header, so the first data row is LINEA 1, and to default options.
    RunResult load(const Rows& rows, ClassifierAssignmentOptions options = {}, bool header = false) {
        return articles::loadClassifierAssignments(dm, port, log, {workbook(rows), header}, options);
    }
    // Classifier and value of every value the article has.
    Rows valuesOf(const std::string& article) {
        // Ordering by classifier, then value, gives a stable row order for whole-result
        // comparisons.
        return query("SELECT C.NOMBRE, V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
                     "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN CLASIFICADORES_CAT C "
                     "ON C.CLASIFICADOR_ID = V.CLASIFICADOR_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID "
                     "WHERE A.NOMBRE = '" + article + "' ORDER BY C.NOMBRE, V.VALOR");
    }
    // Empty when nothing was shown; used only as the detail streamed after a failed ASSERT.
    std::string failureText() const { return port.messages.empty() ? std::string() : port.messages.back().text; }
};

TEST_F(ClassifierAssignmentTest, EachRowAssignsCreatesOrUpdatesTheArticlesValue) {
    // Exactly 40 characters; sameShort shares its first 30 and differs after them, and the new
    // classifier's NOMBRE_ABREV holds those 30.
    const std::string name40 = "Clasificador de cuarenta caracteres xxxx";
    const std::string sameShort = name40.substr(0, 30) + " y otro final";
    struct Case {
        std::vector<std::string> row;
        std::vector<std::string> lines;
    } cases[] = {
        {{"", "Cloro 950 ml", "Marca", "Ferrotec"}, {"NUEVO VALOR ASIGNADO\tCloro 950 ml\tLINEA: 1"}},
        {{"", "Refresco de cola 2 L", "Marca", "Sierra Alta"}, {}},  // the value it has: nothing to say
        {{"", "Refresco de cola 2 L", "Present.", "Individual"},
         {"ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 3\tEL VALOR SE ACTUALIZO."}},
        {{"FER-004", "Nombre anterior", "Marca", "Don Tomás"},
         {"NUEVO VALOR ASIGNADO\tNombre anterior\tLINEA: 4"}},  // found by A
        {{"", "No existe", "Marca", "Ferrotec"}, {"IGNORADO\tNo existe\tLINEA: 5\tEL ARTICULO NO EXISTE"}},
        {{"CAFSOL200", "Otro nombre", " Color ", " Rojo "},
         {"NUEVO CLASIFICADOR CREADO\tColor\tLINEA: 6", "NUEVO VALOR CREADO\tRojo\tLINEA: 6",
          "NUEVO VALOR ASIGNADO\tOtro nombre\tLINEA: 6"}},
        {{"", "Cloro 950 ml", "  ", "x"}, {"IGNORADO\tLINEA: 7\tFALTA ALGUN CAMPO OBLIGATORIO"}},
        {{"", "Cloro 950 ml", "Marca", "\t"}, {"IGNORADO\tLINEA: 8\tFALTA ALGUN CAMPO OBLIGATORIO"}},
        {{"", "  Cloro 950 ml  ", "Marca", "Sierra Alta"},
         {"ACTUALIZADO\tCloro 950 ml\tLINEA: 9\tEL VALOR SE ACTUALIZO."}},  // sees row 1's value
        {{"", "Cloro 950 ml", name40, "Alto"},
         {"NUEVO CLASIFICADOR CREADO\t" + name40 + "\tLINEA: 10", "NUEVO VALOR CREADO\tAlto\tLINEA: 10",
          "NUEVO VALOR ASIGNADO\tCloro 950 ml\tLINEA: 10"}},
        {{"", "Cloro 950 ml", sameShort, "Alto"}, {}},  // found by its first 30 characters
        {{"", std::string(201, 'a'), std::string(51, 'c'), std::string(51, 'v')},
         {"MODIFICADO\tLINEA: 12\tCAMPO ARTICULO EXCEDE LOS CARACTERES, SE RECORTO A 200.",
          "MODIFICADO\tLINEA: 12\tCAMPO CLASIFICADOR EXCEDE LOS CARACTERES, SE RECORTO A 50.",
          "MODIFICADO\tLINEA: 12\tCAMPO VALOR EXCEDE LOS CARACTERES, SE RECORTO A 50.",
          "IGNORADO\t" + std::string(200, 'a') + "\tLINEA: 12\tEL ARTICULO NO EXISTE"}},
        {{"", "", "Marca", "Ferrotec"}, {}},  // an empty B ends the data
        {{"", "Cinta métrica 5 m", "Marca", "Ferrotec"}, {}},
    };
    // No header, so row i of cases is LINEA i; the expected log is each case's lines in order,
    // then TERMINADO.
    Rows rows;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        rows.push_back(c.row);
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    }
    expected.push_back("TERMINADO");
    ASSERT_EQ(load(rows), RunResult::Completed) << failureText();
    EXPECT_EQ(log.lines(), expected);
    // Cloro took Ferrotec in row 1, then row 9 updated it to Sierra Alta; rows 7 and 8 changed
    // nothing.
    EXPECT_EQ(valuesOf("Cloro 950 ml"), (Rows{{name40, "Alto"}, {"Marca", "Sierra Alta"}}));
    EXPECT_EQ(valuesOf("Refresco de cola 2 L"),
              (Rows{{"Marca", "Sierra Alta"}, {"Presentación", "Individual"}}));
    // Found by its alternate key although column B names it otherwise, with the spaces trimmed
    // from the classifier and value.
    EXPECT_EQ(valuesOf("Café soluble 200 g"), (Rows{{"Color", "Rojo"}, {"Marca", "Don Tomás"}}));
    // Cinta keeps row 4's value, because the empty B in row 13 stopped the load before row 14.
    EXPECT_EQ(valuesOf("Cinta métrica 5 m"), (Rows{{"Marca", "Don Tomás"}}));
    // Classifiers created by the load are of object type A, with an empty description and not a
    // labeler.
    EXPECT_EQ(query("SELECT NOMBRE_ABREV, TIPO_OBJETO, DESCRIPCION, ES_ETIQUETADOR FROM CLASIFICADORES_CAT "
                    "WHERE NOMBRE IN ('Color', '" + name40 + "') ORDER BY NOMBRE"),
              (Rows{{name40.substr(0, 30), "A", "", "False"}, {"Color", "A", "", "False"}}));
    // A single result shows that every value created here was given position -1.
    EXPECT_EQ(value("SELECT LIST(DISTINCT POSICION) FROM CLASIFICADORES_CAT_VALORES WHERE VALOR IN ('Rojo', 'Alto')"),
              "-1");
    // The over-long classifier from row 12 was not created, since its article did not exist.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT WHERE NOMBRE STARTING WITH 'ccc'"), 0);
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    // A finished run offers to save the log under this name, with only the finished box shown.
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_ASIG_CLAS_ART.TXT");
}

TEST_F(ClassifierAssignmentTest, WithoutCreatingOrUpdatingTheRowsAreSkipped) {
    // {false, false} turns creating and updating off; with the header flag, data starts at LINEA
    // 2.
    ASSERT_EQ(load({{"CLAVE", "ARTICULO", "CLASIFICADOR", "VALOR"},
                    {"", "Cloro 950 ml", "Color", "Rojo"},
                    {"", "Cloro 950 ml", "Marca", "Acme"},
                    {"", "Refresco de cola 2 L", "Marca", "Ferrotec"},
                    {"", "Refresco de cola 2 L", "Marca", "Sierra Alta"},
                    {"", "Cloro 950 ml", "Marca", "Ferrotec"}},
                   {false, false}, true),
              RunResult::Completed)
        << failureText();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "IGNORADO\tCloro 950 ml\tLINEA: 2\tEL CLASIFICADOR NO EXISTE",
                               "IGNORADO\tCloro 950 ml\tLINEA: 3\tEL VALOR NO EXISTE PARA ESTE CLASIFICADOR",
                               "IGNORADO\tRefresco de cola 2 L\tLINEA: 4\tEL ARTICULO YA TIENE VALOR ASIGNADO PARA "
                               "ESTE CLASIFICADOR",
                               "IGNORADO\tRefresco de cola 2 L\tLINEA: 5\tEL ARTICULO YA TIENE VALOR ASIGNADO PARA "
                               "ESTE CLASIFICADOR",
                               "NUEVO VALOR ASIGNADO\tCloro 950 ml\tLINEA: 6",
                               "TERMINADO",
                           }));
    EXPECT_EQ(valuesOf("Cloro 950 ml"), (Rows{{"Marca", "Ferrotec"}}));
    EXPECT_EQ(valuesOf("Refresco de cola 2 L"), (Rows{{"Marca", "Sierra Alta"}, {"Presentación", "Familiar"}}));
    // Still three classifiers: the missing Color was not created.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT"), 3);
}

TEST_F(ClassifierAssignmentTest, ARefusedStatementIsLoggedWithItsRowAndTheLogSaved) {
    execute("CREATE EXCEPTION E_SIN_CLASIFICAR 'El cafe no se clasifica'");
    // The trigger refuses the insert for a single element id; the expected lines show the second
    // row's article is the one refused.
    execute("CREATE TRIGGER T_SIN_CLASIFICAR FOR ELEMENTOS_CAT_CLASIF BEFORE INSERT AS BEGIN "
            "IF (NEW.ELEMENTO_ID = 204) THEN EXCEPTION E_SIN_CLASIFICAR; END");
    const std::filesystem::path file = platform::writableProgramFolder() / "LOG_ASIG_CLAS_ART.TXT";
    // The older log is longer than the new one, so the byte comparison below proves the file was
    // replaced, not written over in place.
    std::ofstream(file, std::ios::binary) << std::string(500, 'z') << "\r\n";  // an older log is replaced
    const Rows before = query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2");

    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "Marca", "Ferrotec"}, {"", "Café soluble 200 g", "Color", "Café"}}),
              RunResult::Failed);
    // Row 1's update, the two creation lines for row 2 and the error line.
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0], "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 1\tEL VALOR SE ACTUALIZO.");
    EXPECT_EQ(log.lines()[2], "NUEVO VALOR CREADO\tCafé\tLINEA: 2");
    const std::string error = log.lines()[3];
    EXPECT_EQ(error.rfind("ERROR\tCafé soluble 200 g\tLINEA: 2\tERROR:", 0), 0u) << error;
    EXPECT_NE(error.find("El cafe no se clasifica"), std::string::npos) << error;
    ASSERT_EQ(port.messages.size(), 1u);
    // The box repeats the error text after "ERROR:", whose 6 characters the substr skips.
    EXPECT_EQ(port.messages[0], (Shown{"Ocurrio un error\r\rError: " + error.substr(error.find("ERROR:") + 6), "Quorva",
                                       Icon::Error}));
    std::string saved;
    // The file is written in Windows-1252 with CRLF line ends, so é is the single byte E9.
    for (const std::string& line : log.lines()) saved += toWindows1252(line) + "\r\n";
    EXPECT_EQ(test::fileBytes(file), saved);
    EXPECT_NE(saved.find("Caf\xE9 soluble"), std::string::npos);
    // On failure the log is written straight to the program folder, with no save dialog.
    EXPECT_TRUE(port.saveDialogs.empty());
    // Row 1's update and row 2's new classifier and value are not kept after the refusal.
    EXPECT_EQ(query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT"), 3);
    EXPECT_FALSE(dm.fdArtTrans.active());
    EXPECT_FALSE(port.progressShown);

    // Before the first row: no name and row 0.
    port.messages.clear();
    // A missing workbook fails before any row: the error line has an empty name and LINEA 0, and
    // it again replaces the file.
    EXPECT_EQ(articles::loadClassifierAssignments(dm, port, log, {(folder / "no-existe.xlsx").string(), false}, {}),
              RunResult::Failed);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].rfind("ERROR\t\tLINEA: 0\tERROR:", 0), 0u) << log.lines()[0];
    EXPECT_EQ(test::fileBytes(file), toWindows1252(log.lines()[0]) + "\r\n");
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace velmora

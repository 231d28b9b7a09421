/*
 * Tests the label load: each row's key in column A or name in column B picks an article, and
 * column C names a label of the demo's label classifier. The run logs one line per event and ends
 * with TERMINADO. The fixture's load builds a workbook from the rows and passes it to
 * articles::loadLabels. labelsOf reads back an article's labels, and failureText gives the last
 * shown message so that a failed ASSERT explains itself. The tests cover trimming and truncation,
 * creating missing labels, deleting earlier labels once per article, finding the classifier, and
 * the rollback after a refused statement or a cancel.
 */
#include "catalogs/articles/labels.h"
#include "data/platform.h"
#include "frame/log_files.h"
#include "tests/catalogs/article_load_fixture.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <fstream>

namespace velmora {
namespace {

using articles::LabelOptions;
using test::Rows;
using test::Shown;

// Several tests build their expected log lines from this text.
const std::string kTaladro = "Taladro inalámbrico 12 V";

// The demo company's label classifier "Etiquetador de artículos" (short name "Etiquetas")
// has the labels Oferta, Nuevo and Temporada navideña; the drill carries Nuevo, the
// family pantry Oferta.
class LabelsTest : public test::DemoCompanyTest {
protected:
    // With header true, the first row is skipped and data rows are numbered from 2 in the log. A
    // default LabelOptions creates missing labels and deletes earlier ones, as the cancel test's
    // log shows.
    RunResult load(const Rows& rows, LabelOptions options = {}, bool header = false) {
        return articles::loadLabels(dm, port, log, {workbook(rows), header}, options);
    }
    Rows labelsOf(const std::string& article) {
        // Only values of classifier 440 count, and they are sorted by VALOR, so comparisons don't
        // depend on the order of insertion.
        return query("SELECT V.VALOR FROM ELEMENTOS_CAT_CLASIF E JOIN CLASIFICADORES_CAT_VALORES V "
                     "ON V.VALOR_CLASIF_ID = E.VALOR_CLASIF_ID JOIN ARTICULOS A ON A.ARTICULO_ID = E.ELEMENTO_ID "
                     "WHERE V.CLASIFICADOR_ID = 440 AND A.NOMBRE = '" + article + "' ORDER BY V.VALOR");
    }
    // Empty when nothing was shown, so it can be streamed after any ASSERT.
    std::string failureText() const { return port.messages.empty() ? std::string() : port.messages.back().text; }
};

TEST_F(LabelsTest, RowsFindTheirArticleAndLabel) {
    // Row 5's key LIM-003 finds Cloro, yet the log prints the row's own column B text. Row 7 shows
    // the order of checks: both truncation notes come before the lookup fails, and the failure
    // line carries the 200-character name. Row 9 stops the reading, so row 10's Oferta never
    // reaches Cinta métrica.
    ASSERT_EQ(load({
                  {"CLAVE", "ARTICULO", "ETIQUETA"},
                  {"", "Cloro 950 ml", "oferta"},             // "Oferta" differs in case: a new label
                  {"", "Cinta métrica 5 m", " Liquidación "},
                  {"", "Martillo de uña 16 oz", "Liquidación"},  // the label row 3 created
                  {"LIM-003", "Nombre anterior", "Liquidación"},  // found through A
                  {"", "Cloro 950 ml", " \t "},
                  {"", std::string(201, 'a'), std::string(51, 'e')},
                  {"", "No existe", "Oferta"},
                  {"", "", "Oferta"},                          // an empty B ends the data
                  {"", "Cinta métrica 5 m", "Oferta"},
              },
                   {}, true),
              RunResult::Completed)
        << failureText();
    // No ELIMINAR line appears, although the default options delete, because these articles had no
    // earlier labels. Cloro's second row also deletes nothing. The whitespace-only label in row 6
    // counts as a missing field.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Nueva Etiqueta Creada\toferta\tLINEA: 2",
                               "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 2",
                               "Nueva Etiqueta Creada\tLiquidación\tLINEA: 3",
                               "NUEVA ETIQUETA ASIGNADA\tCinta métrica 5 m\tLINEA: 3",
                               "NUEVA ETIQUETA ASIGNADA\tMartillo de uña 16 oz\tLINEA: 4",
                               "NUEVA ETIQUETA ASIGNADA\tNombre anterior\tLINEA: 5",
                               "IGNORADO\tLINEA: 6\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "MODIFICADO\tLINEA: 7\tCAMPO ARTICULO EXCEDE LOS CARACTERES, SE RECORTO A 200.",
                               "MODIFICADO\tLINEA: 7\tCAMPO ETIQUETA EXCEDE LOS CARACTERES, SE RECORTO A 50.",
                               "IGNORADO\t" + std::string(200, 'a') + "\tLINEA: 7\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tNo existe\tLINEA: 8\tEL ARTICULO NO EXISTE",
                               "TERMINADO",
                           }));
    // Cloro gets Liquidación through row 5's key and keeps row 2's oferta, because earlier labels
    // go only on an article's first row.
    EXPECT_EQ(labelsOf("Cloro 950 ml"), (Rows{{"Liquidación"}, {"oferta"}}));
    EXPECT_EQ(labelsOf("Cinta métrica 5 m"), (Rows{{"Liquidación"}}));
    EXPECT_EQ(labelsOf("Martillo de uña 16 oz"), (Rows{{"Liquidación"}}));
    // Existing values keep positions 1 to 3 and created labels get -1. oferta stands beside Oferta
    // because label names are compared case-sensitively.
    EXPECT_EQ(query("SELECT VALOR, POSICION FROM CLASIFICADORES_CAT_VALORES WHERE CLASIFICADOR_ID = 440 "
                    "ORDER BY VALOR_CLASIF_ID"),
              (Rows{{"Oferta", "1"},
                    {"Nuevo", "2"},
                    {"Temporada navideña", "3"},
                    {"oferta", "-1"},
                    {"Liquidación", "-1"}}));
    // Keys come in blocks: the newest is in the last block drawn from its generator.
    EXPECT_EQ(value("SELECT IIF(GEN_ID(ID_DOCTOS, 0) - MAX(VALOR_CLASIF_ID) BETWEEN 0 AND 1023, 'S', 'N') "
                    "FROM CLASIFICADORES_CAT_VALORES"),
              "S");
    // A completed run shows only the finish box and offers the log through a single save dialog.
    // The failed run below writes its file without a dialog.
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_ASIG_ETIQUETA_ART.TXT");
}

// An article's labels are deleted on its first row only; its later rows add theirs.
TEST_F(LabelsTest, PreviousLabelsGoOncePerArticle) {
    // Each case gives the option value, the log lines it must produce and the drill's final
    // labels. TERMINADO is appended later.
    struct Case {
        bool deletePrevious;
        std::vector<std::string> lines;
        Rows drill;
    } cases[] = {
        {true,
         {"ELIMINAR\t" + kTaladro + "\tLINEA: 1\tETIQUETAS PREVIAS DEL ARTICULO",
          "NUEVA ETIQUETA ASIGNADA\t" + kTaladro + "\tLINEA: 1", "NUEVA ETIQUETA ASIGNADA\t" + kTaladro + "\tLINEA: 2",
          "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 4", "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 5"},
         {{"Nuevo"}, {"Oferta"}}},
        {false,
         {"NUEVA ETIQUETA ASIGNADA\t" + kTaladro + "\tLINEA: 1", "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 4",
          "NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 5"},
         {{"Nuevo"}, {"Oferta"}, {"Temporada navideña"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deletePrevious ? "borrando" : "sin borrar");
        // Both cases run on the same database, so each one first puts these label rows back.
        // Without this reset, the second case would start from what the first left.
        execute("DELETE FROM ELEMENTOS_CAT_CLASIF WHERE ELEMENTO_ID IN (212, 219) "
                "AND VALOR_CLASIF_ID IN (450, 451, 452)");
        execute("INSERT INTO ELEMENTOS_CAT_CLASIF (ELEMENTO_ID, VALOR_CLASIF_ID) VALUES (219, 451)");
        execute("INSERT INTO ELEMENTOS_CAT_CLASIF (ELEMENTO_ID, VALOR_CLASIF_ID) VALUES (219, 452)");
        LabelOptions options;
        options.deletePrevious = c.deletePrevious;
        // A label the article already has writes no line. That is why row 3 is absent from both
        // logs, and row 2 is absent when nothing is deleted.
        ASSERT_EQ(load({{"", kTaladro, "Oferta"},
                        {"", kTaladro, "Nuevo"},
                        {"", kTaladro, "Oferta"},
                        {"", "Cloro 950 ml", "Oferta"},  // no labels on its first row
                        {"", "Cloro 950 ml", "Nuevo"}},
                       options),
                  RunResult::Completed)
            << failureText();
        std::vector<std::string> expected = c.lines;
        expected.push_back("TERMINADO");
        EXPECT_EQ(log.lines(), expected);
        // With deletion the drill loses Temporada navideña, which no row names. Without deletion
        // that label stays beside the two the rows add.
        EXPECT_EQ(labelsOf(kTaladro), c.drill);
        EXPECT_EQ(labelsOf("Cloro 950 ml"), (Rows{{"Nuevo"}, {"Oferta"}}));
        // Values of other classifiers stay.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ELEMENTOS_CAT_CLASIF WHERE ELEMENTO_ID = 219 "
                        "AND VALOR_CLASIF_ID = 455"),
                  1);
    }
}

TEST_F(LabelsTest, WithoutCreatingAMissingLabelSkipsTheRow) {
    // Both options are off: Liquidación is not created, and Despensa keeps its Oferta, which it
    // already had, without a log line.
    LabelOptions options{false, false};
    ASSERT_EQ(load({{"", "Cloro 950 ml", "Liquidación"}, {"", "Despensa básica familiar", "Oferta"}}, options),
              RunResult::Completed)
        << failureText();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"IGNORADO\tCloro 950 ml\tLINEA: 1\tLA ETIQUETA NO EXISTE",
                                                     "TERMINADO"}));
    EXPECT_EQ(labelsOf("Despensa básica familiar"), (Rows{{"Oferta"}}));
    // The skipped row leaves no Liquidación value behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE VALOR = 'Liquidación'"), 0);
}

// The label classifier is found by its name or by its short name.
TEST_F(LabelsTest, TheLabelClassifierByNameOrShortName) {
    // Swapping the two names shows that the lookup accepts the expected text in either column.
    execute("UPDATE CLASIFICADORES_CAT SET NOMBRE = 'Etiquetas', NOMBRE_ABREV = 'Etiquetador de artículos' "
            "WHERE CLASIFICADOR_ID = 440");
    ASSERT_EQ(load({{"", "Cloro 950 ml", "Oferta"}}), RunResult::Completed) << failureText();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"NUEVA ETIQUETA ASIGNADA\tCloro 950 ml\tLINEA: 1", "TERMINADO"}));

    // With the classifier gone, every row is still read. The article is looked up before the
    // classifier, so row 2 reports the missing article instead.
    execute("DELETE FROM CLASIFICADORES_CAT WHERE CLASIFICADOR_ID = 440");
    const Rows before = query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2");
    ASSERT_EQ(load({{"", "Cinta métrica 5 m", "Oferta"}, {"", "No existe", "Oferta"}, {"", "Cloro 950 ml", "Nuevo"}}),
              RunResult::Completed)
        << failureText();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "IGNORADO\tCinta métrica 5 m\tLINEA: 1\tEL CLASIFICADOR \"Etiquetador de artículos\" NO EXISTE",
                  "IGNORADO\tNo existe\tLINEA: 2\tEL ARTICULO NO EXISTE",
                  "IGNORADO\tCloro 950 ml\tLINEA: 3\tEL CLASIFICADOR \"Etiquetador de artículos\" NO EXISTE",
                  "TERMINADO"}));
    // No assignment is written, and no Oferta or Nuevo value is left afterwards.
    EXPECT_EQ(query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE VALOR IN ('Oferta', 'Nuevo')"), 0);
}

TEST_F(LabelsTest, ARefusedStatementIsLoggedWithItsRowAndTheLogSaved) {
    execute("CREATE EXCEPTION E_SIN_ETIQUETA 'El cloro no se etiqueta'");
    // The trigger refuses the insert for row 2's article, raising the exception whose text the log
    // line must carry.
    execute("CREATE TRIGGER T_SIN_ETIQUETA FOR ELEMENTOS_CAT_CLASIF BEFORE INSERT AS BEGIN "
            "IF (NEW.ELEMENTO_ID = 212) THEN EXCEPTION E_SIN_ETIQUETA; END");
    const std::filesystem::path file = platform::writableProgramFolder() / "LOG_ASIG_ETIQUETA_ART.TXT";
    std::ofstream(file, std::ios::binary) << std::string(500, 'z') << "\r\n";  // an older log is replaced
    const Rows before = query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2");

    // The refusal fails the whole run. Row 1's assignment, already logged, is rolled back too, as
    // the final table comparison shows.
    EXPECT_EQ(load({{"", "Martillo de uña 16 oz", "Oferta"}, {"", "Cloro 950 ml", "Oferta"}}), RunResult::Failed);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "NUEVA ETIQUETA ASIGNADA\tMartillo de uña 16 oz\tLINEA: 1");
    const std::string error = log.lines()[1];
    EXPECT_EQ(error.rfind("ERROR\tCloro 950 ml\tLINEA: 2\tERROR:", 0), 0u) << error;
    EXPECT_NE(error.find("El cloro no se etiqueta"), std::string::npos) << error;
    ASSERT_EQ(port.messages.size(), 1u);
    // The message repeats the error text after its ERROR: marker; the 6 skipped characters are
    // that marker.
    EXPECT_EQ(port.messages[0], (Shown{"Ocurrio un error\r\rError: " + error.substr(error.find("ERROR:") + 6), "Quorva",
                                       Icon::Error}));
    // The log is saved without a dialog, in Windows-1252 with CRLF line ends, and it replaces the
    // 500-byte older file. The next check finds ñ as the single byte 0xF1.
    EXPECT_EQ(test::fileBytes(file), toWindows1252(log.lines()[0]) + "\r\n" + toWindows1252(error) + "\r\n");
    EXPECT_NE(test::fileBytes(file).find("u\xF1" "a 16 oz"), std::string::npos);
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_EQ(query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2"), before);
    // After the rollback, the article transaction must no longer be active.
    EXPECT_FALSE(dm.fdArtTrans.active());
    std::filesystem::remove(file);
}

TEST_F(LabelsTest, CancelRemovesWhatTheRunWrote) {
    const Rows before = query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2");
    // The flag is raised in the first round of event processing, and the run stops once row 1 has
    // finished, as the log shows.
    port.onEvents = [](int round) {
        if (round == 1) cancelFlag().raise();
    };
    EXPECT_EQ(load({{"", kTaladro, "Liquidación"}, {"", "Cloro 950 ml", "Oferta"}}), RunResult::Cancelled);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "Nueva Etiqueta Creada\tLiquidación\tLINEA: 1",
                               "ELIMINAR\t" + kTaladro + "\tLINEA: 1\tETIQUETAS PREVIAS DEL ARTICULO",
                               "NUEVA ETIQUETA ASIGNADA\t" + kTaladro + "\tLINEA: 1",
                               "PROCESO CANCELADO POR EL USAURIO.",
                           }));
    // Cancel rolls back everything the run wrote, including the label that row 1 created.
    EXPECT_EQ(query("SELECT * FROM ELEMENTOS_CAT_CLASIF ORDER BY 1, 2"), before);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLASIFICADORES_CAT_VALORES WHERE VALOR = 'Liquidación'"), 0);
}

}  // namespace
}  // namespace velmora

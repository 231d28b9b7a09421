// What any load may add: a dry run that rolls everything back, the copy of the input
// with each row's outcome, and the summary of a completed run. Shown on the article
// master load, the one that writes its kept rows only at the end.
#include "catalogs/articles/article_master.h"
#include "frame/load_extras.h"
#include "tests/catalogs/article_load_fixture.h"

#include <filesystem>

namespace velmora {
namespace {

using articles::ArticleMasterOptions;
using test::Cells;
using test::Rows;
using test::Shown;

constexpr std::size_t kWidth = 34;  // A to AH
const char* kEndMessage = "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....";

// The base cells make a row that loads, as X-3 shows. Changes override or blank those cells by
// column letter.
std::vector<std::string> articleRow(const std::string& key, const std::string& name, const Cells& changes = {}) {
    Cells base{{"A", key}, {"C", name}, {"D", "PIEZA"}, {"E", "CAJA"}, {"F", "12"},
               {"H", "S"}, {"K", "N"},  {"O", "A"},     {"S", "16"}};
    return test::templateRow(kWidth, base, changes);
}

class LoadExtrasTest : public test::ArticleLoadTest {
protected:
    // ScopedLoadExtras applies the extras only for this call. Going by the tests below, the first
    // field of LoadExtras turns on the dry run and the second names the outcome copy.
    RunResult load(const std::string& path, const LoadExtras& extras, bool header = false) {
        ScopedLoadExtras scope(extras);
        ArticleMasterOptions options;
        options.path = path;
        options.header = header;
        return articles::loadArticles(dm, port, log, options);
    }
    // Every row of the tables the load writes, as texts: what a checksum would cover.
    std::vector<Rows> tables() {
        std::vector<Rows> all;
        for (const char* sql : {"SELECT * FROM ARTICULOS ORDER BY ARTICULO_ID",
                                "SELECT * FROM CLAVES_ARTICULOS ORDER BY CLAVE_ARTICULO_ID",
                                "SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY 1",
                                "SELECT * FROM PRECIOS_ARTICULOS ORDER BY 1",
                                "SELECT * FROM NIVELES_ARTICULOS ORDER BY 1",
                                "SELECT * FROM LINEAS_ARTICULOS ORDER BY LINEA_ARTICULO_ID",
                                "SELECT * FROM GRUPOS_LINEAS ORDER BY GRUPO_LINEA_ID"})
            all.push_back(query(sql));
        return all;
    }
};

// X-1 logs a new line and group, then is ignored for its currency. X-2 names that line in a
// different case and logs nothing. X-3 loads plain, and X-4 lacks column D. The summary therefore
// expects 4 read, 2 ignored, 0 changed and 2 plain.
const Rows kMixedRows{
    articleRow("X-1", "Moneda desconocida", {{"L", "Línea nueva"}, {"M", "Grupo nuevo"}, {"W", "Yen"}}),
    articleRow("X-2", "Misma línea", {{"L", "LÍNEA NUEVA"}, {"M", "Otro grupo"}}),
    articleRow("X-3", "Sin observaciones"),
    articleRow("X-4", "Falta la unidad", {{"D", ""}}),
};

TEST_F(LoadExtrasTest, ADryRunLogsWhatTheRealRunLogsAndStoresNothing) {
    const std::string path = workbook(kMixedRows);
    const auto before = tables();
    ASSERT_EQ(load(path, {true, ""}), RunResult::Completed);
    const std::vector<std::string> dryLines = log.lines();
    EXPECT_EQ(dryLines.back(), kDryRunFinished);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{kDryRunBox, "EXPORTACION", Icon::Information}}));
    EXPECT_EQ(tables(), before);
    EXPECT_FALSE(dm.fdArtTrans.active());
    ASSERT_TRUE(lastLoadSummary());
    // X-1's new-line and new-group lines don't make it changed: a row with an IGNORADO line counts
    // as ignored.
    EXPECT_EQ(lastLoadSummary()->text().rfind("Validación: filas leídas 4, ignoradas 2, con cambios 0, "
                                              "sin observaciones 2, tiempo ", 0),
              0u)
        << lastLoadSummary()->text();

    ASSERT_EQ(load(path, {}), RunResult::Completed);
    std::vector<std::string> realLines = log.lines();
    EXPECT_EQ(realLines.back(), "TERMINADO");
    // Only the final line differs between a dry run and a real run.
    realLines.back() = kDryRunFinished;
    EXPECT_EQ(realLines, dryLines);
    // The dry run stored nothing, so the real run still inserts both kept rows.
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE IN ('Misma línea', 'Sin observaciones')"), 2);
}

TEST_F(LoadExtrasTest, ADryRunMeetsTheDatabaseRefusalsOfTheFinalWrite) {
    const auto before = tables();
    const auto outcome = folder / "resultado.xlsx";
    // Each row is valid on its own. The duplicate key fails only at the final write, which the dry
    // run also performs before it rolls back.
    EXPECT_EQ(load(workbook({articleRow("DOBLE-1", "Primero"), articleRow("DOBLE-1", "Segundo")}),
                   {true, outcome.string()}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_NE(port.messages[0].text.find("violation of PRIMARY or UNIQUE KEY"), std::string::npos)
        << port.messages[0].text;
    EXPECT_EQ(log.lines(), (std::vector<std::string>{kEndMessage,
                                                     "NO SE ESCRIBIO EL RESULTADO POR FILA: EL PROCESO NO TERMINO"}));
    // A failed run writes neither the outcome copy nor a summary.
    EXPECT_FALSE(std::filesystem::exists(outcome));
    EXPECT_FALSE(lastLoadSummary());
    EXPECT_EQ(tables(), before);
}

TEST_F(LoadExtrasTest, TheOutcomeCopyGivesEveryRowItsResult) {
    Rows rows{std::vector<std::string>(kWidth, "TITULO")};  // a full header row keeps every row in the region
    for (const auto& row : kMixedRows) rows.push_back(row);
    rows[3][0] = "'00777";  // a text key keeps its zeros in the copy
    rows.push_back(articleRow("", "Sin clave"));  // this load reads every row of the region
    rows.push_back(articleRow("X-7", "Tras la fila sin clave"));
    const auto outcome = folder / "resultado.xlsx";
    // With header true, the copy keeps the header row, and that row's result cell reads RESULTADO.
    ASSERT_EQ(load(workbook(rows), {false, outcome.string()}, true), RunResult::Completed);

    const Rows copy = test::readWorkbook(outcome);
    ASSERT_EQ(copy.size(), rows.size());
    std::vector<std::string> results;
    for (const auto& row : copy) {
        ASSERT_EQ(row.size(), kWidth + 1);
        results.push_back(row.back());
    }
    // A row's result joins its log lines with " | " and drops the LINEA part. CARGADO marks a kept
    // row that has no line.
    EXPECT_EQ(results, (std::vector<std::string>{
                           "RESULTADO",
                           "NUEVO_GRUPO,\tGRUPO NUEVO | NUEVA_LINEA,\tLÍNEA NUEVA | "
                           "IGNORADO\tMoneda desconocida\tEL NOMBRE O LA CLAVE DE MONEDA INDICADO NO EXISTE.",
                           "CARGADO",
                           "CARGADO",
                           "IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO",
                           "IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO",
                           "CARGADO",
                       }));
    EXPECT_EQ(copy[3][0], "00777");
    EXPECT_EQ(copy[2][2], "Misma línea");
    // Cells other than the result come back as they were read, including column F of X-2.
    EXPECT_EQ(copy[2][5], "12");
    EXPECT_EQ(copy[6][2], "Tras la fila sin clave");
    EXPECT_EQ(log.lines().back(), "TERMINADO");  // the log stays as it always was
}

}  // namespace
}  // namespace velmora

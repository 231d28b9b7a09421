/*
 * Drives the SAT key load and download for articles. A key is stored as a DATOS_ADICIONALES row
 * with NOM_TABLA 'ARTICULOS', TIPO_REG '2' and the article's ID in ELEM_ID. The load's second
 * option decides whether an article that already has a key gets it replaced or is logged as
 * skipped. Row 1 is always read as data. TearDown lowers the cancel flag that one test raises at
 * every event round.
 */
#include "catalogs/articles/sat_keys.h"
#include "tests/catalogs/demo_company_fixture.h"

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

using Lines = std::vector<std::string>;

class SatKeysTest : public test::DemoCompanyTest {
protected:
    void TearDown() override { cancelFlag().lower(); }
    RunResult load(const Rows& rows, bool update = false) {
        // The header flag is ignored: the tab has no header box.
        return articles::loadSatKeys(dm, port, log, {workbook(rows), true}, {update});
    }
    // Lists an article's SAT rows in storage order, so duplicate rows show up in the result.
    Rows satKeys(int article) {
        return query("SELECT CLAVE, DATOS FROM DATOS_ADICIONALES WHERE NOM_TABLA = 'ARTICULOS' AND TIPO_REG = '2' "
                     "AND ELEM_ID = " + std::to_string(article) + " ORDER BY DATOS_ADICIONALES_ID");
    }
    std::int64_t allSatKeys() { return count("SELECT COUNT(*) FROM DATOS_ADICIONALES"); }
};

// Demo article IDs read back by satKeys(); kToronja is also the ELEM_ID given to the extra row
// inserted below.
const int kCola = 200, kToronja = 201, kCloro = 212, kJabon = 211, kMartillo = 213;

TEST_F(SatKeysTest, RowOneIsDataAndEachRowIsLoggedOrStored) {
    const std::int64_t before = allSatKeys();
    // Traced in order. The header is looked up as the article "ARTICULO" and is not found. Cola
    // already has a key, which stays at 50202306. The first Cloro row lacks C. "No existe" is not
    // found. LIM-002 finds the Jabón article by key. The numeric 01010101 becomes 1010101 for
    // Cloro. Martillo already has a key. The empty name ends the data. Two keys are added.
    EXPECT_EQ(load({{"CLAVE", "ARTICULO", "CLAVE SAT"},
                    {"", "Refresco de cola 2 L", "50202399"},
                    {"", "Cloro 950 ml", ""},
                    {"", "No existe", "47131800"},
                    {"LIM-002", "Jabón para trastes", "47131801"},
                    {"", "Cloro 950 ml", "01010101"},         // a number cell: read as 1010101
                    {"", "Martillo de uña 16 oz", "'0101"},  // a text cell keeps its zeros
                    {"", "", "99999999"},
                    {"", "Agua mineral 600 ml", "99999999"}}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{
                               "IGNORADO\tARTICULO\tLINEA: 1\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tRefresco de cola 2 L\tLINEA: 2\tEL ARTICULO YA TIENE ASIGANDO CLAVE SAT",
                               "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO",
                               "IGNORADO\tNo existe\tLINEA: 4\tEL ARTICULO NO EXISTE",
                               "IGNORADO\tMartillo de uña 16 oz\tLINEA: 7\tEL ARTICULO YA TIENE ASIGANDO CLAVE SAT",
                               "TERMINADO",
                           }));
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    EXPECT_EQ(satKeys(kCola), (Rows{{"50202306", ""}}));
    EXPECT_EQ(satKeys(kJabon), (Rows{{"47131801", ""}}));
    EXPECT_EQ(satKeys(kCloro), (Rows{{"1010101", ""}}));
    EXPECT_EQ(allSatKeys(), before + 2);
}

TEST_F(SatKeysTest, UpdateBoxReplacesTheKeyAndTheLastRowWins) {
    // A second SAT row for 201, so the update must cope with an article holding two rows.
    execute("INSERT INTO DATOS_ADICIONALES (DATOS_ADICIONALES_ID, NOM_TABLA, ELEM_ID, TIPO_REG, CLAVE) "
            "VALUES (-1, 'ARTICULOS', 201, '2', '50202307')");  // a second SAT row of the article
    // With the update flag, Cola is written twice: first 50202399, then 50202300 through its key
    // BEB-001, and the later row wins. Both Toronja rows get the text key with its zeros. Nothing
    // is logged but TERMINADO.
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "50202399"},
                    {"", "Refresco de toronja 600 ml", "'01010101"},
                    {"BEB-001", "Refresco", "50202300"},
                    {"", "Martillo de uña 16 oz", "'0101"}},
                   true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"TERMINADO"}));
    EXPECT_EQ(satKeys(kCola), (Rows{{"50202300", ""}}));
    EXPECT_EQ(satKeys(kToronja), (Rows{{"01010101", ""}, {"01010101", ""}}));
    EXPECT_EQ(satKeys(kMartillo), (Rows{{"0101", ""}}));
}

TEST_F(SatKeysTest, AKeyOverItsColumnFailsTheRunAndStoresNothing) {
    const std::int64_t before = allSatKeys();
    // A 51-character key does not fit, so the run fails. The valid Cloro row before it is not
    // stored either.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "47131800"}, {"", "Jabón líquido para trastes 750 ml", std::string(51, 'S')}}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(allSatKeys(), before);
    // The run leaves fdArtTrans inactive.
    EXPECT_FALSE(dm.fdArtTrans.active());
}

TEST_F(SatKeysTest, CancelIsNotWatched) {
    port.onEvents = [](int) { cancelFlag().raise(); };
    // The flag raised at every round does not stop the run, and both rows are stored.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "47131800"}, {"", "Jabón líquido para trastes 750 ml", "47131801"}}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (Lines{"TERMINADO"}));
    EXPECT_EQ(satKeys(kJabon), (Rows{{"47131801", ""}}));
}

// The SAT key goes out as text like the principal key, so a reload stores it unchanged.
TEST_F(SatKeysTest, DownloadWritesKeysAsTextAndLoadsBackUnchanged) {
    // The apostrophe makes the cell text, so Cloro's key is stored with its leading zeros.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "'01010101"}}), RunResult::Completed);
    port.saveFiles["Guardar archivo como..."] = (folder / "sat.xlsx").string();
    port.messages.clear();
    EXPECT_EQ(articles::downloadSatKeys(dm, port), DownloadResult::Saved);
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kExported}));
    const Rows rows = test::readWorkbook(folder / "sat.xlsx");
    // The header and 24 articles.
    ASSERT_EQ(rows.size(), 25u);  // kits included
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Clave_Principal", "Articulo", "CLAVE SAT"}));
    // Finds a written row by its article name in column B. If none matches, it returns an empty
    // row.
    auto row = [&](const std::string& article) {
        for (const auto& r : rows)
            if (r[1] == article) return r;
        return std::vector<std::string>{};
    };
    EXPECT_EQ(row("Cloro 950 ml"), (std::vector<std::string>{"LIM-003", "Cloro 950 ml", "01010101"}));
    EXPECT_EQ(row("Jabón líquido para trastes 750 ml"),
              (std::vector<std::string>{"LIM-002", "Jabón líquido para trastes 750 ml", ""}));
    EXPECT_EQ(row("Kit de herramientas para el hogar"),
              (std::vector<std::string>{"KIT-001", "Kit de herramientas para el hogar", ""}));

    const Rows stored = query("SELECT ELEM_ID, CLAVE FROM DATOS_ADICIONALES ORDER BY 1, 2");
    // The update flag is on, and the reload leaves the table unchanged. The header row is read as
    // data, so its first log line is the "Articulo" article not being found.
    EXPECT_EQ(articles::loadSatKeys(dm, port, log, {(folder / "sat.xlsx").string()}, {true}), RunResult::Completed);
    EXPECT_EQ(log.lines().front(), "IGNORADO\tArticulo\tLINEA: 1\tEL ARTICULO NO EXISTE");
    // Articles without a SAT key come back with an empty C: skipped.
    EXPECT_EQ(query("SELECT ELEM_ID, CLAVE FROM DATOS_ADICIONALES ORDER BY 1, 2"), stored);
}

}  // namespace
}  // namespace velmora

// Inserts sent in batches must leave exactly what row-by-row inserts leave: the same
// workbooks (article master, prices, keys, reorder points, sales factors, particular data,
// places) loaded with batching off (VELMORA_LOTE=0) and on, into two copies of the demo
// company, give the same rows in every table the loads write, the same logs and messages.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/partners/places.h"
#include "tests/catalogs/batching_fixture.h"
#include "tests/support/latency_proxy.h"

#include <cstdlib>
#include <filesystem>

namespace velmora {
namespace {

using test::Cells;
using test::Rows;

// Used as the article count and as the bound for every derived workbook. priceRows takes the even
// indices 0 to 148, giving 75 rows plus one repeat. keyRows takes 1, 4, …, 148, giving 50 rows.
// The reorder, factor and particular workbooks take 0, 3, …, 147, giving 50 rows each.
constexpr int kArticles = 150;  // several blocks of every size

// A to AH of article i; a few repeat a stored key or name.
std::vector<std::string> articleRow(int i) {
    const std::string n = std::to_string(i);
    // Each column varies with i, so one run meets several cases. For i = 10: A is LOTE-10; B is
    // empty because 10 % 5 == 0; L is Línea 1 because 10 % 4 == 2 and 10 % 3 == 1; S is IVA 16%; W
    // is empty. Column L alternates two spellings of one name that differ only in case. i == 8
    // puts CAFSOL200 in B, which keyRows also writes as a key.
    Cells cells{{"A", i == 3 ? "BEB-001" : "LOTE-" + n},
                {"B", i % 5 == 0 ? "" : i == 8 ? "CAFSOL200" : "ALT-" + n},
                {"C", i == 12 ? "Café soluble 200 g" : "Artículo de lote " + n},
                {"D", "PIEZA"},
                {"E", "CAJA"},
                {"F", "12"},
                {"H", "S"},
                {"K", "N"},
                {"L", i % 4 == 0 ? "Lotes ñandú" : i % 4 == 1 ? "LOTES ÑANDÚ" : "Línea " + std::to_string(i % 3)},
                {"N", i % 2 ? "50202306" : ""},
                {"O", "A"},
                {"S", i % 3 == 0 ? "16" : "IVA 16%"},
                {"T", std::to_string(100 + i) + ".25"},
                {"U", i % 2 ? "90" : ""},
                {"W", i % 6 == 0 ? "Dólar estadounidense" : i % 13 == 5 ? "Yen" : ""},
                {"AA", i % 3 ? "Pasillo " + n : ""},
                {"AB", "10"}};
    // The row is 34 cells wide; columns not named in cells are left to templateRow.
    return test::templateRow(34, cells);
}

Rows priceRows() {
    Rows rows;
    // Each even article gets one price row. i = 0 gives LOTE-0 on Lista lote at 50.5 with 1 in the
    // last cell. i = 2 gives LOTE-2 on Mayoreo at 52.5 with the last cell empty. The list is
    // Mayoreo unless i is a multiple of 3.
    for (int i = 0; i < kArticles; i += 2)
        rows.push_back({"LOTE-" + std::to_string(i), "Artículo de lote " + std::to_string(i), i % 3 ? "Mayoreo" : "Lista lote",
                        std::to_string(50 + i) + ".5", "10", "", i % 4 ? "" : "1"});
    rows.push_back({"LOTE-2", "Artículo de lote 2", "Mayoreo", "77"});  // a second price for the same pair
    return rows;
}

Rows keyRows() {
    Rows rows;
    // Odd i use the role Código de barras and even i use Rol de lote. Keys are BAR-(i/2), which
    // stay distinct because i steps by 3 (1→BAR-0, 4→BAR-2, 7→BAR-3). The exception is every i
    // divisible by 5 (10, 25, 40, …), which writes CAFSOL200, so that key repeats across rows.
    for (int i = 1; i < kArticles; i += 3)
        rows.push_back({"LOTE-" + std::to_string(i), "Artículo de lote " + std::to_string(i),
                        i % 2 ? "Código de barras" : "Rol de lote", i % 5 ? "BAR-" + std::to_string(i / 2) : "CAFSOL200",
                        i % 2 ? "N" : "S", "6"});
    return rows;
}

// Adds the two steps the test runs once per database copy: every load, then the read-back of what
// the loads wrote.
class BatchingTest : public test::BatchingTest {
protected:
    // Every load into the company open in `dm`; the logs and messages they left.
    std::vector<std::string> loadAll() {
        // keep appends each result in the order the loads run. The two runs therefore compare
        // equal only if every load ends alike at the same point in the sequence.
        std::vector<std::string> outcome;
        auto keep = [&](RunResult result) { test::BatchingTest::keep(outcome, result); };
        Rows articles;
        for (int i = 0; i < kArticles; ++i) articles.push_back(articleRow(i));
        // Name and key duplicates are both in Suffix mode, and the article rows that repeat a
        // stored key or name run under it.
        articles::ArticleMasterOptions master;
        master.path = workbook(articles, "articulos.xlsx");
        master.duplicates = articles::NameDuplicates::Suffix;
        master.duplicateKeys = articles::KeyDuplicates::Suffix;
        keep(articles::loadArticles(dm, port, log, master));

        articles::PriceLoadOptions prices;
        // The price run has both createList and updateExisting set, and it meets the Lista lote
        // name and the repeated LOTE-2 Mayoreo row under them.
        prices.createList = true;
        prices.updateExisting = true;
        prices.user = "SUPERVISOR";
        keep(articles::loadPrices(dm, port, log, {workbook(priceRows(), "precios.xlsx"), false}, prices));

        articles::ArticleKeyOptions keys;
        // createRole is on for the Rol de lote role that keyRows uses alongside Código de barras.
        keys.createRole = true;
        keep(articles::loadArticleKeys(dm, port, log, {workbook(keyRows(), "claves.xlsx"), false}, keys));

        Rows levels, factors, particular;
        // For i = 3: warehouse Almacén Guadalajara, shelf Anaquel 3, factor S with 1.3, and field
        // MARCA_EMPAQUE with Marca 3. Even i such as 6 give Bodega de devoluciones, N with 1.6,
        // and VIDA_UTIL_DIAS with 6.
        for (int i = 0; i < kArticles; i += 3) {
            const std::string n = std::to_string(i), name = "Artículo de lote " + n;
            levels.push_back({"LOTE-" + n, name, i % 2 ? "Almacén Guadalajara" : "Bodega de devoluciones",
                              "Anaquel " + n, "30", "20", "10"});
            factors.push_back({"LOTE-" + n, name, i % 2 ? "S" : "N", "1." + n});
            particular.push_back({"LOTE-" + n, name, i % 2 ? "MARCA_EMPAQUE" : "VIDA_UTIL_DIAS", i % 2 ? "Marca " + n : n});
        }
        levels.push_back({"LOTE-3", "Artículo de lote 3", "Almacén Guadalajara", "", "50", "40", "5"});  // again
        particular.push_back({"LOTE-3", "Artículo de lote 3", "VIDA_UTIL_DIAS", "90"});                  // again
        // The levels and particular workbooks each end with a second LOTE-3 row, so those loads
        // meet one article twice in a run.
        keep(articles::loadReorderPoints(dm, port, log, {workbook(levels, "niveles.xlsx"), false}, {true}));
        keep(articles::loadSalesFactors(dm, port, log, {workbook(factors, "factores.xlsx"), false}));
        keep(articles::loadParticularData(dm, port, log, {workbook(particular, "datos.xlsx"), false}, {true}));

        // Lotelandia is named twice with different abbreviations.
        keep(places::loadCountries(dm, port, log,
                                   {workbook({{"Lotelandia", "LT", ""}, {"Narnia", "NA", ""}, {"Lotelandia", "L2", ""}},
                                             "paises.xlsx"),
                                    false}));
        // Norte appears twice under Lotelandia, and Sur names Nadie, a country not in this run's
        // country workbook.
        keep(places::loadStates(dm, port, log,
                                {workbook({{"Norte", "NO", "", "Lotelandia"}, {"Norte", "N2", "", "Lotelandia"},
                                           {"Sur", "SU", "", "Nadie"}},
                                          "estados.xlsx"),
                                 false}));
        Rows cities;
        // i % 30 makes rows 30 to 39 exact repeats of Ciudad 0 to Ciudad 9.
        for (int i = 0; i < 40; ++i) cities.push_back({"Ciudad " + std::to_string(i % 30), "", "Norte"});
        // Duplicates through UPPER only.
        for (const char* city : {"Ciudad Ñandú", "CIUDAD ÑANDÚ", "ciudad 7", "Ciudad ÿ", "CIUDAD ÿ"})
            cities.push_back({city, "", "Norte"});
        keep(places::loadCities(dm, port, log, {workbook(cities, "ciudades.xlsx"), false}));
        return outcome;
    }

    // Every table the loads write, whole, in key order.
    std::vector<Rows> tables() {
        // Rows are compared whole and in id order, so the batched run must also hand out the same
        // ids in the same order. PRECIOS_EMPRESA is read through three named columns only. Every
        // result passes through withoutClock before it is kept.
        const char* sql[] = {
            "SELECT * FROM ARTICULOS ORDER BY ARTICULO_ID",
            "SELECT * FROM CLAVES_ARTICULOS ORDER BY CLAVE_ARTICULO_ID",
            "SELECT * FROM IMPUESTOS_ARTICULOS ORDER BY IMPUESTO_ART_ID",
            "SELECT * FROM PRECIOS_ARTICULOS ORDER BY PRECIO_ARTICULO_ID",
            "SELECT * FROM NIVELES_ARTICULOS ORDER BY NIVEL_ART_ID",
            "SELECT * FROM DATOS_ADICIONALES ORDER BY DATOS_ADICIONALES_ID",
            "SELECT * FROM LINEAS_ARTICULOS ORDER BY LINEA_ARTICULO_ID",
            "SELECT * FROM GRUPOS_LINEAS ORDER BY GRUPO_LINEA_ID",
            "SELECT PRECIO_EMPRESA_ID, NOMBRE, POSICION FROM PRECIOS_EMPRESA ORDER BY PRECIO_EMPRESA_ID",
            "SELECT * FROM ROLES_CLAVES_ARTICULOS ORDER BY ROL_CLAVE_ART_ID",
            "SELECT * FROM PAISES ORDER BY PAIS_ID",
            "SELECT * FROM ESTADOS ORDER BY ESTADO_ID",
            "SELECT * FROM CIUDADES ORDER BY CIUDAD_ID",
            "SELECT * FROM LIBRES_ARTICULOS ORDER BY ARTICULO_ID",
        };
        std::vector<Rows> all;
        for (const char* q : sql) all.push_back(withoutClock(q));
        return all;
    }
};

TEST_F(BatchingTest, BatchedLoadsWriteWhatRowByRowLoadsWrite) {
    // A second copy of the demo company, untouched, for the batched run.
    dm.disconnectCompany();
    const std::filesystem::path batched = folder / "LOTE.fdb";
    std::filesystem::copy_file(folder / "DEMO.fdb", batched);
    dm.connectCompany(test::localSettings(folder / "DEMO.fdb"));

    // 0 selects row-by-row; the following run leaves the variable unset.
    setenv("VELMORA_LOTE", "0", 1);
    const std::vector<std::string> rowByRow = loadAll();
    const std::vector<Rows> rowByRowTables = tables();

    unsetenv("VELMORA_LOTE");
    // The second run loads into the untouched copy, so its ids start from the same state as the
    // first run's.
    dm.connectCompany(test::localSettings(batched));
    const std::vector<std::string> inBatches = loadAll();
    const std::vector<Rows> batchedTables = tables();

    EXPECT_EQ(inBatches, rowByRow);
    ASSERT_EQ(batchedTables.size(), rowByRowTables.size());
    for (std::size_t t = 0; t < batchedTables.size(); ++t) {
        EXPECT_EQ(batchedTables[t], rowByRowTables[t]) << "table " << t;
        // A table left empty in both runs would compare equal without testing anything, so each
        // must hold rows.
        EXPECT_FALSE(batchedTables[t].empty()) << "table " << t;
    }
    // The loads did their work: every article row but the ignored ones is stored.
    EXPECT_GT(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE STARTING WITH 'Artículo de lote'"), kArticles / 2);
}

// A row the database refuses inside a batch fails the run as it does row by row: the
// failure names that row, and nothing of the run stays.
TEST_F(BatchingTest, ARefusedRowOfABatchIsNamed) {
    // Only i == 27, priced 2000000, breaks the check. As the 28th row, it is the one the message
    // must call fila 28.
    execute("ALTER TABLE PRECIOS_ARTICULOS ADD CONSTRAINT CK_PRUEBA_LOTE CHECK (PRECIO < 1000000)");
    Rows rows;
    for (int i = 0; i < 40; ++i)
        rows.push_back({"LOTE-" + std::to_string(i), "Artículo de lote " + std::to_string(i), "Mayoreo",
                        i == 27 ? "2000000" : "10"});
    Rows articles;
    // Forty articles, LOTE-0 to LOTE-39, are loaded first, so every price row names an existing
    // article and the price load fails only at the constraint.
    for (int i = 0; i < 40; ++i)
        articles.push_back(test::templateRow(34, {{"A", "LOTE-" + std::to_string(i)},
                                                  {"C", "Artículo de lote " + std::to_string(i)},
                                                  {"D", "PIEZA"}, {"E", "CAJA"}, {"F", "1"}, {"H", "S"},
                                                  {"K", "N"}, {"O", "A"}, {"S", "16"}}));
    articles::ArticleMasterOptions master;
    master.path = workbook(articles, "articulos.xlsx");
    ASSERT_EQ(articles::loadArticles(dm, port, log, master), RunResult::Completed);
    // before is taken after the article load, so it counts only rows the price load might add.
    const std::int64_t before = count("SELECT COUNT(*) FROM PRECIOS_ARTICULOS");
    const std::string book = workbook(rows, "precios.xlsx");

    // The same workbook is loaded with batching off, then on. Both runs must fail alike and leave
    // the count at before.
    for (const char* batching : {"0", "1"}) {
        SCOPED_TRACE(std::string("VELMORA_LOTE=") + batching);
        setenv("VELMORA_LOTE", batching, 1);
        // Messages are cleared so the one message counted is this run's failure.
        port.messages.clear();
        articles::PriceLoadOptions options;
        options.user = "SUPERVISOR";
        EXPECT_EQ(articles::loadPrices(dm, port, log, {book, false}, options), RunResult::Failed);
        ASSERT_EQ(port.messages.size(), 1u);
        EXPECT_NE(port.messages[0].text.find("CK_PRUEBA_LOTE"), std::string::npos) << port.messages[0].text;
        EXPECT_NE(port.messages[0].text.find("(fila 28)"), std::string::npos) << port.messages[0].text;
        EXPECT_EQ(count("SELECT COUNT(*) FROM PRECIOS_ARTICULOS"), before);
    }
}

// Over a network the loads make few round trips: counted by the latency proxy in front
// of the private server (skipped when ./test.sh started none).
TEST_F(BatchingTest, ArticleRowsTakeFewRoundTripsThroughAServer) {
    // reopenThroughProxy gives null when no server was started, and the test is then skipped.
    const std::unique_ptr<test::LatencyProxy> through = reopenThroughProxy();
    if (!through) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    test::LatencyProxy& proxy = *through;

    Rows articles;
    // With 1000 rows, perRow below 0.5 means fewer than 500 round trips for the whole load.
    for (int i = 0; i < 1000; ++i) articles.push_back(articleRow(i));
    articles::ArticleMasterOptions master;
    master.path = workbook(articles, "articulos.xlsx");
    const std::uint64_t before = proxy.roundTrips();
    ASSERT_EQ(articles::loadArticles(dm, port, log, master), RunResult::Completed);
    const double perRow = double(proxy.roundTrips() - before) / articles.size();
    EXPECT_LT(perRow, 0.5);
    EXPECT_GT(proxy.roundTrips(), before);  // the proxy did see the load
    // The company disconnects while the proxy still exists; through is destroyed only when the
    // body ends.
    dm.disconnectCompany();
}

}  // namespace
}  // namespace velmora

/*
 * Drives the sales factor load and download for articles. Each row (principal key, article name,
 * switch, factor) sets APLICAR_FACTOR_VENTA and FACTOR_VENTA of the article found by key or name.
 * A completed run writes LOG_FACTORES.TXT to the writable program folder without a dialog, while a
 * failed run offers a save dialog. SetUp and TearDown delete that file, so each test sees only the
 * file its own run wrote.
 */
#include "catalogs/articles/sales_factors.h"
#include "data/platform.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

class SalesFactorsTest : public test::DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        // The base setup runs first, then any log left from an earlier test is removed.
        std::filesystem::remove(savedLog);
    }
    void TearDown() override { std::filesystem::remove(savedLog); }

    RunResult load(const Rows& rows, bool header = false) {
        return articles::loadSalesFactors(dm, port, log, {workbook(rows), header});
    }
    // Reads both columns by article name. An article that does not exist gives no rows.
    Rows factor(const std::string& article) {
        return query("SELECT APLICAR_FACTOR_VENTA, FACTOR_VENTA FROM ARTICULOS WHERE NOMBRE = '" + article + "'");
    }
    std::string savedBytes() {
        std::ifstream in(savedLog, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    const std::filesystem::path savedLog = platform::writableProgramFolder() / "LOG_FACTORES.TXT";
};

TEST_F(SalesFactorsTest, OnlySOrSSwitchesTheFactorOn) {
    struct Case {
        std::vector<std::string> row;
        std::string article;
        Rows stored;
    } cases[] = {
        {{"", "Cloro 950 ml", "", "3"}, "Cloro 950 ml", {{"N", "1.000000"}}},
        {{"", "Cinta métrica 5 m", "S", ""}, "Cinta métrica 5 m", {{"S", "1.000000"}}},
        {{"", "Martillo de uña 16 oz", "s", "1.25"}, "Martillo de uña 16 oz", {{"s", "1.250000"}}},
        {{"", "Agua mineral 600 ml", "N", "2"}, "Agua mineral 600 ml", {{"N", "1.000000"}}},
        {{"", "Atún en agua 140 g", "Si", "2"}, "Atún en agua 140 g", {{"N", "1.000000"}}},
        {{"FER-002", "Desarmador", "S", "0.9"}, "Desarmador de cruz 6 pulgadas", {{"S", "0.900000"}}},
        {{"", "No existe", "S", "x"}, "No existe", {}},
        {{"", "", "S", "2"}, "", {}},
        {{"", "Cloro 950 ml", "S", "5"}, "Cloro 950 ml", {{"N", "1.000000"}}},  // after the end of the data
    };
    Rows rows;
    for (const Case& c : cases) rows.push_back(c.row);
    EXPECT_EQ(load(rows), RunResult::Completed) << port.messages[0].text;
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"VALO DEFAULT\tLINEA: 2\tSE ASIGNA FACTOR DEFAULT",
                                                     "VALO DEFAULT\tLINEA: 7\tSE ASIGNA FACTOR DEFAULT",
                                                     "IGNORADO\tNo existe\tLINEA: 7\tEL ARTICULO NO EXISTE",
                                                     "TERMINADO"}));
    for (const Case& c : cases) {
        // The row with an empty name has nothing to look up.
        if (!c.article.empty()) {
            EXPECT_EQ(factor(c.article), c.stored) << c.article;
        }
    }
}

// The end of this tab: stored, fdTrans started again, the log written without asking.
TEST_F(SalesFactorsTest, CompletedRunSavesItsLogWithoutTheDialog) {
    EXPECT_EQ(load({{"", "Taladro inalámbrico 12 V", "S", ""}}), RunResult::Completed);
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    // The saved file is the log in CR LF lines. The empty factor was logged as a default and
    // stored as 1.
    EXPECT_EQ(savedBytes(), "VALO DEFAULT\tLINEA: 1\tSE ASIGNA FACTOR DEFAULT\r\nTERMINADO\r\n");
    // fdTrans is active again after the commit.
    EXPECT_TRUE(dm.fdTrans.active());
    EXPECT_FALSE(port.progressShown);
    EXPECT_EQ(factor("Taladro inalámbrico 12 V"), (Rows{{"S", "1.000000"}}));
}

// A failed run stored nothing, so it is not reported as finished.
TEST_F(SalesFactorsTest, FailureRollsBackAndIsNotReportedAsFinished) {
    // The factor 1e30 on the second row makes the run fail. The first row's change is rolled back,
    // so Cloro keeps its demo values N and 0.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "S", "2"}, {"", "Cinta métrica 5 m", "S", "1e30"}}), RunResult::Failed);
    EXPECT_EQ(factor("Cloro 950 ml"), (Rows{{"N", "0.000000"}}));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u);
    // The failed run leaves the log empty. The log is not written straight to the program folder;
    // a dialog proposes its file name instead.
    EXPECT_TRUE(log.lines().empty());
    ASSERT_EQ(port.saveDialogs.size(), 1u);
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_FACTORES.TXT");
    EXPECT_FALSE(std::filesystem::exists(savedLog));
    EXPECT_FALSE(dm.fdTrans.active());
    EXPECT_FALSE(port.progressShown);
}

TEST_F(SalesFactorsTest, CancelRollsBack) {
    // The flag is raised at every event round. The run is rolled back, and the log holds only the
    // cancel line.
    port.onEvents = [](int) { cancelFlag().raise(); };
    EXPECT_EQ(load({{"", "Cloro 950 ml", "S", "2"}, {"", "Cinta métrica 5 m", "S", "3"}}), RunResult::Cancelled);
    EXPECT_EQ(factor("Cloro 950 ml"), (Rows{{"N", "0.000000"}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"PROCESO CANCELADO POR EL USAURIO."}));
}

// Every article is listed in the load's own column order; loading it back leaves every
// switch as it was, and the factor of every article that uses one.
TEST_F(SalesFactorsTest, DownloadLoadsBackWithTheSameFactors) {
    const std::int64_t articles = count("SELECT COUNT(*) FROM ARTICULOS");
    port.saveFiles["Guardar archivo como..."] = (folder / "factores.xlsx").string();
    EXPECT_EQ(articles::downloadSalesFactors(dm, port), DownloadResult::Saved);
    const Rows written = test::readWorkbook(folder / "factores.xlsx");
    // One row per article plus the header.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(articles) + 1);
    EXPECT_EQ(written[0], (std::vector<std::string>{"Clave_Principal", "Articulo", "Aplicar Factor", "Factor"}));
    // A switched-on article goes out with its factor written as 1.05.
    EXPECT_NE(std::find(written.begin(), written.end(),
                        std::vector<std::string>{"FER-012", "Clavo estándar 2 1/2 pulg. a granel", "S", "1.05"}),
              written.end());

    // On reload, an article whose switch is not 'S' gets factor 1, as in the first test, so the
    // expected factor is 1 for those rows.
    const Rows before = query("SELECT ARTICULO_ID, APLICAR_FACTOR_VENTA, IIF(APLICAR_FACTOR_VENTA = 'S', FACTOR_VENTA, 1) "
                              "FROM ARTICULOS ORDER BY 1");
    // The header flag is set, so the column titles are not read as an article.
    EXPECT_EQ(articles::loadSalesFactors(dm, port, log, {(folder / "factores.xlsx").string(), true}),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"TERMINADO"}));
    EXPECT_EQ(query("SELECT ARTICULO_ID, APLICAR_FACTOR_VENTA, FACTOR_VENTA FROM ARTICULOS ORDER BY 1"), before);
}

}  // namespace
}  // namespace velmora

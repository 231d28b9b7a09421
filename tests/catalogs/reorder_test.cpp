/*
 * Exercises the reorder-level load and the download of one warehouse's levels against the demo
 * company. The load helper writes the rows to a workbook and passes only the update flag; rows
 * hold key, article name, warehouse, location, maximum, reorder point and minimum. The levels
 * helper lists an article's stored levels in warehouse id order. Tests check the log, the stored
 * levels, the transaction, the order of the end steps and the log file written on failure.
 */
#include "catalogs/articles/reorder.h"
#include "data/platform.h"
#include "tests/catalogs/demo_company_fixture.h"

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

class ReorderTest : public test::DemoCompanyTest {
protected:
    RunResult load(const Rows& rows, bool update = false, bool header = false) {
        return articles::loadReorderPoints(dm, port, log, {workbook(rows), header}, {update});
    }
    // The article name is spliced into the SQL as given and compared exactly.
    Rows levels(const std::string& article) {
        return query("SELECT W.NOMBRE, N.LOCALIZACION, N.INVENTARIO_MAXIMO, N.PUNTO_REORDEN, N.INVENTARIO_MINIMO "
                     "FROM NIVELES_ARTICULOS N JOIN ARTICULOS A ON A.ARTICULO_ID = N.ARTICULO_ID "
                     "JOIN ALMACENES W ON W.ALMACEN_ID = N.ALMACEN_ID WHERE A.NOMBRE = '" + article + "' ORDER BY W.ALMACEN_ID");
    }
};

// Each level must be a number of zero or more, with maximum at least reorder and reorder at least
// minimum; equal values pass, as row 1 shows. Warehouse names match exactly. Row 13 finds its
// article by key FER-004 and has an empty location; row 14 repeats Cloro's warehouse with update
// off. The row with empty key and name ends the load, so the last Cinta row is never read.
TEST_F(ReorderTest, LevelsAreCheckedAgainstEachOther) {
    struct Case {
        std::vector<std::string> row;
        std::string line;
    } cases[] = {
        {{"", "Cloro 950 ml", "Almacén general", "P-9", "10", "10", "10"},
         "INSERTADO\tCloro 950 ml\tLINEA: 1\tPUNTO DE REORDEN INSERTADO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "10", "11", "1"},
         "IGNORADO\tLINEA: 2\tVALOR MAXIMO DEBE SER MAYOR O IGUAL AL REORDEN."},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "10", "5", "6"},
         "IGNORADO\tLINEA: 3\tVALOR REORDEN DEBE SER MAYOR O IGUAL AL MINIMO."},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "-1", "0", "0"}, "IGNORADO\tLINEA: 4\tVALOR MAXIMO INVALIDO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "5", "-1", "0"}, "IGNORADO\tLINEA: 5\tVALOR REORDEN INVALIDO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "5", "1", "-1"}, "IGNORADO\tLINEA: 6\tVALOR MINIMO INVALIDO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "mucho", "1", "0"},
         "IGNORADO\tLINEA: 7\tEL VALOR MAXIMO NO ES NUMERICO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "5", "x", "0"}, "IGNORADO\tLINEA: 8\tEL VALOR REORDEN NO ES NUMERICO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "5", "1", "y"}, "IGNORADO\tLINEA: 9\tEL VALOR MINIMO NO ES NUMERICO"},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "5", "", "0"}, "IGNORADO\tLINEA: 10\tFALTA ALGUN CAMPO OBLIGATORIO"},
        {{"", "Cinta métrica 5 m", "almacén general", "", "5", "1", "0"},
         "IGNORADO\tCinta métrica 5 m\tLINEA: 11\tALMACEN NO EXISTE"},
        {{std::string(30, 'K'), "Cinta", "Almacén general", "", "5", "1", "0"},
         "IGNORADO\tCinta\tLINEA: 12\tEL ARTICULO NO EXISTE"},
        {{"FER-004", "Cinta", "Almacén Guadalajara", "", "0", "0", "0"},
         "INSERTADO\tCinta\tLINEA: 13\tPUNTO DE REORDEN INSERTADO"},
        {{"", "Cloro 950 ml", "Almacén general", "P-1", "20", "10", "5"},
         "IGNORADO\tCloro 950 ml\tLINEA: 14\tEL ARTICULO YA CUENTA CON PUNTO DE REORDEN EN ESTA LISTA"},
        {{"", "", "después del fin", "", "1", "1", "1"}, ""},
        {{"", "Cinta métrica 5 m", "Almacén general", "", "1", "1", "1"}, ""},
    };
    Rows rows;
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        rows.push_back(c.row);
        if (!c.line.empty()) expected.push_back(c.line);
    }
    expected.push_back("TERMINADO");
    EXPECT_EQ(load(rows), RunResult::Completed) << port.messages[0].text;
    EXPECT_EQ(log.lines(), expected);
    // Cloro keeps row 1's values, not row 14's.
    EXPECT_EQ(levels("Cloro 950 ml"), (Rows{{"Almacén general", "P-9", "10.000000", "10.000000", "10.000000"}}));
    EXPECT_EQ(levels("Cinta métrica 5 m"), (Rows{{"Almacén Guadalajara", "", "0.000000", "0.000000", "0.000000"}}));
    // The empty location cell is stored as NULL, not as an empty string.
    EXPECT_EQ(query("SELECT LOCALIZACION IS NULL FROM NIVELES_ARTICULOS N JOIN ARTICULOS A "
                    "ON A.ARTICULO_ID = N.ARTICULO_ID WHERE A.NOMBRE = 'Cinta métrica 5 m'"),
              (Rows{{"True"}}));
    EXPECT_EQ(port.messages, (std::vector<Shown>{test::kFinishedBox}));
    EXPECT_FALSE(dm.fdArtTrans.active());
}

// With update on, only the Almacén general level is replaced; the Guadalajara level from the demo
// data keeps its values.
TEST_F(ReorderTest, UpdateReplacesTheLevelsOfThatWarehouseOnly) {
    EXPECT_EQ(load({{"", "Refresco de cola 2 L", "Almacén general", "PASILLO 9", "500", "200", "100"}}, true),
              RunResult::Completed);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "ACTUALIZADO\tRefresco de cola 2 L\tLINEA: 1\tPUNTO DE REORDEN ACTUALIZADO", "TERMINADO"}));
    EXPECT_EQ(levels("Refresco de cola 2 L"),
              (Rows{{"Almacén general", "PASILLO 9", "500.000000", "200.000000", "100.000000"},
                    {"Almacén Guadalajara", "ANDÉN 2", "200.000000", "80.000000", "40.000000"}}));
}

// The tab's own end order: stored and the progress bar hidden before the log is offered.
TEST_F(ReorderTest, RowsAreCommittedBeforeTheLogIsOffered) {
    bool committedWhenAsked = false;
    bool progressHiddenWhenAsked = false;
    // Records, at the moment the log's save dialog opens, whether the new level is already stored
    // and whether the progress bar is hidden, then lets the scripted answer proceed.
    struct Port : test::ScriptedPort {
        std::function<void()> onSave;
        std::optional<std::string> chooseSaveFile(const FileChoice& choice) override {
            if (onSave) onSave();
            return ScriptedPort::chooseSaveFile(choice);
        }
    } port2;
    port2.onSave = [&] {
        committedWhenAsked = count("SELECT COUNT(*) FROM NIVELES_ARTICULOS WHERE LOCALIZACION = 'NUEVA'") == 1;
        progressHiddenWhenAsked = !port2.progressShown;
    };
    EXPECT_EQ(articles::loadReorderPoints(dm, port2, log, {workbook({{"", "Cloro 950 ml", "Almacén general", "NUEVA",
                                                                       "3", "2", "1"}}),
                                                             false},
                                          {}),
              RunResult::Completed);
    EXPECT_TRUE(committedWhenAsked);
    EXPECT_TRUE(progressHiddenWhenAsked);
    ASSERT_EQ(port2.saveDialogs.size(), 1u);
    EXPECT_EQ(port2.saveDialogs[0].proposedName, "LOG_PuntoReorden.TXT");
    EXPECT_EQ(port2.messages, (std::vector<Shown>{test::kFinishedBox}));
}

// The failure log goes to the writable program folder under a fixed name with no dialog, so the
// file is removed before and after. The 26-character location on row 2 is refused by its
// 15-character column; row 1 is rolled back too, an ERROR line with the database message is
// logged, and one error box is shown.
TEST_F(ReorderTest, FailureLogsTheRowSavesTheLogAndStoresNothing) {
    const std::filesystem::path saved = platform::writableProgramFolder() / "LOG_PuntoReorden.TXT";
    std::filesystem::remove(saved);
    const std::int64_t before = count("SELECT COUNT(*) FROM NIVELES_ARTICULOS");
    // The location goes to the database as read; one longer than its column is refused.
    EXPECT_EQ(load({{"", "Cloro 950 ml", "Almacén general", "P-1", "3", "2", "1"},
                    {"", "Cinta métrica 5 m", "Almacén general", "UNA LOCALIZACION MUY LARGA", "3", "2", "1"}}),
              RunResult::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM NIVELES_ARTICULOS"), before);
    ASSERT_EQ(log.lines().size(), 2u);
    EXPECT_EQ(log.lines()[0], "INSERTADO\tCloro 950 ml\tLINEA: 1\tPUNTO DE REORDEN INSERTADO");
    EXPECT_EQ(log.lines()[1].rfind("ERROR\tLINEA: 2\tERROR:", 0), 0u) << log.lines()[1];
    EXPECT_NE(log.lines()[1].find("El valor de LOCALIZACION tiene 26 caracteres y la columna admite 15"),
              std::string::npos)
        << log.lines()[1];
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u);
    EXPECT_TRUE(port.saveDialogs.empty());
    std::ifstream in(saved, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // The file starts directly with the first log line, with no byte order mark, and lines end in
    // carriage return and line feed.
    EXPECT_EQ(bytes.str().rfind("INSERTADO\tCloro 950 ml\tLINEA: 1\tPUNTO DE REORDEN INSERTADO\r\nERROR\tLINEA: 2", 0), 0u);
    EXPECT_FALSE(dm.fdArtTrans.active());
    EXPECT_FALSE(port.progressShown);
    std::filesystem::remove(saved);
}

// Prepared without the stock group, the dialog starts with no warehouse chosen and finds names
// only in their exact case. The download writes a header and six level rows for the accepted
// warehouse, numbers trimmed of trailing zeros. Loading it back with the header box and update on
// leaves every level row as it was.
TEST_F(ReorderTest, DownloadOfOneWarehouseLoadsBackWithoutChanges) {
    articles::WarehouseDialog dialog(dm);
    dialog.prepare(false);
    dialog.show();
    EXPECT_FALSE(dialog.showsStockGroup());
    EXPECT_EQ(dialog.choice().warehouseId, 0);
    EXPECT_FALSE(dialog.idOf("almacén general"));  // names match exactly
    ASSERT_TRUE(dialog.idOf("Almacén general"));
    dialog.accept(*dialog.idOf("Almacén general"), sheet::Today(), false);

    port.saveFiles["Guardar archivo como..."] = (folder / "niveles.xlsx").string();
    EXPECT_EQ(articles::downloadReorderPoints(dm, port, dialog.choice()), DownloadResult::Saved);
    const Rows written = test::readWorkbook(folder / "niveles.xlsx");
    ASSERT_EQ(written.size(), 7u);
    EXPECT_EQ(written[0], (std::vector<std::string>{"Clave_Principal", "Articulo", "Localizacion", "Maximo", "Reorden",
                                                    "Minimo"}));
    EXPECT_EQ(written[1], (std::vector<std::string>{"ABA-001", "Café soluble 200 g", "PASILLO 3-A", "120", "48", "24"}));

    const Rows before = query("SELECT * FROM NIVELES_ARTICULOS ORDER BY 1");
    EXPECT_EQ(articles::loadReorderPoints(dm, port, log, {(folder / "niveles.xlsx").string(), true}, {true}),
              RunResult::Completed);
    EXPECT_EQ(query("SELECT * FROM NIVELES_ARTICULOS ORDER BY 1"), before);
}

// An empty choice stops with its notice before any save dialog opens.
TEST_F(ReorderTest, DownloadWithoutAWarehouseStops) {
    EXPECT_EQ(articles::downloadReorderPoints(dm, port, {}), DownloadResult::Stopped);
    EXPECT_EQ(port.messages,
              (std::vector<Shown>{{"Se cancela el proceso por no seleccionar un almácen", "", Icon::Information}}));
    EXPECT_TRUE(port.saveDialogs.empty());
}

}  // namespace
}  // namespace velmora

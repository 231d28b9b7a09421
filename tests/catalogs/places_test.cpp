/*
 * Exercises the country, state and city loads and their workbook downloads against a test company.
 * Each test writes rows to a workbook in the fixture folder, runs a load with the path and a
 * header flag, then checks the log lines, the table contents, the messages and dialogs the
 * scripted port recorded, the progress state and whether the transaction was left open. Downloads
 * are checked by reading the written workbook back and loading it again. The cancel flag outlives
 * a run, so a test that raises it either sees the code lower it or lowers it itself.
 */
#include "catalogs/partners/places.h"
#include "tests/support/company_fixture.h"

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

using test::Rows;
using test::Shown;

// The box a completed load shows last; it is the only message when the log is not saved.
const Shown kFinished{"TERMINADO", "EXPORTACION", Icon::Information};

class PlacesTest : public test::CompanyTest {
protected:
    // Writes the rows into the fixture folder and returns the path as text; calls that keep the
    // default name overwrite the same file.
    std::string workbook(const Rows& rows, const std::string& name = "libro.xlsx") {
        return test::writeWorkbook(folder / name, rows);
    }
    std::vector<std::string> logLines() const { return log.lines(); }
};

// With the header box on, the header is row 1, so the repeated Narnia is row 4 and the row with no
// abbreviation is row 5. Names compare with case, so "narnia" is added beside "Narnia". The empty
// name on row 7 ends the load, and "Nunca" is never read. The fiscal key may be empty; the
// abbreviation may not.
TEST_F(PlacesTest, CountriesAddOnlyWhatIsMissingAndEndAtTheFirstEmptyName) {
    const auto path = workbook({{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"},
                                {"Narnia", "NAR", "NR"},
                                {"narnia", "NAR2", ""},
                                {"Narnia", "NAR", "NR"},  // repeated within the workbook
                                {"Sin abreviatura", "", "SA"},
                                {"Ñuñoa", "ÑU", ""},
                                {"", "después del fin", ""},
                                {"Nunca", "NUN", ""}});
    std::int64_t before = count("SELECT COUNT(*) FROM PAISES");
    EXPECT_EQ(places::loadCountries(dm, port, log, {path, true}), RunResult::Completed);

    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "IGNORADO\tNarnia\tLINEA: 4\tEL PAISE YA EXISTE",
                              "IGNORADO\tLINEA: 5\tFALTA ALGUN CAMPO OBLIGATORIO",
                              "TERMINADO",
                          }));
    // Three countries are added: Narnia, narnia and Ñuñoa.
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES"), before + 3);
    EXPECT_EQ(query("SELECT NOMBRE_ABREV, CLAVE_FISCAL FROM PAISES WHERE NOMBRE = 'Ñuñoa'"), (Rows{{"ÑU", ""}}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Nunca'"), 0);
    EXPECT_EQ(port.messages, (std::vector<Shown>{kFinished}));
    // The maximum is the full row count, eight, including the header and the row after the end.
    EXPECT_EQ(port.maximum, 8);
    EXPECT_EQ(port.position, 6);  // the row with the empty name is not counted
    EXPECT_FALSE(port.progressShown);
    EXPECT_FALSE(dm.fdOtroTrans.active());  // committed at the end
    // No file is scripted for the save dialog, so the offered log is not saved and only the finish
    // box appears.
    ASSERT_EQ(port.saveDialogs.size(), 1u);  // offered, and cancelled here
    EXPECT_EQ(port.saveDialogs[0].proposedName, "LOG_PAISES.TXT");
}

// With the box off, row 1 is data and goes in as a country like any other.
TEST_F(PlacesTest, WithoutTheHeaderBoxTheHeaderRowIsACountry) {
    const auto path = workbook({{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"}});
    EXPECT_EQ(places::loadCountries(dm, port, log, {path, false}), RunResult::Completed) << port.messages[0].text;
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'PAIS' AND NOMBRE_ABREV = 'NOMBRE ABREVIADO'"), 1);
}

// States have name, abbreviation, fiscal key and country columns. A state name may repeat across
// countries but not within one, and "alfa" finds no country because the country lookup compares
// with case.
TEST_F(PlacesTest, StatesBelongToTheirCountry) {
    workbook({{"Alfa", "AL", ""}, {"Beta", "BE", ""}}, "paises.xlsx");
    places::loadCountries(dm, port, log, {(folder / "paises.xlsx").string(), false});
    const auto path = workbook({{"Centro", "CE", "C1", "Alfa"},
                                {"Centro", "CE", "C2", "Beta"},   // same name, other country: added
                                {"Centro", "CE", "C3", "Alfa"},   // same country: skipped
                                {"Norte", "NO", "", "Gamma"},     // unknown country
                                {"Sur", "SU", "", ""},            // no country
                                {"Oeste", "OE", "", "alfa"}},     // countries match exactly
                               "estados.xlsx");
    EXPECT_EQ(places::loadStates(dm, port, log, {path, false}), RunResult::Completed);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "IGNORADO\tLINEA: 3\tEL ESTADO YA SE ENCUENTRA REGISTRADO CON EL MISMO PAIS",
                              "IGNORADO\tLINEA: 4\tEL PAIS NO SE ENCUENTRA REGISTRADO",
                              "IGNORADO\tLINEA: 5\tFALTA ALGUN CAMPO OBLIGATORIO",
                              "IGNORADO\tLINEA: 6\tEL PAIS NO SE ENCUENTRA REGISTRADO",
                              "TERMINADO",
                          }));
    // Ordering by the fiscal key puts Alfa's C1 before Beta's C2.
    EXPECT_EQ(query("SELECT P.NOMBRE, E.CLAVE_FISCAL FROM ESTADOS E JOIN PAISES P ON P.PAIS_ID = E.PAIS_ID "
                    "WHERE E.NOMBRE = 'Centro' ORDER BY 2"),
              (Rows{{"Alfa", "C1"}, {"Beta", "C2"}}));
}

// Cities have name, fiscal key and state columns. The duplicate check ignores case, so "VILLA
// NUEVA" is skipped, while the state lookup does not, so "lago azul" is not found. The first Aldea
// lacks a state and is skipped, leaving the second free to be added.
TEST_F(PlacesTest, CitiesMatchStatesExactlyAndDuplicatesIgnoringCase) {
    workbook({{"Alfa", "AL", ""}}, "paises.xlsx");
    places::loadCountries(dm, port, log, {(folder / "paises.xlsx").string(), false});
    workbook({{"Lago Azul", "LA", "", "Alfa"}}, "estados.xlsx");
    places::loadStates(dm, port, log, {(folder / "estados.xlsx").string(), false});
    const auto path = workbook({{"Villa Nueva", "VN", "Lago Azul"},
                                {"VILLA NUEVA", "", "Lago Azul"},  // same city, other case
                                {"Pueblo", "", "lago azul"},       // the state only in other case
                                {"Aldea", "", ""},
                                {"Aldea", "", "Lago Azul"}},
                               "ciudades.xlsx");
    EXPECT_EQ(places::loadCities(dm, port, log, {path, false}), RunResult::Completed);
    EXPECT_EQ(logLines(), (std::vector<std::string>{
                              "IGNORADO\tVILLA NUEVA\tLINEA: 2\tLA CIUDAD YA EXISTE",
                              "IGNORADO\tlago azul\tLINEA: 3\tEL ESTADO NO EXISTE",
                              "IGNORADO\tLINEA: 4\tFALTA ALGUN CAMPO OBLIGATORIO",
                              "TERMINADO",
                          }));
    EXPECT_EQ(query("SELECT C.NOMBRE, C.CLAVE_FISCAL FROM CIUDADES C JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID "
                    "WHERE E.NOMBRE = 'Lago Azul' ORDER BY 1"),
              (Rows{{"Aldea", ""}, {"Villa Nueva", "VN"}}));
}

// The save dialog is answered by its title. The file holds a byte order mark, then each log line
// ending in carriage return and line feed; the saved notice comes before the finish box.
TEST_F(PlacesTest, SavedLogIsUtf8WithByteOrderMarkAndCrLf) {
    const auto path = workbook({{"Alfa", "AL", ""}, {"Alfa", "AL", ""}});
    port.saveFiles["Guardar log como..."] = (folder / "log.txt").string();
    places::loadCountries(dm, port, log, {path, false});
    std::ifstream in(folder / "log.txt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "\xEF\xBB\xBFIGNORADO\tAlfa\tLINEA: 2\tEL PAISE YA EXISTE\r\nTERMINADO\r\n");
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Archivo guardado en: " + (folder / "log.txt").string(), "",
                                                   Icon::None},
                                                  kFinished}));
}

// A missing workbook fails before any row: the log, which held a line from an earlier run, is left
// empty, and one error box is shown. Then the database refuses a 300-character abbreviation on row
// 3 after "Uno" was written; the whole run rolls back, but the duplicate line already logged
// stays.
TEST_F(PlacesTest, FailuresRollBackTheRunAndKeepTheLog) {
    // A workbook that does not exist.
    log.add("línea de una carga anterior");
    EXPECT_EQ(places::loadCountries(dm, port, log, {(folder / "no-existe.xlsx").string(), false}),
              RunResult::Failed);
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_EQ(port.messages[0].text.rfind("Ocurrio un error\r\rError: ", 0), 0u) << port.messages[0].text;
    EXPECT_EQ(port.messages[0].caption, "Quorva");
    EXPECT_EQ(port.messages[0].icon, Icon::Error);
    EXPECT_TRUE(log.lines().empty());

    // A value the database refuses after rows that were already written.
    port.messages.clear();
    std::int64_t before = count("SELECT COUNT(*) FROM PAISES");
    const auto path = workbook({{"Uno", "U", ""}, {"Uno", "U", ""}, {"Dos", std::string(300, 'x'), ""}});
    EXPECT_EQ(places::loadCountries(dm, port, log, {path, false}), RunResult::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES"), before);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"IGNORADO\tUno\tLINEA: 2\tEL PAISE YA EXISTE"}));
    ASSERT_EQ(port.messages.size(), 1u);
    EXPECT_NE(port.messages[0].text.find("El valor de NOMBRE_ABREV tiene 300 caracteres y la columna admite 20"),
              std::string::npos)
        << port.messages[0].text;
    // " (fila 3)" is nine characters, so the error text must end with exactly it.
    EXPECT_EQ(port.messages[0].text.substr(port.messages[0].text.size() - 9), " (fila 3)");
    EXPECT_FALSE(dm.fdOtroTrans.active());
    EXPECT_FALSE(port.progressShown);
}

// The port raises the cancel flag whenever events are processed. Loads do not look at it, so both
// rows are stored, and the test lowers it so later tests start with it down.
TEST_F(PlacesTest, LoadsIgnoreTheCancelButton) {
    const auto path = workbook({{"Uno", "U", ""}, {"Dos", "D", ""}});
    port.onEvents = [](int) { cancelFlag().raise(); };
    EXPECT_EQ(places::loadCountries(dm, port, log, {path, false}), RunResult::Completed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES WHERE NOMBRE IN ('Uno', 'Dos')"), 2);
    EXPECT_TRUE(cancelFlag().raised());  // left for the next run that watches it
    cancelFlag().lower();
}

// Loads sample places, downloads each catalog and loads it back with the header box on. Every row
// is then already present, so each log line must be the finish line, a "YA " duplicate or a
// missing field, and the country count stays the same. States go to an .xls file, so that format
// is read back too.
TEST_F(PlacesTest, DownloadsReloadWithoutAddingAnything) {
    workbook({{"Alfa", "AL", "A1"}, {"Beta", "BE", ""}}, "p.xlsx");
    places::loadCountries(dm, port, log, {(folder / "p.xlsx").string(), false});
    workbook({{"Centro", "CE", "", "Alfa"}}, "e.xlsx");
    places::loadStates(dm, port, log, {(folder / "e.xlsx").string(), false});
    workbook({{"Villa", "", "Centro"}}, "c.xlsx");
    places::loadCities(dm, port, log, {(folder / "c.xlsx").string(), false});
    std::int64_t countries = count("SELECT COUNT(*) FROM PAISES");

    port.messages.clear();
    port.saveFiles["Guardar archivo como..."] = (folder / "paises.xlsx").string();
    EXPECT_EQ(places::downloadCountries(dm, port), DownloadResult::Saved);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"Exportado...", "Quorva", Icon::Information}}));
    Rows written = test::readWorkbook(folder / "paises.xlsx");
    // One header row plus one row per country in the table, not only those loaded here.
    ASSERT_EQ(written.size(), static_cast<std::size_t>(countries) + 1);
    EXPECT_EQ(written[0], (std::vector<std::string>{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"}));
    EXPECT_NE(std::find(written.begin(), written.end(), std::vector<std::string>{"Alfa", "AL", "A1"}), written.end());

    port.saveFiles["Guardar archivo como..."] = (folder / "estados.xls").string();
    EXPECT_EQ(places::downloadStates(dm, port), DownloadResult::Saved);
    port.saveFiles["Guardar archivo como..."] = (folder / "ciudades.xlsx").string();
    EXPECT_EQ(places::downloadCities(dm, port), DownloadResult::Saved);

    for (auto [load, file] : {std::pair{&places::loadCountries, "paises.xlsx"},
                              std::pair{&places::loadStates, "estados.xls"},
                              std::pair{&places::loadCities, "ciudades.xlsx"}}) {
        EXPECT_EQ(load(dm, port, log, {(folder / file).string(), true}), RunResult::Completed);
        for (const std::string& line : log.lines())
            EXPECT_TRUE(line == "TERMINADO" || line.find("YA ") != std::string::npos ||
                        line.find("FALTA ALGUN CAMPO OBLIGATORIO") != std::string::npos)
                << file << ": " << line;
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM PAISES"), countries);
}

// The cities are deleted and committed in a transaction of their own, so the download runs over an
// empty catalog.
TEST_F(PlacesTest, DownloadOfAnEmptyCatalogHoldsOnlyTheHeader) {
    dm.fdOtroTrans.start();
    db::Statement wipe(dm.fdConexion, "DELETE FROM CIUDADES");
    wipe.execute(dm.fdOtroTrans);
    dm.fdOtroTrans.commit();
    port.saveFiles["Guardar archivo como..."] = (folder / "vacio.xlsx").string();
    EXPECT_EQ(places::downloadCities(dm, port), DownloadResult::Saved);
    EXPECT_EQ(test::readWorkbook(folder / "vacio.xlsx"), (Rows{{"CIUDAD", "CLAVE FISCAL", "ESTADO"}}));
}

// With no file scripted the download ends as NoTarget with its notice. With a file scripted and
// cancel raised during events it ends as Cancelled, writes no file, lowers the flag itself and
// leaves no progress shown.
TEST_F(PlacesTest, DownloadWithoutTargetOrCancelledCreatesNoFile) {
    places::loadCountries(dm, port, log, {workbook({{"Alfa", "AL", ""}, {"Beta", "BE", ""}}), false});
    port.messages.clear();
    EXPECT_EQ(places::downloadCountries(dm, port), DownloadResult::NoTarget);
    EXPECT_EQ(port.messages,
              (std::vector<Shown>{{"Se cancela el proceso por no seleccionar una ruta valida", "", Icon::Information}}));

    port.messages.clear();
    port.saveFiles["Guardar archivo como..."] = (folder / "cancelado.xlsx").string();
    port.onEvents = [](int) { cancelFlag().raise(); };
    EXPECT_EQ(places::downloadCountries(dm, port), DownloadResult::Cancelled);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_FALSE(std::filesystem::exists(folder / "cancelado.xlsx"));
    EXPECT_FALSE(cancelFlag().raised());
    EXPECT_FALSE(port.progressShown);
}

}  // namespace
}  // namespace velmora

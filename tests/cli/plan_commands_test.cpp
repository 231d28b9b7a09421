// velmora-cli plan: the check of every line before anything runs, the demo plan moving a
// small company into PRUEBAS, a failing middle step and its resume, Ctrl-C in a step, a
// validation that leaves the company as it was, and a plan made for a folder.
#include "tests/catalogs/partner_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::cli;
using test::Result;
using test::Rows;

// Where the client load writes LOG_CLIENTES.TXT, removed after each client step.
const fs::path kProgramFolder = fs::path(test::paths::cli).parent_path();

// The report file a run names on stderr ("Informe del plan: RUTA"), taken against `folder`.
fs::path reportOf(const test::TempFolder& folder, const std::string& err) {
    // Takes the text after the lead up to the next newline; if none follows, substr takes the
    // rest. A relative path is taken against `folder`: "Informe del plan: R.xlsx\n" gives
    // folder/R.xlsx. With no lead the result is empty.
    const std::string lead = "Informe del plan: ";
    const auto at = err.find(lead);
    if (at == std::string::npos) return {};
    const fs::path file = err.substr(at + lead.size(), err.find('\n', at) - at - lead.size());
    return file.is_absolute() ? file : folder / file;
}

// The report's rows without its header, each as {CARGA, RESULTADO, DETALLE}.
Rows outcomes(const fs::path& report) {
    Rows rows = test::readWorkbook(report);
    // Checks the header first, so a column shift fails here and not in the comparisons. Columns 2,
    // 9 and 10 are CARGA, RESULTADO and DETALLE in the header checked in the demo test, and .at
    // throws on a short row.
    EXPECT_EQ(rows.at(0).at(9), "RESULTADO");
    Rows out;
    for (std::size_t i = 1; i < rows.size(); ++i) out.push_back({rows[i][2], rows[i][9], rows[i][10]});
    return out;
}

void writeText(const fs::path& file, const std::string& text) {
    // Binary mode keeps each "\n" as written, so the plan's line numbers don't depend on the
    // platform.
    std::ofstream(file, std::ios::binary) << text;
}

class PlanCommandsTest : public test::DemoFolderTest {
protected:
    Rows places() {
        // Four counts in one row, read from RDB$DATABASE, Firebird's single-row table, to compare
        // the company before and after.
        return query("SELECT (SELECT COUNT(*) FROM PAISES), (SELECT COUNT(*) FROM ESTADOS), "
                     "(SELECT COUNT(*) FROM CIUDADES), (SELECT COUNT(*) FROM CLIENTES) FROM RDB$DATABASE");
    }
};

TEST_F(PlanCommandsTest, EveryProblemIsReportedWithItsLineAndNothingRuns) {
    // A real workbook and folder exist, so each bad line below fails only for the problem it is
    // meant to show.
    test::writeWorkbook(demo / "paises.xlsx", {{"Islandia", "ISL", "ISL"}});
    fs::create_directory(demo / "fotos");
    struct Case {
        std::string line, problem;
    };
    const std::vector<Case> cases{
        {"paices paises.xlsx", "Carga desconocida: paices"},
        {"paises falta.xlsx", "No existe el archivo: "},
        {"imagenes faltan", "No existe la carpeta: "},
        {"paises", "Falta el ARCHIVO: paises ARCHIVO [opciones]"},
        {"politica-articulos paises.xlsx --descuento 5", "Falta la opción --nombre"},
        {"entrada paises.xlsx --almacen \"Almacén general\"", "Faltan las opciones --concepto y --folio"},
        {"precios paises.xlsx --lista-nueva", "Opción desconocida para este comando: --lista-nueva"},
        {"articulos paises.xlsx --duplicados todos", "--duplicados lleva ignorar, sufijo o prefijo: todos"},
        {"claves-sat paises.xlsx --encabezados", "La carga claves-sat no lleva --encabezados"},
        {"politica-promo paises.xlsx --nombre P --hora-ini 9:00", "--hora-ini va con --horario"},
        {"venta paises.xlsx --folio 1234567890", "--folio admite a lo más 9 caracteres: 1234567890"},
        {"paises paises.xlsx --empresa PRUEBAS", "Las opciones de conexión van en la línea de comandos del plan"},
        {"paises paises.xlsx --validar", "--validar va en la línea de comandos del plan"},
        {"paises \"paises.xlsx", "Falta cerrar las comillas"},
        {"empresa", "La línea de la empresa es: empresa NOMBRE"},
    };
    // A good line first and last: the problems between them keep both from running.
    std::string text = "# problemas\npaises paises.xlsx\n";
    for (const Case& c : cases) text += c.line + "\n";
    text += "paises paises.xlsx\n";
    writeText(demo / "plan.txt", text);
    const Rows before = places();

    Result r = run({"plan", "ejecutar", "plan.txt"});
    EXPECT_EQ(r.exit, 2) << r.err;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string expected = "plan.txt:" + std::to_string(i + 3) + ": " + cases[i].problem;
        EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
    }
    // The count is the 15 bad lines; the two good lines are not problems.
    EXPECT_NE(r.err.find("El plan tiene " + std::to_string(cases.size()) + " problemas: no se ejecutó ninguna carga."),
              std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(places(), before);
    // No report file starting with "plan-" was left, because nothing ran.
    for (const auto& entry : fs::directory_iterator(demo.path()))
        EXPECT_NE(entry.path().filename().string().rfind("plan-", 0), 0u) << entry.path();
}

// The README's tour: the demo made in ./demo-data, its plan run with no other option.
TEST(DemoPlanTest, TheDemoPlanMovesASmallCompanyIntoPruebas) {
    // A plain TEST with its own folder: the demo command makes the data and its PRUEBAS company
    // itself.
    test::TempFolder folder;
    ASSERT_EQ(cli(folder, {"demo", "demo-data"}).exit, 0);
    Result r = cli(folder, {"plan", "ejecutar", "demo-data/Plan/plan.txt"});
    ASSERT_EQ(r.exit, 0) << r.err;

    const fs::path report = reportOf(folder, r.err);
    // With no option the report is an .xlsx next to the plan: a header row plus one row per step,
    // 9 rows for 8 steps.
    ASSERT_EQ(report.parent_path(), folder / "demo-data" / "Plan");
    ASSERT_EQ(report.extension(), ".xlsx");
    Rows rows = test::readWorkbook(report);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"PASO", "LINEA", "CARGA", "ARCHIVO", "FILAS LEIDAS", "IGNORADAS",
                                                 "CON CAMBIOS", "SIN OBSERVACIONES", "TIEMPO (S)", "RESULTADO",
                                                 "DETALLE", "LOG"}));
    const std::vector<std::string> loads{"paises",      "estados",            "ciudades", "articulos", "clientes",
                                         "proveedores", "politica-articulos", "entrada"};
    for (std::size_t i = 0; i < loads.size(); ++i) {
        SCOPED_TRACE(loads[i]);
        EXPECT_EQ(rows[i + 1][0], std::to_string(i + 1));
        EXPECT_EQ(rows[i + 1][2], loads[i]);
        EXPECT_EQ(rows[i + 1][9], "TERMINADO");
        // Every load reports 0 ignored rows except the last step, the document, which leaves the
        // cell empty.
        EXPECT_EQ(rows[i + 1][5], i + 1 == loads.size() ? "" : "0");  // nothing ignored; a document has no summary
        // Each step's log sits in a folder named after the report's stem, under the name in the
        // LOG column.
        const fs::path log = report.parent_path() / report.stem() / rows[i + 1][11];
        EXPECT_NE(test::readAll(log).find("TERMINADO"), std::string::npos) << log;
        EXPECT_NE(r.err.find("Paso " + std::to_string(i + 1) + "/8 " + loads[i] + " "), std::string::npos);
    }
    // rows[4] is step 4, articulos; column 4 is FILAS LEIDAS.
    EXPECT_EQ(rows[4][4], "4");  // the four articles read
    EXPECT_NE(r.err.find("Plan: 8 pasos, 8 terminados, 0 con falla, 0 cancelados, 0 no ejecutados"), std::string::npos);

    Tdm dm;
    dm.connectCompany(test::localSettings(folder / "demo-data" / "PRUEBAS.fdb"));
    EXPECT_EQ(test::queryRows(dm.fdConexion,
                              "SELECT (SELECT COUNT(*) FROM CIUDADES), (SELECT COUNT(*) FROM ARTICULOS), "
                              "(SELECT COUNT(*) FROM CLIENTES), (SELECT COUNT(*) FROM PROVEEDORES), "
                              "(SELECT COUNT(*) FROM DOCTOS_IN WHERE APLICADO = 'S') FROM RDB$DATABASE"),
              (Rows{{"2", "4", "2", "2", "1"}}));
}

// A client row the load fails on (a country name longer than its column), after creating
// its city: the failure must take the city back with it.
std::vector<std::string> failingClient() {
    return test::clientRow({{"A", "K-9"}, {"C", "Cliente Nueve"}, {"Y", "Villa"}, {"Z", "Estado"},
                            {"AB", std::string(60, 'p')}});
}

TEST_F(PlanCommandsTest, AFailingMiddleStepStopsThePlanAndDesdeFinishesIt) {
    test::writeWorkbook(demo / "paises.xlsx", {{"Islandia", "ISL", "ISL"}});
    test::writeWorkbook(demo / "estados.xlsx", {{"Reikiavik", "REY", "REY", "Islandia"}});
    // The first client is good and the second fails, so the step must keep neither.
    test::writeWorkbook(demo / "clientes.xlsx", {test::clientRow({{"A", "K-8"}, {"C", "Cliente Ocho"}}), failingClient()});
    test::writeWorkbook(demo / "ciudades.xlsx", {{"Hafnarfjordur", "", "Reikiavik"}});
    writeText(demo / "plan.txt",
              "paises paises.xlsx\nestados estados.xlsx\n\n# la que falla\nclientes clientes.xlsx\n"
              "ciudades ciudades.xlsx\n");
    const auto logFile = kProgramFolder / "LOG_CLIENTES.TXT";

    // `--csv` makes the report a .csv. The client log is removed at once, whatever the result.
    Result failed = run({"plan", "ejecutar", "plan.txt", "--csv"});
    fs::remove(logFile);
    EXPECT_EQ(failed.exit, 1) << failed.err;
    const fs::path first = reportOf(demo, failed.err);
    EXPECT_EQ(first.extension(), ".csv");
    const Rows firstRun = outcomes(first);
    ASSERT_EQ(firstRun.size(), 4u);
    EXPECT_EQ(firstRun[0], (std::vector<std::string>{"paises", "TERMINADO", ""}));
    EXPECT_EQ(firstRun[1], (std::vector<std::string>{"estados", "TERMINADO", ""}));
    EXPECT_EQ(firstRun[2][1], "FALLA");
    EXPECT_NE(firstRun[2][2], "");
    EXPECT_NE(failed.err.find("Paso 3/4 clientes clientes.xlsx: FALLA: " + firstRun[2][2]), std::string::npos);
    // The step after a failure is not run.
    EXPECT_EQ(firstRun[3], (std::vector<std::string>{"ciudades", "NO EJECUTADO", ""}));
    // The printed resume command repeats `--datos` and `--csv` and adds `--desde 3`, the failed
    // step.
    EXPECT_NE(failed.err.find("Para continuar desde el paso 3: velmora-cli --datos " + (demo / "datos").string() +
                              " plan ejecutar plan.txt --csv --desde 3\n"),
              std::string::npos)
        << failed.err;
    // The earlier steps are kept; the failed one left nothing, its first client included.
    EXPECT_EQ(query("SELECT COUNT(*) FROM ESTADOS WHERE NOMBRE = 'Reikiavik'"), (Rows{{"1"}}));
    // Cliente Ocho was valid but is gone with the failed step. Villa was taken back, and
    // Hafnarfjordur's step never ran.
    EXPECT_EQ(query("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE IN ('Cliente Ocho', 'Cliente Nueve')"), (Rows{{"0"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE IN ('Villa', 'Hafnarfjordur')"), (Rows{{"0"}}));

    // The workbook mended, the printed command finishes the plan.
    test::writeWorkbook(demo / "clientes.xlsx", {test::clientRow({{"A", "K-8"}, {"C", "Cliente Ocho"}})});
    // A second run writes a new report. Steps before 3 are marked as not run, and Islandia stays
    // at one row, so it is not stored twice.
    Result resumed = run({"plan", "ejecutar", "plan.txt", "--csv", "--desde", "3"});
    EXPECT_EQ(resumed.exit, 0) << resumed.err;
    const fs::path second = reportOf(demo, resumed.err);
    EXPECT_NE(second, first);
    const Rows secondRun = outcomes(second);
    EXPECT_EQ(secondRun[0], (std::vector<std::string>{"paises", "NO EJECUTADO", "ANTERIOR A --desde 3"}));
    EXPECT_EQ(secondRun[1][1], "NO EJECUTADO");
    EXPECT_EQ(secondRun[2], (std::vector<std::string>{"clientes", "TERMINADO", ""}));
    EXPECT_EQ(secondRun[3], (std::vector<std::string>{"ciudades", "TERMINADO", ""}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Islandia'"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CLIENTES WHERE NOMBRE = 'Cliente Ocho'"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Hafnarfjordur'"), (Rows{{"1"}}));

    // The plan has 4 steps, so `--desde 5` is a usage error.
    EXPECT_EQ(run({"plan", "ejecutar", "plan.txt", "--desde", "5"}).exit, 2);
}

// Ctrl-C once the second step's progress bar shows on the terminal.
TEST_F(PlanCommandsTest, CtrlCInAStepCancelsItAndStopsThePlan) {
    test::writeWorkbook(demo / "paises.xlsx", {{"Islandia", "ISL", "ISL"}});
    Rows clients;
    // 3000 clients keep step 2 running while the key is pressed.
    for (int i = 0; i < 3000; ++i)
        clients.push_back(test::clientRow({{"A", "K-" + std::to_string(i)}, {"C", "Cliente " + std::to_string(i)}}));
    test::writeWorkbook(demo / "clientes.xlsx", clients);
    test::writeWorkbook(demo / "estados.xlsx", {{"Reikiavik", "REY", "REY", "Islandia"}});
    writeText(demo / "plan.txt", "paises paises.xlsx\nclientes clientes.xlsx\nestados estados.xlsx\n");

    bool pressed = false;
    const Result run = test::runInterrupted(
        demo.path(), {"--datos", (demo / "datos").string(), "plan", "ejecutar", "plan.txt"},
        [](const std::string& screen) {
            // Looks for a zero-progress bar only after the step 2 header, so a bar from step 1
            // can't trigger the press.
            const auto second = screen.find("# Paso 2/3");
            return second != std::string::npos && screen.find("] 0/", second) != std::string::npos;
        },
        pressed);
    const std::string& screen = run.out;
    fs::remove(kProgramFolder / "LOG_CLIENTES.TXT");
    // If the press never happened, the checks that follow would not test a cancel, so the test
    // stops here.
    ASSERT_TRUE(pressed) << screen;
    EXPECT_EQ(run.exit, 3) << screen;
    EXPECT_NE(screen.find("Paso 2/3 clientes clientes.xlsx: CANCELADO"), std::string::npos) << screen;
    EXPECT_NE(screen.find("plan ejecutar plan.txt --desde 2"), std::string::npos) << screen;

    // The progress bar redraws with carriage returns. Turning them into newlines lets reportOf
    // find the end of the report line.
    std::string err = screen;
    for (char& c : err)
        if (c == '\r') c = '\n';
    const Rows steps = outcomes(reportOf(demo, err));
    EXPECT_EQ(steps[0][1], "TERMINADO");
    EXPECT_EQ(steps[1][1], "CANCELADO");
    EXPECT_EQ(steps[2][1], "NO EJECUTADO");
    EXPECT_EQ(query("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Islandia'"), (Rows{{"1"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CLIENTES"), (Rows{{"11"}}));  // the demo's own
    // The third step never ran.
    EXPECT_EQ(query("SELECT COUNT(*) FROM ESTADOS WHERE NOMBRE = 'Reikiavik'"), (Rows{{"0"}}));
}

TEST(DemoPlanTest, ValidarLeavesTheCompanyAsItWas) {
    test::TempFolder folder;
    ASSERT_EQ(cli(folder, {"demo", "demo-data"}).exit, 0);
    // Nine counts across the tables the demo plan touches, compared before and after validation.
    const std::string counts =
        "SELECT (SELECT COUNT(*) FROM PAISES), (SELECT COUNT(*) FROM ESTADOS), (SELECT COUNT(*) FROM CIUDADES), "
        "(SELECT COUNT(*) FROM ARTICULOS), (SELECT COUNT(*) FROM LINEAS_ARTICULOS), (SELECT COUNT(*) FROM CLIENTES), "
        "(SELECT COUNT(*) FROM CONDICIONES_PAGO), (SELECT COUNT(*) FROM PROVEEDORES), "
        "(SELECT COUNT(*) FROM DOCTOS_IN) FROM RDB$DATABASE";
    // Opens a new connection each time, so the counts are read from the company file as the cli
    // process left it.
    auto company = [&] {
        Tdm dm;
        dm.connectCompany(test::localSettings(folder / "demo-data" / "PRUEBAS.fdb"));
        return test::queryRows(dm.fdConexion, counts);
    };
    const Rows before = company();

    Result r = cli(folder, {"plan", "ejecutar", "demo-data/Plan/plan.txt", "--validar"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_NE(r.err.find("Los pasos siguientes se revisan contra la empresa tal como está, sin las filas de los "
                         "pasos anteriores."),
              std::string::npos);
    EXPECT_EQ(company(), before);
    const Rows steps = outcomes(reportOf(folder, r.err));
    ASSERT_EQ(steps.size(), 8u);
    // Steps 1 to 6 validate as TERMINADO, and the articulos step notes that nothing was saved.
    for (std::size_t i : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(steps[i][1], "TERMINADO") << steps[i][0];
    EXPECT_EQ(steps[3][2], "VALIDADO SIN GUARDAR");
    // The policy commits its header before its end and the document its own way.
    EXPECT_EQ(steps[6], (std::vector<std::string>{"politica-articulos", "NO EJECUTADO",
                                                  "GUARDA ANTES DE TERMINAR: NO SE VALIDA"}));
    // The last step, entrada, is not run under `--validar` either.
    EXPECT_EQ(steps[7][1], "NO EJECUTADO");
}

TEST(PlanNewTest, APlanForAFolderListsItsWorkbooksInDependencyOrder) {
    test::TempFolder folder;
    fs::create_directory(folder / "libros");
    // Nine files, all written by writeWorkbook whatever their extension.
    for (const char* name : {"venta-enero.xlsx", "clientes.csv", "precios-lista.xlsx", "articulos-1.xlsx",
                             "articulos-2.xls", "claves-sat.xlsx", "ciudades.xlsx", "notas.xlsx", "leeme.txt"})
        test::writeWorkbook(folder / "libros" / name, {{"x"}});
    Result r = cli(folder, {"plan", "nuevo", "libros"});
    ASSERT_EQ(r.exit, 0) << r.err;
    // Seven of the files become loads, and notas.xlsx is named as left out.
    EXPECT_NE(r.err.find("Plan con 7 cargas guardado en: libros/plan.txt"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no entra al plan: notas.xlsx"), std::string::npos);

    std::vector<std::string> loadLines;
    std::istringstream text(test::readAll(folder / "libros" / "plan.txt"));
    // Skips blank lines and `#` comments to keep only the load lines.
    for (std::string line; std::getline(text, line);)
        if (!line.empty() && line[0] != '#') loadLines.push_back(line);
    // The order is neither alphabetical nor the order of writing: places before articles, then
    // keys and prices, then clients, and the sale last.
    EXPECT_EQ(loadLines, (std::vector<std::string>{"ciudades ciudades.xlsx", "articulos articulos-1.xlsx",
                                                   "articulos articulos-2.xls", "claves-sat claves-sat.xlsx",
                                                   "precios precios-lista.xlsx", "clientes clientes.csv",
                                                   "venta venta-enero.xlsx"}));
    const std::string plan = test::readAll(folder / "libros" / "plan.txt");
    // The plan notes the options of each load as comments, with the required `--folio` marked by
    // `*`.
    EXPECT_NE(plan.find("# * --folio VALOR"), std::string::npos);
    EXPECT_NE(plan.find("#   --crear-lista  Crear Lista de precio."), std::string::npos);
    // Until its folio is written, the sales line keeps the plan from running.
    Result check = cli(folder, {"plan", "ejecutar", "libros/plan.txt"});
    // The sales line still lacks its required `--folio`, so the check ends with code 2 before
    // anything runs.
    EXPECT_EQ(check.exit, 2);
    EXPECT_NE(check.err.find("Falta la opción --folio"), std::string::npos) << check.err;
    EXPECT_EQ(cli(folder, {"plan", "nuevo", "libros"}).exit, 2);  // an existing plan is kept
}

}  // namespace
}  // namespace velmora

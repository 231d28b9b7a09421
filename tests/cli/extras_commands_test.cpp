// velmora-cli's template workbooks, dry runs, row outcomes, summary and CSV files.
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace velmora {
namespace {

using test::cli;
using test::readAll;
using test::Result;
using test::Rows;

const char* kEndMessage = "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....";

class ExtrasCommandsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        demo = new test::TempFolder;
        Result made = cli(*demo, {"demo", "datos"});
        ASSERT_EQ(made.exit, 0) << made.err;
    }
    static void TearDownTestSuite() { delete demo; }
    Result run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--datos", (*demo / "datos").string()});
        return cli(*demo, args);
    }
    Rows query(const std::string& sql) {
        Tdm dm;
        dm.connectCompany(test::localSettings(*demo / "datos" / "DEMO.fdb"));
        return test::queryRows(dm.fdConexion, sql);
    }
    std::string path(const std::string& name) const { return (*demo / name).string(); }

    static test::TempFolder* demo;
};

test::TempFolder* ExtrasCommandsTest::demo = nullptr;

// Every load with a header box: its untouched template, header ticked, loads nothing.
TEST_F(ExtrasCommandsTest, AnUntouchedTemplateLoadsWithOnlyTheFinishedLine) {
    struct Case {
        const char* load;
        std::string log;
    };
    const Case cases[] = {
        {"precios", "TERMINADO\n"},
        {"reorden", "TERMINADO\n"},
        {"datos-particulares", "TERMINADO\n"},
        {"factores", "TERMINADO\n"},
        {"articulos", std::string(kEndMessage) + "\nTERMINADO\n"},  // its final write always says so
        {"juegos", "ABRIENDO ARCHIVO\nTERMINADO\n"},  // the line it shows while the file opens
        {"asignar-clasificadores", "TERMINADO\n"},
        {"etiquetas", "TERMINADO\n"},
        {"claves", "TERMINADO\n"},
        {"clientes", "TERMINADO\n"},
        {"actualizar-clientes", "TERMINADO\n"},
        {"proveedores", "TERMINADO\n"},
        {"rfc-lco", "TERMINADO\n"},
        {"paises", "TERMINADO\n"},
        {"estados", "TERMINADO\n"},
        {"ciudades", "TERMINADO\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.load);
        const std::string file = std::string(c.load) + "-plantilla.xlsx";
        Result made = cli(*demo, {"plantilla", c.load, file});
        ASSERT_EQ(made.exit, 0) << made.err;
        Result loaded = run({"cargar", c.load, file, "--encabezados"});
        EXPECT_EQ(loaded.exit, 0) << loaded.err;
        EXPECT_EQ(loaded.out, c.log) << c.load;
    }
}

TEST_F(ExtrasCommandsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> args;
        const char* text;
    };
    const Case cases[] = {
        {{"cargar", "politica-promo", "p.xlsx", "--nombre", "X", "--validar"}, "La carga politica-promo"},
        {{"cargar", "rfc-lco", "p.xlsx", "--validar"}, "La carga rfc-lco"},
        {{"cargar", "paises", "p.xlsx", "--resultado", "r.txt"}, "--resultado debe terminar en .xlsx, .xls o .csv"},
        {{"cargar", "paises", "p.xlsx", "--resultado", "no-existe/r.xlsx"}, "--resultado: no existe la carpeta"},
        {{"descargar", "paises", "p.txt"}, "DESTINO debe terminar en .xlsx, .xls o .csv"},
        {{"plantilla", "paises", "p.ods"}, "DESTINO debe terminar en .xlsx, .xls o .csv"},
        {{"plantilla", "no-existe", "p.xlsx"}, "Carga desconocida"},
        {{"plantilla", "paises"}, "Uso: velmora-cli plantilla paises DESTINO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        // A template needs no company: it takes no connection options.
        Result r = c.args[0] == "plantilla" ? cli(*demo, c.args) : run(c.args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    }
}

TEST_F(ExtrasCommandsTest, ADryRunWithOutcomesStoresNothingAndSaysHowItWent) {
    test::writeWorkbook(*demo / "validar.xlsx", {{"PAIS", "ABREV"}, {"Validalandia", "VAL"}, {"Sin abreviatura", ""}, {"", "FIN"}, {"Tras el fin", "TF"}});
    Result r = run({"cargar", "paises", "validar.xlsx", "--encabezados", "--validar", "--resultado", "validar-r.csv"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "IGNORADO\tLINEA: 3\tFALTA ALGUN CAMPO OBLIGATORIO\nVALIDADO SIN GUARDAR\n");
    EXPECT_NE(r.err.find("VALIDACION TERMINADA, NO SE GUARDO NINGUN CAMBIO"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Validación: filas leídas 2, ignoradas 1, con cambios 0, sin observaciones 1"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readAll(*demo / "validar-r.csv"),
              "\xEF\xBB\xBFPAIS,ABREV,,RESULTADO\r\nValidalandia,VAL,,CARGADO\r\n"
              "Sin abreviatura,,,IGNORADO\tFALTA ALGUN CAMPO OBLIGATORIO\r\n"
              ",FIN,,NO LEIDO\r\nTras el fin,TF,,NO LEIDO\r\n");
    EXPECT_EQ(query("SELECT COUNT(*) FROM PAISES WHERE NOMBRE = 'Validalandia'"), (Rows{{"0"}}));
}

TEST_F(ExtrasCommandsTest, ACsvFileLoadsLikeAWorkbook) {
    std::ofstream(*demo / "paises.csv", std::ios::binary) << "PAIS;ABREV;CLAVE\r\nCsvlandia;CSV;CS7\r\nTierra \xD1u;TN;\r\n";
    Result r = run({"cargar", "paises", "paises.csv", "--encabezados"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "TERMINADO\n");
    EXPECT_EQ(query("SELECT NOMBRE, NOMBRE_ABREV FROM PAISES WHERE NOMBRE IN ('Csvlandia', 'Tierra Ñu') ORDER BY 1"),
              (Rows{{"Csvlandia", "CSV"}, {"Tierra Ñu", "TN"}}));
}

// What Python's csv module reads of a .csv download is what the .xlsx download shows.
TEST_F(ExtrasCommandsTest, ACsvDownloadHoldsTheTextsOfTheWorkbookDownload) {
    ASSERT_EQ(run({"descargar", "paises", "bajada.xlsx"}).exit, 0);
    ASSERT_EQ(run({"descargar", "paises", "bajada.csv"}).exit, 0);
    Result workbook = cli(*demo, {"leer", "bajada.xlsx"});
    ASSERT_EQ(workbook.exit, 0) << workbook.err;
    const std::string rows = workbook.out.substr(workbook.out.find('\n') + 1);  // after the row count
    const std::string python = "python3 -c \"import csv, sys\n"
                               "for row in csv.reader(open('bajada.csv', encoding='utf-8-sig', newline='')):\n"
                               "    print('\\t'.join(row))\" > py.txt";
    ASSERT_EQ(std::system(("cd " + test::quoted(demo->path().string()) + " && " + python).c_str()), 0);
    EXPECT_EQ(readAll(*demo / "py.txt"), rows);
    EXPECT_NE(rows.find("México"), std::string::npos);
}

}  // namespace
}  // namespace velmora

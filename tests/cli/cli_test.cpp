// velmora-cli as a process: exit codes, the stdout/stderr split, sign-in.
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

using test::cli;
using test::readAll;
using test::Result;

// One demo copy is shared by the whole suite. Each test gets its own empty `folder` for workbooks
// and out.txt/err.txt. Loads into the demo company stay visible to later tests.
class CliTest : public ::testing::Test {
protected:
    // Static set-up copies the demo once for the suite rather than once per test.
    static void SetUpTestSuite() {
        demo = new test::TempFolder;
        test::copyDemo(demo->path());
    }
    static void TearDownTestSuite() { delete demo; }
    std::string data() const { return (*demo / "datos").string(); }

    static test::TempFolder* demo;
    test::TempFolder folder;
};

// The pointer starts null and is set and deleted by the suite hooks.
test::TempFolder* CliTest::demo = nullptr;

// Exit 2 covers no arguments, an unknown command, an unknown tab, an unknown option and a missing
// file argument. Help exits 0 on stdout.
TEST_F(CliTest, UsageErrorsAndHelp) {
    EXPECT_EQ(cli(folder, {}).exit, 2);
    EXPECT_EQ(cli(folder, {"nada"}).exit, 2);
    EXPECT_EQ(cli(folder, {"cargar", "nada", "x.xlsx"}).exit, 2);
    EXPECT_EQ(cli(folder, {"cargar", "paises", "x.xlsx", "--no-existe"}).exit, 2);
    EXPECT_EQ(cli(folder, {"cargar", "paises"}).exit, 2);

    Result help = cli(folder, {"--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("cargar CARGA ARCHIVO"), std::string::npos);
    Result loadHelp = cli(folder, {"cargar", "paises", "--help"});
    EXPECT_EQ(loadHelp.exit, 0);
    // Load help lists the template by column letter, here "A" then two spaces then the caption.
    EXPECT_NE(loadHelp.out.find("A  PAIS (*)"), std::string::npos) << loadHelp.out;
    EXPECT_NE(loadHelp.out.find("--encabezados"), std::string::npos);
}

// Scripts put the same connection options before every command; those that open no
// company take them and do what they do without them (the folder named need not exist).
TEST_F(CliTest, CommandsWithoutACompanyTakeAndIgnoreTheConnectionOptions) {
    test::writeWorkbook(folder / "libro.xlsx", {{"uno", "dos"}});
    // Every option names something that does not exist, so a success shows it was ignored.
    const std::vector<std::string> connection{"--datos", "/sin/carpeta", "--servidor", "localhost", "--empresa", "NADA",
                                              "--usuario", "OTRO", "--perfil", "Ninguno"};
    const struct {
        std::vector<std::string> words;
        const char* out;  // part of stdout
    } cases[] = {
        {{"plantilla", "clientes", "c.xlsx"}, ""},
        {{"leer", "libro.xlsx"}, "1\nuno\tdos\n"},
        {{"demo", "otra-demo"}, "Datos de demostración en "},
        {{"--help"}, "cargar CARGA ARCHIVO"},
        {{"leer", "--help"}, "Uso: velmora-cli leer ARCHIVO"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = connection;
        args.insert(args.end(), c.words.begin(), c.words.end());
        Result run = cli(folder, args);
        EXPECT_EQ(run.exit, 0) << c.words[0] << ": " << run.err;
        EXPECT_NE(run.out.find(c.out), std::string::npos) << c.words[0] << ": " << run.out;
    }
    EXPECT_TRUE(fs::exists(folder / "c.xlsx"));
    EXPECT_TRUE(fs::exists(folder / "otra-demo" / "DEMO.fdb"));
}

TEST_F(CliTest, LoadPrintsTheLogOnStdoutAndMessagesOnStderr) {
    test::writeWorkbook(folder / "paises.xlsx",
                        {{"PAIS", "NOMBRE ABREVIADO", "CLAVE FISCAL"}, {"Islandia", "ISL", "IS"}, {"Islandia", "ISL", ""},
                         {"Sin abreviatura", "", ""}});
    Result run = cli(folder, {"--datos", data(), "cargar", "paises", "paises.xlsx", "--encabezados", "--log", "log"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_EQ(run.out,
              "IGNORADO\tIslandia\tLINEA: 3\tEL PAISE YA EXISTE\n"
              "IGNORADO\tLINEA: 4\tFALTA ALGUN CAMPO OBLIGATORIO\n"
              "TERMINADO\n");
    EXPECT_NE(run.err.find("Archivo guardado en: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("EXPORTACION: TERMINADO"), std::string::npos) << run.err;
    // --log "log" writes log.txt, which starts with the UTF-8 byte order mark.
    EXPECT_EQ(readAll(folder / "log.txt").substr(0, 3), "\xEF\xBB\xBF");

    Result again = cli(folder, {"--datos", data(), "cargar", "paises", "paises.xlsx", "--encabezados"});
    EXPECT_EQ(again.exit, 0);
    EXPECT_NE(again.out.find("IGNORADO\tIslandia\tLINEA: 2\tEL PAISE YA EXISTE"), std::string::npos);
}

// Runtime failures exit 1. A missing workbook here writes nothing to stdout, and the message goes
// to stderr.
TEST_F(CliTest, FailuresExitWithOne) {
    Result missing = cli(folder, {"--datos", data(), "cargar", "estados", "no-existe.xlsx"});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_NE(missing.err.find("Quorva: Ocurrio un error\n\nError: "), std::string::npos) << missing.err;
    EXPECT_EQ(missing.out, "");

    // An unknown company name fails at run time, not as a usage error.
    Result noCompany = cli(folder, {"--datos", data(), "--empresa", "OTRA", "cargar", "paises", "x.xlsx"});
    EXPECT_EQ(noCompany.exit, 1);

    Result noFolder = cli(folder, {"--datos", (folder / "nada").string(), "empresas"});
    EXPECT_EQ(noFolder.exit, 1);
    EXPECT_NE(noFolder.err.find("No se pudo conectar"), std::string::npos) << noFolder.err;
}

TEST_F(CliTest, CompaniesFollowTheUsersAccess) {
    // The default user and "sysdba" see both companies, CAPTURISTA sees one and an unknown user
    // sees none; that last exit code is not checked.
    EXPECT_EQ(cli(folder, {"--datos", data(), "empresas"}).out, "DEMO\nPRUEBAS\n");
    EXPECT_EQ(cli(folder, {"--datos", data(), "--usuario", "sysdba", "empresas"}).out, "DEMO\nPRUEBAS\n");
    EXPECT_EQ(cli(folder, {"--datos", data(), "--usuario", "CAPTURISTA", "empresas"}).out, "DEMO\n");
    EXPECT_EQ(cli(folder, {"--datos", data(), "--usuario", "NADIE", "empresas"}).out, "");
}

TEST_F(CliTest, DownloadWritesTheWorkbook) {
    Result run = cli(folder, {"--datos", data(), "descargar", "estados", "estados.xlsx"});
    EXPECT_EQ(run.exit, 0) << run.err;
    EXPECT_NE(run.err.find("Quorva: Exportado..."), std::string::npos);
    test::Rows rows = test::readWorkbook(folder / "estados.xlsx");
    ASSERT_FALSE(rows.empty());
    // The first row is the tab's column headings.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"ESTADO", "NOMBRE ABREVIADO", "CLAVE FISCAL", "PAIS"}));
}

// Over TCP/IP the server checks the password; embedded access does not.
TEST_F(CliTest, WrongPasswordFailsThroughTheServer) {
    const char* server = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    // Only runs when the environment names a server; otherwise the test is skipped, not failed.
    if (!server || !*server) GTEST_SKIP() << "no Firebird server was started for this run (VELMORA_TEST_FB_SERVER)";
    Result wrong = cli(folder, {"--datos", data(), "--servidor", server, "empresas"}, "clave-equivocada");
    EXPECT_EQ(wrong.exit, 1);
    EXPECT_NE(wrong.err.find("Quorva: No se pudo conectar, el nombre de usuario o contraseña no son correctos"),
              std::string::npos)
        << wrong.err;
    // The right password comes from the environment, or an empty one when it is unset.
    Result right = cli(folder, {"--datos", data(), "--servidor", server, "empresas"}, password ? password : "");
    EXPECT_EQ(right.exit, 0) << right.err;
    EXPECT_EQ(right.out, "DEMO\nPRUEBAS\n");
}

}  // namespace
}  // namespace velmora

// velmora-cli with "Alta de Artículos" and "Crear Juegos": the radio groups and check
// boxes as options, answers to the length question, usage errors.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

class ArticleMasterCommandsTest : public test::DemoFolderTest {
protected:
    std::int64_t count(const std::string& sql) {
        Tdm dm;
        dm.connectCompany(test::localSettings(demo / "datos" / "DEMO.fdb"));
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Statement q(dm.fdConexion, sql);
        q.openFirst(tr);
        return q.asInt64(std::size_t{0});
    }
};

// A to S of an article: the columns these tests need, 16 % tax.
std::vector<std::string> article(const std::string& key, const std::string& name) {
    return {key, "", name, "PIEZA", "CAJA", "1", "N", "S", "N", "0", "N", "", "", "", "A", "", "", "N", "16"};
}

TEST_F(ArticleMasterCommandsTest, ArticlesTakeTheDuplicateOptionsAndTheAnswer) {
    test::writeWorkbook(demo / "articulos.xlsx",
                        {{"CLAVE"}, article("BEB-001", "Refresco de cola 2 L"), article("CLAVE-DE-VEINTIUN-CHR", "Largo")});
    Result load = run({"cargar", "articulos", "articulos.xlsx", "--encabezados", "--duplicados", "prefijo",
                       "--clave-duplicada", "sufijo", "--responder", "si"});
    EXPECT_EQ(load.exit, 0) << load.err;
    EXPECT_EQ(load.out, "ALERTA\tRefresco de cola 2 L\tLINEA:2\tCLAVE PRINCIPAL EXISTE Y SE AGREGA SUFIJO\n"
                        "ALERTA\tBEB-001x Refresco de cola 2 L\tLINEA: 2\tSE AGREGO COMO PREFIJO LA CLAVE\n"
                        "CLAVE ES MAYOR A 20 CARACTERES\tCLAVE-DE-VEINTIUN-CHR\n"
                        "ALERTA\tEL USUARIO ACEPTA CONTINUAR.\tCLAVE-DE-VEINTIUN-CHR\tCLAVE-DE-VEINTIUN-CH\n"
                        "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....\nTERMINADO\n");
    EXPECT_NE(load.err.find("Quorva: La clave es mayor a 20 caracteres ¿Desea recortar a 20 caracteres?"),
              std::string::npos)
        << load.err;
    EXPECT_EQ(count("SELECT COUNT(*) FROM ARTICULOS WHERE NOMBRE = 'BEB-001x Refresco de cola 2 L'"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLAVES_ARTICULOS WHERE CLAVE_ARTICULO = 'CLAVE-DE-VEINTIUN-CH'"), 1);

    // The tab's defaults: a stored key skips the row; without --responder the answer is No.
    test::writeWorkbook(demo / "otra.xlsx", {article("BEB-002", "Otro"), article("CLAVE-DE-VEINTIUN-CHX", "Largo 2")});
    Result defaults = run({"cargar", "articulos", "otra.xlsx"});
    EXPECT_EQ(defaults.exit, 0) << defaults.err;
    EXPECT_EQ(defaults.out, "IGNORADO\tOtro\tLINEA: 1\tCLAVE PRINCIPAL EXISTE\n"
                            "CLAVE ES MAYOR A 20 CARACTERES\tCLAVE-DE-VEINTIUN-CHX\n"
                            "IGNORADO\tLargo 2\tLINEA: 2\tLA CLAVE EXCEDE EL NUM. CARACTERES\n"
                            "FIN DEL ARCHIVO, GRABANDO CAMBIOS EN LA BASE POR FAVOR ESPERE....\nTERMINADO\n");

    Result wrong = run({"cargar", "articulos", "otra.xlsx", "--duplicados", "sufijos"});
    EXPECT_EQ(wrong.exit, 2);
    EXPECT_NE(wrong.err.find("--duplicados lleva ignorar, sufijo o prefijo"), std::string::npos) << wrong.err;
}

TEST_F(ArticleMasterCommandsTest, KitsTakeTheComponentBoxes) {
    // V and W: one component; the kit exists in the demo company.
    std::vector<std::string> row(23);
    row[0] = "KIT-NUEVA";
    row[2] = "Kit de herramientas para el hogar";
    row[3] = "KIT";
    row[4] = "N";
    row[13] = "16";
    row[21] = "FER-001";
    row[22] = "2";
    test::writeWorkbook(demo / "juegos.xlsx", {row});
    const std::string components = "SELECT COUNT(*) FROM JUEGOS_DET WHERE ARTICULO_ID = 223";

    Result untouched = run({"cargar", "juegos", "juegos.xlsx", "--no-remplazar", "--no-agregar"});
    EXPECT_EQ(untouched.exit, 0) << untouched.err;
    EXPECT_EQ(untouched.out, "ABRIENDO ARCHIVO\nIGNORADO\tKit de herramientas para el hogar\tLINEA: 1\t"
                             "NOMBRE DEL ARTICULO EXISTE\nTERMINADO\n");
    EXPECT_EQ(count(components), 4);

    Result added = run({"cargar", "juegos", "juegos.xlsx", "--no-remplazar"});
    EXPECT_EQ(added.exit, 0) << added.err;
    EXPECT_EQ(count(components), 5);

    Result replaced = run({"cargar", "juegos", "juegos.xlsx"});
    EXPECT_EQ(replaced.exit, 0) << replaced.err;
    EXPECT_EQ(count(components), 1);

    Result help = run({"cargar", "juegos", "--help"});
    EXPECT_EQ(help.exit, 0);
    EXPECT_NE(help.out.find("[AE] UNIDAD COMPONENTE 5"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("--no-agregar"), std::string::npos);
}

// The log reaches a pipe line by line: with stdin a terminal, the load stops at the length
// question right after logging the key that is too long, and a reader of its stdout must
// already have that line while the run waits for the answer.
TEST_F(ArticleMasterCommandsTest, TheLogReachesAPipeWhileTheRunIsStillGoing) {
    test::writeWorkbook(demo / "largo.xlsx", {article("CLAVE-DE-VEINTIUN-CHZ", "Largo")});
    const int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    ASSERT_EQ(grantpt(terminal), 0);
    ASSERT_EQ(unlockpt(terminal), 0);
    const std::string terminalName = ptsname(terminal);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const std::string data = (demo / "datos").string(), workbook = (demo / "largo.xlsx").string();
    const pid_t child = fork();
    if (child == 0) {
        dup2(open(terminalName.c_str(), O_RDWR), 0);
        dup2(out[1], 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        setenv("VELMORA_CLAVE", "x", 1);
        execl(test::paths::cli, test::paths::cli, "--datos", data.c_str(), "cargar", "articulos", workbook.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);

    // Whatever the pipe gives until the line is whole, the run ends, or a minute passes.
    const std::string line = "CLAVE ES MAYOR A 20 CARACTERES\tCLAVE-DE-VEINTIUN-CHZ\n";
    std::string seen;
    for (int waited = 0; seen.find(line) == std::string::npos && waited < 60000; waited += 100) {
        pollfd ready{out[0], POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
    }
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the run ended before the answer";
    EXPECT_NE(seen.find(line), std::string::npos) << seen;

    ASSERT_EQ(write(terminal, "n\n", 2), 2);
    char buffer[4096];
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    close(out[0]);
    close(terminal);
}

}  // namespace
}  // namespace velmora

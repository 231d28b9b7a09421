// velmora-cli with the tabs "Alta de Clientes", "Alta de Proveedores" and "RFC LCO": each
// load and download once, and the exit codes of a failure, a usage error and a Ctrl-C.
#include "data/tdm.h"
#include "tests/catalogs/partner_fixture.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>


namespace velmora {
namespace {

using test::cli;
using test::clientRow;
using test::Result;
using test::Rows;

// The folder of the cli program. The client load writes LOG_CLIENTES.TXT there, so the tests
// remove it before and after a run.
const std::filesystem::path kProgramFolder = std::filesystem::path(test::paths::cli).parent_path();

class PartnerCommandsTest : public test::DemoFolderTest {
protected:
    // runInterrupted gets the arguments as given, so the data folder option is put in front here.
    std::vector<std::string> withData(std::vector<std::string> args) const {
        args.insert(args.begin(), {"--datos", (demo / "datos").string()});
        return args;
    }
    // Runs velmora-cli on a terminal, presses Ctrl-C once its progress bar shows, and
    // gives the exit code and everything written to the terminal.
    Result interrupted(const std::vector<std::string>& args) {
        bool pressed = false;
        return test::runInterrupted(
            demo.path(), withData(args),
            [](const std::string& screen) { return screen.find("] 0/") != std::string::npos; }, pressed);
    }
};

TEST_F(PartnerCommandsTest, EveryLoadAndDownloadOnce) {
    test::writeWorkbook(demo / "clientes.xlsx",
                        {{"CLAVE"}, clientRow({{"H", "PLAZO CLI"}}), clientRow({{"A", "C0001"}, {"C", "Otro"}})});
    Result clients = run({"cargar", "clientes", "clientes.xlsx", "--encabezados"});
    EXPECT_EQ(clients.exit, 0) << clients.err;
    EXPECT_EQ(clients.out, "NUEVA_CONDICION_PAGO,PLAZO CLI\nIGNORADO\tOtro\tLINEA: 3\tCLAVE PRINCIPAL EXISTE\nTERMINADO\n");
    EXPECT_NE(clients.err.find("EXPORTACION: TERMINADO\nVaya a Microsip"), std::string::npos) << clients.err;

    // No header here: the single row is data and sets Cliente Uno's credit limit to 77.
    test::writeWorkbook(demo / "actualizar.xlsx", {clientRow({{"A", "K-1"}, {"C", "Cliente Uno"}, {"G", "77"}})});
    Result update = run({"cargar", "actualizar-clientes", "actualizar.xlsx"});
    EXPECT_EQ(update.exit, 0) << update.err;
    EXPECT_EQ(update.out, "TERMINADO\n");
    EXPECT_EQ(query("SELECT CAST(LIMITE_CREDITO AS INTEGER) FROM CLIENTES WHERE NOMBRE = 'Cliente Uno'"), (Rows{{"77"}}));

    test::writeWorkbook(demo / "proveedores.xlsx", {test::supplierRow({{"K", "TIPO CLI"}})});
    Result suppliers = run({"cargar", "proveedores", "proveedores.xlsx"});
    EXPECT_EQ(suppliers.exit, 0) << suppliers.err;
    EXPECT_EQ(suppliers.out, "NUEVO_TIPO_PROVEEDOR\tTIPO CLI\nTERMINADO\n");

    Result clientDownload = run({"descargar", "clientes", "clientes-salida.xlsx"});
    EXPECT_EQ(clientDownload.exit, 0) << clientDownload.err;
    EXPECT_EQ(test::readWorkbook(demo / "clientes-salida.xlsx").size(), 13u);

    Result lcoDownload = run({"descargar", "rfc-lco", "lco.xlsx"});
    EXPECT_EQ(lcoDownload.exit, 0) << lcoDownload.err;
    Result lco = run({"cargar", "rfc-lco", "lco.xlsx", "--encabezados", "--log", "lco.txt"});
    EXPECT_EQ(lco.exit, 0) << lco.err;
    // Loading back the workbook just downloaded updates three RFCs.
    EXPECT_EQ(lco.out, "ACTUALIZAR_RFC,CNO061015QK8\nACTUALIZAR_RFC,DJB990301MN4\nACTUALIZAR_RFC,PEÑL750612HT3\nTERMINADO\n");
    // The log begins with the UTF-8 byte order mark.
    EXPECT_EQ(test::readAll(demo / "lco.txt").substr(0, 3), "\xEF\xBB\xBF");
}

TEST_F(PartnerCommandsTest, FailureAndUsageErrors) {
    const auto file = kProgramFolder / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    // Column AB gets 60 characters, which makes row 1 fail after its new city Villa was created.
    test::writeWorkbook(demo / "clientes.xlsx", {clientRow({{"Y", "Villa"}, {"Z", "Estado"}, {"AB", std::string(60, 'p')}})});
    Result failed = run({"cargar", "clientes", "clientes.xlsx"});
    EXPECT_EQ(failed.exit, 1);
    EXPECT_NE(failed.err.find("Quorva: Ocurrio un error"), std::string::npos) << failed.err;
    EXPECT_EQ(failed.out.rfind("ERROR\tLINEA: 1\tERROR:", 0), 0u) << failed.out;
    EXPECT_TRUE(std::filesystem::exists(file));
    std::filesystem::remove(file);
    // The failure takes Villa back with it.
    EXPECT_EQ(query("SELECT COUNT(*) FROM CIUDADES WHERE NOMBRE = 'Villa'"), (Rows{{"0"}}));

    // Each of these argument lists is a usage error and ends with code 2.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"cargar", "clientes", "clientes.xlsx", "--actualizar"},
          std::vector<std::string>{"cargar", "proveedores"}, std::vector<std::string>{"descargar", "proveedores", "p.xlsx"},
          std::vector<std::string>{"descargar", "rfc-lco", "l.xlsx", "--encabezados"}})
        EXPECT_EQ(run(args).exit, 2) << args[1];
}

TEST_F(PartnerCommandsTest, CtrlCCancelsTheClientLoad) {
    const auto file = kProgramFolder / "LOG_CLIENTES.TXT";
    std::filesystem::remove(file);
    Rows rows;
    // 3000 rows keep the load running long enough for the Ctrl-C to land while it works.
    for (int i = 0; i < 3000; ++i)
        rows.push_back(clientRow({{"A", "K-" + std::to_string(i)}, {"C", "Cliente " + std::to_string(i)},
                                  {"H", "PLAZO AÑO"}}));
    test::writeWorkbook(demo / "clientes.xlsx", rows);
    Result r = interrupted({"cargar", "clientes", "clientes.xlsx"});
    EXPECT_EQ(r.exit, 3) << r.out;
    EXPECT_NE(r.out.find("SE CANCELO EL PROCESO...."), std::string::npos);
    EXPECT_NE(r.out.find("EXPORTACION: CANCELADO"), std::string::npos);
    const std::string saved = test::readAll(file);
    // 27 is the length of the cancel line with its CRLF, so the log must end with exactly that
    // line.
    EXPECT_EQ(saved.substr(saved.size() - 27), "SE CANCELO EL PROCESO....\r\n");
    if (saved.size() > 27)  // the rows handled before the press: the first one's line, in Windows-1252
        EXPECT_EQ(saved.rfind("NUEVA_CONDICION_PAGO,PLAZO A\xD1O\r\n", 0), 0u);
    std::filesystem::remove(file);
    // 11 is the demo's own client count: rows handled before the press were not kept, and neither
    // was their new payment term.
    EXPECT_EQ(query("SELECT COUNT(*) FROM CLIENTES"), (Rows{{"11"}}));
    EXPECT_EQ(query("SELECT COUNT(*) FROM CONDICIONES_PAGO WHERE NOMBRE = 'PLAZO AÑO'"), (Rows{{"0"}}));
}

}  // namespace
}  // namespace velmora

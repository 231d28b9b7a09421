// velmora-cli importar lista-ventas as a process: the log on stdout and in its file, the
// kind and currency by their options, the exit codes.
#include "data/tdm.h"
#include "tests/cli/cli_runner.h"
#include "tests/support/company_fixture.h"
#include "tests/support/build_paths.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::cli;
using test::Result;
using test::Rows;

// The log file the window wrote beside velmora-cli, back as the terminal printed it.
std::string savedLog() {
    // Takes the file's bytes as they are and, in the loop below, drops each carriage return that
    // comes right before a line feed, so CRLF line ends compare as the "\n" of stdout while a lone
    // "\r" stays.
    std::string text = test::readAll(std::filesystem::path(test::paths::cli).parent_path() / "LOG_DOCTO_LST_VENTA.TXT");
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// A header row of 14 cells: the folio is cell 1, the warehouse name cell 13, and cell 9 is fixed
// at "P"; without a second argument the warehouse is "Almacén general".
std::vector<std::string> document(const std::string& folio, const std::string& warehouse = "Almacén general") {
    return {"1", folio, "05/08/2025", "", "ABARROTES DOÑA LUPITA", "", "", "", "", "P", "0", "", "", warehouse};
}

// A detail row of 14 cells with the units in cell 7 and 20 in cell 8; a non-numeric units text
// such as "dos" makes the whole run fail in ExitCodes.
std::vector<std::string> line(const std::string& units) {
    return {"1.1", "", "", "", "Cloro 950 ml", "", "", units, "20", "", "0", "", "", ""};
}

class SalesListCommandTest : public test::DemoFolderTest {
protected:
    void SetUp() override {
        DemoFolderTest::SetUp();
        // When the base SetUp failed fatally the demo folder may not exist, so no workbook is
        // written.
        if (HasFatalFailure()) return;
        // The expected log traces this order: the leading detail is ignored as row 1, header L1
        // with "Bodega X" is refused as LINEA: 2, and L2 with its detail is inserted as folio
        // L00000002.
        test::writeWorkbook(demo / "lista.xlsx", {line("1"), document("L1", "Bodega X"), line("1"), document("L2"),
                                                  line("2")});
    }
};

TEST_F(SalesListCommandTest, LogOnStdoutKindAndCurrencyByOption) {
    struct Case {
        std::vector<std::string> options;
        Rows stored;  // TIPO_DOCTO, MONEDA_ID
    } cases[] = {
        {{}, {{"P", "1"}}},
        {{"--tipo", "cotizacion", "--moneda", "Euro"}, {{"C", "3"}}},
    };
    // Both cases insert folio L00000002 into the same company, so the query below also filters on
    // TIPO_DOCTO to find only the row of the current run.
    for (const Case& c : cases) {
        std::vector<std::string> args{"importar", "lista-ventas", "lista.xlsx"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        Result r = run(args);
        EXPECT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // Stdout carries é as the UTF-8 bytes C3 A9, while the log file below holds it as the
        // single ISO-8859-1 byte E9.
        EXPECT_EQ(r.out,
                  "Ignorado\t1\tEl detalle requiere previamente un encabezado del documento.\n"
                  "Ignorado\tLINEA: 2\tAlmac\xC3\xA9n no encontrado\n"
                  "Insertado\tL00000002\tPedido insertado.\nTERMINADO\n");
        EXPECT_EQ(savedLog(), "Ignorado\t1\tEl detalle requiere previamente un encabezado del documento.\n"
                              "Ignorado\tLINEA: 2\tAlmac\xE9n no encontrado\n"
                              "Insertado\tL00000002\tPedido insertado.\nTERMINADO\n");
        EXPECT_EQ(query("SELECT TIPO_DOCTO, MONEDA_ID FROM DOCTOS_VE WHERE FOLIO = 'L00000002' AND TIPO_DOCTO = '" +
                        c.stored[0][0] + "'"),
                  c.stored);
    }
}

TEST_F(SalesListCommandTest, ExitCodes) {
    test::writeWorkbook(demo / "mala.xlsx", {document("M1"), line("1"), document("M2"), line("dos")});
    // Failing runs print this prefix on stderr before the error text, and the cases compare only
    // the end of stderr.
    const std::string failure = "Quorva: Ocurrio un error\n\nError: ";
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;  // the end of stderr
    } cases[] = {
        {{"importar", "lista-ventas", "lista.xlsx", "--tipo", "factura"}, 2, ""},
        {{"importar", "lista-ventas", "lista.xlsx", "--moneda", "Yen"}, 1, failure + "No se ha elegido: Moneda\n"},
        {{"importar", "lista-ventas", "mala.xlsx"}, 1,
         failure + "\"dos\" no es un valor num\xC3\xA9rico v\xC3\xA1lido\n"},
    };
    // An empty expected err matches any stderr, so the "--tipo factura" case checks only exit code
    // 2.
    for (const Case& c : cases) {
        Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << c.args.back() << "\n" << r.err;
        // If stderr is shorter than the expected end, this check fails, and the std::min on the
        // next line keeps substr in range so the comparison reports instead of throwing
        // out_of_range.
        EXPECT_GE(r.err.size(), c.err.size());
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), c.err.size())), c.err) << r.err;
    }
    // No run of this test stored anything: mala.xlsx's M1 is valid but fails with M2, and padded
    // folios such as L00000002 start with L0.
    EXPECT_EQ(query("SELECT COUNT(*) FROM DOCTOS_VE WHERE FOLIO STARTING WITH 'M0' OR FOLIO STARTING WITH 'L0'"),
              (Rows{{"0"}}));
}

TEST_F(SalesListCommandTest, HelpListsTheWindowsOptionsAndTemplates) {
    // Help needs no workbook; each text below must appear somewhere in stdout.
    Result r = cli(demo, {"importar", "lista-ventas", "--help"});
    EXPECT_EQ(r.exit, 0);
    for (const char* text : {"--tipo VALOR", "cotizacion", "--moneda VALOR", "Encabezaso del pedido",
                             "[N] Nombre del Almacén (*)", "Detalle del pedido", "[H] Unidades  (*)",
                             "(*) Campos obligatorios.", "LOG_DOCTO_LST_VENTA.TXT"})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

}  // namespace
}  // namespace velmora

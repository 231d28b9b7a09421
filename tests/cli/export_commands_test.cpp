// velmora-cli exportar venta|lista-ventas|punto-venta as a process: DESTINO answers the
// save dialog, the boxes go to stderr, nothing to stdout, and the exit codes.
#include "tests/cli/cli_runner.h"
#include "tests/documents/export_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::Result;
using test::Rows;

// The exports read documents already present in the demo folder, so no extra setup is needed.
class ExportCommandsTest : public test::DemoFolderTest {};

// Each export answers the save dialog with its DESTINO. It writes the workbook there, leaves
// stdout empty and shows one box on stderr.
TEST_F(ExportCommandsTest, ExportsWriteTheWorkbookAndSayExportado) {
    Result r = run({"exportar", "venta", "venta.xlsx", "--folio", "1", "--tipo", "pedido", "--incluir-encabezado"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Quorva: Exportado...\n");
    const Rows sale = test::readExport(demo / "venta.xlsx", 3);
    ASSERT_EQ(sale.size(), 3u);
    EXPECT_EQ(sale[2], (std::vector<std::string>{"ABA-001", "Café soluble 200 g", "18"}));

    // Equal start and end dates give a one-day period.
    r = run({"exportar", "lista-ventas", "lista.xlsx", "--fecha-inicial", "15/07/2025", "--fecha-final",
             "15/07/2025"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::readExport(demo / "lista.xlsx", 2),
              (Rows{{"", ""}, {"1", "000000001"}, {"1.1", ""}, {"1.1", ""}}));

    // The extension chooses the format.
    r = run({"exportar", "punto-venta", "pv.xls", "--folio", "a1"});
    EXPECT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(test::readExport(demo / "pv.xls", 2).at(1), (std::vector<std::string>{"FER-002", "Desarmador de cruz 6 pulgadas"}));
}

// Stops print an exact box text and exit 1. Usage errors exit 2 and point to the help.
TEST_F(ExportCommandsTest, ExitCodesOfStopsAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;
    };
    const std::vector<Case> cases{
        {{"exportar", "venta", "x.xlsx"}, 1, "Se cancela el proceso por no escribir un folio\n"},
        {{"exportar", "venta", "x.xlsx", "--folio", "1"},
         1,
         "Quorva: No existe registro con el folio y tipo de de documento seleccionado.\n"},
        {{"exportar", "punto-venta", "x.xlsx", "--folio", "A1", "--tipo", "devolucion-venta"},
         1,
         "Quorva: No existe registro con el folio y tipo de de documento seleccionado.\n"},
        {{"exportar", "lista-ventas", "x.xlsx", "--tipo", "cotizacion", "--fecha-inicial", "01/01/2025"},
         1,
         "Quorva: No existe registro del periodo y tipo de documento seleccionado.\n"},
        {{"exportar", "venta", "x.xlsx", "--folio", "1", "--tipo", "nota"}, 2, ""},
        {{"exportar", "venta", "x.xlsx", "--folio", "ABCDEFGHIJ"}, 2, ""},
        {{"exportar", "lista-ventas", "x.xlsx", "--fecha-final", "31/02/2025"}, 2, ""},
        {{"exportar", "punto-venta", "x.xlsx", "--incluir-componentes"}, 2, ""},
        {{"exportar", "compra", "x.xlsx"}, 2, ""},
    };
    for (const Case& c : cases) {
        // The trace adds the argument count to tell apart cases that share a command.
        SCOPED_TRACE(c.args[1] + " " + std::to_string(c.args.size()));
        Result r = run(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // For stops the whole of stderr must match. For usage errors only the pointer to
        // velmora-cli --help is required.
        if (c.exit == 1) {
            EXPECT_EQ(r.err, c.err);
        } else {
            EXPECT_NE(r.err.find("velmora-cli --help"), std::string::npos) << r.err;
        }
        EXPECT_EQ(r.out, "");
        // No run may leave x.xlsx behind. Because all cases share that name, a file written by one
        // case would also fail every case after it.
        EXPECT_FALSE(std::filesystem::exists(demo / "x.xlsx"));
    }
}

// Each export's help must show its option names next to the window words, and the general help
// must list the export names.
TEST_F(ExportCommandsTest, HelpListsTheWindowsWords) {
    Result r = test::cli(demo, {"exportar", "venta", "--help"});
    EXPECT_EQ(r.exit, 0);
    for (const char* word : {"--folio", "--tipo", "devolucion-remisiones", "\"Devolución de remisiones\"",
                             "--incluir-encabezado", "Incluir |Folio|Fecha|Clave Cliente|Cliente|%Dscto Extra|",
                             "--incluir-componentes", "Incluir los componentes del juego"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    r = test::cli(demo, {"exportar", "lista-ventas", "--help"});
    for (const char* word : {"--fecha-inicial", "Periodo", "--fecha-final", "cotizacion", "pedido"})
        EXPECT_NE(r.out.find(word), std::string::npos) << word;
    r = test::cli(demo, {"--help"});
    EXPECT_NE(r.out.find("Exportaciones: venta lista-ventas punto-venta"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace velmora

// velmora-cli leer: the region row count, then the region's rows as tab-joined texts.
#include <gtest/gtest.h>

#include <sstream>

#include "cli/leer.h"
#include "package.h"
#include "sheet/spreadsheet.h"
#include "tests/support/build_paths.h"

using namespace velmora::sheet;
using namespace velmora::sheet::test;

namespace {

TEST(LeerCommand, PrintsTheRegionAsTheLoadersSeeIt) {
    // The expected texts hold a decimal point and dd/MM/yyyy dates, so they only match under those
    // regional settings.
    if (Regional::current().decimal != '.' || Regional::current().shortDate != "dd/MM/yyyy")
        GTEST_SKIP() << "needs the default regional settings";
    std::ostringstream out, err;
    EXPECT_EQ(velmora::cli::runLeer(std::string(velmora::test::paths::fixtures) + "/sample.xlsx", out, err), 0);
    // The first line is the region's row count, 4 here (the header plus three data rows). Each row
    // follows as its cell texts joined by tabs.
    EXPECT_EQ(out.str(),
              "4\n"
              "Clave\tNombre\tPrecio\tFecha\tActivo\tDoble\tTexto\tError\n"
              "00123\tCamión ñandú\t12\t25/12/2024\tVERDADERO\t24\t00123-X\t#DIV/0!\n"
              "A-1\t con espacios  \t0.3\t31/01/2024\tFALSO\t0.6\trico negrita fin\t#N/A\n"
              "B7\tNúmero grande\t1234567.891\t15/06/1999\tVERDADERO\t-1E-06\t1E+20\tB7\n");
    EXPECT_EQ(err.str(), "");
}

TEST(LeerCommand, FailureGoesToErrWithExitOne) {
    std::ostringstream out, err;
    // A missing file makes the command return 1 and write nothing to `out`.
    EXPECT_EQ(velmora::cli::runLeer("/no/existe.xlsx", out, err), 1);
    EXPECT_EQ(out.str(), "");
    // Only this fragment of the error text is checked, so anything that follows it, such as the
    // path, may vary.
    EXPECT_NE(err.str().find("Ocurrio un error\r\rError: No se puede abrir"), std::string::npos) << err.str();
}

}  // namespace

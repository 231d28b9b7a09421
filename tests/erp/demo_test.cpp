/*
 * Tests erp::createDemo, which builds a demo folder under a root path. The tests check the list of
 * files it returns and query the databases it creates, through a helper that opens a fresh
 * attachment and transaction for each query. They also read the profile XML it writes and open its
 * sample workbooks with the spreadsheet reader. The last test checks how a folder that already
 * exists is treated, depending on the second argument.
 */
#include "data/fb.h"
#include "erp/demo.h"
#include "sheet/spreadsheet.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Signs in as the given user and returns the first column of the first row, so it suits
// single-value queries such as COUNT(*) or MAX; the attachment, transaction and statement end when
// the function returns.
std::int64_t countRows(const fs::path& file, const std::string& sql, const std::string& user = "SYSDBA") {
    db::Attachment attachment;
    attachment.connect(test::localSettings(file, user));
    db::Transaction tr(attachment);
    tr.start();
    db::Statement query(attachment, sql);
    query.openFirst(tr);
    return query.asInt64(std::size_t{0});
}

// Reads the whole file into one string, so a test can search it or compare it exactly.
std::string readFile(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Demo, CreatesConfigurationCompaniesAndProfile) {
    test::TempFolder folder;
    fs::path root = folder / "demo";
    // The second argument is false, which the last test shows makes createDemo throw when the
    // folder already holds other files.
    erp::DemoSummary summary = erp::createDemo(root, false);
    // three databases, the profile, the places workbooks, an example for each of the other 26
    // loads and imports with two pictures, the plan and its 8 workbooks
    ASSERT_EQ(summary.files.size(), 44u);
    for (const fs::path& file : summary.files) EXPECT_TRUE(fs::exists(file)) << file;
    // The plan file comes last in the returned list.
    EXPECT_EQ(summary.files.back(), root / "Plan" / "plan.txt");

    fs::path config = root / "System" / "Config.fdb";
    EXPECT_EQ(countRows(config, "SELECT COUNT(*) FROM EMPRESAS WHERE NOMBRE_CORTO IN ('DEMO', 'PRUEBAS')"), 2);
    EXPECT_EQ(countRows(config, "SELECT COUNT(*) FROM USUARIOS WHERE NOMBRE = 'ADMIN' AND ACCESO_EMPRESAS = 'T'"), 1);
    EXPECT_GE(countRows(config, "SELECT COUNT(*) FROM EMPRESAS_USUARIOS"), 1);

    // Sample catalogs, readable by a user who signs in with the ERP's role.
    EXPECT_GT(countRows(root / "DEMO.fdb", "SELECT COUNT(*) FROM ARTICULOS", "CAPTURISTA"), 5);
    EXPECT_GT(countRows(root / "DEMO.fdb", "SELECT COUNT(*) FROM CLIENTES"), 3);
    // This is the same version the erp tests expect of a fresh company database.
    EXPECT_EQ(countRows(root / "PRUEBAS.fdb", "SELECT MAX(VERSION_DB) FROM VERSIONES_DB"), 1265);
    // A company fresh from the ERP: its taxes, no article or client yet.
    EXPECT_EQ(countRows(root / "PRUEBAS.fdb", "SELECT COUNT(*) FROM IMPUESTOS"), 2);
    EXPECT_EQ(countRows(root / "PRUEBAS.fdb", "SELECT COUNT(*) FROM ARTICULOS"), 0);

    std::string profile = readFile(root / "Microsip" / "ProgramData.xml");
    EXPECT_NE(profile.find("<Conexiones>"), std::string::npos);
    EXPECT_NE(profile.find("<Demo>"), std::string::npos);
    // Appending an empty path adds a trailing separator, so the profile must name the root ending
    // in one, for example ".../demo/".
    EXPECT_NE(profile.find("<Directorio_de_datos>" + (root / "").string() + "</Directorio_de_datos>"),
              std::string::npos)
        << profile;
}

TEST(Demo, SampleWorkbooksHoldTheirRows) {
    test::TempFolder folder;
    erp::createDemo(folder / "demo", false);
    for (const char* name : {"paises.xlsx", "estados.xlsx", "ciudades.xlsx"}) {
        sheet::Spreadsheet book;
        book.OpenWorkbook((folder / "demo" / "Libros" / name).string());
        // Each places workbook must have five rows in its region and text in column A of row 2.
        EXPECT_EQ(book.RegionRowCount(), 5) << name;
        EXPECT_FALSE(book.CellText("A", 2).empty()) << name;
    }
}

TEST(Demo, AnExistingFolderIsLeftAloneUnlessReplaced) {
    test::TempFolder folder;
    fs::path root = folder / "demo";
    fs::create_directories(root);
    // A file of the user's own makes the folder non-empty before createDemo runs.
    std::ofstream(root / "mio.txt") << "datos del usuario";
    EXPECT_THROW(erp::createDemo(root, false), db::Error);
    EXPECT_FALSE(fs::exists(root / "DEMO.fdb"));

    // With true it writes into the occupied folder, and a second run over its own output must also
    // succeed; mio.txt must keep its contents.
    erp::createDemo(root, true);
    erp::createDemo(root, true);  // again over its own files
    EXPECT_TRUE(fs::exists(root / "DEMO.fdb"));
    EXPECT_EQ(readFile(root / "mio.txt"), "datos del usuario");
}

}  // namespace
}  // namespace velmora

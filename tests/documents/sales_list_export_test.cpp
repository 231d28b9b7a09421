// "Exportar Ventas Lista" on copies of the demo company: the program's procedure created
// before every export, the rows of a period in date and folio order, the lines without
// kit components, the script refused for a user without grant rights, an empty period.
#include "documents/sales_list_export.h"
#include "tests/documents/export_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using documents::SalesListExportWindow;
using test::Rows;
using test::Shown;

const Shown kExported{"Exportado...", "Quorva", Icon::Information};

class SalesListExportTest : public test::ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        window.FormShow();
        window.dFechaInicial = {2025, 8, 1};
        window.dFechaFinal = {2025, 8, 31};
    }
    Rows exported() { return test::readExport(target(), 14); }
    bool procedureExists() {
        return count("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'QUORVA_EXP_PEDIDO'") == 1;
    }
    // A period of August: orders on its first and last days, two on one day in folio
    // order, and documents that stay out.
    void addPeriod() {
        add({900, "P", "000000010", "2025-08-15", "P", "Descripción del pedido", "P", "2.5"});
        addLine(901, 900, "BEB-001", 200, "96", "30.1724", "5, 0, 0", "N", "Entregar en el andén 3");
        addLine(902, 900, "DES-001", 222, "1", "250", "0, 0, 0", "J");
        addLine(903, 900, "ABA-001", 204, "1", "0", "0, 0, 0", "C");
        addLine(904, 900, "", 209, "2", "15.5", "0, 0, 0", "N");
        add({910, "P", "000000020", "2025-08-01"});
        addLine(911, 910, "ABA-010", 207, "4", "12", "0, 0, 0", "N");
        add({920, "P", "A00000001", "2025-08-15", "P", "", "I", "50"});
        addLine(921, 920, "LIM-003", 212, "1", "20", "0, 0, 0", "N");
        add({930, "P", "000000030", "2025-08-31"});  // no lines
        add({940, "P", "000000040", "2025-07-31"});
        add({950, "P", "000000050", "2025-09-01"});
        add({960, "P", "000000060", "2025-08-10", "C"});
        add({970, "C", "000000070", "2025-08-10"});
        execute("UPDATE DOCTOS_VE_DET SET PCTJE_DSCTO = PCTJE_DSCTO_CLI");
    }

    SalesListExportWindow window{dm, port};
};

TEST_F(SalesListExportTest, WindowDefaults) {
    SalesListExportWindow fresh(dm, port);
    EXPECT_EQ(fresh.rDocumento, 1);
    EXPECT_EQ(SalesListExportWindow::kKindItems.at(1).item, std::string("Pedido"));
    window.rDocumento = 0;
    window.FormShow();
    EXPECT_EQ(window.dFechaInicial, sheet::Today());
    EXPECT_EQ(window.dFechaFinal, sheet::Today());
    EXPECT_EQ(window.rDocumento, 0) << "the kind keeps its last choice";
}

TEST_F(SalesListExportTest, PendingDocumentsOfThePeriodInDateAndFolioOrder) {
    addPeriod();
    ASSERT_FALSE(procedureExists());
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    EXPECT_TRUE(procedureExists());
    EXPECT_EQ(port.messages, std::vector<Shown>{kExported});

    const std::string client = "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.";
    const std::string seller = "María Fernanda Garza";
    const std::string store = "Almacén general";
    const Rows expected{
        std::vector<std::string>(14, ""),
        {"1", "000000020", "01/08/2025", "C0001", client, seller, "", "100", "16", "P", "0", "", "", store},
        {"1.1", "", "", "ABA-010", "Atún en agua 140 g", "", "", "4", "12", "", "0", "", "", ""},
        {"1", "000000010", "15/08/2025", "C0001", client, seller, "Descripción del pedido", "100", "16", "P", "2.5", "", "",
         store},
        {"1.1", "", "", "BEB-001", "Refresco de cola 2 L", "", "Entregar en el andén 3", "96", "30.1724", "", "5", "",
         "", ""},
        {"1.1", "", "", "DES-001", "Despensa básica familiar", "", "", "1", "250", "", "0", "", "", ""},
        {"1.1", "", "", "", "Frijoles refritos 430 g", "", "", "2", "15.5", "", "0", "", "", ""},
        {"1", "A00000001", "15/08/2025", "C0001", client, seller, "", "100", "16", "I", "50", "", "", store},
        {"1.1", "", "", "LIM-003", "Cloro 950 ml", "", "", "1", "20", "", "0", "", "", ""},
        {"1", "000000030", "31/08/2025", "C0001", client, seller, "", "100", "16", "P", "0", "", "", store},
    };
    EXPECT_EQ(exported(), expected);
}

// Keys keep their leading zeros in the workbook: the client's on a document row, the
// article's on a line row.
TEST_F(SalesListExportTest, KeysStayTexts) {
    execute("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, ESTATUS) "
            "VALUES (900, 'P', 'B00000001', '2025-08-05', '00123', 503, 'P')");
    addLine(901, 900, "00456", 202, "1", "9");
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    const Rows rows = exported();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][3], "00123");
    EXPECT_EQ(rows[2][3], "00456");
}

// The procedure is never seen among the relations, so the script replaces it each time:
// a procedure changed in between is put back.
TEST_F(SalesListExportTest, ScriptRunsBeforeEveryExport) {
    addPeriod();
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    execute("ALTER PROCEDURE QUORVA_EXP_PEDIDO (V_FECHA_INICIAL DATE, V_FECHA_FINAL DATE, V_TIPO CHAR(1)) RETURNS "
            "(A VARCHAR(3), B VARCHAR(9), C DATE, D VARCHAR(21), E VARCHAR(200), F VARCHAR(50), G BLOB SUB_TYPE 0, "
            "H NUMERIC(18,6), I NUMERIC(18,6), J VARCHAR(1), K NUMERIC(18,6), L DATE, M VARCHAR(20), N VARCHAR(50)) "
            "AS BEGIN END");
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    EXPECT_EQ(exported().size(), 10u);
}

TEST_F(SalesListExportTest, EmptyPeriodOrKindWritesNothing) {
    addPeriod();
    const Shown empty{"No existe registro del periodo y tipo de documento seleccionado.", "Quorva", Icon::Warning};
    window.rDocumento = 0;  // "Cotización": only 000000070, on the 10th
    window.dFechaInicial = window.dFechaFinal = {2025, 8, 11};
    EXPECT_EQ(window.btnImportarClick(), DownloadResult::Stopped);
    window.rDocumento = 1;
    window.dFechaInicial = window.dFechaFinal = {2025, 8, 10};  // only the cancelled order
    EXPECT_EQ(window.btnImportarClick(), DownloadResult::Stopped);
    EXPECT_EQ(port.messages, (std::vector<Shown>{empty, empty}));
    EXPECT_FALSE(std::filesystem::exists(target()));

    window.rDocumento = 0;
    ASSERT_EQ(window.btnImportarClick(), DownloadResult::Saved);
    EXPECT_EQ(exported().at(1).at(1), "000000070");
}

TEST_F(SalesListExportTest, StopsWithoutKindOrTarget) {
    window.rDocumento = -1;
    EXPECT_EQ(window.btnImportarClick(), DownloadResult::Stopped);
    window.rDocumento = 1;
    port.saveFiles.clear();
    EXPECT_EQ(window.btnImportarClick(), DownloadResult::NoTarget);
    EXPECT_EQ(port.messages,
              (std::vector<Shown>{{"Se cancela el proceso por no seleccionar una tipo de documento.", "", Icon::Information},
                                  {"Se cancela el proceso por no seleccionar una ruta valida", "", Icon::Information}}));
    EXPECT_TRUE(procedureExists()) << "the procedure is installed before the kind is looked at";
}

// A user of the ERP's role may create procedures but not grant table rights: the script
// fails at its first GRANT, its creation is rolled back and no workbook is written.
TEST_F(SalesListExportTest, UserWithoutGrantRightsGetsTheScriptsFailure) {
    addPeriod();
    dm.connectCompany(test::localSettings(folder / "DEMO.fdb", "PEDRO"));
    try {
        window.btnImportarClick();
        FAIL() << "the script ran";
    } catch (const db::Error& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("GRANT SELECT ON DOCTOS_VE TO PROCEDURE QUORVA_EXP_PEDIDO"), std::string::npos) << text;
    }
    EXPECT_FALSE(procedureExists());
    EXPECT_TRUE(port.saveDialogs.empty());
    EXPECT_FALSE(std::filesystem::exists(target()));
}

TEST_F(SalesListExportTest, CancelFlagRaisedBeforeStopsAfterTheFirstRow) {
    addPeriod();
    cancelFlag().raise();
    EXPECT_EQ(window.btnImportarClick(), DownloadResult::Cancelled);
    EXPECT_EQ(port.messages, (std::vector<Shown>{{"CANCELADO", "EXPORTACION", Icon::Information}}));
    EXPECT_FALSE(std::filesystem::exists(target()));
}

}  // namespace
}  // namespace velmora

// The sales list export writes what the sales list import reads: a hand-written list
// imported as orders, their period exported, that workbook imported back. As orders again
// every document is a duplicate and nothing is stored; as quotations every document comes
// back with the same client, key, salesperson, warehouse, date, discount and lines, and
// its own export equals the first on A to K and N.
#include "documents/sales_list_export.h"
#include "documents/sales_list_import.h"
#include "tests/documents/commercial_fixture.h"
#include "tests/documents/export_fixture.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using documents::ImportResult;
using documents::SalesListExportWindow;
using documents::SalesListWindow;
using test::Rows;
using Lines = std::vector<std::string>;

class SalesListRoundTripTest : public test::CommercialTest<SalesListWindow> {
protected:
    void SetUp() override {
        CommercialTest::SetUp();
        port.saveFiles["Guardar archivo como..."] = target().string();
        exporter.FormShow();
        exporter.dFechaInicial = {2025, 8, 1};
        exporter.dFechaFinal = {2025, 8, 31};
    }
    std::filesystem::path target() const { return folder / "exportado.xlsx"; }

    Rows exportKind(int kind) {
        exporter.rDocumento = kind;
        EXPECT_EQ(exporter.btnImportarClick(), DownloadResult::Saved);
        return test::readExport(target(), 14);
    }
    ImportResult importExport(SalesListWindow::Type type) {
        window.cboTipo = type;
        window.edRuta = target().string();
        lines.clear();
        return window.btnImportarClick();
    }
    // What must survive the trip, per document of a kind, in date and folio order.
    Rows headers(const char* type) {
        return query("SELECT FOLIO, FECHA, CLIENTE_ID, CLAVE_CLIENTE, VENDEDOR_ID, ALMACEN_ID, TIPO_DSCTO, "
                     "DSCTO_PCTJE, DSCTO_IMPORTE, IMPORTE_NETO, TOTAL_IMPUESTOS FROM DOCTOS_VE "
                     "WHERE FECHA BETWEEN '2025-08-01' AND '2025-08-31' AND TIPO_DOCTO = '" + std::string(type) +
                     "' ORDER BY FECHA, FOLIO");
    }
    Rows documentLines(const char* type) {
        return query("SELECT V.FOLIO, D.CLAVE_ARTICULO, D.ARTICULO_ID, D.UNIDADES, D.PRECIO_UNITARIO, D.PCTJE_DSCTO, "
                     "D.PCTJE_DSCTO_CLI, D.DSCTO_ART, D.PRECIO_TOTAL_NETO, D.ROL, D.NOTAS FROM DOCTOS_VE_DET D "
                     "JOIN DOCTOS_VE V ON V.DOCTO_VE_ID = D.DOCTO_VE_ID "
                     "WHERE V.FECHA BETWEEN '2025-08-01' AND '2025-08-31' AND V.TIPO_DOCTO = '" + std::string(type) +
                     "' ORDER BY V.FECHA, V.FOLIO, D.DOCTO_VE_DET_ID");
    }
    // Columns A to K and N of every row.
    static Rows compared(Rows rows) {
        for (auto& r : rows) r.erase(r.begin() + 11, r.begin() + 13);
        return rows;
    }

    SalesListExportWindow exporter{dm, port};
};

TEST_F(SalesListRoundTripTest, ExportedListImportsBackAsTheOtherKindAndOnlyAsIt) {
    const std::string norte = "COMERCIALIZADORA DEL NORTE, S.A. DE C.V.";
    auto doc = [](std::string folio, std::string date, std::string key, std::string client, std::string seller,
                  std::string kind, std::string discount, std::string warehouse) {
        return std::vector<std::string>{"1",  folio, date, key, client, seller, "", "", "", kind, discount, "",
                                        "OC-9", warehouse};
    };
    auto line = [](std::string key, std::string name, std::string units, std::string price, std::string discount,
                   std::string note = "") {
        return std::vector<std::string>{"1.1", "", "", key, name, "", note, units, price, "", discount, "", "", ""};
    };
    const Rows list{
        doc("S7", "05/08/2025", "CNORTE", norte, "José Luis Hernández", "P", "2.5", "Almacén Guadalajara"),
        line("'00123", "Refresco de cola 2 L", "3", "30.5", "5", "Entregar en el andén 3 (frágil)"),
        line("DES-001", "Despensa básica familiar", "2", "250", "0"),
        line("", "Cloro 950 ml", "2", "", ""),
        line("ABA-010", "Atún en agua 140 g", "1", "0", "0"),
        doc("21", "01/08/2025", "", "ABARROTES DOÑA LUPITA", "", "I", "50", "Almacén general"),
        line("ABA-010", "Atún en agua 140 g", "4", "12", "10"),
        doc("22", "31/08/2025", "C0000", "PÚBLICO EN GENERAL", "Ana Sofía Ramírez", "P", "0", "Almacén general"),
    };
    ASSERT_EQ(import(list), ImportResult::Completed);
    ASSERT_EQ(headers("P").size(), 3u);
    const Rows orders = headers("P");
    const Rows orderLines = documentLines("P");

    const Rows first = exportKind(1);
    ASSERT_EQ(first.size(), 9u);  // an empty row 1, three documents, five lines
    EXPECT_EQ(first[0], std::vector<std::string>(14, ""));
    EXPECT_EQ(first[4][3], "00123");
    EXPECT_EQ(first[4][6], "Entregar en el andén 3 (frágil)");

    // As orders again: every document is already registered, its lines pass silently.
    const auto documents = count("SELECT COUNT(*) FROM DOCTOS_VE");
    const auto allLines = count("SELECT COUNT(*) FROM DOCTOS_VE_DET");
    ASSERT_EQ(importExport(SalesListWindow::Order), ImportResult::Completed);
    EXPECT_EQ(lines, (Lines{"Ignorado\tLINEA: 2\tEl folio ya esta registrado",
                            "Ignorado\tLINEA: 4\tEl folio ya esta registrado",
                            "Ignorado\tLINEA: 9\tEl folio ya esta registrado", "TERMINADO"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_VE"), documents);
    EXPECT_EQ(count("SELECT COUNT(*) FROM DOCTOS_VE_DET"), allLines);

    // As quotations: the same documents, kit components included.
    ASSERT_EQ(importExport(SalesListWindow::Quotation), ImportResult::Completed);
    EXPECT_EQ(lines, (Lines{"Insertado\t000000021\tPedido insertado.", "Insertado\tS00000007\tPedido insertado.",
                            "Insertado\t000000022\tPedido insertado.", "TERMINADO"}));
    EXPECT_EQ(headers("C"), orders);
    EXPECT_EQ(documentLines("C"), orderLines);
    EXPECT_EQ(compared(exportKind(0)), compared(first));
}

}  // namespace
}  // namespace velmora

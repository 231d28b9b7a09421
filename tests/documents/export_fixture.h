// The document exports on copies of the demo company: the save dialog answered with a
// file of the test's folder, sales and point-of-sale documents added by the test, and
// the exported workbook read back the way the sales list import reads it.
#pragma once

#include "data/tdm.h"
#include "sheet/spreadsheet.h"
#include "tests/support/company_fixture.h"

#include <filesystem>
#include <string>

namespace velmora::test {

// The cells of a workbook's region (rows as RegionRowCount gives them), `columns` wide
// from A: what a loader reading that workbook sees.
inline Rows readExport(const std::filesystem::path& file, int columns) {
    sheet::Spreadsheet book;
    book.OpenWorkbook(file.string());
    Rows rows;
    for (int r = 1; r <= book.RegionRowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < columns; ++c) row.push_back(book.CellText(std::string(1, static_cast<char>('A' + c)), r));
        rows.push_back(row);
    }
    book.QuitSpreadsheet();
    return rows;
}

class ExportTest : public DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        cancelFlag().lower();
        port.saveFiles["Guardar archivo como..."] = target().string();
    }
    void TearDown() override { cancelFlag().lower(); }

    std::filesystem::path target() const { return folder / "exportado.xlsx"; }

    // A sales document of client 501 in warehouse 19 with salesperson 480.
    struct SalesDocument {
        int id;
        std::string kind;
        std::string folio;
        std::string date = "2025-07-15";
        std::string status = "P";
        std::string description = "";
        std::string discountKind = "P";
        std::string discount = "0";
    };
    void add(const SalesDocument& d) {
        execute("INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, ALMACEN_ID, "
                "VENDEDOR_ID, ESTATUS, TIPO_DSCTO, DSCTO_PCTJE, DSCTO_IMPORTE, DESCRIPCION, IMPORTE_NETO, "
                "TOTAL_IMPUESTOS) VALUES (" +
                std::to_string(d.id) + ", '" + d.kind + "', '" + d.folio + "', '" + d.date + "', 'C0001', 501, 19, "
                "480, '" + d.status + "', '" + d.discountKind + "', " + (d.discountKind == "P" ? d.discount : "0") +
                ", " + (d.discountKind == "P" ? "0" : d.discount) + ", " +
                (d.description.empty() ? "NULL" : "'" + d.description + "'") + ", 100, 16)");
    }
    // A line: key, article, units, price, client, volume and promotion discounts, role, note.
    void addLine(int id, int document, const std::string& key, int article, const std::string& units,
                 const std::string& price, const std::string& discounts = "0, 0, 0", const std::string& role = "N",
                 const std::string& note = "") {
        execute("INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO, ARTICULO_ID, UNIDADES, "
                "PRECIO_UNITARIO, PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO, ROL, NOTAS) VALUES (" +
                std::to_string(id) + ", " + std::to_string(document) + ", " +
                (key.empty() ? "NULL" : "'" + key + "'") + ", " + std::to_string(article) + ", " + units + ", " +
                price + ", " + discounts + ", '" + role + "', " + (note.empty() ? "NULL" : "'" + note + "'") + ")");
    }
};

}  // namespace velmora::test

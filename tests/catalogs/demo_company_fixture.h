// Article tab tests run on a copy of the demo company (its articles, keys, price
// lists, warehouses and levels), made once per test program.
#pragma once

#include "erp/creator.h"
#include "sheet/load_log.h"
#include "tests/support/company_fixture.h"

#include <string>
#include <vector>

namespace velmora::test {

class DemoCompanyTest : public CompanyTest {
protected:
    void SetUp() override { dm.connectCompany(localSettings(demoCompany())); }

    std::string workbook(const Rows& rows, const std::string& name = "libro.xlsx") {
        return writeWorkbook(folder / name, rows);
    }
    // Runs a statement on its own committed transaction (test set-up: DDL, documents).
    void execute(const std::string& sql) {
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::executeImmediate(tr, sql);
        tr.commit();
    }
    std::string value(const std::string& sql) { return query(sql).at(0).at(0); }

private:
    std::filesystem::path demoCompany() {
        static TempFolder templates;
        static const std::filesystem::path original = [] {
            std::filesystem::path file = templates / "demo.fdb";
            erp::createCompanyDatabase(file, {"demo_company"});
            return file;
        }();
        std::filesystem::path copy = folder / "DEMO.fdb";
        std::filesystem::copy_file(original, copy);
        return copy;
    }
};

const Shown kFinishedBox{"TERMINADO", "EXPORTACION", Icon::Information};
const Shown kExported{"Exportado...", "Quorva", Icon::Information};

}  // namespace velmora::test

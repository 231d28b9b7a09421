// A test with a fresh company database open in the data module, a scripted port and a
// load log, plus workbook helpers.
#pragma once

#include "data/tdm.h"
#include "frame/load_log.h"
#include "tests/support/scripted_port.h"
#include "tests/support/testdb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {

using Rows = std::vector<std::vector<std::string>>;

// Writes the rows from A1 into a new workbook (.xlsx or .xls by extension).
std::string writeWorkbook(const std::filesystem::path& file, const Rows& rows);

// The region of a workbook as the loaders see it.
Rows readWorkbook(const std::filesystem::path& file);

// Rows of a query on a transaction of its own, as texts.
Rows queryRows(db::Attachment& attachment, const std::string& sql);

class CompanyTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Rows of a query on a separate transaction, as texts.
    Rows query(const std::string& sql);
    std::int64_t count(const std::string& sql);

    TempFolder folder;
    Tdm dm;
    ScriptedPort port;
    LoadLog log;
};

// A test on its own copy of the demo company (made once per test program).
class DemoCompanyTest : public CompanyTest {
protected:
    void SetUp() override;

    std::string workbook(const Rows& rows, const std::string& name = "libro.xlsx");
    // A fresh copy of the demo company in place of the open one: a second run from the same start.
    void reopenDemoCompany();
    // Runs a statement on its own committed transaction (test set-up: DDL, documents).
    void execute(const std::string& sql);
    // The first column of the first row, or "<sin filas>".
    std::string value(const std::string& sql);
};

}  // namespace velmora::test

// A test with a fresh company database open in the data module, a scripted port and a
// load log, plus workbook helpers.
#pragma once

#include "data/tdm.h"
#include "sheet/load_log.h"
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

}  // namespace velmora::test

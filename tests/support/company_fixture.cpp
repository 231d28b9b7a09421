/*
 * Implements the company fixtures and their workbook and query helpers. CompanyTest::SetUp
 * connects the data module to a per-test copy of the shared company template, and
 * DemoCompanyTest::SetUp connects it to a copy of the demo template named DEMO.fdb. query, count
 * and value all read through queryRows on the open connection, with each cell as text. Workbooks
 * go through sheet::Spreadsheet: they are written as one block from A1 and read back row by row.
 */
#include "tests/support/company_fixture.h"

#include "erp/creator.h"
#include "sheet/spreadsheet.h"

namespace velmora::test {

std::string writeWorkbook(const std::filesystem::path& file, const Rows& rows) {
    sheet::Spreadsheet book;
    book.NewWorkbook();
    int columns = 0;
    // The block is as wide as the longest row, so rows of 2, 5 and 3 cells write five columns.
    for (const auto& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
    book.WriteBlock(static_cast<int>(rows.size()), columns, rows);
    book.SaveWorkbookAs(file.string());
    book.QuitSpreadsheet();
    return file.string();
}

namespace {

// "A" for 0, "Z" for 25, "AA" for 26 ...
std::string columnLetters(int index) {
    std::string letters;
    // Bijective base 26: for index 27, n=28 gives 'B', then n=1 gives 'A', so the result is "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

}  // namespace

Rows readWorkbook(const std::filesystem::path& file) {
    sheet::Spreadsheet book;
    book.OpenWorkbook(file.string());
    Rows rows;
    // Sheet rows are counted from 1 and columns from 0; the columns are turned into letters for
    // CellText.
    for (int r = 1; r <= book.RegionRowCount(); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < book.RegionColumnCount(); ++c) row.push_back(book.CellText(columnLetters(c), r));
        rows.push_back(row);
    }
    book.QuitSpreadsheet();
    return rows;
}

void CompanyTest::SetUp() { dm.connectCompany(localSettings(freshCompany(folder))); }

Rows queryRows(db::Attachment& attachment, const std::string& sql) {
    db::Transaction tr(attachment);
    tr.start();
    db::Statement q(attachment, sql);
    q.open(tr);
    Rows rows;
    while (q.fetch()) {
        std::vector<std::string> row;
        for (std::size_t i = 0; i < q.columnCount(); ++i) row.push_back(q.asString(i));
        rows.push_back(row);
    }
    return rows;
}

Rows CompanyTest::query(const std::string& sql) { return queryRows(dm.fdConexion, sql); }

// Returns the first cell of the first row as a number; at() throws when the query returns no rows.
std::int64_t CompanyTest::count(const std::string& sql) { return std::stoll(query(sql).at(0).at(0)); }

namespace {

std::filesystem::path demoCompanyCopy(const TempFolder& folder) {
    std::filesystem::path copy = folder / "DEMO.fdb";
    std::filesystem::copy_file(demoCompanyTemplate(), copy);
    return copy;
}

}  // namespace

void DemoCompanyTest::SetUp() { dm.connectCompany(localSettings(demoCompanyCopy(folder))); }

void DemoCompanyTest::reopenDemoCompany() {
    dm.disconnectCompany();
    // The old file must go before the new copy, because copy_file without overwrite fails when the
    // target exists.
    std::filesystem::remove(folder / "DEMO.fdb");
    dm.connectCompany(localSettings(demoCompanyCopy(folder)));
}

std::string DemoCompanyTest::workbook(const Rows& rows, const std::string& name) {
    return writeWorkbook(folder / name, rows);
}

void DemoCompanyTest::execute(const std::string& sql) {
    db::Transaction tr(dm.fdConexion);
    tr.start();
    db::executeImmediate(tr, sql);
    tr.commit();
}

std::string DemoCompanyTest::value(const std::string& sql) {
    Rows rows = query(sql);
    return rows.empty() ? "<sin filas>" : rows.at(0).at(0);
}

}  // namespace velmora::test

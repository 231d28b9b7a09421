// A purchase or sales document window on a copy of the demo company, shown once, with
// every log line kept as it comes and the log file it saves.
#pragma once

#include "data/platform.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "frame/log_files.h"
#include "tests/support/company_fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

using documents::ImportResult;

template <typename Window>
class CommercialTest : public DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        std::filesystem::remove(logFile());
        window.mLog.onLine([this](const std::string& line) { lines.push_back(line); });
        window.FormShow();
    }

    ImportResult import(const Rows& rows) {
        window.edRuta = workbook(rows);
        lines.clear();
        return window.btnImportarClick();
    }

    std::filesystem::path logFile() const { return platform::writableProgramFolder() / window.settings().logName; }
    // The log file's lines, back in UTF-8.
    std::vector<std::string> savedLines() const {
        std::ifstream in(logFile(), std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        std::vector<std::string> out;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return out;
    }
    static std::vector<std::string> inCodePage(const std::vector<std::string>& utf8) {
        std::vector<std::string> out;
        for (const std::string& line : utf8) out.push_back(toWindows1252(line));
        return out;
    }
    std::string stock(int article, int warehouse) {
        return value("SELECT CAST(EXISTENCIA AS INTEGER) FROM EXIVAL_ART(" + std::to_string(article) + ", " +
                     std::to_string(warehouse) + ", NULL, 'N')");
    }

    Window window{dm, port};
    std::vector<std::string> lines;  // the lines of the last run
};

}  // namespace velmora::test

// A document window on a copy of the demo company, with its log lines kept as they come
// (the exit window clears its box after a completed run) and the log files it saves.
#pragma once

#include "data/platform.h"
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "frame/log_files.h"
#include "tests/support/company_fixture.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

using documents::ImportResult;

template <typename Window>
class InventoryTest : public DemoCompanyTest {
protected:
    void SetUp() override {
        DemoCompanyTest::SetUp();
        std::filesystem::remove(logFile());
        window.mLog.onLine([this](const std::string& line) { lines.push_back(line); });
        window.IniciarControles();
    }

    ImportResult import(const Rows& rows, bool header = false) {
        window.edRuta = workbook(rows);
        window.cheEncabezado = header;
        return window.btnCargarArticuloClick();
    }

    std::filesystem::path logFile() const {
        return platform::writableProgramFolder() / window.settings().logName;
    }
    // The log file's lines, as written (system code page, CR LF).
    std::vector<std::string> savedLines() const {
        std::vector<std::string> out;
        std::ifstream in(logFile(), std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        const std::string text = read.str();
        for (std::size_t start = 0; start < text.size();) {
            std::size_t end = text.find("\r\n", start);
            out.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return out;
    }
    // Lines as the log file holds them.
    static std::vector<std::string> inCodePage(const std::vector<std::string>& utf8) {
        std::vector<std::string> out;
        for (const std::string& line : utf8) out.push_back(toWindows1252(line));
        return out;
    }
    // Stock of an article in a warehouse today, as the ERP reports it.
    std::string stock(int article, int warehouse) {
        return value("SELECT CAST(EXISTENCIA AS INTEGER) FROM EXIVAL_ART(" + std::to_string(article) + ", " +
                     std::to_string(warehouse) + ", NULL, 'N')");
    }
    // A procedure of the ERP replaced by one that raises.
    void breakProcedure(const std::string& name) {
        execute("CREATE EXCEPTION EX_PRUEBA 'Falla de prueba del ERP'");
        execute("ALTER PROCEDURE " + name + " (V_DOCTO_IN_ID INTEGER) AS BEGIN EXCEPTION EX_PRUEBA; END");
    }
    std::int64_t documents() { return count("SELECT COUNT(*) FROM DOCTOS_IN"); }
    std::int64_t lineCount() { return count("SELECT COUNT(*) FROM DOCTOS_IN_DET"); }

    Window window{dm, port};
    std::vector<std::string> lines;  // every line the log got
};

}  // namespace velmora::test

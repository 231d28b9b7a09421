// Loads run with batching off (VELMORA_LOTE=0) and on, into two copies of the demo company:
// the same logs and messages, and the same rows in every table they write.
#pragma once

#include "tests/catalogs/article_load_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

class BatchingTest : public ArticleLoadTest {
protected:
    void TearDown() override { unsetenv("VELMORA_LOTE"); }

    // The result, log lines and messages of a run, added to `outcome`; the log and messages are emptied.
    void keep(std::vector<std::string>& outcome, RunResult result) {
        outcome.push_back("resultado " + std::to_string(static_cast<int>(result)));
        for (const std::string& line : log.lines()) outcome.push_back(line);
        for (const auto& shown : port.messages) outcome.push_back(shown.caption + ": " + shown.text);
        port.messages.clear();
    }

    // The rows of a query, less the columns the server's clock fills (creation and change times).
    Rows withoutClock(const std::string& sql) {
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Statement select(dm.fdConexion, sql);
        select.open(tr);
        Rows rows;
        while (select.fetch()) {
            rows.emplace_back();
            for (std::size_t i = 0; i < select.columnCount(); ++i)
                if (select.columnName(i).rfind("FECHA_HORA", 0) != 0)
                    rows.back().push_back(select.isNull(i) ? "<null>" : select.asString(i));
        }
        return rows;
    }

    // The first row that differs, rather than two whole tables.
    static void expectSameRows(const Rows& batched, const Rows& rowByRow, const std::string& table) {
        EXPECT_EQ(batched.size(), rowByRow.size()) << table;
        for (std::size_t i = 0; i < std::min(batched.size(), rowByRow.size()); ++i)
            if (batched[i] != rowByRow[i]) {
                ADD_FAILURE() << table << ": row " << i << " differs";
                EXPECT_EQ(batched[i], rowByRow[i]);
                return;
            }
    }

    // `loads` over the demo company row by row, then over an untouched copy in batches: the
    // same outcome, and the same rows in each table `tables` selects (none of them empty).
    void expectBatchesWriteAsRowByRow(const std::function<std::vector<std::string>()>& loads,
                                      const std::vector<std::string>& tables) {
        dm.disconnectCompany();
        const std::filesystem::path batched = folder / "LOTE.fdb";
        std::filesystem::copy_file(folder / "DEMO.fdb", batched);
        dm.connectCompany(localSettings(folder / "DEMO.fdb"));
        auto written = [&] {
            std::vector<Rows> all;
            for (const std::string& sql : tables) all.push_back(withoutClock(sql));
            return all;
        };

        setenv("VELMORA_LOTE", "0", 1);
        const std::vector<std::string> rowByRow = loads();
        const std::vector<Rows> rowByRowTables = written();

        unsetenv("VELMORA_LOTE");
        dm.connectCompany(localSettings(batched));
        const std::vector<std::string> inBatches = loads();
        const std::vector<Rows> batchedTables = written();

        EXPECT_EQ(inBatches, rowByRow);
        ASSERT_EQ(batchedTables.size(), rowByRowTables.size());
        for (std::size_t t = 0; t < tables.size(); ++t) {
            expectSameRows(batchedTables[t], rowByRowTables[t], tables[t]);
            EXPECT_FALSE(batchedTables[t].empty()) << tables[t];
        }
    }
};

}  // namespace velmora::test

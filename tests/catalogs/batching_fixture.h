// Loads run with batching off (VELMORA_LOTE=0) and on, into two copies of the demo company:
// the same logs and messages, and the same rows in every table they write.
#pragma once

#include "tests/catalogs/article_load_fixture.h"
#include "tests/support/batching_comparison.h"
#include "tests/support/latency_proxy.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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

    // The rows of a query, less the columns the clock fills (creation and change times).
    Rows withoutClock(const std::string& sql) { return rowsWithoutClock(dm.fdConexion, sql); }

    // The demo company reopened through a latency proxy (no added delay, counting round
    // trips) in front of the private server; nothing when ./test.sh started no server.
    std::unique_ptr<LatencyProxy> reopenThroughProxy() {
        const char* server = std::getenv("VELMORA_TEST_FB_SERVER");
        const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
        if (!server || !*server) return nullptr;
        dm.disconnectCompany();
        // The server runs as its own user: it must be able to open the file.
        std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
        std::filesystem::permissions(folder / "DEMO.fdb", std::filesystem::perms::all);
        auto proxy = std::make_unique<LatencyProxy>(serverPort(server), std::chrono::microseconds(0));
        proxy->runInBackground();
        dm.connectCompany({(folder / "DEMO.fdb").string(), "SYSDBA", password ? password : "", "0", proxy->address(), "0"});
        return proxy;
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
        const ComparedRuns runs = compareBatching(dm, folder, loads, tables);
        EXPECT_EQ(runs.batched, runs.rowByRow);
        ASSERT_EQ(runs.batchedTables.size(), runs.rowByRowTables.size());
        for (std::size_t t = 0; t < tables.size(); ++t) {
            expectSameRows(runs.batchedTables[t], runs.rowByRowTables[t], tables[t]);
            EXPECT_FALSE(runs.batchedTables[t].empty()) << tables[t];
        }
    }
};

}  // namespace velmora::test

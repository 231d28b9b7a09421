// Inserts sent in batches must leave exactly what row-by-row inserts leave. A comparison
// runs the same work on two copies of the demo company, first with batching off
// (VELMORA_LOTE=0), then on, and keeps what each run logged and showed and every table it
// wrote, row by row, less the columns the clock fills.
//
//     const test::ComparedRuns runs = test::compareBatching(dm, folder, [&] { return loadAll(); }, kTables);
//     test::expectSameRuns(runs);
#pragma once

#include "data/tdm.h"
#include "tests/support/company_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace velmora::test {

// The rows of a query, less the columns the server's or the program's clock fills
// (FECHA_HORA..., HORA): two runs a moment apart differ there and nowhere else.
inline Rows rowsWithoutClock(db::Attachment& attachment, const std::string& sql) {
    db::Transaction tr(attachment);
    tr.start();
    db::Statement select(attachment, sql);
    select.open(tr);
    Rows rows;
    while (select.fetch()) {
        rows.emplace_back();
        for (std::size_t i = 0; i < select.columnCount(); ++i) {
            const std::string name = select.columnName(i);
            if (name.rfind("FECHA_HORA", 0) == 0 || name == "HORA") continue;
            rows.back().push_back(select.isNull(i) ? "<null>" : select.asString(i));
        }
    }
    return rows;
}

struct ComparedRuns {
    std::vector<std::string> rowByRow, batched;             // what each run logged and showed
    std::vector<Rows> rowByRowTables, batchedTables;        // each query of `tables`, in order
    std::vector<std::string> tables;
};

// `work` runs on the demo company copy open in `dm` (folder / "DEMO.fdb") with batching
// off, then on a fresh copy of it with batching on; VELMORA_LOTE is unset afterwards.
inline ComparedRuns compareBatching(Tdm& dm, const TempFolder& folder,
                                    const std::function<std::vector<std::string>()>& work,
                                    const std::vector<std::string>& tables) {
    dm.disconnectCompany();
    const std::filesystem::path batched = folder / "LOTE.fdb";
    std::filesystem::copy_file(folder / "DEMO.fdb", batched, std::filesystem::copy_options::overwrite_existing);
    ComparedRuns runs;
    runs.tables = tables;
    auto read = [&](std::vector<Rows>& into) {
        for (const std::string& sql : tables) into.push_back(rowsWithoutClock(dm.fdConexion, sql));
    };
    setenv("VELMORA_LOTE", "0", 1);
    dm.connectCompany(localSettings(folder / "DEMO.fdb"));
    runs.rowByRow = work();
    read(runs.rowByRowTables);
    dm.disconnectCompany();

    unsetenv("VELMORA_LOTE");
    dm.connectCompany(localSettings(batched));
    runs.batched = work();
    read(runs.batchedTables);
    return runs;
}

// Same logs and messages, same rows in every table, and every table written by the work.
inline void expectSameRuns(const ComparedRuns& runs) {
    EXPECT_EQ(runs.batched, runs.rowByRow);
    ASSERT_EQ(runs.batchedTables.size(), runs.rowByRowTables.size());
    for (std::size_t t = 0; t < runs.tables.size(); ++t) {
        EXPECT_EQ(runs.batchedTables[t], runs.rowByRowTables[t]) << runs.tables[t];
        EXPECT_FALSE(runs.batchedTables[t].empty()) << runs.tables[t];
    }
}

}  // namespace velmora::test

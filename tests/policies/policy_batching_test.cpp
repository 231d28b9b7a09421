// The five policy loads with batching off and on: new policies, updates of stored ones
// with and without purging their detail, rows repeated and rows not found, all leave the
// same rows in every policy table and the same logs and messages.
#include "tests/policies/policy_fixture.h"
#include "tests/support/batching_comparison.h"

namespace velmora {
namespace {

using test::PolicyKind;
using test::Rows;

class PolicyBatchingTest : public test::PolicyTest {
protected:
    // Every stored article as a row of the kind, after its own two rows; the first article
    // again (stored by then), and one no catalog holds.
    Rows rowsOf(const PolicyKind& kind) {
        Rows rows = kind.validRows;
        if (kind.label == "cliente") {
            for (const auto& client : query("SELECT NOMBRE FROM CLIENTES ORDER BY CLIENTE_ID"))
                rows.push_back({"C", "", client[0], "Mayoreo", "DESCUENTO MAYORISTAS"});
            for (const char* type : {"MAYORISTA", "MINORISTA", "NADIE"})
                rows.push_back({"T", "", type, "Distribuidor", "DESCUENTO MAYORISTAS"});
            rows.push_back({"C", "C0003", "Sin ese nombre", "Mayoreo", "DESCUENTO MAYORISTAS"});
        } else {
            int i = 0;
            for (const auto& article : query("SELECT NOMBRE FROM ARTICULOS ORDER BY ARTICULO_ID")) {
                std::vector<std::string> row = kind.validRows[0];
                row[2] = article[0];
                if (kind.label == "volumen") row[5] = std::to_string(10 + 5 * (i++ % 2));
                rows.push_back(row);
            }
            rows.push_back(kind.validRows[0]);
            for (const char* line : {"REFRESCOS", "Ninguna"}) {
                std::vector<std::string> row = kind.validRows[0];
                row[0] = "L";
                row[2] = line;
                rows.push_back(row);
            }
        }
        std::vector<std::string> missing = kind.validRows[0];
        missing[2] = "No existe en el catálogo";
        rows.push_back(missing);
        return rows;
    }

    std::vector<std::string> loadAll(const std::vector<PolicyKind>& kinds) {
        std::vector<std::string> outcome;
        for (const PolicyKind& kind : kinds) {
            const Rows rows = rowsOf(kind);
            for (const auto& [name, update, purge] : {std::tuple{std::string("LOTE ") + kind.label, false, false},
                                                      std::tuple{kind.existing, true, false},
                                                      std::tuple{std::string("LOTE ") + kind.label, true, true}}) {
                const RunResult result = kind.run(dm, port, log, request(rows, name, update, purge));
                outcome.push_back(kind.label + " " + name + ": " + std::to_string(static_cast<int>(result)));
                for (const std::string& line : log.lines()) outcome.push_back(line);
                for (const auto& shown : port.messages) outcome.push_back(shown.caption + ": " + shown.text);
                port.messages.clear();
            }
        }
        return outcome;
    }
};

TEST_F(PolicyBatchingTest, BatchedPolicyLoadsWriteWhatRowByRowLoadsWrite) {
    const std::vector<PolicyKind> kinds = test::policyKinds();
    std::vector<std::string> tables;
    for (const PolicyKind& kind : kinds) {
        tables.push_back("SELECT * FROM " + kind.headerTable + " ORDER BY 1");
        for (const std::string& table : kind.detailTables) tables.push_back("SELECT * FROM " + table + " ORDER BY 1");
    }
    const test::ComparedRuns runs = test::compareBatching(dm, folder, [&] { return loadAll(kinds); }, tables);
    test::expectSameRuns(runs);
    // The runs did their work: each new policy holds its rows.
    for (const PolicyKind& kind : kinds) EXPECT_GT(details(kind, "LOTE " + kind.label), 3) << kind.label;
}

}  // namespace
}  // namespace velmora

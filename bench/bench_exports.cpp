// The sales list export ("Exportar Ventas Lista") of a period of 1,000 pending orders of
// 10 lines each (11,000 rows: the script, the procedure's rows read to the end, the workbook)
// through its window, against the procedure's select through the data layer alone (the
// same rows fetched and read, blobs included, nothing written).
#include "data/script.h"
#include "documents/sales_list_export.h"
#include "erp/creator.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kOrders = 1000;
constexpr int kLinesPerOrder = 10;
// The row count the procedure must return for the period: 1,000 × (10 + 1) = 11,000, checked by
// the data-layer run.
constexpr int kRows = kOrders * (kLinesPerOrder + 1);

fs::path folder() { return bench::scratchFolder("velmora-bench-exports"); }

// The demo company with the period's orders, their lines and the procedure; made once.
const fs::path& company() {
    // Built once and used directly by all three benchmarks, with no per-run copy.
    static const fs::path file = [] {
        fs::path f = folder() / "original.fdb";
        erp::createCompanyDatabase(f, {"demo_company"});
        db::Attachment attachment;
        attachment.connect(bench::localSettings(f));
        db::Transaction tr(attachment);
        tr.start();
        db::Statement order(attachment,
                            "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, "
                            "ALMACEN_ID, VENDEDOR_ID, ESTATUS, TIPO_DSCTO, DSCTO_PCTJE, DESCRIPCION, IMPORTE_NETO, "
                            "TOTAL_IMPUESTOS) VALUES (:ID, 'P', :FOLIO, :FECHA, 'C0001', 501, 19, 480, 'P', 'P', 2, "
                            "'Pedido de la semana', 1000, 160)");
        db::Statement line(attachment,
                           "INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO, ARTICULO_ID, "
                           "UNIDADES, PRECIO_UNITARIO, PCTJE_DSCTO, ROL, NOTAS) VALUES (-1, :D, :K, :A, :U, :P, 5, "
                           "'N', :NOTAS)");
        const char* keys[] = {"BEB-001", "BEB-002", "BEB-010", "BEB-011", "ABA-001",
                              "ABA-002", "ABA-003", "ABA-010", "ABA-011", "ABA-012"};
        for (int o = 0; o < kOrders; ++o) {
            // Order 30 gets id 100030, folio B10000030 and day 1 + 30 % 28 = 3, so every order
            // falls in the 1 to 31 August period queried below.
            const int id = 100000 + o;
            order.set("ID", id).set("FOLIO", "B" + std::to_string(10000000 + o)).set("FECHA", db::Date{2025, 8, 1 + o % 28});
            order.execute(tr);
            for (int l = 0; l < kLinesPerOrder; ++l) {
                // Units cycle from 1 to 9 and the price grows with the line, from 10.5 to 19.5.
                line.set("D", id).set("K", keys[l]).set("A", 200 + l).set("U", 1 + (o + l) % 9).set("P", 10.5 + l);
                line.set("NOTAS", l % 3 == 0 ? std::optional<std::string>("Entregar en el andén " + std::to_string(l))
                                             : std::nullopt);
                line.execute(tr);
            }
        }
        tr.commit();
        // The procedure's script runs after the orders are committed.
        db::runScript(attachment, documents::kExportaPedido);
        return f;
    }();
    return file;
}

// The save dialog answers the benchmark's target.
class TargetPort : public bench::SilentPort {
public:
    // Every save dialog gets the same target file in the scratch folder.
    std::optional<std::string> chooseSaveFile(const FileChoice&) override { return (folder() / "lista.xlsx").string(); }
};

void BM_ProcedureThroughDataLayer(benchmark::State& state) {
    // Connected once outside the loop, so only the query is timed.
    Tdm dm;
    dm.connectCompany(bench::localSettings(company()));
    std::size_t bytes = 0;
    for (auto _ : state) {
        db::Transaction tr(dm.fdConexion);
        tr.start();
        // Prepared inside the loop, so each iteration also pays for the prepare.
        db::Statement select(dm.fdConexion, "SELECT * FROM QUORVA_EXP_PEDIDO(:F_INICIAL, :F_FINAL, :C_TIPO) ");
        select.set("F_INICIAL", db::Date{2025, 8, 1}).set("F_FINAL", db::Date{2025, 8, 31}).set("C_TIPO", "P");
        select.open(tr);
        int rows = 0;
        while (select.fetch()) {
            // Each column is read as text and its size summed, so no fetched value goes unread;
            // DoNotOptimize keeps the sum alive.
            for (std::size_t i = 0; i < select.columnCount(); ++i) bytes += select.asString(i).size();
            ++rows;
        }
        // Any count other than 11,000 marks the run as an error.
        if (rows != kRows) state.SkipWithError("unexpected row count");
        tr.commit();
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The script the window runs before every export, which the select alone does not have.
void BM_ScriptAlone(benchmark::State& state) {
    Tdm dm;
    dm.connectCompany(bench::localSettings(company()));
    // Times the script alone, run again on the same database each iteration.
    for (auto _ : state) db::runScript(dm.fdConexion, documents::kExportaPedido);
}

void BM_SalesListExportThroughWindow(benchmark::State& state) {
    Tdm dm;
    dm.connectCompany(bench::localSettings(company()));
    TargetPort port;
    double peak = 0;
    for (auto _ : state) {
        // A new window each iteration, with only the period set.
        documents::SalesListExportWindow window(dm, port);
        window.dFechaInicial = {2025, 8, 1};
        window.dFechaFinal = {2025, 8, 31};
        bench::resetPeakMemory();
        // Any result but Saved marks the run as failed.
        if (window.btnImportarClick() != DownloadResult::Saved) state.SkipWithError("the export failed");
        peak = bench::peakMemoryMb();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
}

}  // namespace

// Three fixed iterations each, reported in milliseconds.
BENCHMARK(BM_ProcedureThroughDataLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptAlone)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesListExportThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

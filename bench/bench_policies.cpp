// Loading a promotion policy of 50,000 article rows ("Pol. Dscto. Promo": every article
// found by its name, a price list named in D) through the row loader from a workbook,
// against the same lookups and inserts through the data layer alone.
#include "erp/creator.h"
#include "policies/policy_steps.h"
#include "policies/promotion.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// Articles and workbook rows alike: row n names article n, so every row finds exactly one article.
constexpr int kRows = 50000;
const char* kList = "Precio de lista";  // PRECIO_EMPRESA_ID 42 of every company

// Set by the data-layer benchmark, registered first, and read by the row loader's to report its
// ratio; while it is zero no ratio is reported.
double dataLayerSeconds = 0;  // the data layer's run, for the ratio

using bench::SilentPort;

std::string nameOf(int article) { return "Artículo en promoción número " + std::to_string(article); }

// A to E of one row.
std::vector<std::string> promotionCells(int row) { return {"A", "", nameOf(row), kList, "12.5"}; }

fs::path folder() { return bench::scratchFolder("velmora-bench-policies"); }

// The reference company with the articles; made once and copied for each run.
fs::path freshCompany() {
    // Runs once: a new company with kRows articles named by nameOf, committed in one transaction;
    // each call then hands back a fresh copy.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::Transaction tr(attachment);
        tr.start();
        db::Statement article(attachment, "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, :NOMBRE)");
        for (int a = 0; a < kRows; ++a) article.set("NOMBRE", nameOf(a)).execute(tr);
        tr.commit();
        return file;
    }();
    return bench::runCopy(original, folder());
}

const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int row = 0; row < kRows; ++row) rows.push_back(promotionCells(row));
        return bench::writeWorkbook(folder() / "promocion.xlsx", kRows, 5, std::move(rows));
    }();
    return path;
}

void BM_PromotionThroughDataLayer(benchmark::State& state) {
    using policies::sqlLines;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        state.ResumeTiming();
        // Timed with its own clock as well, so the ratio compares the same stretch as the row
        // loader's.
        auto start = std::chrono::steady_clock::now();
        db::Transaction& tr = dm.fdPoliticasTrans;
        tr.restart();
        // The header carries discount 5, the same value the row loader gets as generalDiscount.
        db::Statement header(dm.fdConexion, "INSERT INTO POLITICAS_DSCTOS_PROMOCION (POLITICA_DSCTO_PROMO_ID, NOMBRE, "
                                            "DESCUENTO) VALUES (:ID, :NOMBRE, 5)");
        db::Statement list(dm.fdConexion, policies::kPriceListByName);
        db::Statement byName(dm.fdConexion, "SELECT * FROM ARTICULOS WHERE NOMBRE =:NOMBRE ");
        db::Statement existing(dm.fdConexion,
                               sqlLines({"SELECT * FROM DSCTOS_PROMO_ARTS ",
                                         "WHERE POLITICA_DSCTO_PROMO_ID = :POLITICA_DSCTO_PROMO_ID ",
                                         "AND ARTICULO_ID = :ARTICULO_ID"}));
        db::Statement insert(dm.fdConexion,
                             "INSERT INTO DSCTOS_PROMO_ARTS (DSCTO_PROMO_ART_ID, POLITICA_DSCTO_PROMO_ID, "
                             "CLAVE_ARTICULO, ARTICULO_ID, PRECIO_EMPRESA_ID, DESCUENTO) VALUES (-1, :POLITICA, "
                             ":CLAVE_ARTICULO, :ARTICULO_ID, :PRECIO_EMPRESA_ID, :DESCUENTO)");
        // The policy id comes first, since every detail row and the existing-row test are keyed on
        // it.
        const std::int64_t policy = dm.nextCatalogId(tr);
        header.set("ID", policy).set("NOMBRE", "BENCH").execute(tr);
        // Per row: price list by name (0 when not found), article by name (0 when not found), then
        // a test for that article already in this policy; only a new pair is inserted with
        // discount 12.5. With unique names none repeats, so all 50,000 go in.
        for (int row = 0; row < kRows; ++row) {
            const std::vector<std::string> cells = promotionCells(row);
            list.set("c_nombre", cells[3]);
            const std::int64_t listId = list.openFirst(tr) ? list.asInt64("PRECIO_EMPRESA_ID") : 0;
            list.close();
            byName.set("NOMBRE", cells[2]);
            const std::int64_t article = byName.openFirst(tr) ? byName.asInt64("ARTICULO_ID") : 0;
            byName.close();
            existing.set("POLITICA_DSCTO_PROMO_ID", policy).set("ARTICULO_ID", article);
            const bool found = existing.openFirst(tr);
            existing.close();
            if (found) continue;
            insert.set("POLITICA", policy)
                .set("CLAVE_ARTICULO", cells[1])
                .set("ARTICULO_ID", article)
                .set("PRECIO_EMPRESA_ID", listId)
                .set("DESCUENTO", 12.5)
                .execute(tr);
        }
        tr.commit();
        // Taken after the commit, so the ratio includes it.
        dataLayerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_PromotionThroughRowLoader(benchmark::State& state) {
    const std::string& path = workbook();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        policies::PromotionOptions options;
        options.policy = {path, "BENCH", false, false};
        options.allLists = true;
        // The same 5 the data-layer header stores.
        options.generalDiscount = "5";
        // Peak memory is reset while timing is paused, so peak_MB reflects the highest use from
        // here to the end of the load.
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        if (policies::loadPromotionPolicy(dm, port, log, options) != RunResult::Completed)
            state.SkipWithError("the load failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = bench::peakMemoryMb();
        // The header line, one line per inserted article, "TERMINADO": every row stored.
        if (log.lines().size() != kRows + 2) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
    // Seconds here over seconds through the data layer: 6 s against 4 s gives 1.5.
    if (dataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / dataLayerSeconds;
}

// Single iterations, since each one needs a fresh company and a 50,000-row load.
BENCHMARK(BM_PromotionThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PromotionThroughRowLoader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

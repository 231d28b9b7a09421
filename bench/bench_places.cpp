// Loading 100,000 cities (state lookup, duplicate test, key, insert per row) through the
// row loader from a workbook, against the same statements through the data layer alone.
#include "catalogs/partners/places.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// Rows to load; each gets one city whose name and key carry its index, so no two rows repeat.
constexpr int kCities = 100000;
// States the cities are spread over; stateName cycles through them by i % kStates, so row 33 names
// "Estado 1".
constexpr int kStates = 32;

using bench::SilentPort;

std::string stateName(int i) { return "Estado " + std::to_string(i % kStates); }
std::string cityName(int i) { return "Ciudad número " + std::to_string(i); }

fs::path folder() { return bench::scratchFolder("velmora-bench-places"); }

// A company with one country and its states, made once and copied for each run.
fs::path freshCompany() {
    // Built once per process on the first call: a new company, one country, then kStates states
    // bound to the country id the country insert returns. Every later call only copies this file,
    // so each run starts without the cities of the run before.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::Transaction tr(attachment);
        tr.start();
        db::Statement country(attachment,
                              "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (-1, 'Bench', 'B') RETURNING PAIS_ID");
        country.execute(tr);
        db::Statement state(attachment,
                            "INSERT INTO ESTADOS (ESTADO_ID, NOMBRE, NOMBRE_ABREV, PAIS_ID) VALUES (-1, :N, 'E', :P)");
        for (int i = 0; i < kStates; ++i) state.set("N", stateName(i)).set("P", country.asInt64("PAIS_ID")).execute(tr);
        tr.commit();
        return file;
    }();
    return bench::runCopy(original, folder());
}

const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int i = 0; i < kCities; ++i) rows.push_back({cityName(i), "C" + std::to_string(i), stateName(i)});
        return bench::writeWorkbook(folder() / "ciudades.xlsx", kCities, 3, std::move(rows));
    }();
    return path;
}

void BM_CitiesThroughRowLoader(benchmark::State& state) {
    // Fetched before the loop so that writing the workbook, on the first call, stays outside the
    // timed part.
    const std::string& path = workbook();
    for (auto _ : state) {
        // Connecting to a new copy is paused out of the time; only the load itself is measured.
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        state.ResumeTiming();
        // The loader's port and log are only sinks here; any result other than Completed marks the
        // run as failed.
        if (places::loadCities(dm, port, log, {path, false}) != RunResult::Completed)
            state.SkipWithError("the load failed");
    }
    state.SetItemsProcessed(state.iterations() * kCities);
}

void BM_CitiesThroughDataLayer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        state.ResumeTiming();
        // The data layer's second transaction, restarted before use; every insert of the run
        // shares it until the single commit.
        db::Transaction& tr = dm.fdOtroTrans;
        tr.restart();
        db::Statement states(dm.fdConexion, "SELECT * FROM ESTADOS WHERE NOMBRE = :NOMBRE");
        db::Statement duplicate(dm.fdConexion,
                                "SELECT C.* FROM CIUDADES C LEFT JOIN ESTADOS E ON E.ESTADO_ID = C.ESTADO_ID "
                                "WHERE Upper(C.nombre) = Upper(:CIUDAD) AND Upper(E.nombre) = Upper(:ESTADO)");
        db::Statement insert(dm.fdConexion, "INSERT INTO CIUDADES (CIUDAD_ID, NOMBRE, CLAVE_FISCAL, ESTADO_ID) "
                                            "VALUES (:CIUDAD_ID, :NOMBRE, :CLAVE_FISCAL, :ESTADO_ID)");
        // Per row: read the state id by exact name, test for a city of the same name in a state of
        // the same name ignoring case, and insert only when none is found. On a fresh copy the
        // names are unique, so every row is inserted.
        for (int i = 0; i < kCities; ++i) {
            states.set("NOMBRE", stateName(i));
            states.openFirst(tr);
            std::int64_t stateId = states.asInt64("ESTADO_ID");
            states.close();
            duplicate.set("ESTADO", stateName(i)).set("CIUDAD", cityName(i));
            bool exists = duplicate.openFirst(tr);
            duplicate.close();
            if (exists) continue;
            // Each city takes its id from nextCatalogId in the same transaction, one call per
            // inserted row.
            insert.set("CIUDAD_ID", dm.nextCatalogId(tr))
                .set("NOMBRE", cityName(i))
                .set("CLAVE_FISCAL", "C" + std::to_string(i))
                .set("ESTADO_ID", stateId)
                .execute(tr);
        }
        tr.commit();
    }
    state.SetItemsProcessed(state.iterations() * kCities);
}

// Both run a single iteration in milliseconds, since each iteration needs a fresh company and a
// full 100,000-row load.
BENCHMARK(BM_CitiesThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CitiesThroughRowLoader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

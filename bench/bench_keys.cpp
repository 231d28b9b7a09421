// Loading 100,000 article keys ("Claves artículos": 10,000 articles, half of the rows
// finding theirs by name and half through column A, three roles taking turns, a tenth of
// the keys held by another article so that an "X" is added) through the row loader from a
// workbook, against the same lookups and inserts through the data layer alone.
#include "catalogs/articles/article_keys.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kRows = 100000;
constexpr int kArticles = 10000;
constexpr int kRoles = 3;

// Written by BM_KeysThroughDataLayer after its run and read by BM_KeysThroughRowLoader. The loader
// adds its ratio counter only when this is above zero, so a run filtered to the loader alone
// reports no ratio.
double dataLayerSeconds = 0;  // the data layer's run, for the ratio

using bench::SilentPort;

std::string n(int i) { return std::to_string(i); }
std::string nameOf(int article) { return "Artículo de prueba número " + n(article); }
std::string principalKeyOf(int article) { return "ART-" + n(article); }
std::string roleOf(int row) { return "Rol de prueba " + n(row % kRoles); }
// Every tenth row is taken, which is 10,000 of the 100,000. Each of these keys is stored under
// another article when the company is made.
bool taken(int row) { return row % 10 == 0; }
// Row 20 gives "T-20" and row 21 gives "K-21". Each row's key is unique, and the prefix alone
// tells whether the key is already held.
std::string keyOf(int row) { return (taken(row) ? "T-" : "K-") + n(row); }
// Row 10005 belongs to article 5, so every article gets ten rows.
int articleOf(int row) { return row % kArticles; }
// Even rows name their article; odd rows give a name no article has and its key in A.
bool byName(int row) { return row % 2 == 0; }

// A to F of one row.
std::vector<std::string> keyCells(int row) {
    // Row 3 gives "ART-3", "Sin nombre 3", "Rol de prueba 0", "K-3", "N", "1". Row 10 gives
    // "ART-10", the name of article 10, "Rol de prueba 1" and the taken key "T-10".
    const int article = articleOf(row);
    return {principalKeyOf(article), byName(row) ? nameOf(article) : "Sin nombre " + n(row), roleOf(row), keyOf(row),
            "N", "1"};
}

fs::path folder() { return bench::scratchFolder("velmora-bench-keys"); }

// The reference company with the articles, their principal keys, the three roles and the
// keys other articles already hold; made once and copied for each run.
fs::path freshCompany() {
    // The static lambda runs on the first call only, so the database and its 10,000 articles are
    // built once per process.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::Transaction tr(attachment);
        tr.start();
        db::Statement article(attachment, "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, :NOMBRE) "
                                          "RETURNING ARTICULO_ID");
        db::Statement key(attachment, "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, "
                                      "ROL_CLAVE_ART_ID) VALUES (-1, :CLAVE, :ARTICULO_ID, :ROL)");
        // Generated ids are kept in article order, so ids[a] is the id of article a for the taken
        // keys below.
        std::vector<std::int64_t> ids;
        for (int a = 0; a < kArticles; ++a) {
            article.set("NOMBRE", nameOf(a)).execute(tr);
            ids.push_back(article.asInt64("ARTICULO_ID"));
            key.set("CLAVE", principalKeyOf(a)).set("ARTICULO_ID", ids.back()).set("ROL", 17).execute(tr);
        }
        db::Statement role(attachment, "INSERT INTO ROLES_CLAVES_ARTICULOS (ROL_CLAVE_ART_ID, NOMBRE) VALUES (-1, :N)");
        for (int r = 0; r < kRoles; ++r) role.set("N", roleOf(r)).execute(tr);
        // A taken row's key goes to the next article. Row 20 puts "T-20" under article 21. A taken
        // row is a multiple of ten, so its article is too, at most 9990, and the index stays
        // inside ids.
        for (int row = 0; row < kRows; ++row)
            if (taken(row))
                key.set("CLAVE", keyOf(row)).set("ARTICULO_ID", ids[(articleOf(row) + 1) % kArticles]).set("ROL", 18).execute(tr);
        tr.commit();
        return file;
    }();
    return bench::runCopy(original, folder());
}

const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int row = 0; row < kRows; ++row) rows.push_back(keyCells(row));
        return bench::writeWorkbook(folder() / "claves.xlsx", kRows, 6, std::move(rows));
    }();
    return path;
}

void BM_KeysThroughDataLayer(benchmark::State& state) {
    for (auto _ : state) {
        // Connecting to a fresh copy of the company is left out of the timing, so only the
        // lookups, inserts and commit count.
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        state.ResumeTiming();
        // This is timed apart from the benchmark's own clock so the plain duration can be kept in
        // dataLayerSeconds.
        auto start = std::chrono::steady_clock::now();
        db::Transaction& tr = dm.fdArtTrans;
        tr.restart();
        // Each statement is prepared once here and reused with new parameters for every one of the
        // 100,000 rows.
        db::Statement roles(dm.fdConexion, "select * from roles_claves_articulos r where r.nombre = :c_nombre");
        db::Statement byName(dm.fdConexion, "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE");
        db::Statement byKey(dm.fdConexion, "SELECT * FROM claves_articulos where CLAVE_ARTICULO = :CLAVE_ARTICULO");
        db::Statement key(dm.fdConexion, "SELECT * FROM claves_articulos where CLAVE_ARTICULO = :CLAVE_ARTICULO");
        db::Statement insert(dm.fdConexion,
                             "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, ARTICULO_ID, CLAVE_ARTICULO, "
                             "ROL_CLAVE_ART_ID, CONTENIDO_EMPAQUE) VALUES (:CLAVE_ARTICULO_ID, :ARTICULO_ID, "
                             ":CLAVE_ARTICULO, :ROL_CLAVE_ART_ID, :CONTENIDO_EMPAQUE)");
        std::vector<std::int64_t> roleIds;
        // The three role names are turned into ids once. roleIds[r] matches roleOf(r), so
        // roleIds[row % kRoles] below is the role the workbook row names.
        for (int r = 0; r < kRoles; ++r) {
            roles.set("c_nombre", roleOf(r));
            roles.openFirst(tr);
            roleIds.push_back(roles.asInt64("ROL_CLAVE_ART_ID"));
            roles.close();
        }
        for (int row = 0; row < kRows; ++row) {
            const std::vector<std::string> cells = keyCells(row);
            byName.set("NOMBRE", cells[1]);
            // Even rows find their article by name. Odd rows carry "Sin nombre" and fall through
            // to the principal key in column A, which the company stores as "ART-n". article stays
            // 0 when neither lookup matches.
            std::int64_t article = byName.openFirst(tr) ? byName.asInt64("ARTICULO_ID") : 0;
            byName.close();
            if (article == 0) {
                byKey.set("CLAVE_ARTICULO", cells[0]);
                if (byKey.openFirst(tr)) article = byKey.asInt64("ARTICULO_ID");
                byKey.close();
            }
            std::string newKey = cells[3];
            // Appends "X" until no stored key matches. "T-10" is held by article 11, so it becomes
            // "T-10X". An untaken "K-11" is inserted as it stands after one lookup.
            for (;;) {
                key.set("CLAVE_ARTICULO", newKey);
                const bool held = key.openFirst(tr);
                key.close();
                if (!held) break;
                newKey += "X";
            }
            // Each inserted key takes one fresh id through the same transaction.
            insert.set("CLAVE_ARTICULO_ID", dm.nextCatalogId(tr))
                .set("ARTICULO_ID", article)
                .set("CLAVE_ARTICULO", newKey)
                .set("ROL_CLAVE_ART_ID", roleIds[row % kRoles])
                .set("CONTENIDO_EMPAQUE", 1.0)
                .execute(tr);
        }
        // The commit lies inside the timed span.
        tr.commit();
        dataLayerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_KeysThroughRowLoader(benchmark::State& state) {
    const std::string& path = workbook();
    // These keep the last iteration's figures; with Iterations(1) that is the only one.
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        articles::ArticleKeyOptions options;
        // This sets the option for keys already held to Add. The check after the load expects one
        // line for each of the 10,000 taken keys.
        options.sameArticle = articles::SameRoleKey::Add;
        // The peak is reset while timing is paused, so peak_MB covers the load.
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        // A load that does not complete marks the benchmark as errored.
        if (articles::loadArticleKeys(dm, port, log, {path, false}, options) != RunResult::Completed)
            state.SkipWithError("the load failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = bench::peakMemoryMb();
        // One "MODIFICADO" line per taken key, then "TERMINADO": every row stored.
        if (log.lines().size() != kRows / 10 + 1) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
    // A loader taking 6 s against 2 s for the data layer reports 3.0.
    if (dataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / dataLayerSeconds;
}

// Registration order runs the data layer first, so dataLayerSeconds is set when the loader reads
// it. Iterations(1) runs each benchmark exactly once.
BENCHMARK(BM_KeysThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeysThroughRowLoader)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

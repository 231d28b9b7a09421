// Round trips of the catalog downloads against the private test server, through the
// latency proxy (nothing added: it only counts), for two sizes of the article catalog in
// one run. The difference between the sizes gives the trips per 1,000 records; what is
// left at the smaller size is the download's constant (its own reads, the prepares).
//
//     . scripts/fbserver.sh; fbserver_start
//     build/bench/bench_download_trips [SMALL [LARGE]]   # 1,000 and 5,000 articles
//     fbserver_stop
#include "catalogs/articles/article_download.h"
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/articles/sat_keys.h"
#include "data/script.h"
#include "erp/creator.h"
#include "tests/support/latency_proxy.h"

#include "bench/bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

fs::path folder() { return bench::scratchFolder("velmora-bench-download-trips"); }

std::string n(int i) { return std::to_string(i); }

// Cells of article i. The line, group and aisle repeat every 50, 10 and 20 articles, while every
// other cell that carries i is unique.
std::vector<std::string> articleCells(int i) {
    return {"ART-" + n(i), "ALT-" + n(i), "Artículo de prueba número " + n(i), "PIEZA", "CAJA", "12", "N", "S", "N",
            "0.5", "S", "LÍNEA " + n(i % 50), "GRUPO " + n(i % 10), "50202306", "A", "01/01/2025", "Sin causa", "S",
            "16", "116", "100", "N", "MXN", "10", "12", "1.05", "Pasillo " + n(i % 20), "100", "20", "10", "S", "N",
            "5", "365"};
}

// A company holding `articles` articles with keys, prices, reorder data and SAT keys,
// loaded embedded once. The server runs as its own user: it must be able to open it.
fs::path companyWith(int articles) {
    // Each size gets its own database and workbook named after its count, so both sizes sit side
    // by side in the folder.
    fs::path file = folder() / ("articulos-" + n(articles) + ".fdb");
    erp::createCompanyDatabase(file);
    Tdm dm;
    dm.connectCompany(bench::localSettings(file));
    // Adds an IMPUESTOS row with id 100 and a MONEDAS secondary key 'MXN' before the load; both
    // values also appear among the article cells. The trailing COMMIT makes them visible to the
    // load.
    db::runScript(dm.fdConexion,
                  "INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO) "
                  "VALUES (100, 'IVA 16%', 44, 'P', 16);\n"
                  "INSERT INTO CLAVES_CAT_SEC (CLAVE_CAT_SEC_ID, NOMBRE_TABLA, ELEM_ID, CLAVE) "
                  "VALUES (30, 'MONEDAS', 1, 'MXN');\nCOMMIT;\n");
    sheet::TextTable table;
    for (int i = 0; i < articles; ++i) table.push_back(articleCells(i));
    const std::string book = bench::writeWorkbook(folder() / ("articulos-" + n(articles) + ".xlsx"), articles, 34,
                                                  std::move(table));
    bench::SilentPort port;
    LoadLog log;
    articles::ArticleMasterOptions options;
    options.path = book;
    // A failed load is only reported, and the measurement still runs on whatever the company
    // holds.
    if (articles::loadArticles(dm, port, log, options) != RunResult::Completed)
        std::fprintf(stderr, "the article load failed\n");
    dm.disconnectCompany();
    fs::permissions(folder(), fs::perms::all);
    fs::permissions(file, fs::perms::all);
    return file;
}

class TargetPort : public bench::SilentPort {
public:
    // Every download is saved to the same descarga.xlsx in the scratch folder without asking.
    std::optional<std::string> chooseSaveFile(const FileChoice&) override { return (folder() / "descarga.xlsx").string(); }
};

struct Case {
    const char* name;
    std::function<DownloadResult(Tdm&, UserPort&)> run;
};

const articles::WarehouseChoice kWarehouse{19, {2025, 12, 31}, false};

// Each case is one download, run the same way at both sizes. The warehouse and price arguments are
// fixed, so the two measurements differ only in article count.
const Case kCases[] = {
    {"articles", [](Tdm& dm, UserPort& port) { return articles::downloadArticles(dm, port, kWarehouse); }},
    {"stock", [](Tdm& dm, UserPort& port) { return articles::downloadStock(dm, port, kWarehouse); }},
    {"reorder points", [](Tdm& dm, UserPort& port) { return articles::downloadReorderPoints(dm, port, kWarehouse); }},
    {"prices", [](Tdm& dm, UserPort& port) { return articles::downloadPrices(dm, port, {42}); }},
    {"sales factors", [](Tdm& dm, UserPort& port) { return articles::downloadSalesFactors(dm, port); }},
    {"article keys", [](Tdm& dm, UserPort& port) { return articles::downloadArticleKeys(dm, port); }},
    {"particular data", [](Tdm& dm, UserPort& port) { return articles::downloadParticularData(dm, port); }},
    {"SAT keys", [](Tdm& dm, UserPort& port) { return articles::downloadSatKeys(dm, port); }},
};

struct Figures {
    std::uint64_t trips = 0;
    double seconds = 0;
};

// Connects through the proxy's address, so every request to the server is counted. The counter and
// the clock are read only after connecting and before disconnecting, so handshake and teardown
// trips are left out of both figures.
Figures measure(const fs::path& company, const Case& c, const std::string& password, test::LatencyProxy& proxy) {
    Tdm dm;
    dm.connectCompany({company.string(), "SYSDBA", password, "0", proxy.address(), "0"});
    TargetPort port;
    const std::uint64_t before = proxy.roundTrips();
    const auto start = std::chrono::steady_clock::now();
    // A download that is not saved is reported, but its trips and time still count.
    if (c.run(dm, port) != DownloadResult::Saved) std::fprintf(stderr, "%s: not saved\n", c.name);
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    f.trips = proxy.roundTrips() - before;
    dm.disconnectCompany();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const char* address = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    if (!address || !*address) {
        std::fprintf(stderr, "no test server: run `. scripts/fbserver.sh; fbserver_start` first\n");
        return 1;
    }
    // The sizes default to 1,000 and 5,000 articles. Both companies are built embedded before the
    // proxy starts.
    const int small = argc > 1 ? std::atoi(argv[1]) : 1000;
    const int large = argc > 2 ? std::atoi(argv[2]) : 5000;
    const fs::path smallCompany = companyWith(small), largeCompany = companyWith(large);
    test::LatencyProxy proxy(test::serverPort(address), std::chrono::microseconds(0));
    proxy.runInBackground();
    std::printf("| download        | trips, %6d | trips, %6d | per 1,000 records | seconds, %6d |\n", small, large,
                large);
    std::printf("|-----------------|---------------|---------------|-------------------|-----------------|\n");
    for (const Case& c : kCases) {
        const Figures a = measure(smallCompany, c, password ? password : "", proxy);
        const Figures b = measure(largeCompany, c, password ? password : "", proxy);
        // The per-1,000 figure is the slope between the two sizes. With 120 trips at 1,000 and 520
        // at 5,000 it is (520 − 120) × 1000 / 4000 = 100.
        const double perThousand = (double(b.trips) - double(a.trips)) * 1000.0 / (large - small);
        std::printf("| %-15s | %13llu | %13llu | %17.2f | %15.2f |\n", c.name, static_cast<unsigned long long>(a.trips),
                    static_cast<unsigned long long>(b.trips), perThousand, b.seconds);
        // Flushing after each row shows progress while later, larger downloads are still running.
        std::fflush(stdout);
    }
    return 0;
}

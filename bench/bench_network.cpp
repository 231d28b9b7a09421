// The article master load and the price load against the private test server, direct
// and through the latency proxy (0.5 ms and 5 ms added per round trip), each also
// embedded, in one run. Prints one table: time, round trips per row and the ratio of the
// time per row to the embedded load's.
//
//     . scripts/fbserver.sh; fbserver_start
//     build/bench/bench_network [ROWS [SLOW_ROWS]]   # 20,000 rows; SLOW_ROWS for the 5 ms runs
//     fbserver_stop
//
// VELMORA_LOTE=0 in the environment measures the loads with batched inserts switched off.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/partners/places.h"
#include "data/script.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"
#include "tests/support/latency_proxy.h"

#include "bench/bench_support.h"
#include "bench/network_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::bench::network;

constexpr int kLines = 50;
constexpr int kGroups = 10;

fs::path folder() { return bench::scratchFolder("velmora-bench-network"); }

std::string n(int i) { return std::to_string(i); }

// A to AH of one article: every column filled, lines repeating, 16 % tax, both prices.
std::vector<std::string> articleCells(int i) {
    return {"ART-" + n(i), "ALT-" + n(i), "Artículo de prueba número " + n(i), "PIEZA", "CAJA", "12", "N", "S", "N",
            "0.5", "S", "LÍNEA " + n(i % kLines), "GRUPO " + n(i % kGroups), "50202306", "A", "01/01/2025",
            "Sin causa", "S", "16", "116", "100", "N", "MXN", "10", "12", "1.05", "Pasillo " + n(i % 20), "100", "20",
            "10", "S", "N", "5", "365"};
}

// A to G of one price: the article by key and name, a list of the company, no currency.
std::vector<std::string> priceCells(int i) {
    return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Precio mayoreo", n(100 + i % 900) + ".50", "10", "12",
            ""};
}

std::string workbook(const char* name, int rows, int columns, std::vector<std::string> (*cells)(int)) {
    sheet::TextTable table;
    for (int i = 0; i < rows; ++i) table.push_back(cells(i));
    return bench::writeWorkbook(folder() / name, rows, columns, std::move(table));
}

// The company every article run starts from: the 16 % tax, the peso's key, a second
// price list. The server runs as its own user: it must be able to open the file.
fs::path emptyCompany() {
    static const fs::path file = [] {
        fs::path f = folder() / "empty.fdb";
        erp::createCompanyDatabase(f);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(f));
        db::runScript(attachment,
                      "INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO) "
                      "VALUES (100, 'IVA 16%', 44, 'P', 16);\n"
                      "INSERT INTO CLAVES_CAT_SEC (CLAVE_CAT_SEC_ID, NOMBRE_TABLA, ELEM_ID, CLAVE) "
                      "VALUES (30, 'MONEDAS', 1, 'MXN');\n"
                      "INSERT INTO PRECIOS_EMPRESA (PRECIO_EMPRESA_ID, NOMBRE, POSICION, MONEDA_ID, USUARIO_ULT_MODIF) "
                      "VALUES (-1, 'Precio mayoreo', 3, 1, 'SYSDBA');\n"
                      "INSERT INTO ALMACENES (ALMACEN_ID, NOMBRE, NOMBRE_ABREV, SUCURSAL_ID, ES_PREDET) "
                      "VALUES (-1, 'Almacén norte', 'NORTE', 1, 'N');\n"
                      "INSERT INTO PAISES (PAIS_ID, NOMBRE, NOMBRE_ABREV) VALUES (900, 'México', 'MX');\n"
                      "INSERT INTO ESTADOS (ESTADO_ID, NOMBRE, NOMBRE_ABREV, PAIS_ID) VALUES (901, 'Jalisco', 'JAL', 900);\n"
                      "COMMIT;\n");
        return f;
    }();
    return file;
}


bool loadArticleRows(Tdm& dm, const std::string& book) {
    bench::SilentPort port;
    LoadLog log;
    articles::ArticleMasterOptions options;
    options.path = book;
    return articles::loadArticles(dm, port, log, options) == RunResult::Completed;
}

bool loadPriceRows(Tdm& dm, const std::string& book) {
    bench::SilentPort port;
    LoadLog log;
    return articles::loadPrices(dm, port, log, {book, false}, {}) == RunResult::Completed;
}

// The company with the articles the price workbook names.
fs::path companyWithArticles(const std::string& articleBook) {
    static const fs::path file = [&] {
        fs::path f = folder() / "articles.fdb";
        fs::copy_file(emptyCompany(), f, fs::copy_options::overwrite_existing);
        Tdm dm;
        dm.connectCompany(bench::localSettings(f));
        if (!loadArticleRows(dm, articleBook)) std::fprintf(stderr, "the article load for the price runs failed\n");
        return f;
    }();
    return file;
}

// The other per-row loads, through a proxy that adds nothing: round trips per row only.
void countPerRowLoads(const fs::path& withArticles, int rows, const Server& server) {
    using Cells = std::vector<std::string> (*)(int);
    struct PerRow {
        const char* name;
        int columns;
        Cells cells;
        bool (*load)(Tdm&, const std::string&);
    };
    static const PerRow loads[] = {
        {"article keys", 6,
         [](int i) -> std::vector<std::string> {
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Código de barras", "BAR-" + n(i), "N", ""};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             articles::ArticleKeyOptions options;
             options.createRole = true;
             return articles::loadArticleKeys(dm, port, log, {book, false}, options) == RunResult::Completed;
         }},
        {"reorder points", 7,
         [](int i) -> std::vector<std::string> {
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Almacén norte", "Anaquel " + n(i % 50), "30",
                     "20", "10"};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadReorderPoints(dm, port, log, {book, false}, {}) == RunResult::Completed;
         }},
        {"sales factors", 4,
         [](int i) -> std::vector<std::string> {
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "S", "1.5"};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadSalesFactors(dm, port, log, {book, false}) == RunResult::Completed;
         }},
        {"countries", 3, [](int i) -> std::vector<std::string> { return {"País " + n(i), "P" + n(i), ""}; },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return places::loadCountries(dm, port, log, {book, false}) == RunResult::Completed;
         }},
        {"states", 4, [](int i) -> std::vector<std::string> { return {"Estado " + n(i), "E", "", "México"}; },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return places::loadStates(dm, port, log, {book, false}) == RunResult::Completed;
         }},
        {"cities", 3, [](int i) -> std::vector<std::string> { return {"Ciudad " + n(i), "", "Jalisco"}; },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return places::loadCities(dm, port, log, {book, false}) == RunResult::Completed;
         }},
    };
    std::printf("\n| per-row load   |   rows | trips/row  |\n|----------------|--------|------------|\n");
    test::LatencyProxy counter(test::serverPort(server.address), std::chrono::microseconds(0));
    counter.runInBackground();
    for (const PerRow& load : loads) {
        const std::string book = workbook((std::string(load.name) + ".xlsx").c_str(), rows, load.columns, load.cells);
        const Figures f = measure(folder(), withArticles, [&](Tdm& dm) { return load.load(dm, book); }, &server, &counter, rows);
        std::printf("| %-14s | %6d | %10s |\n", load.name, rows, std::to_string(*f.tripsPerRow).substr(0, 5).c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Server> found = serverFromEnvironment();
    if (!found) return 1;
    const Server& server = *found;
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int slowRows = argc > 2 ? std::atoi(argv[2]) : rows;
    const char* batching = std::getenv("VELMORA_LOTE");
    std::printf("batched inserts: %s\n\n", batching && std::string(batching) == "0" ? "off" : "on");
    printHeader();

    const std::string articleBook = workbook("articulos.xlsx", rows, 34, articleCells);
    std::string slowArticleBook = slowRows == rows ? articleBook : workbook("articulos-lento.xlsx", slowRows, 34, articleCells);
    run("article master", folder(), emptyCompany(),
        [&](int count) -> Load {
            const std::string book = count == rows ? articleBook : slowArticleBook;
            return [book](Tdm& dm) { return loadArticleRows(dm, book); };
        },
        rows, slowRows, server);

    const fs::path withArticles = companyWithArticles(articleBook);
    const std::string priceBook = workbook("precios.xlsx", rows, 7, priceCells);
    std::string slowPriceBook = slowRows == rows ? priceBook : workbook("precios-lento.xlsx", slowRows, 7, priceCells);
    run("prices", folder(), withArticles,
        [&](int count) -> Load {
            const std::string book = count == rows ? priceBook : slowPriceBook;
            return [book](Tdm& dm) { return loadPriceRows(dm, book); };
        },
        rows, slowRows, server);

    countPerRowLoads(withArticles, std::min(rows, 2000), server);
    return 0;
}

// The article master load and the price load against the private test server, direct
// and through the latency proxy (0.5 ms and 5 ms added per round trip), each also
// embedded, in one run. Prints one table: time, round trips per row and the ratio of the
// time per row to the embedded load's.
//
//     . scripts/fbserver.sh; fbserver_start
//     build/bench/bench_network [ROWS [SLOW_ROWS [LOAD]]]   # 20,000 rows; SLOW_ROWS for the 5 ms runs
//
// The partner and catalog loads run with at most 2,000 rows. LOAD runs only the loads whose
// name holds that text (the article load still runs when a load needs its articles).
//     fbserver_stop
//
// VELMORA_LOTE=0 in the environment measures the loads with batched inserts switched off.
#include "catalogs/articles/article_keys.h"
#include "catalogs/articles/article_master.h"
#include "catalogs/articles/article_taxes.h"
#include "catalogs/articles/classifier_assignment.h"
#include "catalogs/articles/classifiers.h"
#include "catalogs/articles/kits.h"
#include "catalogs/articles/labels.h"
#include "catalogs/articles/particular_data.h"
#include "catalogs/articles/prices.h"
#include "catalogs/articles/reorder.h"
#include "catalogs/articles/sales_factors.h"
#include "catalogs/articles/sat_keys.h"
#include "catalogs/partners/clients.h"
#include "catalogs/partners/places.h"
#include "catalogs/partners/rfc_lco.h"
#include "catalogs/partners/suppliers.h"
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

// Line and group names cycle through 50 and 10 values. Article 57 gets "LÍNEA 7" and "GRUPO 7", so
// the load meets each name many times.
constexpr int kLines = 50;
constexpr int kGroups = 10;

fs::path folder() { return bench::scratchFolder("velmora-bench-network"); }

std::string n(int i) { return std::to_string(i); }

// A to AH of one article: every column filled, lines repeating, 16 % tax, both prices.
std::vector<std::string> articleCells(int i) {
    // The 34 cells cover A to AH. Article 123 gives "ART-123", "ALT-123", "LÍNEA 23", "GRUPO 3"
    // and "Pasillo 3".
    return {"ART-" + n(i), "ALT-" + n(i), "Artículo de prueba número " + n(i), "PIEZA", "CAJA", "12", "N", "S", "N",
            "0.5", "S", "LÍNEA " + n(i % kLines), "GRUPO " + n(i % kGroups), "50202306", "A", "01/01/2025",
            "Sin causa", "S", "16", "116", "100", "N", "MXN", "10", "12", "1.05", "Pasillo " + n(i % 20), "100", "20",
            "10", "S", "N", "5", "365"};
}

// A to G of one price: the article by key and name, a list of the company, no currency.
std::vector<std::string> priceCells(int i) {
    // "Precio mayoreo" is the list emptyCompany inserts. The price for article 1234 is 100 + 334 =
    // 434, written "434.50".
    return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Precio mayoreo", n(100 + i % 900) + ".50", "10", "12",
            ""};
}

// The file takes the given name in the scratch folder, which is why the fast and slow books of one
// load are given different names.
std::string workbook(const char* name, int rows, int columns, std::vector<std::string> (*cells)(int)) {
    sheet::TextTable table;
    for (int i = 0; i < rows; ++i) table.push_back(cells(i));
    return bench::writeWorkbook(folder() / name, rows, columns, std::move(table));
}

// The company every article run starts from: the 16 % tax, the peso's key, a second
// price list. The server runs as its own user: it must be able to open the file.
fs::path emptyCompany() {
    // The static lambda builds the file once per process; later calls return the same path.
    static const fs::path file = [] {
        fs::path f = folder() / "empty.fdb";
        erp::createCompanyDatabase(f);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(f));
        // These insert rows the loads name by text: 'Precio mayoreo' for prices, 'Almacén norte'
        // for reorder points, México and Jalisco for states, cities and partner addresses, and
        // 'IVA 8%' for article taxes. The MARCA_EMPAQUE column is added for the particular data
        // load, then registered as an attribute after a COMMIT that follows the schema change.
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
                      "INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO) "
                      "VALUES (101, 'IVA 8%', 44, 'P', 8);\n"
                      "INSERT INTO CLASIFICADORES_CAT (CLASIFICADOR_ID, NOMBRE, NOMBRE_ABREV, TIPO_OBJETO, "
                      "ES_ETIQUETADOR) VALUES (440, 'Etiquetador de artículos', 'Etiquetas', 'A', TRUE);\n"
                      "COMMIT;\n"
                      "ALTER TABLE LIBRES_ARTICULOS ADD MARCA_EMPAQUE VARCHAR(30);\n"
                      "COMMIT;\n"
                      "INSERT INTO ATRIBUTOS (ATRIBUTO_ID, CLAVE_OBJETO, NOMBRE, NOMBRE_COLUMNA, TIPO, LONGITUD, "
                      "ESCALA, POSICION) VALUES (740, 'ARTICULOS', 'Marca del empaque', 'MARCA_EMPAQUE', 'C', 30, 0, 1);\n"
                      "COMMIT;\n");
        return f;
    }();
    return file;
}


// Returns true only when the load reports Completed; the port and log live for this one call.
bool loadArticleRows(Tdm& dm, const std::string& book) {
    bench::SilentPort port;
    LoadLog log;
    articles::ArticleMasterOptions options;
    options.path = book;
    return articles::loadArticles(dm, port, log, options) == RunResult::Completed;
}

// Works like the article load, with the price options left at their defaults.
bool loadPriceRows(Tdm& dm, const std::string& book) {
    bench::SilentPort port;
    LoadLog log;
    return articles::loadPrices(dm, port, log, {book, false}, {}) == RunResult::Completed;
}

// The company with the articles the price workbook names.
fs::path companyWithArticles(const std::string& articleBook) {
    // The static lambda captures articleBook by reference and runs on the first call only. That
    // call's workbook decides the articles, and later calls get the same file whatever they pass.
    static const fs::path file = [&] {
        fs::path f = folder() / "articles.fdb";
        // Starts from the empty company, overwriting an existing file of that name.
        fs::copy_file(emptyCompany(), f, fs::copy_options::overwrite_existing);
        Tdm dm;
        dm.connectCompany(bench::localSettings(f));
        // A failed load is only reported; the file is still returned and the later runs use it as
        // it is.
        if (!loadArticleRows(dm, articleBook)) std::fprintf(stderr, "the article load for the price runs failed\n");
        return f;
    }();
    return file;
}

// The other per-row loads, through a proxy that adds nothing: round trips per row only.
void countPerRowLoads(const fs::path& withArticles, int rows, const Server& server) {
    using Cells = std::vector<std::string> (*)(int);
    // A plain function pointer is enough because each lambda in the table captures nothing and so
    // converts to one.
    struct PerRow {
        const char* name;
        int columns;
        Cells cells;
        bool (*load)(Tdm&, const std::string&);
    };
    // Static, since nothing in it depends on the row count.
    static const PerRow loads[] = {
        {"article keys", 6,
         [](int i) -> std::vector<std::string> {
             // Barcode keys "BAR-i" under the role name "Código de barras", one per article.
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
             // "Almacén norte" is the warehouse emptyCompany inserts; shelves cycle through 50
             // names.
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
        {"particular data", 4,
         [](int i) -> std::vector<std::string> {
             // Column C names the MARCA_EMPAQUE column that emptyCompany adds to LIBRES_ARTICULOS.
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "MARCA_EMPAQUE", "Marca " + n(i % 40)};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadParticularData(dm, port, log, {book, false}, {}) == RunResult::Completed &&
                    log.lines().size() == 1;  // TERMINADO: every row stored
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
    std::printf("\n| per-row load    |   rows | trips/row  |\n|-----------------|--------|------------|\n");
    // With zero added delay, the proxy only counts the round trips that measure reports as
    // tripsPerRow.
    test::LatencyProxy counter(test::serverPort(server.address), std::chrono::microseconds(0));
    counter.runInBackground();
    for (const PerRow& load : loads) {
        // One workbook per load, named after it, for example "article keys.xlsx".
        const std::string book = workbook((std::string(load.name) + ".xlsx").c_str(), rows, load.columns, load.cells);
        const Figures f = measure(folder(), withArticles, [&](Tdm& dm) { return load.load(dm, book); }, &server, &counter, rows);
        // to_string prints six decimals, so 3.5 trips becomes "3.500000" and is cut to "3.500";
        // 12.25 shows as "12.25".
        std::printf("| %-15s | %6d | %10s |\n", load.name, rows, std::to_string(*f.tripsPerRow).substr(0, 5).c_str());
        // Flushing per line shows each figure as soon as its load ends, also when stdout goes to a
        // file or pipe and is fully buffered.
        std::fflush(stdout);
    }
}

// A to AJ of a new client with its address: catalogs and cities repeating.
std::vector<std::string> clientCells(int i) {
    // The 36 cells cover A to AJ. Terms, types, zones, collectors and sellers cycle through ten
    // names and cities through 50, all in Jalisco, México.
    return {"CLI-" + n(i), "CLA-" + n(i), "Cliente de prueba " + n(i), "Contacto uno", "Contacto dos", "XAXX010101000",
            "15000.5", "Plazo " + n(i % 10), "Tipo " + n(i % 10), "Zona " + n(i % 10), "Cobrador " + n(i % 10),
            "Vendedor " + n(i % 10), "S", "N", "N", "S", "S", "N", "Avenida Reforma", "120", "B", "Centro", "Zapopan",
            "Junto al parque", "Ciudad " + n(i % 50), "Jalisco", "", "México", "", "45000", "33 8000 0000",
            "33 8000 0001", "", "cliente" + n(i) + "@correo.mx", "M", "601"};
}

// A to AI of a new supplier with its address.
std::vector<std::string> supplierCells(int i) {
    // The 35 cells cover A to AI.
    return {"Proveedor de prueba " + n(i), "PRV-" + n(i), "PRA-" + n(i), "Contacto uno", "", "XAXX010101000", "5000",
            "10", "MXN", "Plazo " + n(i % 10), "Tipo " + n(i % 10), "", "S", "N", "N", "N", "Calle Juárez", "45", "",
            "Centro", "", "", "Ciudad " + n(i % 50), "Jalisco", "", "México", "", "44100", "33 1000 0000", "", "",
            "proveedor" + n(i) + "@correo.mx", "N", "", ""};
}

std::vector<std::string> kitCells(int i, int articles) {
    // Three components per kit are spread over the stored articles. With 2,000 articles, kit 5
    // uses ART-15, ART-22 and ART-29, in 1, 2 and 1.5 units.
    const auto component = [&](int k) { return "ART-" + n((i * 3 + k * 7) % articles); };
    return {"KIT-" + n(i), "", "Juego de prueba " + n(i), "PIEZA", "S", "0", "LÍNEA " + n(i % kLines),
            "GRUPO " + n(i % kGroups), "", "A", "", "", "N", "16", "250", "", "N", "", "", "", "", component(0), "1",
            component(1), "2", component(2), "1.5", "", "", "", ""};
}

// The partner and catalog loads, each from an empty start of its kind: every row new.
void runCatalogLoads(const fs::path& withArticles, int rows, int slowRows, const Server& server,
                     const std::function<bool(const char*)>& wanted) {
    using Cells = std::function<std::vector<std::string>(int)>;
    using Run = std::function<bool(Tdm&, const std::string&)>;
    // needsArticles chooses between the company with articles and the empty one.
    struct CatalogLoad {
        const char* name;
        int columns;
        bool needsArticles;
        Cells cells;
        Run load;
    };
    // main caps rows here at 2,000, and it never exceeds the article workbook's row count, so
    // every ART-k a kit names exists.
    const int articles = rows;  // the articles the article load stored: ART-0 and on
    // Not static, and held in std::function, because the kit cells capture articles, which depends
    // on the row count.
    const CatalogLoad loads[] = {
        {"clients", 36, false, clientCells,
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return partners::loadClients(dm, port, log, {book, false}, partners::ClientMode::Load) ==
                    RunResult::Completed;
         }},
        {"suppliers", 35, false, supplierCells,
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return partners::loadSuppliers(dm, port, log, {book, false}) == RunResult::Completed;
         }},
        {"rfc lco", 4, false,
         [](int i) -> std::vector<std::string> {
             // Row 42 gives "LCO1000042A1"; the offset keeps seven digits and a distinct code per
             // row.
             std::string digits = n(1000000 + i);
             return {"LCO" + digits + "A1", "Contribuyente de prueba " + n(i), "44100", "A"};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return partners::loadRfcLco(dm, port, log, {book, false}) == RunResult::Completed;
         }},
        {"kits", 31, true, [articles](int i) { return kitCells(i, articles); },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             articles::KitOptions options;
             options.path = book;
             return articles::loadKits(dm, port, log, options) == RunResult::Completed;
         }},
        {"classifiers", 4, false,
         [](int i) -> std::vector<std::string> {
             // Twenty classifiers repeat, and each row adds a new value to one of them.
             return {"Clasificador " + n(i % 20), "CL" + n(i % 20), "", "Valor " + n(i)};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadClassifiers(dm, port, log, {book, false}, {}) == RunResult::Completed;
         }},
        {"classifier asg", 4, true,
         [](int i) -> std::vector<std::string> {
             // Classifier i % 10 and value i % 25 repeat every 50 rows, so any 50 consecutive rows
             // hold 50 distinct pairs.
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Clasificador " + n(i % 10),
                     "Valor " + n(i % 25)};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadClassifierAssignments(dm, port, log, {book, false}, {}) == RunResult::Completed;
         }},
        {"labels", 3, true,
         [](int i) -> std::vector<std::string> {
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "Etiqueta " + n(i % 30)};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadLabels(dm, port, log, {book, false}, {}) == RunResult::Completed;
         }},
        // Every article of the article load has a SAT key already: each row replaces it.
        {"sat keys", 3, true,
         [](int i) -> std::vector<std::string> {
             // Row 5 gives "43111005", a code unlike the "50202306" every article was loaded with.
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "4311" + n(1000 + i % 9000)};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadSatKeys(dm, port, log, {book, false}, {true}) == RunResult::Completed;
         }},
        {"article taxes", 4, true,
         [](int i) -> std::vector<std::string> {
             // Every row names 'IVA 8%', the second tax emptyCompany inserts.
             return {"ART-" + n(i), "Artículo de prueba número " + n(i), "IVA 8%", ""};
         },
         [](Tdm& dm, const std::string& book) {
             bench::SilentPort port;
             LoadLog log;
             return articles::loadArticleTaxes(dm, port, log, {book, false}, {}) == RunResult::Completed;
         }},
    };
    for (const CatalogLoad& load : loads) {
        if (!wanted(load.name)) continue;
        // Each workbook is named after the load and its row count, for example "kits-2000.xlsx",
        // so the fast and slow books never share a file.
        auto book = [&](int count) {
            sheet::TextTable table;
            for (int i = 0; i < count; ++i) table.push_back(load.cells(i));
            return bench::writeWorkbook(folder() / (std::string(load.name) + "-" + n(count) + ".xlsx"), count,
                                        load.columns, std::move(table));
        };
        const std::string fast = book(rows);
        // The slow workbook is written only when its row count differs.
        const std::string slow = slowRows == rows ? fast : book(slowRows);
        run(load.name, folder(), load.needsArticles ? withArticles : emptyCompany(),
            [&](int count) -> Load {
                // run asks by count: the full count gets the fast book and any other count the
                // slow one.
                const std::string path = count == rows ? fast : slow;
                // path is captured by value because it is local to the enclosing lambda and ends
                // when that lambda returns. load is captured by reference to an element of loads.
                return [&load, path](Tdm& dm) { return load.load(dm, path); };
            },
            rows, slowRows, server);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Without a server described in the environment, the program exits with 1.
    const std::optional<Server> found = serverFromEnvironment();
    if (!found) return 1;
    const Server& server = *found;
    // atoi gives 0 for text that is not a number.
    const int rows = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int slowRows = argc > 2 ? std::atoi(argv[2]) : rows;
    const char* batching = std::getenv("VELMORA_LOTE");
    // Prints "off" only when VELMORA_LOTE is exactly "0"; unset or any other value prints "on".
    std::printf("batched inserts: %s\n\n", batching && std::string(batching) == "0" ? "off" : "on");
    printHeader();

    const std::string only = argc > 3 ? argv[3] : "";
    // An empty LOAD matches every name. "article" matches "article master" and "article taxes",
    // and "keys" matches "sat keys".
    auto wanted = [&](const char* name) { return only.empty() || std::string(name).find(only) != std::string::npos; };

    // Written even when the article master run is filtered out, because the company with articles
    // is built from it.
    const std::string articleBook = workbook("articulos.xlsx", rows, 34, articleCells);
    std::string slowArticleBook = slowRows == rows ? articleBook : workbook("articulos-lento.xlsx", slowRows, 34, articleCells);
    if (wanted("article master"))
        run("article master", folder(), emptyCompany(),
            [&](int count) -> Load {
                const std::string book = count == rows ? articleBook : slowArticleBook;
                return [book](Tdm& dm) { return loadArticleRows(dm, book); };
            },
            rows, slowRows, server);

    // Always built, since the price runs, the catalog loads that need articles and the round-trip
    // count all start from it.
    const fs::path withArticles = companyWithArticles(articleBook);
    if (wanted("prices")) {
        const std::string priceBook = workbook("precios.xlsx", rows, 7, priceCells);
        std::string slowPriceBook = slowRows == rows ? priceBook : workbook("precios-lento.xlsx", slowRows, 7, priceCells);
        run("prices", folder(), withArticles,
            [&](int count) -> Load {
                const std::string book = count == rows ? priceBook : slowPriceBook;
                return [book](Tdm& dm) { return loadPriceRows(dm, book); };
            },
            rows, slowRows, server);
    }

    // Partner and catalog loads use at most 2,000 rows, so 20,000 rows and 500 slow rows give
    // 2,000 and 500.
    runCatalogLoads(withArticles, std::min(rows, 2000), std::min(slowRows, 2000), server, wanted);

    // Runs only without a LOAD filter, so its second table follows the complete first one.
    if (only.empty()) countPerRowLoads(withArticles, std::min(rows, 2000), server);
    return 0;
}

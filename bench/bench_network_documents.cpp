// The five discount policy loads and the document imports against the private test
// server, direct and through the latency proxy (0.5 ms and 5 ms added per round trip),
// each also embedded, in one run. Prints one table: time, round trips per row (per line
// for documents) and the ratio of the time per row to the embedded run's.
//
//     . scripts/fbserver.sh; fbserver_start
//     build/bench/bench_network_documents [ROWS [SLOW_ROWS]]   # 2,000 rows; SLOW_ROWS for the 5 ms runs
//     fbserver_stop
//
// VELMORA_LOTE=0 in the environment measures them with batched inserts switched off.
#include "documents/inventory_entry.h"
#include "documents/inventory_exit.h"
#include "documents/purchase_document.h"
#include "documents/sales_document.h"
#include "erp/creator.h"
#include "policies/article_policy.h"
#include "policies/client_policy.h"
#include "policies/maximum.h"
#include "policies/promotion.h"
#include "policies/volume.h"

#include "bench/bench_support.h"
#include "bench/network_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using namespace velmora::bench::network;

fs::path folder() { return bench::scratchFolder("velmora-bench-network-documents"); }

std::string n(int i) { return std::to_string(i); }
std::string articleName(int i) { return "Artículo de red número " + n(i); }
std::string clientName(int i) { return "Cliente de red número " + n(i); }
// Articles 0, 100, 200 and so on are kits.
bool isKit(int i) { return i % 100 == 0; }

// The demo company with `rows` articles (a list price each, every hundredth a kit of the
// next two) and `rows` clients; made once, copied for each run.
fs::path company(int rows) {
    // One company per row count, built on the first request and reused afterwards.
    static std::map<int, fs::path> made;
    if (auto known = made.find(rows); known != made.end()) return known->second;
    fs::path file = folder() / ("empresa-" + n(rows) + ".fdb");
    erp::createCompanyDatabase(file, {"demo_company"});
    db::Attachment attachment;
    attachment.connect(bench::localSettings(file));
    db::Transaction tr(attachment);
    tr.start();
    db::Statement article(attachment, "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, ES_JUEGO, ES_ALMACENABLE) "
                                      "VALUES (-1, :NOMBRE, :JUEGO, :ALMACENABLE) RETURNING ARTICULO_ID");
    db::Statement price(attachment, "INSERT INTO PRECIOS_ARTICULOS (PRECIO_ARTICULO_ID, ARTICULO_ID, "
                                    "PRECIO_EMPRESA_ID, PRECIO, MONEDA_ID) VALUES (-1, :A, 42, :P, 1)");
    db::Statement component(attachment, "INSERT INTO JUEGOS_DET (JUEGO_DET_ID, ARTICULO_ID, COMPONENTE_ID, "
                                        "UNIDADES) VALUES (:ID, :KIT, :C, 1)");
    db::Statement client(attachment,
                         "INSERT INTO CLIENTES (CLIENTE_ID, NOMBRE, ESTATUS, COBRAR_IMPUESTOS, RETIENE_IMPUESTOS, "
                         "SUJETO_IEPS, GENERAR_INTERESES, EMITIR_EDOCTA, DIFERIR_CFDI_COBROS, LIMITE_CREDITO, "
                         "MONEDA_ID, COND_PAGO_ID, TIPO_CLIENTE_ID) "
                         "VALUES (-1, :NOMBRE, 'A', 'S', 'N', 'N', 'N', 'N', FALSE, 0, 1, 460, 466)");
    // ids[i] is the generated id of article i, used for its price and later for the kit
    // components.
    std::vector<std::int64_t> ids(rows);
    for (int i = 0; i < rows; ++i) {
        // Kits are marked as sets and not storable; every other article is storable.
        article.set("NOMBRE", articleName(i)).set("JUEGO", isKit(i) ? "S" : "N").set("ALMACENABLE", isKit(i) ? "N" : "S");
        article.execute(tr);
        ids[i] = article.asInt64("ARTICULO_ID");
        // List 42 gets a price from 20 to 69; article 73 costs 43.
        price.set("A", ids[i]).set("P", 20.0 + i % 50).execute(tr);
        // One client per article, with the same index in its name.
        client.set("NOMBRE", clientName(i)).execute(tr);
    }
    std::int64_t next = 900000;
    // Each kit followed by two articles gets them as one-unit components, with ids counting from
    // 900000. 2,000 rows give 20 kits and 40 component rows, 900000 to 900039. A kit at index rows
    // - 1 or rows - 2 gets none.
    for (int i = 0; i + 2 < rows; i += 100)
        for (int c = 1; c <= 2; ++c) component.set("ID", next++).set("KIT", ids[i]).set("C", ids[i + c]).execute(tr);
    tr.commit();
    // The file is cached under its row count before returning.
    return made[rows] = file;
}

using Cells = std::vector<std::string> (*)(int);

// The row count is part of the name, for example "promotion-2000.xlsx", so one case's fast and
// slow books are separate files.
std::string workbook(const std::string& name, int rows, int columns, Cells cells) {
    sheet::TextTable table;
    for (int i = 0; i < rows; ++i) table.push_back(cells(i));
    return bench::writeWorkbook(folder() / (name + "-" + n(rows) + ".xlsx"), rows, columns, std::move(table));
}

// Every policy run uses the same policy name, "POLITICA DE RED", with both flags false.
policies::PolicyRequest request(const std::string& book) { return {book, "POLITICA DE RED", false, false}; }

// A storable article per line; the kits are lines of the sales document only.
int storable(int i) { return isKit(i) ? i + 1 : i; }

// The lambdas in kCases capture nothing, so they convert to these function pointers.
struct Case {
    const char* name;
    int columns;
    Cells cells;
    bool (*load)(Tdm&, const std::string&);
};

const Case kCases[] = {
    {"promotion", 5,
     [](int i) -> std::vector<std::string> { return {"A", "", articleName(i), "Mayoreo", "15"}; },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         LoadLog log;
         policies::PromotionOptions o;
         o.policy = request(book);
         o.allLists = true;
         o.generalDiscount = "5";
         return policies::loadPromotionPolicy(dm, port, log, o) == RunResult::Completed;
     }},
    {"volume", 6,
     [](int i) -> std::vector<std::string> { return {"A", "", articleName(i), "Mayoreo", "5", "10"}; },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         LoadLog log;
         policies::VolumeOptions o;
         o.policy = request(book);
         return policies::loadVolumePolicy(dm, port, log, o) == RunResult::Completed;
     }},
    {"client policy", 5,
     [](int i) -> std::vector<std::string> {
         return {"C", "", clientName(i), "Mayoreo", "DESCUENTO MAYORISTAS"};
     },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         LoadLog log;
         policies::ClientPolicyOptions o;
         o.policy = request(book);
         o.priceList = 190;
         o.articlePolicy = 600;
         return policies::loadClientPolicy(dm, port, log, o) == RunResult::Completed;
     }},
    {"article policy", 4, [](int i) -> std::vector<std::string> { return {"A", "", articleName(i), "5"}; },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         LoadLog log;
         policies::ArticlePolicyOptions o;
         o.policy = request(book);
         o.generalDiscount = "3";
         return policies::loadArticlePolicy(dm, port, log, o) == RunResult::Completed;
     }},
    {"maximum", 4, [](int i) -> std::vector<std::string> { return {"A", "", articleName(i), "5"}; },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         LoadLog log;
         policies::MaximumOptions o;
         o.policy = request(book);
         o.generalMaximum = "30";
         return policies::loadMaximumPolicy(dm, port, log, o) == RunResult::Completed;
     }},
    // One row in ten with customs data over 20 customs-entry numbers in one office.
    {"inventory entry", 8,
     [](int i) -> std::vector<std::string> {
         // Row 30 gives article 30, 3 units at "40.5", and customs number (30 / 10) % 20 = 3,
         // written "25 24 3807 6000003". Other rows get four empty cells, so every row has eight.
         std::vector<std::string> cells{"", articleName(storable(i)), n(1 + i % 7), n(10 + i % 90) + ".5"};
         if (i % 10 == 0)
             cells.insert(cells.end(), {"P", "25 24 3807 " + n(6000000 + (i / 10) % 20), "15/03/2025", "ADUANA DE RED"});
         else
             cells.insert(cells.end(), {"", "", "", ""});
         return cells;
     },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         documents::InventoryEntryWindow window(dm, port);
         // The window's controls are set up before its fields are filled, then it is driven
         // through the load button; only Completed counts as success.
         window.IniciarControles();
         window.dbConcepto = 27;
         window.dbAlmacen = 19;
         window.edFolio = "r1";
         window.edRuta = book;
         return window.btnCargarArticuloClick() == documents::ImportResult::Completed;
     }},
    {"inventory exit", 4,
     [](int i) -> std::vector<std::string> { return {"", articleName(storable(i)), "1", n(10 + i % 90) + ".5"}; },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         documents::InventoryExitWindow window(dm, port);
         window.IniciarControles();
         // Concept and warehouse are chosen through the close-up handlers here, whereas the entry
         // case assigns its fields directly.
         window.dbConceptoCloseUp(35);
         window.dbAlmacenCloseUp(19);
         window.edFolio = "r1";
         window.edRuta = book;
         return window.btnCargarArticuloClick() == documents::ImportResult::Completed;
     }},
    // An odd line has its price and discounts, an even one leaves them to the policies.
    {"sales document", 7,
     [](int i) -> std::vector<std::string> {
         // Row 3 gives 4 units at "13.5" with "10" and "5"; row 4 gives 5 units with the rest
         // empty. Kits sit on even rows, so a kit line always leaves its price to the policies.
         if (i % 2) return {"", articleName(i), n(1 + i % 7), n(10 + i % 90) + ".5", "10", "", "5"};
         return {"", articleName(i), n(1 + i % 7), "", "", "", ""};
     },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         documents::SalesWindow window(dm, port);
         window.FormShow();
         window.dbParty = 502;
         window.dbAlmacenes = 19;
         window.edFolio = "r1";
         window.edFolioOC = "OC-1";
         window.edRuta = book;
         return window.btnImportarClick() == documents::ImportResult::Completed;
     }},
    {"purchase", 7,
     [](int i) -> std::vector<std::string> {
         // Same split by parity as the sales document, but on storable articles only.
         return {"", articleName(storable(i)), n(1 + i % 7), i % 2 ? n(10 + i % 90) + ".5" : "", "10", "", "5"};
     },
     [](Tdm& dm, const std::string& book) {
         bench::SilentPort port;
         documents::PurchaseWindow window(dm, port);
         window.FormShow();
         window.dbParty = 572;
         window.dbAlmacenes = 19;
         window.edFolio = "r1";
         window.edRuta = book;
         return window.btnImportarClick() == documents::ImportResult::Completed;
     }},
};

}  // namespace

int main(int argc, char** argv) {
    const std::optional<Server> server = serverFromEnvironment();
    // Without a server described in the environment, the program exits with 1.
    if (!server) return 1;
    const int rows = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int slowRows = argc > 2 ? std::atoi(argv[2]) : rows;
    // Matched against the whole case name, for example "sales document"; an empty value runs every
    // case.
    const char* only = std::getenv("VELMORA_BENCH_SOLO");  // one case by name, for a quick look
    const char* batching = std::getenv("VELMORA_LOTE");
    std::printf("batched inserts: %s\n\n", batching && std::string(batching) == "0" ? "off" : "on");
    printHeader();
    // Built for the larger count so the names in both the fast and the slow workbooks exist; 2,000
    // and 500 give a company of 2,000.
    const fs::path base = company(std::max(rows, slowRows));
    for (const Case& c : kCases) {
        if (only && *only && std::string(only) != c.name) continue;
        const std::string book = workbook(c.name, rows, c.columns, c.cells);
        // The slow workbook is written only when its count differs.
        const std::string slowBook = slowRows == rows ? book : workbook(c.name, slowRows, c.columns, c.cells);
        run(c.name, folder(), base,
            [&](int count) -> Load {
                const std::string chosen = count == rows ? book : slowBook;
                // chosen is copied into the Load since it is local to this lambda. kCases has
                // static storage, so the reference to c stays valid.
                return [&c, chosen](Tdm& dm) { return c.load(dm, chosen); };
            },
            rows, slowRows, *server);
    }
    return 0;
}

// An inventory entry of 10,000 lines ("Entrada de inventario": distinct articles found by
// name, one row in ten with customs data over 100 customs-entry numbers in one office)
// through the window from a workbook, against the same statements through the data layer
// alone: duplicate test, branch, header, lookups, lines, customs rows, commits and
// APLICA_DOCTO_IN, whose time is also reported apart.
#include "documents/inventory_entry.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using Clock = std::chrono::steady_clock;

// Rows in the workbook and articles seeded in the company, one per row; both benchmarks count
// kRows items per iteration.
constexpr int kRows = 10000;
// Customs numbers cycle through this many values: rows 10 and 1010 both give (row / 10) % 100 = 1,
// so the 1,000 customs rows share 100 numbers, ten rows each.
constexpr int kCustomsNumbers = 100;

// Set by the data-layer run and read by the window run for its ratio; it stays 0 unless the
// data-layer benchmark has already run in the same process.
double dataLayerSeconds = 0;
// Time of APLICA_DOCTO_IN and its commit alone, from the last data-layer iteration.
double applySeconds = 0;

std::string n(int i) { return std::to_string(i); }
// The same name seeds ARTICULOS and fills column B, so each row's lookup by name finds its
// article.
std::string nameOf(int row) { return "Artículo de entrada número " + n(row); }
// Rows 0, 10, 20 and so on: 1,000 of the 10,000 rows carry customs data.
bool withCustoms(int row) { return row % 10 == 0; }
// Row 20 gives (20 / 10) % 100 = 2, so its number ends in 6000002.
std::string customsNumberOf(int row) { return "25 24 3807 " + n(6000000 + (row / 10) % kCustomsNumbers); }

// A to H of one row.
std::vector<std::string> entryCells(int row) {
    // Row 12 gives key E-12, units 1 + 12 % 7 = 6 and cost 10 + 12 % 90 = 22, written as "22.5".
    std::vector<std::string> cells{"E-" + n(row), nameOf(row), n(1 + row % 7), n(10 + row % 90) + ".5"};
    // Customs rows fill E to H with the marker "P", the number, a date and one office name shared
    // by every row; other rows get four empty cells, so each row has the eight columns the
    // workbook is written with.
    if (withCustoms(row))
        cells.insert(cells.end(), {"P", customsNumberOf(row), "15/03/2025", "ADUANA DE PRUEBA"});
    else
        cells.insert(cells.end(), {"", "", "", ""});
    return cells;
}

fs::path folder() { return bench::scratchFolder("velmora-bench-entries"); }

// The demo company with the articles of the rows; made once, copied for each run.
fs::path freshCompany() {
    // Built on the first call only; later calls just copy it.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file, {"demo_company"});
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::Transaction tr(attachment);
        tr.start();
        db::Statement article(attachment, "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, :NOMBRE)");
        // One prepared statement and one transaction for all 10,000 articles, committed once.
        for (int row = 0; row < kRows; ++row) article.set("NOMBRE", nameOf(row)).execute(tr);
        tr.commit();
        return file;
    }();
    // Each run works on its own copy, so rows inserted by one run never show in the next.
    return bench::runCopy(original, folder());
}

const std::string& workbook() {
    // Written once per process with 8 columns, A to H.
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int row = 0; row < kRows; ++row) rows.push_back(entryCells(row));
        return bench::writeWorkbook(folder() / "entrada.xlsx", kRows, 8, std::move(rows));
    }();
    return path;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void BM_EntryThroughDataLayer(benchmark::State& state) {
    for (auto _ : state) {
        // Connecting to a fresh copy is left out of the timing.
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        // The workbook is read in the same run, as the window reads it.
        sheet::Spreadsheet book;
        state.ResumeTiming();
        // The clock starts before the workbook opens, so reading it counts in the data layer's
        // time.
        const auto start = Clock::now();
        book.OpenWorkbook(workbook());
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Attachment& c = dm.fdConexion;
        // All statements are prepared inside the timed part, once per run.
        db::Statement duplicate(c, "select * from DOCTOS_IN where FOLIO = :c_FOLIO and CONCEPTO_IN_ID = :n_C");
        db::Statement branch(c, "Select sucursal_id from GET_SUCURSAL_ALMACEN(:n_almacen_id)");
        db::Statement header(c, "INSERT INTO DOCTOS_IN (DOCTO_IN_ID, ALMACEN_ID, CONCEPTO_IN_ID, SUCURSAL_ID, FOLIO, "
                                "NATURALEZA_CONCEPTO, FECHA, DESCRIPCION, SISTEMA_ORIGEN) VALUES (:ID, 19, 27, :S, "
                                "'B00000001', 'E', '2025-03-15', 'Alta Velmora', 'IN')");
        db::Statement byName(c, "SELECT * FROM ARTICULOS WHERE NOMBRE = :NOMBRE ");
        db::Statement office(c, "SELECT ADUANA_ID FROM ADUANAS WHERE NOMBRE = :C_NOMBRE");
        db::Statement insertOffice(c, "INSERT INTO ADUANAS (ADUANA_ID, NOMBRE, CIUDAD_ID) VALUES (-1, :C_NOMBRE, "
                                      "(SELECT FIRST 1 CIUDAD_ID FROM CIUDADES))");
        db::Statement entry(c, "SELECT PEDIMENTO_ID FROM PEDIMENTOS WHERE CLAVE = :CLAVE");
        db::Statement line(c, "INSERT INTO DOCTOS_IN_DET (DOCTO_IN_DET_ID, DOCTO_IN_ID, ALMACEN_ID, CONCEPTO_IN_ID, "
                              "CLAVE_ARTICULO, TIPO_MOVTO, METODO_COSTEO, CANCELADO, APLICADO, COSTEO_PEND, ROL, "
                              "ARTICULO_ID, UNIDADES, COSTO_UNITARIO, COSTO_TOTAL, FECHA) VALUES (:ID, :D, 19, 27, "
                              ":K, 'E', 'C', 'N', 'N', 'N', 'N', :A, :U, :C, :T, '2025-03-15')");
        db::Statement insertEntry(c, "INSERT INTO PEDIMENTOS (PEDIMENTO_ID, ADUANA_ID, CLAVE, FECHA) "
                                     "VALUES (:ID, :O, :CLAVE, '2025-03-15')");
        db::Statement link(c, "INSERT INTO DESGLOSE_EN_PEDIMENTOS (DESGLOSE_PEDIMENTO_ID, DOCTO_IN_DET_ID, "
                              "PEDIMENTO_ID) VALUES (-1, :L, :P)");
        db::Statement apply(c, "EXECUTE PROCEDURE APLICA_DOCTO_IN(:V_DOCTO_IN_ID)");

        // The duplicate test's result is not read; the query only adds its cost to the run.
        duplicate.set("c_FOLIO", "B00000001").set("n_C", 27);
        duplicate.openFirst(tr);
        duplicate.close();
        branch.set("n_almacen_id", 19);
        branch.openFirst(tr);
        // Branch id from GET_SUCURSAL_ALMACEN for warehouse 19, written into the header.
        const std::int64_t sucursal = branch.asInt64(0);
        branch.close();
        // The document id and the line ids come from nextDocumentId; new customs entry ids come
        // from nextCatalogId.
        const std::int64_t doc = dm.nextDocumentId(tr);
        header.set("ID", doc).set("S", sucursal).execute(tr);

        struct Line {
            std::int64_t id, article;
            std::string key;
            double units, cost;
        };
        // Lines, new customs entries and their links are gathered here and inserted after the read
        // loop, so every lookup is done before any insert into DOCTOS_IN_DET.
        std::vector<Line> lines;
        std::vector<std::pair<std::int64_t, std::string>> entries;
        // Maps a customs number not yet in PEDIMENTOS to the id given to it in this run, so a
        // repeated number reuses that id instead of taking a new one.
        std::map<std::string, std::int64_t> created;
        std::vector<std::pair<std::int64_t, std::int64_t>> links;
        const char* columns[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
        const int rows = book.RegionRowCount();
        std::int64_t officeId = 0;
        for (int r = 1; r <= rows; ++r) {
            std::vector<std::string> cells;
            for (const char* col : columns) cells.push_back(book.CellText(col, r));
            byName.set("NOMBRE", cells[1]);
            // An article not found by name is written with id 0.
            const std::int64_t article = byName.openFirst(tr) ? byName.asInt64("ARTICULO_ID") : 0;
            byName.close();
            // std::stod on columns C and D throws on an empty or non-numeric cell.
            lines.push_back({dm.nextDocumentId(tr), article, cells[0], std::stod(cells[2]), std::stod(cells[3])});
            // Only rows marked "P" in column E go on to the customs lookups.
            if (cells[4] != "P") continue;
            office.set("C_NOMBRE", cells[7]);
            officeId = office.openFirst(tr) ? office.asInt64(0) : 0;
            office.close();
            // An office missing by name is inserted and read back by name to get its id; after the
            // first customs row the lookup finds it.
            if (officeId == 0) {
                insertOffice.set("C_NOMBRE", cells[7]).execute(tr);
                office.openFirst(tr);
                officeId = office.asInt64(0);
                office.close();
            }
            entry.set("CLAVE", cells[5]);
            std::int64_t entryId = entry.openFirst(tr) ? entry.asInt64(0) : 0;
            entry.close();
            // Row 10 takes a new id for its number and stores it in created; row 1010, with the
            // same number, finds it there, so entries ends with 100 items while links gets 1,000.
            if (entryId == 0) {
                auto found = created.find(cells[5]);
                if (found != created.end()) {
                    entryId = found->second;
                } else {
                    entryId = dm.nextCatalogId(tr);
                    created.emplace(cells[5], entryId);
                    entries.push_back({entryId, cells[5]});
                }
            }
            links.push_back({lines.back().id, entryId});
        }
        for (const Line& l : lines)
            line.set("ID", l.id).set("D", doc).set("K", l.key).set("A", l.article).set("U", l.units)
                .set("C", l.cost).set("T", l.units * l.cost).execute(tr);
        // Every new entry is written with officeId as the last customs row left it.
        for (const auto& [id, number] : entries) insertEntry.set("ID", id).set("O", officeId).set("CLAVE", number).execute(tr);
        // Links go in last, after both their line and their entry exist.
        for (const auto& [lineId, entryId] : links) link.set("L", lineId).set("P", entryId).execute(tr);
        // Lines and customs rows are committed before APLICA_DOCTO_IN runs in a second
        // transaction, whose time is measured apart.
        tr.commit();
        tr.start();
        const auto applyStart = Clock::now();
        apply.set("V_DOCTO_IN_ID", doc).execute(tr);
        tr.commit();
        applySeconds = since(applyStart);
        book.QuitSpreadsheet();
        // Covers everything from opening the workbook to quitting it, the apply included.
        dataLayerSeconds = since(start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["APLICA_DOCTO_IN_ms"] = applySeconds * 1000;
}

void BM_EntryThroughWindow(benchmark::State& state) {
    const std::string& path = workbook();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        bench::SilentPort port;
        documents::InventoryEntryWindow window(dm, port);
        window.IniciarControles();
        // The same concept and warehouse, 27 and 19, that the data-layer run writes.
        window.dbConcepto = 27;
        window.dbAlmacen = 19;
        window.edFolio = "b1";
        window.edRuta = path;
        // Reset just before timing, so the peak reflects the import alone.
        bench::resetPeakMemory();
        state.ResumeTiming();
        const auto start = Clock::now();
        if (window.btnCargarArticuloClick() != documents::ImportResult::Completed)
            state.SkipWithError("the import failed");
        seconds = since(start);
        peak = bench::peakMemoryMb();
        // A run in which every row goes in leaves exactly one line in the log.
        if (window.mLog.lines().size() != 1) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
    // From the last iteration: 10,000 lines in 2.5 s give 4,000.
    state.counters["lines_per_s"] = kRows / seconds;
    // The ratio is left out while dataLayerSeconds is still 0.
    if (dataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / dataLayerSeconds;
}

// Registered first, so its time exists when the window run computes its ratio.
BENCHMARK(BM_EntryThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EntryThroughWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

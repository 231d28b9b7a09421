// A sales order of 10,000 lines ("Documento de ventas": distinct articles found by name,
// half priced in the workbook with three discounts, half priced by GET_DSCTO_ART, one
// line in a hundred a kit of two components) through the window from a workbook, against
// the same statements and procedure calls through the data layer alone: duplicate test,
// header data, header, lookups, lines, ALTA_COMPONENTES_VE, commits, CALC_TOTALES_DOCTO_VE
// and APLICA_DOCTO_VE, whose times are also reported apart.
#include "documents/sales_document.h"
#include "erp/creator.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using Clock = std::chrono::steady_clock;

// Order lines, one per distinct article; the helpers below number rows from 0.
constexpr int kRows = 10000;

// Set by the data-layer benchmark and read by the window's for its ratio; totalsSeconds and
// applySeconds keep the two procedure times for their own counters.
double dataLayerSeconds = 0;
double totalsSeconds = 0;
double applySeconds = 0;

std::string n(int i) { return std::to_string(i); }
std::string nameOf(int row) { return "Artículo de venta número " + n(row); }
// Every hundredth row, from row 0, is a kit; being even, each kit row is also left to
// GET_DSCTO_ART for its price.
bool isKit(int row) { return row % 100 == 0; }
bool priced(int row) { return row % 2 == 1; }

// A to G of one row: an odd row has its price and discounts, an even one leaves them to the policies.
std::vector<std::string> saleCells(int row) {
    // Odd row 1 gives units 1 + 1 % 7 = 2, price "11.5", E 10, F empty, G 5. Units always fall in
    // 1..7 and prices in 10.5..99.5.
    if (priced(row)) return {"", nameOf(row), n(1 + row % 7), n(10 + row % 90) + ".5", "10", "", "5"};
    return {"", nameOf(row), n(1 + row % 7), "", "", "", ""};
}

fs::path folder() { return bench::scratchFolder("velmora-bench-sales"); }

// The demo company with the articles of the rows, a list price each, and a kit of the
// next two articles on every hundredth row; made once, copied for each run.
fs::path freshCompany() {
    // Made once: every article, a kit flagged ES_JUEGO "S" and not storable, the others the
    // reverse, each with one list price of 20 + row % 50, so 20..69.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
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
        // Ids are kept from each RETURNING so the kits can point at articles inserted after them.
        std::vector<std::int64_t> ids(kRows);
        for (int row = 0; row < kRows; ++row) {
            article.set("NOMBRE", nameOf(row)).set("JUEGO", isKit(row) ? "S" : "N").set("ALMACENABLE",
                                                                                        isKit(row) ? "N" : "S");
            article.execute(tr);
            ids[row] = article.asInt64("ARTICULO_ID");
            price.set("A", ids[row]).set("P", 20.0 + row % 50).execute(tr);
        }
        std::int64_t next = 900000;
        // Kit rows 0, 100, ... each get the next two rows' articles as one-unit components; the
        // bound row + 2 < kRows keeps ids[row + 2] inside the vector. Component ids count up from
        // 900000 by hand.
        for (int row = 0; row + 2 < kRows; row += 100)
            for (int c = 1; c <= 2; ++c) component.set("ID", next++).set("KIT", ids[row]).set("C", ids[row + c]).execute(tr);
        tr.commit();
        return file;
    }();
    return bench::runCopy(original, folder());
}

const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int row = 0; row < kRows; ++row) rows.push_back(saleCells(row));
        return bench::writeWorkbook(folder() / "venta.xlsx", kRows, 7, std::move(rows));
    }();
    return path;
}

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// An empty cell reads as 0, so a missing discount column counts as no discount; any other text
// goes through std::stod, which throws on text that is not a number.
double number(const std::string& text) { return text.empty() ? 0 : std::stod(text); }

void BM_SalesThroughDataLayer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        sheet::Spreadsheet book;
        state.ResumeTiming();
        const auto start = Clock::now();
        // Opening and reading the workbook falls inside the time, as it does for the window.
        book.OpenWorkbook(workbook());
        // One transaction for the header and all lines; totals and apply each get their own after
        // it commits.
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Attachment& c = dm.fdConexion;
        db::Statement duplicate(c, "SELECT * FROM doctos_ve WHERE folio = :c_Folio and Tipo_docto = :C_Tipo");
        db::Statement rate(c, "SELECT TIPO_CAMBIO FROM GET_TIPO_CAMBIO_S(:N_MONEDA_ID,:F_FECHA) H ");
        db::Statement clientKey(c, "SELECT FIRST 1 CL.clave_cliente as clv FROM CLAVES_CLIENTES CL "
                                   "WHERE CL.cliente_id = :V_cliente_id");
        db::Statement client(c, "SELECT cl.cond_pago_id, CL.VENDEDOR_ID FROM CLIENTES CL WHERE CL.cliente_id = "
                                ":V_cliente_id");
        db::Statement branch(c, "Select sucursal_id from GET_SUCURSAL_ALMACEN(:n_almacen_id)");
        db::Statement address(c, "SELECT DR.dir_cli_id, DR.via_embarque_id FROM dirs_clientes DR "
                                 "WHERE DR.cliente_id = :N_CLIENTE_ID AND DR.es_dir_ppal = 'S' ");
        db::Statement header(c, "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FECHA_ORDEN_COMPRA, ORDEN_COMPRA, "
                                "SUCURSAL_ID, FOLIO, FECHA, HORA, CLAVE_CLIENTE, CLIENTE_ID, DIR_CLI_ID, "
                                "DIR_CONSIG_ID, ALMACEN_ID, MONEDA_ID, TIPO_CAMBIO, TIPO_DSCTO, DSCTO_PCTJE, "
                                "DSCTO_IMPORTE, ESTATUS, APLICADO, DESCRIPCION, COND_PAGO_ID, VENDEDOR_ID, "
                                "VIA_EMBARQUE_ID) VALUES (:ID, 'P', '2025-03-15', 'OC-1', :S, 'B00000001', "
                                "'2025-03-15', CURRENT_TIME, :K, 502, :DIR, :DIR, 19, 1, :R, 'P', 0, 0, 'P', 'S', "
                                "'Creado en Velmor', :CP, :V, :VIA)");
        db::Statement byName(c, "select a.articulo_id from articulos a where a.nombre = :c_nombre");
        db::Statement kit(c, "select a.es_juego from articulos a where a.articulo_id = :articulo_id");
        db::Statement policy(c, "EXECUTE PROCEDURE GET_DSCTO_ART(502, :A, '2025-03-15', CURRENT_TIME, :U, :S)");
        db::Statement line(c, "INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, ARTICULO_ID, UNIDADES, "
                              "PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO, "
                              "DSCTO_ART, PRECIO_TOTAL_NETO, POSICION, ROL) VALUES (:ID, :D, :A, :U, :P, :PD, :PC, "
                              ":PV, :PP, :DA, :N, :POS, :ROL)");
        db::Statement components(c, "EXECUTE PROCEDURE ALTA_COMPONENTES_VE(:V_DOCTO_VE_DET_ID)");
        db::Statement totals(c, "EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:V_DOCTO_VE_ID, 'N')");
        db::Statement apply(c, "EXECUTE PROCEDURE APLICA_DOCTO_VE(:V_DOCTO_VE_ID)");

        duplicate.set("c_Folio", "B00000001").set("C_Tipo", "P");
        duplicate.openFirst(tr);
        duplicate.close();
        // A null date is passed to GET_TIPO_CAMBIO_S for currency 1; the first column is the rate
        // stored on the header.
        rate.set("N_MONEDA_ID", 1).setNull("F_FECHA");
        rate.openFirst(tr);
        const double exchange = rate.asDouble(0);
        rate.close();
        // Header data read before the insert: client 502's first key (empty when it has none),
        // payment terms and salesperson, the branch of warehouse 19, and the main address with its
        // shipping way.
        clientKey.set("V_cliente_id", 502);
        const std::string key = clientKey.openFirst(tr) ? clientKey.asString(0) : "";
        clientKey.close();
        client.set("V_cliente_id", 502);
        client.openFirst(tr);
        const std::int64_t terms = client.asInt64(0), salesperson = client.asInt64(1);
        client.close();
        branch.set("n_almacen_id", 19);
        branch.openFirst(tr);
        const std::int64_t sucursal = branch.asInt64(0);
        branch.close();
        address.set("N_CLIENTE_ID", 502);
        address.openFirst(tr);
        const std::int64_t dir = address.asInt64(0), via = address.asInt64(1);
        address.close();
        // The document id and every line id come from nextDocumentId in this same transaction.
        const std::int64_t doc = dm.nextDocumentId(tr);
        header.set("ID", doc).set("S", sucursal).set("K", key).set("DIR", dir).set("R", exchange).set("CP", terms);
        header.set("V", salesperson).set("VIA", via).execute(tr);

        const char* columns[] = {"A", "B", "C", "D", "E", "F", "G"};
        // Book rows 1 to RegionRowCount are read cell by cell, A to G, each as text.
        const int rows = book.RegionRowCount();
        for (int r = 1; r <= rows; ++r) {
            std::vector<std::string> cells;
            for (const char* col : columns) cells.push_back(book.CellText(col, r));
            byName.set("c_nombre", cells[1]);
            // An article not found gives id 0, and a kit test that returns no row leaves the line
            // plain.
            const std::int64_t article = byName.openFirst(tr) ? byName.asInt64(0) : 0;
            byName.close();
            kit.set("articulo_id", article);
            const bool isKitLine = kit.openFirst(tr) && kit.asString(0) == "S";
            kit.close();
            const double units = std::stod(cells[2]);
            double price, pd, pc, pv, pp;
            // An empty D sends the line to GET_DSCTO_ART with article, units and branch, which
            // returns price and all four discounts; otherwise the workbook's price and E, F, G are
            // used.
            if (cells[3].empty()) {
                policy.set("A", article).set("U", units).set("S", sucursal).execute(tr);
                price = policy.asDouble("PRECIO_UNITARIO");
                pd = policy.asDouble("DESCUENTO");
                pc = policy.asDouble("DESCUENTO_CLI");
                pv = policy.asDouble("DESCUENTO_VOL");
                pp = policy.asDouble("DESCUENTO_PROMO");
            } else {
                price = std::stod(cells[3]);
                pc = number(cells[4]);
                pp = number(cells[5]);
                pv = number(cells[6]);
                // The three workbook discounts compound: E 10, F empty, G 5 give 100 × (1 − 0.9 ×
                // 1 × 0.95) = 14.5.
                pd = 100 * (1 - (1 - pc / 100) * (1 - pp / 100) * (1 - pv / 100));
            }
            // Row 1: 2 × 11.5 × 14.5 / 100 = 3.335 off, net 23 − 3.335 = 19.665.
            const double discount = units * price * pd / 100;
            const std::int64_t id = dm.nextDocumentId(tr);
            line.set("ID", id).set("D", doc).set("A", article).set("U", units).set("P", price).set("PD", pd);
            line.set("PC", pc).set("PV", pv).set("PP", pp).set("DA", discount).set("N", units * price - discount);
            // A kit line is stored with ROL "J" and then ALTA_COMPONENTES_VE is called with its
            // line id; other lines carry "N".
            line.set("POS", r).set("ROL", isKitLine ? "J" : "N").execute(tr);
            if (isKitLine) components.set("V_DOCTO_VE_DET_ID", id).execute(tr);
        }
        // Lines are committed before CALC_TOTALES_DOCTO_VE, and totals before APLICA_DOCTO_VE,
        // each timed on its own clock so the counters show them apart from the rest.
        tr.commit();
        tr.start();
        const auto totalsStart = Clock::now();
        totals.set("V_DOCTO_VE_ID", doc).execute(tr);
        tr.commit();
        totalsSeconds = since(totalsStart);
        tr.start();
        const auto applyStart = Clock::now();
        apply.set("V_DOCTO_VE_ID", doc).execute(tr);
        tr.commit();
        applySeconds = since(applyStart);
        book.QuitSpreadsheet();
        // Measured after closing the workbook, so the ratio covers everything from opening it to
        // the last commit.
        dataLayerSeconds = since(start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Both procedure times are written in milliseconds, from the last iteration.
    state.counters["CALC_TOTALES_DOCTO_VE_ms"] = totalsSeconds * 1000;
    state.counters["APLICA_DOCTO_VE_ms"] = applySeconds * 1000;
}

void BM_SalesThroughWindow(benchmark::State& state) {
    const std::string& path = workbook();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        bench::SilentPort port;
        documents::SalesWindow window(dm, port);
        window.FormShow();
        window.dbParty = 502;
        window.dbAlmacenes = 19;
        window.edFolio = "b1";
        window.edFolioOC = "OC-1";
        window.edRuta = path;
        std::size_t logged = 0;
        // Counts each line the window writes to its log, without keeping the text.
        window.mLog.onLine([&logged](const std::string&) { ++logged; });
        bench::resetPeakMemory();
        state.ResumeTiming();
        const auto start = Clock::now();
        // Any result other than Completed marks the run failed; time and peak memory are still
        // taken.
        if (window.btnImportarClick() != documents::ImportResult::Completed) state.SkipWithError("the import failed");
        seconds = since(start);
        peak = bench::peakMemoryMb();
        // The header line, one line per row and "TERMINADO".
        if (logged != kRows + 2) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
    // Lines per second of the import alone: 10,000 lines in 4 s gives 2,500.
    state.counters["lines_per_s"] = kRows / seconds;
    if (dataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / dataLayerSeconds;
}

// Registered before the window's benchmark so dataLayerSeconds is filled when the ratio is
// computed; run alone, the window's benchmark reports no ratio.
BENCHMARK(BM_SalesThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SalesThroughWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// A period of 1,000 pending orders of 10 lines each (10,000 line rows) exported by
// "Exportar Ventas Lista" and that workbook imported as quotations by
// "frmDoctosVentasLista". The export is set beside the procedure's select through the data
// layer alone; the import beside the same statements through the data layer alone (the
// duplicate test, warehouse, client, key, salesperson, exchange rate, branch and address
// lookups, headers, article lookups, lines, CALC_TOTALES_DOCTO_VE, one commit), workbook
// reading included in both.
#include "data/script.h"
#include "documents/sales_list_export.h"
#include "documents/sales_list_import.h"
#include "erp/creator.h"
#include "frame/download_frame.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace velmora;
using Clock = std::chrono::steady_clock;

constexpr int kDocuments = 1000;
constexpr int kLinesEach = 10;
// Each document writes a header row and ten line rows, plus one empty first row: 1000 × 11 + 1 =
// 11,001 rows.
constexpr int kRows = kDocuments * (kLinesEach + 1) + 1;  // row 1 is empty

// exportSeconds feeds the select's ratio; selectSeconds and importDataLayerSeconds feed the ratios
// of the benchmarks registered after them.
double exportSeconds = 0;
double selectSeconds = 0;
double importDataLayerSeconds = 0;

fs::path folder() { return bench::scratchFolder("velmora-bench-sales-list"); }
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The demo company with the period's orders, spread over August 2025 in three clients,
// two warehouses and the demo's articles; made once, copied for each run.
fs::path freshCompany() {
    // Built once through Tdm so document ids come from nextDocumentId: kDocuments pending orders,
    // each with ten lines, all in one transaction.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file, {"demo_company"});
        Tdm dm;
        dm.connectCompany(bench::localSettings(file));
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Statement header(dm.fdConexion,
                             "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FOLIO, FECHA, CLAVE_CLIENTE, CLIENTE_ID, "
                             "ALMACEN_ID, VENDEDOR_ID, ESTATUS, TIPO_DSCTO, DSCTO_PCTJE, DSCTO_IMPORTE, MONEDA_ID, "
                             "DESCRIPCION) VALUES (:ID, 'P', :FOLIO, :FECHA, :CLAVE, :CLIENTE, :ALMACEN, 480, 'P', "
                             "'P', 2.5, 0, 1, 'Pedido de prueba')");
        db::Statement line(dm.fdConexion,
                           "INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO, ARTICULO_ID, "
                           "UNIDADES, PRECIO_UNITARIO, PCTJE_DSCTO, PCTJE_DSCTO_CLI, POSICION, ROL, NOTAS) "
                           "VALUES (:ID, :DOC, :CLAVE, :ARTICULO, :U, :P, 5, 5, :POS, 'N', :NOTA)");
        // Clients and their keys are paired by index and cycled with d % 3, so d = 4 goes to
        // client 502 with key C0002.
        const char* keys[] = {"C0001", "C0002", "C0007"};
        const std::int64_t clients[] = {501, 502, 507};
        const char* articleKeys[] = {"BEB-001", "BEB-002", "BEB-010", "BEB-011", "ABA-001",
                                     "ABA-002", "ABA-003", "ABA-010", "ABA-011", "ABA-012"};
        for (int d = 0; d < kDocuments; ++d) {
            const std::int64_t id = dm.nextDocumentId(tr);
            // Days run 1 to 31 by d % 31, and warehouses alternate, 19 for even d and 20 for odd
            // d.
            header.set("ID", id)
                .set("FOLIO", sheet::JustificarFolio("P" + std::to_string(d + 1)))
                .set("FECHA", db::Date{2025, 8, 1 + d % 31})
                .set("CLAVE", keys[d % 3])
                .set("CLIENTE", clients[d % 3])
                .set("ALMACEN", std::int64_t{d % 2 == 0 ? 19 : 20})
                .execute(tr);
            // Line l always names articleKeys[l] and article 200 + l, with units 1 + (d + l) % 9
            // in 1..9 (d = 4, l = 7 gives 3) and price 10.5 + l; only the first line carries a
            // note, the rest a null.
            for (int l = 0; l < kLinesEach; ++l)
                line.set("ID", dm.nextDocumentId(tr))
                    .set("DOC", id)
                    .set("CLAVE", articleKeys[l])
                    .set("ARTICULO", std::int64_t{200 + l})
                    .set("U", 1.0 + (d + l) % 9)
                    .set("P", 10.5 + l)
                    .set("POS", l + 1)
                    .set("NOTA", l == 0 ? std::optional<std::string>("Entregar en el andén 3") : std::nullopt)
                    .execute(tr);
        }
        tr.commit();
        return file;
    }();
    return bench::runCopy(original, folder());
}

// The export writes this file and both import benchmarks read it, so the export has to run first
// in the process.
fs::path exported() { return folder() / "lista.xlsx"; }

// Answers the save dialog with the export path, so the window writes there with no user choice.
class TargetPort : public bench::SilentPort {
public:
    std::optional<std::string> chooseSaveFile(const FileChoice&) override { return exported().string(); }
};

void BM_ExportThroughWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        TargetPort port;
        documents::SalesListExportWindow window(dm, port);
        window.FormShow();
        // The period covers days 1 to 31 of the month the orders were seeded in, so every order
        // falls inside it.
        window.dFechaInicial = {2025, 8, 1};
        window.dFechaFinal = {2025, 8, 31};
        state.ResumeTiming();
        const auto start = Clock::now();
        // The export is reached through btnImportarClick and must report Saved; any other result
        // fails the run.
        if (window.btnImportarClick() != DownloadResult::Saved) state.SkipWithError("the export failed");
        exportSeconds = since(start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // Rows per second: 11,001 rows in 2 s gives about 5,500.
    state.counters["rows_per_s"] = kRows / exportSeconds;
}

// The procedure's rows read and turned into texts, nothing written.
void BM_ExportProcedureSelect(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        // The procedure's script is run while timing is paused, so only the select is timed.
        db::runScript(dm.fdConexion, documents::kExportaPedido);
        state.ResumeTiming();
        const auto start = Clock::now();
        db::Transaction tr(dm.fdConexion);
        tr.start();
        db::Statement select(dm.fdConexion, "SELECT * FROM QUORVA_EXP_PEDIDO(:F_INICIAL, :F_FINAL, :C_TIPO) ");
        select.set("F_INICIAL", db::Date{2025, 8, 1}).set("F_FINAL", db::Date{2025, 8, 31}).set("C_TIPO", "P");
        // Every row is fetched and turned into texts; DoNotOptimize keeps that work from being
        // dropped.
        select.open(tr);
        std::size_t rows = 0;
        while (select.fetch()) {
            benchmark::DoNotOptimize(recordTexts(select));
            ++rows;
        }
        tr.commit();
        selectSeconds = since(start);
        // One fewer than kRows, since the workbook's empty first row has no procedure row: 11,000
        // expected.
        if (rows + 1 != kRows) state.SkipWithError("the procedure gave other rows");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    // How many times slower the export is than its bare select: 3 s against 1 s gives 3.
    if (selectSeconds > 0) state.counters["export_ratio_to_select"] = exportSeconds / selectSeconds;
}

void BM_ImportThroughDataLayer(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        sheet::Spreadsheet book;
        state.ResumeTiming();
        const auto start = Clock::now();
        // Reading the workbook is timed, as in the window's import.
        book.OpenWorkbook(exported().string());
        db::Attachment& c = dm.fdConexion;
        db::Transaction tr(c);
        // One transaction holds every header, line and totals call; it is committed once after the
        // last row.
        tr.start();
        db::Statement duplicate(c, "SELECT * FROM doctos_ve WHERE folio =:c_Folio and Tipo_docto = :C_Tipo");
        db::Statement warehouse(c, "SELECT Almacen_id FROM ALMACENES WHERE nombre = :C_NOMBRE");
        db::Statement client(c, "SELECT C.cliente_id, C.cond_pago_id, C.vendedor_id FROM CLIENTES C "
                                "WHERE C.nombre = :C_NOMBRE");
        db::Statement key(c, "SELECT CL.clave_cliente FROM CLAVES_CLIENTES CL WHERE CL.clave_cliente  = :C_CLAVE "
                             "AND CL.cliente_id = :N_CLIENTE_ID");
        db::Statement seller(c, "SELECT V.vendedor_id FROM VENDEDORES V WHERE V.nombre = :C_VENDEDOR");
        db::Statement rate(c, "SELECT TIPO_CAMBIO FROM GET_TIPO_CAMBIO_S(:N_MONEDA_ID,:F_FECHA) H ");
        db::Statement branch(c, "Select sucursal_id from GET_SUCURSAL_ALMACEN(:n_almacen_id)");
        db::Statement address(c, "SELECT DR.dir_cli_id, DR.via_embarque_id FROM dirs_clientes DR "
                                 "WHERE DR.cliente_id = :N_CLIENTE_ID AND DR.es_dir_ppal = 'S' ");
        db::Statement header(c, "INSERT INTO DOCTOS_VE (DOCTO_VE_ID, TIPO_DOCTO, FECHA_VIGENCIA_ENTREGA, "
                                "SUBTIPO_DOCTO, SUCURSAL_ID, FOLIO, FECHA, HORA, CLAVE_CLIENTE, CLIENTE_ID, "
                                "DIR_CLI_ID, DIR_CONSIG_ID, ALMACEN_ID, MONEDA_ID, TIPO_CAMBIO, TIPO_DSCTO, "
                                "DSCTO_PCTJE, DSCTO_IMPORTE, ESTATUS, APLICADO, DESCRIPCION, SISTEMA_ORIGEN, "
                                "COND_PAGO_ID, VENDEDOR_ID, VIA_EMBARQUE_ID, CARGAR_SUN) VALUES (:ID, 'C', :FV, 'N', "
                                ":S, :FOLIO, :FECHA, CURRENT_TIME, :K, :CLIENTE, :DIR, :DIR, :ALMACEN, 1, :R, :TD, "
                                ":DP, :DI, 'P', 'S', 'Creado en Velmor', 'VE', :CP, :V, :VIA, 'S')");
        db::Statement article(c, "select a.articulo_id, a.es_juego from articulos a where a.nombre = :c_nombre");
        db::Statement line(c, "INSERT INTO DOCTOS_VE_DET (DOCTO_VE_DET_ID, DOCTO_VE_ID, CLAVE_ARTICULO, ARTICULO_ID, "
                              "UNIDADES, UNIDADES_COMPROM, UNIDADES_SURT_DEV, UNIDADES_A_SURTIR, PRECIO_UNITARIO, "
                              "PCTJE_DSCTO, PCTJE_DSCTO_CLI, PCTJE_DSCTO_VOL, PCTJE_DSCTO_PROMO, DSCTO_ART, "
                              "PRECIO_TOTAL_NETO, POSICION, ROL, DSCTO_EXTRA, PCTJE_COMIS, NOTAS) VALUES (:ID, :D, "
                              ":K, :A, :U, 0, 0, 0, :P, :PD, :PD, 0, 0, :DA, :N, -1, 'N', 0, 0, :NOTAS)");
        db::Statement totals(c, "EXECUTE PROCEDURE CALC_TOTALES_DOCTO_VE(:V_DOCTO_VE_ID, 'N')");

        const char* columns[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"};
        const int rows = book.RegionRowCount();
        // Id of the document whose lines are being added; 0 means none has been opened yet.
        std::int64_t open = 0;
        for (int r = 1; r <= rows; ++r) {
            std::vector<std::string> cells;
            for (const char* col : columns) cells.push_back(book.CellText(col, r));
            // Column A tells the row kind: "1" starts a document, "1.1" is one of its lines, and
            // any other text, such as the empty first row, is passed over.
            if (cells[0] == "1") {
                // Totals of the previous document are computed when the next header appears, and
                // once more after the loop for the last.
                if (open) totals.set("V_DOCTO_VE_ID", open).execute(tr);
                const std::string folio = sheet::JustificarFolio(cells[1]);
                duplicate.set("c_Folio", folio).set("C_Tipo", "C");
                // A found folio of type "C" flags the run as failed, yet the document is still
                // inserted.
                if (duplicate.openFirst(tr)) state.SkipWithError("a duplicate folio");
                duplicate.close();
                // Warehouse by name from column N, then client by name from E, which also gives
                // payment terms and a default salesperson.
                warehouse.set("C_NOMBRE", cells[13]);
                warehouse.openFirst(tr);
                const std::int64_t almacen = warehouse.asInt64(0);
                warehouse.close();
                client.set("C_NOMBRE", cells[4]);
                client.openFirst(tr);
                const std::int64_t cliente = client.asInt64(0), terms = client.asInt64(1);
                std::int64_t vendedor = client.asInt64(2);
                client.close();
                key.set("C_CLAVE", cells[3]).set("N_CLIENTE_ID", cliente);
                key.openFirst(tr);
                key.close();
                seller.set("C_VENDEDOR", cells[5]);
                // A salesperson named in column F replaces the client's default; if none matches,
                // the default stays.
                if (seller.openFirst(tr)) vendedor = seller.asInt64(0);
                seller.close();
                rate.set("N_MONEDA_ID", 1).setNull("F_FECHA");
                rate.openFirst(tr);
                const double exchange = rate.asDouble(0);
                rate.close();
                branch.set("n_almacen_id", almacen);
                branch.openFirst(tr);
                const std::int64_t sucursal = branch.asInt64(0);
                branch.close();
                // Without a main address dir stays 0 and via stays empty; a null shipping way in
                // it also leaves via empty.
                address.set("N_CLIENTE_ID", cliente);
                std::int64_t dir = 0;
                std::optional<std::int64_t> via;
                if (address.openFirst(tr)) {
                    dir = address.asInt64(0);
                    if (!address.isNull(std::size_t{1})) via = address.asInt64(1);
                }
                address.close();
                // Columns C and L are parsed as the order and delivery dates, K as the discount.
                const sheet::Date date = sheet::FechaString(cells[2]);
                const sheet::Date delivery = sheet::FechaString(cells[11]);
                const double discount = std::stod(cells[10]);
                open = dm.nextDocumentId(tr);
                // TD comes from column J: "P" stores K as a percentage with amount 0, any other
                // type stores K as the amount with percentage 0; "P" and 2.5 give DP 2.5, DI 0.
                // DIR fills both the client and the consignment address.
                header.set("ID", open)
                    .set("FV", db::Date{delivery.year, delivery.month, delivery.day})
                    .set("S", sucursal)
                    .set("FOLIO", folio)
                    .set("FECHA", db::Date{date.year, date.month, date.day})
                    .set("K", cells[3])
                    .set("CLIENTE", cliente)
                    .set("DIR", dir)
                    .set("ALMACEN", almacen)
                    .set("R", exchange)
                    .set("TD", cells[9])
                    .set("DP", cells[9] == "P" ? discount : 0.0)
                    .set("DI", cells[9] == "P" ? 0.0 : discount)
                    .set("CP", terms)
                    .set("V", vendedor)
                    .set("VIA", via)
                    .execute(tr);
            } else if (cells[0] == "1.1") {
                // Line rows look the article up by name from column E; its key from D is stored as
                // given.
                article.set("c_nombre", cells[4]);
                article.openFirst(tr);
                const std::int64_t id = article.asInt64(0);
                article.close();
                const double units = std::stod(cells[7]), price = std::stod(cells[8]), pd = std::stod(cells[10]);
                const double amount = units * price * pd / 100;
                // PD fills both PCTJE_DSCTO and PCTJE_DSCTO_CLI; an empty G stores no note.
                line.set("ID", dm.nextDocumentId(tr))
                    .set("D", open)
                    .set("K", cells[3])
                    .set("A", id)
                    .set("U", units)
                    .set("P", price)
                    .set("PD", pd)
                    .set("DA", amount)
                    .set("N", units * price - amount)
                    .set("NOTAS", cells[6].empty() ? std::optional<std::string>() : cells[6])
                    .execute(tr);
            }
        }
        // Totals the last document, which no following header would otherwise close.
        if (open) totals.set("V_DOCTO_VE_ID", open).execute(tr);
        tr.commit();
        book.QuitSpreadsheet();
        // Includes closing the workbook, matching the span the window's run is set against.
        importDataLayerSeconds = since(start);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ImportThroughWindow(benchmark::State& state) {
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        bench::SilentPort port;
        documents::SalesListWindow window(dm, port);
        window.FormShow();
        // Imports the exported workbook as quotations.
        window.cboTipo = documents::SalesListWindow::Quotation;
        window.edRuta = exported().string();
        std::size_t logged = 0;
        window.mLog.onLine([&logged](const std::string&) { ++logged; });
        bench::resetPeakMemory();
        state.ResumeTiming();
        const auto start = Clock::now();
        // Any result but Completed fails the run.
        if (window.btnImportarClick() != documents::ImportResult::Completed) state.SkipWithError("the import failed");
        seconds = since(start);
        peak = bench::peakMemoryMb();
        // One "Insertado" line per document and "TERMINADO".
        if (logged != kDocuments + 1) state.SkipWithError("a document was not created");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["peak_MB"] = peak;
    state.counters["rows_per_s"] = kRows / seconds;
    // 5 s for the window against 2 s through the data layer gives 2.5; left out when the
    // data-layer run did not happen.
    if (importDataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / importDataLayerSeconds;
}

// Order matters: the export writes the workbook the imports read, and each ratio needs the times
// of the benchmarks above it.
BENCHMARK(BM_ExportThroughWindow)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportProcedureSelect)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportThroughWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

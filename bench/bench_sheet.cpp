// Workbook speed, run by hand:
//   build-sheet/bench/bench_sheet --benchmark_filter=Read     (reader against unzip)
//   build-sheet/bench/bench_sheet --benchmark_filter='Unzip|EveryCell'   (the target alone)
//   build-sheet/bench/bench_sheet --benchmark_filter=Write    (writer against raw libxlsxwriter)
// Each reports the process's peak resident memory so far (peak_rss_MB); run
// one filter per process to read a single benchmark's peak.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sheet/cells.h"
#include "sheet/spreadsheet.h"
#include "sheet/xlsx_internal.h"

using namespace velmora::sheet;

namespace {

// The read fixture has 100,000 × 34 = 3,400,000 cells and the write table has 100,000 × 29 =
// 2,900,000; the row and cell checks below compare against these products.
constexpr int kReadRows = 100'000, kReadColumns = 34;
constexpr int kWriteRows = 100'000, kWriteColumns = 29;
// Every Spreadsheet in these benchmarks is built from these settings, with "." as the decimal
// separator and a day/month/year date pattern.
const Regional kRegional = Regional::from(".", "dd/MM/yyyy");

// Files go to the system temporary folder with a fixed prefix, so "read.xlsx" becomes
// <tmp>/velmora-bench-read.xlsx, and the same names are reused on later runs.
std::string WorkFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("velmora-bench-" + name)).string();
}

// On Linux, getrusage reports ru_maxrss in kilobytes, so dividing by 1024 gives MB. The value is
// the peak of the whole process, so any benchmark that ran earlier in the same process can raise
// it.
double PeakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// A sheet like a large catalog export: a third texts, a third numbers, a third
// dates, with shared strings, as spreadsheet programs save them.
const std::string& ReadFixture() {
    // The workbook is built only on the first call in each process. A file left by an earlier run
    // is reused unchanged, so a change to the fixture's shape takes effect only after that file is
    // deleted.
    static const std::string path = [] {
        std::string p = WorkFile("read.xlsx");
        if (std::filesystem::exists(p)) return p;
        lxw_workbook* wb = workbook_new(p.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd/mm/yyyy");
        // The columns cycle on c % 3: 0 is text, 1 is a number and 2 is a date, so the 34 columns
        // hold 12 texts, 11 numbers and 11 dates, and c = 5 is a date.
        for (int r = 0; r < kReadRows; ++r) {
            for (int c = 0; c < kReadColumns; ++c) {
                if (c % 3 == 0) {
                    // The value r * 7 + c repeats across rows (r = 0, c = 21 and r = 3, c = 0 both
                    // give 21), so many texts recur and go through the shared strings table.
                    std::string text = "Artículo " + std::to_string(r * 7 + c);
                    worksheet_write_string(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), text.c_str(), nullptr);
                } else if (c % 3 == 1) {
                    worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), r * 1.25 + c, nullptr);
                } else {
                    // Each date is a serial from 40000 to 48999 stored as a number with the
                    // dd/mm/yyyy format, so the reader must tell a date from a number by its
                    // style.
                    worksheet_write_number(ws, static_cast<lxw_row_t>(r), static_cast<lxw_col_t>(c), 40000 + r % 9000, date);
                }
            }
        }
        workbook_close(wb);
        return p;
    }();
    return path;
}

void BM_ReadUnzipSheetXml(benchmark::State& state) {
    // This is the baseline: it only decompresses the worksheet XML through the unzip command and
    // discards the output. Each iteration also pays for starting a shell and an unzip process.
    const std::string command = "unzip -p " + ReadFixture() + " xl/worksheets/sheet1.xml > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
    // The counter is read once, after all iterations have run.
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// This measures the whole path: it opens the workbook, then asks CellText for every cell by column
// letters and 1-based row. The text lengths are summed so that the calls cannot be optimized away.
void BM_ReadCellTextEveryCell(benchmark::State& state) {
    const std::string& path = ReadFixture();
    for (auto _ : state) {
        Spreadsheet book(kRegional);
        book.OpenWorkbook(path);
        const int rows = book.RegionRowCount();
        size_t bytes = 0;
        std::vector<std::string> columns;
        // The letters for columns 0 to 33 are built before the cell loop, once per iteration, so
        // the loop does no conversion per cell.
        for (uint32_t c = 0; c < kReadColumns; ++c) columns.push_back(ColumnLetters(c));
        for (int r = 1; r <= rows; ++r)
            for (const auto& column : columns) bytes += book.CellText(column, r).size();
        benchmark::DoNotOptimize(bytes);
        // If the row count does not match, the result is marked as an error instead of reporting a
        // time for a partial read.
        if (rows != kReadRows) state.SkipWithError("unexpected region");
        // Closing the workbook falls inside the timed loop, so it counts toward each iteration.
        book.QuitSpreadsheet();
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// Reading alone, without CellText: the worksheet through our scanner (what
// OpenWorkbook does) and through expat alone (the reader before the scanner).
std::string FileBytes(const std::string& path) {
    // The whole file is read into memory once, before timing starts, so the parse benchmarks
    // measure no disk reads.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Only the in-memory parse is timed, with the Automatic parser choice, and it must yield all
// 3,400,000 cells.
void BM_ReadOpenScanner(benchmark::State& state) {
    const std::string bytes = FileBytes(ReadFixture());
    for (auto _ : state) {
        SheetCells sheet = ReadXlsxMemoryWith(bytes.data(), bytes.size(), {}, SheetParser::Automatic);
        if (sheet.cellCount() != static_cast<size_t>(kReadRows) * kReadColumns) state.SkipWithError("unexpected cells");
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// This matches the benchmark above except that Expat is forced, so the two times differ only in
// the parser used.
void BM_ReadOpenExpatOnly(benchmark::State& state) {
    const std::string bytes = FileBytes(ReadFixture());
    for (auto _ : state) {
        SheetCells sheet = ReadXlsxMemoryWith(bytes.data(), bytes.size(), {}, SheetParser::Expat);
        if (sheet.cellCount() != static_cast<size_t>(kReadRows) * kReadColumns) state.SkipWithError("unexpected cells");
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// The download table: keys with an apostrophe, names, amounts, dates.
TextTable WriteTable() {
    TextTable table;
    table.reserve(kWriteRows);
    for (int r = 0; r < kWriteRows; ++r) {
        std::vector<std::string> row;
        row.reserve(kWriteColumns);
        for (int c = 0; c < kWriteColumns; ++c) {
            // The value of c % 4 picks the text. Case 0 is a key with a leading apostrophe
            // ("'100005" for r = 5) and case 1 is a name. Case 2 is a decimal text (r = 1234, c =
            // 6 gives "234.6"). Case 3 is a day/month/2024 date (r = 30, c = 13 gives "3/2/2024").
            switch (c % 4) {
                case 0: row.push_back("'" + std::to_string(100000 + r)); break;
                case 1: row.push_back("Nombre del artículo " + std::to_string(r + c)); break;
                case 2: row.push_back(std::to_string(r % 1000) + "." + std::to_string(c % 100)); break;
                default: row.push_back(std::to_string(1 + r % 28) + "/" + std::to_string(1 + c % 12) + "/2024"); break;
            }
        }
        table.push_back(std::move(row));
    }
    return table;
}

void BM_WriteBlockSaveXlsx(benchmark::State& state) {
    const TextTable source = WriteTable();
    const std::string path = WorkFile("write.xlsx");
    for (auto _ : state) {
        // The copy is made outside the timing because WriteBlock takes the table by move, so each
        // iteration needs a fresh one.
        state.PauseTiming();
        TextTable table = source;  // the caller's table, handed over
        state.ResumeTiming();
        Spreadsheet book(kRegional);
        book.NewWorkbook();
        book.WriteBlock(kWriteRows, kWriteColumns, std::move(table));
        // The timed work covers fitting column widths, saving and quitting, as well as writing the
        // block.
        book.AutoFitColumns();
        book.SaveWorkbookAs(path);
        book.QuitSpreadsheet();
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

// The same cells through libxlsxwriter directly, types known beforehand.
void BM_WriteRawLibxlsxwriter(benchmark::State& state) {
    // The table is built once, before timing, and is only read inside the loop.
    const TextTable source = WriteTable();
    const std::string path = WorkFile("write-raw.xlsx");
    for (auto _ : state) {
        lxw_workbook_options options{};
        // In constant_memory mode libxlsxwriter writes out each finished row as it goes. This mode
        // needs cells to arrive row by row in order, which the nested loops do.
        options.constant_memory = LXW_TRUE;
        lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Hoja1");
        lxw_format* date = workbook_add_format(wb);
        format_set_num_format(date, "dd/mm/yyyy");
        for (int r = 0; r < kWriteRows; ++r) {
            const auto& row = source[static_cast<size_t>(r)];
            for (int c = 0; c < kWriteColumns; ++c) {
                auto rr = static_cast<lxw_row_t>(r);
                auto cc = static_cast<lxw_col_t>(c);
                const std::string& text = row[static_cast<size_t>(c)];
                switch (c % 4) {
                    // Adding 1 to the pointer skips the leading apostrophe, so the key is stored
                    // as text without it.
                    case 0: worksheet_write_string(ws, rr, cc, text.c_str() + 1, nullptr); break;
                    case 1: worksheet_write_string(ws, rr, cc, text.c_str(), nullptr); break;
                    // strtod reads the "." separator of these texts under the default C locale.
                    case 2: worksheet_write_number(ws, rr, cc, std::strtod(text.c_str(), nullptr), nullptr); break;
                    // The date text is not parsed here; a fixed serial, 45300 + r % 300, is
                    // written with the date format, so this path does no date parsing.
                    default: worksheet_write_number(ws, rr, cc, 45300 + r % 300, date); break;
                }
            }
        }
        workbook_close(wb);
    }
    state.counters["peak_rss_MB"] = PeakRssMb();
}

}  // namespace

// Each benchmark runs exactly three iterations, reported in milliseconds.
BENCHMARK(BM_ReadUnzipSheetXml)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadCellTextEveryCell)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOpenScanner)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadOpenExpatOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteRawLibxlsxwriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WriteBlockSaveXlsx)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();

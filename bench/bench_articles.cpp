// Loading 100,000 articles (every template column filled: lines repeating, 16 % tax,
// list and minimum prices, reorder data, SAT key) through the article master load, workbook
// reading included, against raw object-API inserts of the same rows in the same run; and
// the same load from a CSV file of those rows and with the row-outcome copy, against the
// plain load from .xlsx.
#include "catalogs/articles/article_master.h"
#include "data/script.h"
#include "erp/creator.h"
#include "frame/load_extras.h"
#include "sheet/spreadsheet.h"

#include "bench/bench_support.h"
#include "data/latin1.h"

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

constexpr int kArticles = 100000;
constexpr int kLines = 50;
constexpr int kGroups = 10;

double rawSeconds = 0;  // the raw insert of this run, for the ratio

using bench::SilentPort;

fs::path folder() { return bench::scratchFolder("velmora-bench-articles"); }

// The reference company with the 16 % value added tax and the peso's key: no articles.
fs::path freshCompany() {
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::runScript(attachment,
                      "INSERT INTO IMPUESTOS (IMPUESTO_ID, NOMBRE, TIPO_IMPTO_ID, TIPO_CALC, PCTJE_IMPUESTO) "
                      "VALUES (100, 'IVA 16%', 44, 'P', 16);\n"
                      "INSERT INTO CLAVES_CAT_SEC (CLAVE_CAT_SEC_ID, NOMBRE_TABLA, ELEM_ID, CLAVE) "
                      "VALUES (30, 'MONEDAS', 1, 'MXN');\nCOMMIT;\n");
        return file;
    }();
    return bench::runCopy(original, folder());
}

std::string n(int i) { return std::to_string(i); }
std::string keyOf(int i) { return "ART-" + n(i); }
std::string alternateOf(int i) { return "ALT-" + n(i); }
std::string nameOf(int i) { return "Artículo de prueba número " + n(i); }
std::string lineOf(int i) { return "LÍNEA " + n(i % kLines); }
std::string groupOf(int i) { return "GRUPO " + n(i % kGroups); }

// A to AH of one article.
std::vector<std::string> articleCells(int i) {
    return {keyOf(i), alternateOf(i), nameOf(i), "PIEZA", "CAJA", "12", "N", "S", "N", "0.5", "S", lineOf(i),
            groupOf(i), "50202306", "A", "01/01/2025", "Sin causa", "S", "16", "116", "100", "N", "MXN", "10", "12",
            "1.05", "Pasillo " + n(i % 20), "100", "20", "10", "S", "N", "5", "365"};
}

const std::string& workbook() {
    static const std::string path = [] {
        sheet::TextTable rows;
        for (int i = 0; i < kArticles; ++i) rows.push_back(articleCells(i));
        return bench::writeWorkbook(folder() / "articulos.xlsx", kArticles, 34, std::move(rows));
    }();
    return path;
}

// ---- the same rows through the raw object API, with hand-made messages

namespace raw {

using namespace Firebird;

class Insert {
public:
    Insert(ThrowStatusWrapper& status, IAttachment* att, ITransaction* tra, const char* sql) : status_(status) {
        statement_ = att->prepare(&status, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
        meta_ = statement_->getInputMetadata(&status);
        buffer_.assign(meta_->getMessageLength(&status), 0);
    }
    ~Insert() {
        meta_->release();
        statement_->free(&status_);
    }
    Insert& integer(unsigned i, std::int64_t v) {
        return scaled(i, static_cast<double>(v));
    }
    Insert& scaled(unsigned i, double v) {
        unsigned char* at = field(i);
        switch (meta_->getType(&status_, i)) {
        case SQL_DOUBLE: std::memcpy(at, &v, sizeof v); break;
        case SQL_LONG: {
            auto x = static_cast<ISC_LONG>(std::llround(v * std::pow(10.0, -meta_->getScale(&status_, i))));
            std::memcpy(at, &x, sizeof x);
            break;
        }
        default: {
            auto x = static_cast<ISC_INT64>(std::llround(v * std::pow(10.0, -meta_->getScale(&status_, i))));
            std::memcpy(at, &x, sizeof x);
        }
        }
        return *this;
    }
    Insert& text(unsigned i, const std::string& utf8) {
        const std::string bytes = db::utf8ToLatin1(utf8);
        unsigned char* at = field(i);
        if (meta_->getType(&status_, i) == SQL_TEXT) {
            std::memset(at, ' ', meta_->getLength(&status_, i));
            std::memcpy(at, bytes.data(), bytes.size());
        } else {
            auto length = static_cast<ISC_USHORT>(bytes.size());
            std::memcpy(at, &length, sizeof length);
            std::memcpy(at + 2, bytes.data(), bytes.size());
        }
        return *this;
    }
    Insert& null(unsigned i) {
        short flag = -1;
        std::memcpy(buffer_.data() + meta_->getNullOffset(&status_, i), &flag, sizeof flag);
        return *this;
    }
    void execute(ITransaction* tra) { statement_->execute(&status_, tra, meta_, buffer_.data(), nullptr, nullptr); }

private:
    unsigned char* field(unsigned i) {
        short flag = 0;
        std::memcpy(buffer_.data() + meta_->getNullOffset(&status_, i), &flag, sizeof flag);
        return buffer_.data() + meta_->getOffset(&status_, i);
    }
    ThrowStatusWrapper& status_;
    IStatement* statement_;
    IMessageMetadata* meta_;
    std::vector<unsigned char> buffer_;
};

void insertEverything(const fs::path& file) {
    IMaster* master = fb_get_master_interface();
    IStatus* st = master->getStatus();
    ThrowStatusWrapper status(st);
    IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&status, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&status, isc_dpb_lc_ctype, "ISO8859_1");
    IAttachment* att = master->getDispatcher()->attachDatabase(&status, file.c_str(), dpb->getBufferLength(&status),
                                                               dpb->getBuffer(&status));
    ITransaction* tra = att->startTransaction(&status, 0, nullptr);
    {
        IStatement* gen = att->prepare(&status, tra, 0, "SELECT GEN_ID(ID_CATALOGOS, 1) FROM RDB$DATABASE", 3,
                                       IStatement::PREPARE_PREFETCH_METADATA);
        IMessageMetadata* genOut = gen->getOutputMetadata(&status);
        std::vector<unsigned char> genBuf(genOut->getMessageLength(&status));
        auto nextId = [&] {
            IResultSet* rs = gen->openCursor(&status, tra, nullptr, nullptr, genOut, 0);
            rs->fetchNext(&status, genBuf.data());
            rs->close(&status);
            ISC_INT64 v;
            std::memcpy(&v, genBuf.data() + genOut->getOffset(&status, 0), sizeof v);
            return v;
        };
        Insert group(status, att, tra,
                     "INSERT INTO GRUPOS_LINEAS (GRUPO_LINEA_ID, NOMBRE, APLICAR_FACTOR_VENTA, FACTOR_VENTA, OCULTO) "
                     "VALUES (?, ?, 'N', 0, 'N')");
        Insert line(status, att, tra,
                    "INSERT INTO LINEAS_ARTICULOS (LINEA_ARTICULO_ID, NOMBRE, APLICAR_FACTOR_VENTA, OCULTO, "
                    "FACTOR_VENTA, GRUPO_LINEA_ID) VALUES (?, ?, 'N', 'N', 0, ?)");
        Insert article(status, att, tra,
                       "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE, ES_ALMACENABLE, ES_JUEGO, ESTATUS, FECHA_SUSP, "
                       "CAUSA_SUSP, LINEA_ARTICULO_ID, UNIDAD_VENTA, UNIDAD_COMPRA, CONTENIDO_UNIDAD_COMPRA, "
                       "PESO_UNITARIO, ES_PESO_VARIABLE, SEGUIMIENTO, DIAS_GARANTIA, ES_IMPORTADO, "
                       "ES_SIEMPRE_IMPORTADO, PCTJE_ARANCEL, ES_PRECIO_VARIABLE, APLICAR_FACTOR_VENTA, FACTOR_VENTA, "
                       "RED_PRECIO_CON_IMPTO, FACTOR_RED_PRECIO_CON_IMPTO) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        Insert key(status, att, tra,
                   "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, ROL_CLAVE_ART_ID, "
                   "CONTENIDO_EMPAQUE) VALUES (?, ?, ?, ?, 1)");
        Insert tax(status, att, tra,
                   "INSERT INTO IMPUESTOS_ARTICULOS (IMPUESTO_ART_ID, ARTICULO_ID, IMPUESTO_ID, UNIDADES_IMPUESTO, "
                   "TIPO_SELECCION) VALUES (?, ?, ?, 0, 'T')");
        Insert price(status, att, tra,
                     "INSERT INTO PRECIOS_ARTICULOS (PRECIO_ARTICULO_ID, ARTICULO_ID, PRECIO_EMPRESA_ID, PRECIO, "
                     "MONEDA_ID, MARGEN, MARKUP) VALUES (?, ?, ?, ?, ?, ?, ?)");
        Insert level(status, att, tra,
                     "INSERT INTO NIVELES_ARTICULOS (NIVEL_ART_ID, ARTICULO_ID, ALMACEN_ID, LOCALIZACION, "
                     "INVENTARIO_MAXIMO, PUNTO_REORDEN, INVENTARIO_MINIMO) VALUES (?, ?, 19, ?, ?, ?, ?)");
        Insert sat(status, att, tra,
                   "INSERT INTO DATOS_ADICIONALES (DATOS_ADICIONALES_ID, NOM_TABLA, ELEM_ID, TIPO_REG, CLAVE, DATOS) "
                   "VALUES (-1, 'ARTICULOS', ?, '2', ?, NULL)");

        std::vector<std::int64_t> groups, lines;
        for (int g = 0; g < kGroups; ++g) {
            groups.push_back(nextId());
            group.integer(0, groups.back()).text(1, groupOf(g)).execute(tra);
        }
        for (int l = 0; l < kLines; ++l) {
            lines.push_back(nextId());
            line.integer(0, lines.back()).text(1, lineOf(l)).integer(2, groups[l % kGroups]).execute(tra);
        }
        for (int i = 0; i < kArticles; ++i) {
            const std::int64_t id = nextId();
            article.integer(0, id).text(1, nameOf(i)).text(2, "S").text(3, "N").text(4, "A").null(5).null(6)
                .integer(7, lines[i % kLines]).text(8, "PIEZA").text(9, "CAJA").scaled(10, 12).scaled(11, 0.5)
                .text(12, "N").text(13, "S").integer(14, 365).text(15, "S").text(16, "N").scaled(17, 5)
                .text(18, "N").text(19, "S").scaled(20, 1.05).text(21, "S").scaled(22, 0.01);
            article.execute(tra);
            key.integer(0, nextId()).text(1, keyOf(i)).integer(2, id).integer(3, 17).execute(tra);
            key.integer(0, nextId()).text(1, alternateOf(i)).integer(2, id).integer(3, 18).execute(tra);
            tax.integer(0, nextId()).integer(1, id).integer(2, 100).execute(tra);
            price.integer(0, nextId()).integer(1, id).integer(2, 42).scaled(3, 100).integer(4, 1).scaled(5, 10)
                .scaled(6, 12).execute(tra);
            price.integer(0, nextId()).integer(1, id).integer(2, 43).scaled(3, 100 / 1.16).integer(4, 1).scaled(5, 0)
                .scaled(6, 0).execute(tra);
            level.integer(0, nextId()).integer(1, id).text(2, "Pasillo " + n(i % 20)).scaled(3, 100).scaled(4, 20)
                .scaled(5, 10).execute(tra);
            sat.integer(0, id).text(1, "50202306").execute(tra);
        }
        genOut->release();
        gen->free(&status);
    }
    tra->commit(&status);
    att->detach(&status);
    dpb->dispose();
    st->dispose();
}

}  // namespace raw

void BM_ArticlesRawInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        fs::path file = freshCompany();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        raw::insertEverything(file);
        rawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
}

void BM_ArticleMasterLoad(benchmark::State& state) {
    const std::string& path = workbook();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        SilentPort port;
        LoadLog log;
        articles::ArticleMasterOptions options;
        options.path = path;
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        if (articles::loadArticles(dm, port, log, options) != RunResult::Completed)
            state.SkipWithError("the load failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = bench::peakMemoryMb();
        // One line per new group and line, then the end message and "TERMINADO": no row was skipped.
        if (log.lines().size() != kGroups + kLines + 2) state.SkipWithError("a row was skipped");
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
    state.counters["peak_MB"] = peak;
    if (rawSeconds > 0) state.counters["ratio_to_raw"] = seconds / rawSeconds;
}

// ---- the same load from a CSV file, and with the row-outcome copy

double xlsxSeconds = 0;  // the plain load of this run, for the ratios below

// The benchmark workbook's rows saved as CSV, as read back by the loads.
const std::string& csvFile() {
    static const std::string path = [] {
        sheet::Spreadsheet book;
        book.OpenWorkbook(workbook());
        sheet::TextTable rows;
        for (int r = 1; r <= kArticles; ++r) {
            rows.emplace_back();
            for (uint32_t c = 0; c < 34; ++c) rows.back().push_back(book.CellText(sheet::ColumnLetters(c), r));
        }
        return bench::writeWorkbook(folder() / "articulos.csv", kArticles, 34, std::move(rows));
    }();
    return path;
}

// One article master load of `path`, timed; the outcome copy when `outcome` is not empty.
double timedLoad(benchmark::State& state, const std::string& path, const std::string& outcome) {
    state.PauseTiming();
    Tdm dm;
    dm.connectCompany(bench::localSettings(freshCompany()));
    SilentPort port;
    LoadLog log;
    articles::ArticleMasterOptions options;
    options.path = path;
    LoadExtras extras;
    extras.outcomePath = outcome;
    ScopedLoadExtras scope(extras);
    state.ResumeTiming();
    auto start = std::chrono::steady_clock::now();
    if (articles::loadArticles(dm, port, log, options) != RunResult::Completed) state.SkipWithError("the load failed");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (log.lines().size() != kGroups + kLines + 2) state.SkipWithError("a row was skipped");
    return seconds;
}

void BM_ArticleLoadFromXlsx(benchmark::State& state) {
    const std::string& path = workbook();
    for (auto _ : state) xlsxSeconds = timedLoad(state, path, "");
    state.SetItemsProcessed(state.iterations() * kArticles);
}

void BM_ArticleLoadFromCsv(benchmark::State& state) {
    const std::string& path = csvFile();
    double seconds = 0;
    for (auto _ : state) seconds = timedLoad(state, path, "");
    state.SetItemsProcessed(state.iterations() * kArticles);
    if (xlsxSeconds > 0) state.counters["ratio_to_xlsx"] = seconds / xlsxSeconds;
}

void BM_ArticleLoadWithOutcomeCopy(benchmark::State& state) {
    const std::string& path = workbook();
    const std::string outcome = (folder() / "articulos_RESULTADO.xlsx").string();
    double seconds = 0;
    for (auto _ : state) seconds = timedLoad(state, path, outcome);
    state.SetItemsProcessed(state.iterations() * kArticles);
    if (xlsxSeconds > 0) state.counters["extra_pct"] = (seconds - xlsxSeconds) / xlsxSeconds * 100;
}

BENCHMARK(BM_ArticlesRawInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleMasterLoad)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadFromXlsx)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadFromCsv)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArticleLoadWithOutcomeCopy)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

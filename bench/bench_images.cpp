// Loading the pictures of 5,000 articles (one key each, a JPEG file of about 50 KB per
// key) through the tab "Imagenes" (list, stored-picture lookups, JPEG checks, inserts),
// against the same list query, file reads and inserts through the data layer alone; and,
// with the test server running (`. scripts/fbserver.sh; fbserver_start`), the round trips
// per picture of the tab's load through the latency proxy.
#include "catalogs/articles/article_images.h"
#include "erp/creator.h"

#include "bench/bench_support.h"
#include "bench/network_support.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace {

namespace fs = std::filesystem;
using namespace velmora;

// Articles, keys and picture files, one of each per article.
constexpr int kArticles = 5000;
// Key role id used both when seeding keys and when the tab lists them.
constexpr int kPrincipal = 17;

double dataLayerSeconds = 0;  // the data layer's run, for the ratio

// Says yes to the question; shows nothing.
class YesPort : public bench::SilentPort {
public:
    // Every question the tab asks is answered yes, with nothing shown.
    bool askYesNo(const std::string&, const std::string&, Icon) override { return true; }
};

std::string n(int i) { return std::to_string(i); }
std::string keyOf(int article) { return "IMG-" + n(article); }

fs::path folder() { return bench::scratchFolder("velmora-bench-images"); }
fs::path pictures() { return folder() / "fotos"; }

// A colour picture of noise, which compresses badly: about 50 KB.
std::string noiseJpeg() {
    // 230 × 230 pixels of random RGB, 158,700 raw bytes, compressed at quality 90.
    constexpr int side = 230;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer as it writes; it is copied into a string and then freed
    // with std::free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = side;
    info.image_height = side;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    // Fixed seed 7, so the picture has the same bytes on every run.
    std::mt19937 random(7);
    std::vector<unsigned char> row(side * 3);
    while (info.next_scanline < info.image_height) {
        for (unsigned char& c : row) c = static_cast<unsigned char>(random() & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return bytes;
}

// The folder of pictures, one per key; made once.
void makePictures() {
    // Written once per process; all 5,000 files hold the same bytes, each under key + ".jpg".
    static const bool made = [] {
        fs::create_directories(pictures());
        const std::string bytes = noiseJpeg();
        for (int a = 0; a < kArticles; ++a)
            std::ofstream(pictures() / (keyOf(a) + ".jpg"), std::ios::binary) << bytes;
        return true;
    }();
    (void)made;
}

// The reference company with the articles, their keys and an image role; made once and
// copied for each run. The role's id is fixed for the runs.
std::int64_t imageRole = 0;
fs::path freshCompany() {
    // Built on the first call, which also stores the role id in imageRole, so freshCompany must be
    // called before imageRole is used.
    static const fs::path original = [] {
        fs::path file = folder() / "original.fdb";
        erp::createCompanyDatabase(file);
        db::Attachment attachment;
        attachment.connect(bench::localSettings(file));
        db::Transaction tr(attachment);
        tr.start();
        // RETURNING gives the new article id, read right after execute to link the key row.
        db::Statement article(attachment, "INSERT INTO ARTICULOS (ARTICULO_ID, NOMBRE) VALUES (-1, :NOMBRE) "
                                          "RETURNING ARTICULO_ID");
        db::Statement key(attachment, "INSERT INTO CLAVES_ARTICULOS (CLAVE_ARTICULO_ID, CLAVE_ARTICULO, ARTICULO_ID, "
                                      "ROL_CLAVE_ART_ID) VALUES (-1, :CLAVE, :ARTICULO_ID, :ROL)");
        for (int a = 0; a < kArticles; ++a) {
            article.set("NOMBRE", "Artículo con imagen " + n(a)).execute(tr);
            key.set("CLAVE", keyOf(a)).set("ARTICULO_ID", article.asInt64("ARTICULO_ID")).set("ROL", kPrincipal).execute(tr);
        }
        // One picture role is inserted and its id kept in imageRole for every run.
        db::Statement role(attachment, "INSERT INTO ROLES_IMAGENES_ARTICULOS (ROL_IMAGEN_ART_ID, NOMBRE) "
                                       "VALUES (-1, 'Imagen principal') RETURNING ROL_IMAGEN_ART_ID");
        role.execute(tr);
        imageRole = role.asInt64("ROL_IMAGEN_ART_ID");
        tr.commit();
        return file;
    }();
    // Each run gets a fresh copy, so pictures inserted by one run are not there in the next.
    return bench::runCopy(original, folder());
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file; a missing file yields an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_ImagesThroughDataLayer(benchmark::State& state) {
    // The picture files exist before timing starts.
    makePictures();
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        // The list reads in fdTransCat; the inserts go through fdTransOnLine.
        dm.fdTransCat.restart();
        // Left joins keep articles without a principal key or a stored picture in the list, in
        // name order.
        db::Statement list(dm.fdConexion,
                           "select c.clave_articulo, a.nombre as Articulo, i.imagen, a.articulo_id from articulos a "
                           "left join claves_articulos c on c.articulo_id = a.articulo_id and c.rol_clave_art_id = "
                           ":n_rol_clave_id left join imagenes_articulos i on i.articulo_id = a.articulo_id and "
                           "i.rol_imagen_art_id = :n_rol_imagen_id order by a.nombre");
        // Key and article id of every row are collected and the cursor closed before any insert.
        std::vector<std::pair<std::string, std::int64_t>> rows;
        list.set("n_rol_clave_id", kPrincipal).set("n_rol_imagen_id", imageRole).open(dm.fdTransCat);
        while (list.fetch()) rows.emplace_back(list.asString("clave_articulo"), list.asInt64("articulo_id"));
        list.close();
        db::Transaction& tr = dm.fdTransOnLine;
        tr.restart();
        db::Statement insert(dm.fdConexion, "INSERT INTO IMAGENES_ARTICULOS (IMAGEN_ARTICULO_ID, ARTICULO_ID, "
                                            "ROL_IMAGEN_ART_ID, IMAGEN) VALUES (-1, :a, :r, :imagen)");
        for (const auto& [key, article] : rows)
            insert.set("a", article).set("r", imageRole).set("imagen", readFile(pictures() / (key + ".jpg"))).execute(tr);
        tr.commit();
        // Kept for the tab run's ratio; stays 0 unless this benchmark ran first.
        dataLayerSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
}

void BM_ImagesThroughTab(benchmark::State& state) {
    makePictures();
    double seconds = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Tdm dm;
        dm.connectCompany(bench::localSettings(freshCompany()));
        YesPort port;
        LoadLog log;
        bench::resetPeakMemory();
        state.ResumeTiming();
        auto start = std::chrono::steady_clock::now();
        // The tab is built and shown inside the timed part.
        articles::ArticleImages images(dm);
        images.show();
        // The list must load before the pictures; the load reads the picture folder with the same
        // role.
        if (!images.showList(port, {imageRole, kPrincipal}) ||
            images.loadImages(port, log, {pictures().string(), imageRole, false}) != articles::ImageRunResult::Completed)
            state.SkipWithError("the load failed");
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        peak = bench::peakMemoryMb();
        // One "Insertado" line per article, then "Terminado".
        if (log.lines().size() != kArticles + 1) state.SkipWithError("a picture was not stored");
    }
    state.SetItemsProcessed(state.iterations() * kArticles);
    state.counters["peak_MB"] = peak;
    // Ratio of the tab's time to the data layer's, e.g. 6 s against 2 s gives 3.
    if (dataLayerSeconds > 0) state.counters["ratio_to_data_layer"] = seconds / dataLayerSeconds;
}

// The same load over TCP/IP through a proxy that adds no delay and counts the round trips.
void BM_ImagesRoundTrips(benchmark::State& state) {
    // Skipped when the environment names no test server.
    const auto server = bench::network::serverFromEnvironment();
    if (!server) return state.SkipWithError("no test server");
    makePictures();
    double tripsPerPicture = 0, downloadTrips = 0;
    for (auto _ : state) {
        // Forwards to the server's port with no delay, counting round trips.
        test::LatencyProxy proxy(test::serverPort(server->address), std::chrono::microseconds(0));
        proxy.runInBackground();
        Tdm dm;
        // The company copy is reached over TCP/IP through the proxy's address.
        dm.connectCompany({freshCompany().string(), "SYSDBA", server->password, "0", proxy.address(), "0"});
        YesPort port;
        LoadLog log;
        articles::ArticleImages images(dm);
        images.show();
        if (!images.showList(port, {imageRole, kPrincipal}))
            return state.SkipWithError("the list failed");
        // Taken after the list, so only the load's trips are counted.
        const std::uint64_t before = proxy.roundTrips();
        if (images.loadImages(port, log, {pictures().string(), imageRole, false}) != articles::ImageRunResult::Completed)
            return state.SkipWithError("the load failed");
        // For example, 15,000 trips over 5,000 pictures give 3.
        tripsPerPicture = double(proxy.roundTrips() - before) / kArticles;
        // Written back out: the tab lists the articles again, then reads each picture.
        if (!images.showList(port, {imageRole, kPrincipal})) return state.SkipWithError("the list failed");
        const fs::path out = folder() / "descarga";
        // The output folder is emptied so each download starts from nothing.
        fs::remove_all(out);
        fs::create_directories(out);
        const std::uint64_t beforeDownload = proxy.roundTrips();
        if (images.downloadImages(port, log, out.string()) != articles::ImageRunResult::Completed)
            return state.SkipWithError("the download failed");
        downloadTrips = double(proxy.roundTrips() - beforeDownload) / kArticles;
        // Disconnects while the proxy is still running.
        dm.disconnectCompany();
    }
    state.counters["trips_per_picture"] = tripsPerPicture;
    state.counters["download_trips_per_picture"] = downloadTrips;
}

// Registered before the tab run, which reads dataLayerSeconds for its ratio.
BENCHMARK(BM_ImagesThroughDataLayer)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagesThroughTab)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImagesRoundTrips)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

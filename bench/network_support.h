// What the network benchmarks share: the private test server from the environment, a
// load measured embedded, direct or through the latency proxy (time and round trips per
// row), and the table row each measurement prints.
//
//     const auto server = bench::network::serverFromEnvironment();   // nothing: no server
//     bench::network::printHeader();
//     bench::network::run("prices", folder, company, loadOf, rows, slowRows, *server);
#pragma once

#include "data/tdm.h"
#include "tests/support/latency_proxy.h"

#include "bench/bench_support.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace velmora::bench::network {

struct Server {
    std::string address;  // VELMORA_TEST_FB_SERVER
    std::string password;
};

// The server scripts/fbserver.sh started; nothing (after saying so) when none was.
inline std::optional<Server> serverFromEnvironment() {
    const char* address = std::getenv("VELMORA_TEST_FB_SERVER");
    const char* password = std::getenv("VELMORA_TEST_FB_PASSWORD");
    if (!address || !*address) {
        std::fprintf(stderr, "no test server: run `. scripts/fbserver.sh; fbserver_start` first\n");
        return std::nullopt;
    }
    return Server{address, password ? password : ""};
}

using Load = std::function<bool(Tdm&)>;

// Each run gets a file of its own: the server may still hold the previous one. The
// server runs as its own user: it must be able to open the file.
inline std::filesystem::path copyOf(const std::filesystem::path& original, const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    static int runs = 0;
    fs::path copy = folder / ("run-" + std::to_string(++runs) + ".fdb");
    fs::copy_file(original, copy, fs::copy_options::overwrite_existing);
    fs::permissions(folder, fs::perms::all);
    fs::permissions(copy, fs::perms::all);
    return copy;
}

struct Figures {
    double seconds = 0;
    std::optional<double> tripsPerRow;
};

// One load on a fresh copy of `company`: embedded without a server, else over TCP/IP,
// through `proxy` when given (which then counts the round trips).
inline Figures measure(const std::filesystem::path& folder, const std::filesystem::path& company, const Load& load,
                       const Server* server, test::LatencyProxy* proxy, int rows) {
    std::filesystem::path file = copyOf(company, folder);
    Tdm dm;
    if (!server)
        dm.connectCompany(bench::localSettings(file));
    else
        dm.connectCompany({file.string(), "SYSDBA", server->password, "0", proxy ? proxy->address() : server->address,
                           "0"});
    const std::uint64_t tripsBefore = proxy ? proxy->roundTrips() : 0;
    const auto start = std::chrono::steady_clock::now();
    if (!load(dm)) std::fprintf(stderr, "a load did not complete\n");
    Figures f;
    f.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (proxy) f.tripsPerRow = double(proxy->roundTrips() - tripsBefore) / rows;
    dm.disconnectCompany();
    std::filesystem::remove(file);
    return f;
}

inline void printHeader() {
    std::printf("| load           | link               |   rows |  seconds |  ms/row | trips/row  | ratio  |\n");
    std::printf("|----------------|--------------------|--------|----------|---------|------------|--------|\n");
}

inline void printRow(const char* load, const char* link, int rows, const Figures& f, double embeddedPerRow) {
    const double perRow = f.seconds / rows;
    std::string trips = f.tripsPerRow ? std::to_string(*f.tripsPerRow).substr(0, 5) : "-";
    std::printf("| %-14s | %-18s | %6d | %8.2f | %7.3f | %10s | %6.1f |\n", load, link, rows, f.seconds,
                perRow * 1000, trips.c_str(), perRow / embeddedPerRow);
    std::fflush(stdout);
}

// The load embedded, against the server directly, and through the proxy at 0.5 ms and
// 5 ms per round trip (`slowRows` rows for the last).
inline void run(const char* name, const std::filesystem::path& folder, const std::filesystem::path& company,
                const std::function<Load(int)>& loadOf, int rows, int slowRows, const Server& server) {
    const int targetPort = test::serverPort(server.address);
    const Figures embedded = measure(folder, company, loadOf(rows), nullptr, nullptr, rows);
    const double perRow = embedded.seconds / rows;
    printRow(name, "embedded", rows, embedded, perRow);
    printRow(name, "server, direct", rows, measure(folder, company, loadOf(rows), &server, nullptr, rows), perRow);
    {
        test::LatencyProxy lan(targetPort, std::chrono::microseconds(250));
        lan.runInBackground();
        printRow(name, "proxy 0.5 ms/trip", rows, measure(folder, company, loadOf(rows), &server, &lan, rows), perRow);
    }
    test::LatencyProxy slow(targetPort, std::chrono::microseconds(2500));
    slow.runInBackground();
    printRow(name, "proxy 5 ms/trip", slowRows, measure(folder, company, loadOf(slowRows), &server, &slow, slowRows),
             perRow);
}

}  // namespace velmora::bench::network

// velmora-latency-proxy TARGET_PORT DELAY_US [LISTEN_PORT]
// Relays 127.0.0.1:LISTEN_PORT to 127.0.0.1:TARGET_PORT, each direction delayed by
// DELAY_US microseconds, until SIGTERM or SIGINT; then prints the round trips it saw.
// scripts/fbserver.sh starts it in front of the private test server.
#include "tests/support/latency_proxy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {
velmora::test::LatencyProxy* running = nullptr;
void stopRunning(int) {
    if (running) running->stop();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET_PORT DELAY_US [LISTEN_PORT]\n", argv[0]);
        return 2;
    }
    try {
        velmora::test::LatencyProxy proxy(std::atoi(argv[1]), std::chrono::microseconds(std::atol(argv[2])),
                                          argc > 3 ? std::atoi(argv[3]) : 0);
        running = &proxy;
        std::signal(SIGTERM, stopRunning);
        std::signal(SIGINT, stopRunning);
        std::printf("%d\n", proxy.port());
        std::fflush(stdout);
        proxy.serve();
        std::fprintf(stderr, "latency proxy: %llu round trips\n",
                     static_cast<unsigned long long>(proxy.roundTrips()));
        running = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "latency proxy: %s\n", e.what());
        return 1;
    }
    return 0;
}

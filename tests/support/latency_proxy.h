// A TCP relay on 127.0.0.1 that puts a slow link between a client and a server: every
// chunk of bytes waits the given time in each direction before it is passed on. It
// counts round trips (bytes from the client followed by a reply from the server), the
// figure that decides how long a load takes over a LAN or a VPN.
//
//     LatencyProxy proxy(30555, std::chrono::microseconds(250));  // 0.5 ms per round trip
//     settings.server = proxy.address();                          // "127.0.0.1/port"
//     ... load ...
//     std::uint64_t trips = proxy.roundTrips();
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace velmora::test {

class LatencyProxy {
public:
    // Listens on 127.0.0.1:listenPort (0: any free port) and relays to 127.0.0.1:targetPort.
    LatencyProxy(int targetPort, std::chrono::microseconds delayEachWay, int listenPort = 0);
    ~LatencyProxy();
    LatencyProxy(const LatencyProxy&) = delete;
    LatencyProxy& operator=(const LatencyProxy&) = delete;

    int port() const { return port_; }
    // The server value of a connection through the proxy: "127.0.0.1/port".
    std::string address() const { return "127.0.0.1/" + std::to_string(port_); }
    std::uint64_t roundTrips() const { return roundTrips_.load(); }

    // Relays on a thread of its own until the proxy is destroyed.
    void runInBackground();
    // Relays on the caller's thread until stop() (from another thread or a signal handler).
    void serve();
    void stop();

private:
    int targetPort_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<std::uint64_t> roundTrips_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// "127.0.0.1/30555" -> 30555; 0 when the text has no port.
int serverPort(const std::string& server);

}  // namespace velmora::test

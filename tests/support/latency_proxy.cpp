/*
 * Relays TCP connections on loopback through one poll loop. Each accepted client gets a fresh
 * connection to the target port, held as a Link of two Directions that share the same two sockets,
 * swapped. Bytes read from a Direction's `from` socket are queued as Chunks stamped with a due
 * time one delay later, and they are written to its `to` socket in order once due. serve rebuilds
 * the poll set on every pass, sleeps until the earliest due chunk or some activity, and counts a
 * round trip when the server answers after the client has sent.
 */
#include "tests/support/latency_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <stdexcept>
#include <vector>

namespace velmora::test {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string(what) + ": " + std::strerror(errno)); }

void nonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void noDelay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The connect blocks, and the socket is made non-blocking only afterwards; -1 tells the caller the
// target refused.
int connectTo(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) fail("socket");
    sockaddr_in address = loopback(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    noDelay(fd);
    nonBlocking(fd);
    return fd;
}

// Bytes read from one side, held until their time to reach the other.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    std::size_t sent = 0;
};

struct Direction {
    int from = -1, to = -1;
    std::deque<Chunk> queue;
    bool ended = false;  // `from` closed its side

    bool readyToSend(Clock::time_point now) const { return !queue.empty() && queue.front().due <= now; }
};

struct Link {
    Direction up;    // client to server
    Direction down;  // server to client
    bool awaitingReply = false;
    bool broken = false;

    // A link ends as soon as either side has closed and everything that side sent has been
    // delivered; both sockets close with it.
    bool finished() const {
        return broken || (up.ended && up.queue.empty()) || (down.ended && down.queue.empty());
    }
    // Closing up's two descriptors is enough, because down holds the same two, swapped.
    ~Link() {
        if (up.from >= 0) close(up.from);
        if (up.to >= 0) close(up.to);
    }
};

// Reads what `d.from` has into its queue; false when the side closed or failed.
bool take(Direction& d, std::chrono::microseconds delay) {
    char buffer[65536];
    // Reads at most 64 KiB per ready pass; a larger burst becomes several chunks, each with its
    // own due time.
    ssize_t got = read(d.from, buffer, sizeof buffer);
    if (got > 0) {
        d.queue.push_back({Clock::now() + delay, std::string(buffer, static_cast<std::size_t>(got))});
        return true;
    }
    // EAGAIN and EINTR do not end the side; zero bytes (an orderly close) or any other error marks
    // the side ended.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    d.ended = true;
    return false;
}

// Writes what is due; false when the receiving side failed.
bool give(Direction& d, Clock::time_point now) {
    while (d.readyToSend(now)) {
        Chunk& chunk = d.queue.front();
        ssize_t put = write(d.to, chunk.bytes.data() + chunk.sent, chunk.bytes.size() - chunk.sent);
        if (put < 0) return errno == EAGAIN || errno == EINTR;
        chunk.sent += static_cast<std::size_t>(put);
        // A partial write keeps the chunk at the front with `sent` advanced and returns, so the
        // rest waits for a later pass.
        if (chunk.sent < chunk.bytes.size()) return true;
        d.queue.pop_front();
    }
    return true;
}

}  // namespace

int serverPort(const std::string& server) {
    std::size_t slash = server.rfind('/');
    // "host" without a slash gives 0, and so does a non-numeric tail, through the stoi exception.
    if (slash == std::string::npos) return 0;
    try {
        return std::stoi(server.substr(slash + 1));
    } catch (const std::exception&) {
        return 0;
    }
}

LatencyProxy::LatencyProxy(int targetPort, std::chrono::microseconds delayEachWay, int listenPort)
    : targetPort_(targetPort), delay_(delayEachWay) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0) fail("socket");
    int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(listenPort);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 16) != 0) {
        close(listener_);
        fail("bind");
    }
    socklen_t length = sizeof address;
    // With listenPort 0 the system picks the port; getsockname reads it back for port() and
    // address().
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    nonBlocking(listener_);
    if (pipe(wake_) != 0) {
        close(listener_);
        fail("pipe");
    }
}

LatencyProxy::~LatencyProxy() {
    stop();
    if (thread_.joinable()) thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void LatencyProxy::runInBackground() {
    thread_ = std::thread([this] { serve(); });
}

void LatencyProxy::stop() {
    stopping_ = true;
    char byte = 0;
    // write may be called from a signal handler, which stop() can run in; the byte makes ppoll
    // return at once instead of at its timeout.
    [[maybe_unused]] ssize_t ignored = write(wake_[1], &byte, 1);
}

void LatencyProxy::serve() {
    std::list<Link> links;
    std::vector<pollfd> fds;
    while (!stopping_) {
        const Clock::time_point now = Clock::now();
        fds.clear();
        fds.push_back({listener_, POLLIN, 0});
        fds.push_back({wake_[0], POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (Link& link : links) {
            // After the listener (entry 0) and the wake pipe (entry 1), every link adds four
            // entries in the order up in, up out, down in, down out; the pass below walks them
            // with the same index.
            for (Direction* d : {&link.up, &link.down}) {
                short events = d->ended ? 0 : POLLIN;
                if (d->readyToSend(now)) events |= POLLOUT;  // watched on the receiving side below
                // Only chunks not yet due set the timeout; a chunk that is due now arms POLLOUT
                // instead.
                if (!d->queue.empty() && d->queue.front().due > now) next = std::min(next, d->queue.front().due);
                fds.push_back({d->from, static_cast<short>(events & POLLIN), 0});
                fds.push_back({d->to, static_cast<short>(events & POLLOUT), 0});
            }
        }
        timespec wait{};
        timespec* timeout = nullptr;
        // With no waiting chunk there is no timeout, so ppoll sleeps until a socket or the wake
        // pipe stirs. Example: a chunk due in 1.25 ms gives tv_sec 0 and tv_nsec 1250000.
        if (next != Clock::time_point::max()) {
            auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count();
            wait.tv_sec = static_cast<time_t>(left / 1000000000);
            wait.tv_nsec = static_cast<long>(left % 1000000000);
            timeout = &wait;
        }
        if (ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR) fail("poll");
        if (stopping_) break;

        if (fds[0].revents & POLLIN) {
            int client;
            // The listener is non-blocking, so accept drains every pending client and stops at
            // EAGAIN.
            while ((client = accept(listener_, nullptr, nullptr)) >= 0) {
                int server = connectTo(targetPort_);
                if (server < 0) {
                    close(client);
                    continue;
                }
                noDelay(client);
                nonBlocking(client);
                Link& link = links.emplace_back();
                link.up.from = link.down.to = client;
                link.up.to = link.down.from = server;
            }
        }

        std::size_t at = 2;
        // The time is read again after the wait, so chunks that fell due while sleeping are
        // written in this pass.
        const Clock::time_point later = Clock::now();
        for (Link& link : links) {
            if (at >= fds.size()) break;  // accepted in this pass: polled next time
            for (Direction* d : {&link.up, &link.down}) {
                const pollfd& in = fds[at++];
                const pollfd& out = fds[at++];
                if (in.revents & (POLLIN | POLLHUP | POLLERR)) {
                    std::size_t before = d->queue.size();
                    take(*d, delay_);
                    // Example: the client sends a query in two chunks and the server replies in
                    // three. The first up chunk sets awaitingReply, the first down chunk clears it
                    // and counts one trip, and the rest count nothing.
                    if (d->queue.size() > before) {
                        if (d == &link.up) {
                            link.awaitingReply = true;
                        } else if (link.awaitingReply) {
                            link.awaitingReply = false;
                            ++roundTrips_;
                        }
                    }
                }
                if (out.revents & (POLLERR | POLLHUP | POLLNVAL)) link.broken = true;
                // give runs on every pass, even without POLLOUT, which is how chunks that just
                // fell due get written.
                if (!give(*d, later)) link.broken = true;
            }
        }
        // Links are removed only after the walk, so the fds indexes stay in step with the list
        // during it.
        links.remove_if([](const Link& link) { return link.finished(); });
    }
}

}  // namespace velmora::test

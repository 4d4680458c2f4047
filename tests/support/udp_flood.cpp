// Both ends of a flood of commands over loopback, for the robustness tests and the
// benchmarks.
//
// Usage:
//   udp_flood send PORT KIND LIMIT
//       sends commands to 127.0.0.1:PORT as fast as the socket takes them, each the
//       datagram the controller sends:
//         KIND start   the Start command, over and over
//         KIND mixed   Goto and fps in turn, rows 1..1000 and rates 1..60 cycling, each
//                      value one the visualizer takes
//       LIMIT is a count of datagrams (100000) or a time (3s); prints
//       {"sent": N, "seconds": S}, and exits 1 when fewer than a counted LIMIT went out
//   udp_flood receive PORT QUIET_MS
//       sets up an ofxOscReceiver on PORT, prints "ready", and drains its queue the way
//       the update hook does, every millisecond; once its standard input ends (the flood
//       is over) and no message has come for QUIET_MS, prints
//       {"received": N, "first_to_last_seconds": S, "peak_queue": P}
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"

namespace {

using Clock = std::chrono::steady_clock;
using Datagram = std::vector<char>;

// Datagrams handed to the kernel per sendmmsg call: enough to keep the sender's system
// call overhead well below the receiver's per-datagram work.
constexpr unsigned kSendBatch = 64;
constexpr auto kDrainInterval = std::chrono::milliseconds(1);
// Rows and rates the mixed flood cycles through; every one passes the command's value
// check. The sequence repeats after the least common multiple of 2, 1000 and 60.
constexpr int kRowCycle = 1000;
constexpr int kRateCycle = 60;
constexpr int kMixedPeriod = 3000;

Datagram encoded(const ofxOscMessage& message) {
    Datagram datagram(kOscSendBufferSize);
    datagram.resize(encodeOscBundle(message, datagram.data(), datagram.size()));
    return datagram;
}

Datagram startCommand() {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg("Start");
    return encoded(message);
}

Datagram mixedCommand(int n) {
    ofxOscMessage message;
    message.setAddress("localhost");
    if (n % 2 == 0) {
        message.addStringArg("Goto");
        message.addIntArg(static_cast<int32_t>(n % kRowCycle + 1));
    } else {
        message.addStringArg("fps");
        message.addFloatArg(static_cast<float>(n % kRateCycle + 1));
    }
    return encoded(message);
}

// One period of the flood, built beforehand so that the loop does nothing but send.
bool floodDatagrams(const std::string& kind, std::vector<Datagram>& datagrams) {
    if (kind == "start") {
        datagrams = {startCommand()};
    } else if (kind == "mixed") {
        for (int n = 0; n < kMixedPeriod; ++n) datagrams.push_back(mixedCommand(n));
    } else {
        return false;
    }
    return true;
}

// A LIMIT: "3s" is a time, "100000" a count.
struct Limit {
    long count = -1;
    double seconds = -1.0;
};

Limit parseLimit(const std::string& text) {
    Limit limit;
    if (!text.empty() && text.back() == 's') {
        limit.seconds = std::atof(text.c_str());
    } else {
        limit.count = std::atol(text.c_str());
    }
    return limit;
}

int connectedSocket(int port) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        std::perror("connect");
        ::close(socket);
        return -1;
    }
    return socket;
}

int send(int port, const std::string& kind, const Limit& limit) {
    std::vector<Datagram> datagrams;
    if (!floodDatagrams(kind, datagrams)) {
        std::fprintf(stderr, "unknown kind '%s': use start or mixed\n", kind.c_str());
        return 2;
    }
    const int socket = connectedSocket(port);
    if (socket < 0) return 1;
    std::vector<iovec> payloads(datagrams.size());
    for (std::size_t i = 0; i < datagrams.size(); ++i) payloads[i] = {datagrams[i].data(), datagrams[i].size()};
    std::vector<mmsghdr> batch(kSendBatch);

    long sent = 0;
    bool failed = false;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit.seconds));
    Clock::time_point now = start;
    while (limit.count >= 0 ? sent < limit.count : now < end) {
        const long remaining = limit.count >= 0 ? limit.count - sent : kSendBatch;
        const unsigned size = remaining < kSendBatch ? static_cast<unsigned>(remaining) : kSendBatch;
        for (unsigned i = 0; i < size; ++i) {
            batch[i] = {};
            batch[i].msg_hdr.msg_iov = &payloads[static_cast<std::size_t>(sent + i) % payloads.size()];
            batch[i].msg_hdr.msg_iovlen = 1;
        }
        const int accepted = ::sendmmsg(socket, batch.data(), size, 0);
        if (accepted > 0) {
            sent += accepted;
        } else if (limit.count >= 0) {
            std::perror("sendmmsg");
            failed = true;
            break;
        }
        now = Clock::now();
    }
    std::printf("{\"sent\": %ld, \"seconds\": %.6f}\n", sent, std::chrono::duration<double>(now - start).count());
    ::close(socket);
    return failed ? 1 : 0;
}

// True once standard input has ended (or holds anything): the flood is over.
bool floodIsOver(int waitMs) {
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    return ::poll(&input, 1, waitMs) == 1;
}

int receive(int port, int quietMs) {
    ofxOscReceiver receiver;
    if (!receiver.setup(port)) return 1;
    std::printf("ready\n");
    std::fflush(stdout);

    long received = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    Clock::time_point over{};
    bool floodOver = false;
    const int drainIntervalMs = static_cast<int>(kDrainInterval.count());
    for (;;) {
        if (floodOver) {
            std::this_thread::sleep_for(kDrainInterval);
        } else if (floodIsOver(drainIntervalMs)) {
            floodOver = true;
            over = Clock::now();
        }
        const long before = received;
        while (receiver.hasWaitingMessages()) {
            ofxOscMessage message;
            if (receiver.getNextMessage(&message)) ++received;
        }
        const auto now = Clock::now();
        if (received > before) {
            if (before == 0) first = now;
            last = now;
        }
        const auto quiet = std::chrono::milliseconds(quietMs);
        if (floodOver && now - over > quiet && now - last > quiet) break;
    }
    std::printf("{\"received\": %ld, \"first_to_last_seconds\": %.6f, \"peak_queue\": %zu}\n", received,
                std::chrono::duration<double>(last - first).count(), receiver.peakQueueLength());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc >= 2 ? argv[1] : "";
    if (mode == "send" && argc == 5) return send(std::atoi(argv[2]), argv[3], parseLimit(argv[4]));
    if (mode == "receive" && argc == 4) return receive(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s send PORT start|mixed COUNT|SECONDSs | receive PORT QUIET_MS\n", argv[0]);
    return 2;
}

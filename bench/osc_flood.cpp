// A flood of Start commands over loopback, and the OSC layer's receiver taking it.
//
// Usage:
//   bench_osc_flood send PORT SECONDS
//       sends the Start command's datagram to 127.0.0.1:PORT as fast as the socket takes
//       it for SECONDS; prints {"sent": N, "seconds": S}
//   bench_osc_flood receive PORT QUIET_MS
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

// Datagrams handed to the kernel per sendmmsg call: enough to keep the sender's system
// call overhead well below the receiver's per-datagram work.
constexpr unsigned kSendBatch = 64;
constexpr auto kDrainInterval = std::chrono::milliseconds(1);

std::vector<char> startCommandDatagram() {
    ofxOscMessage command;
    command.setAddress("localhost");
    command.addStringArg("Start");
    std::vector<char> datagram(kOscSendBufferSize);
    datagram.resize(encodeOscBundle(command, datagram.data(), datagram.size()));
    return datagram;
}

int send(int port, double seconds) {
    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        std::perror("connect");
        return 1;
    }
    std::vector<char> datagram = startCommandDatagram();
    iovec payload = {datagram.data(), datagram.size()};
    std::vector<mmsghdr> batch(kSendBatch);
    for (mmsghdr& header : batch) {
        header = {};
        header.msg_hdr.msg_iov = &payload;
        header.msg_hdr.msg_iovlen = 1;
    }

    long sent = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    Clock::time_point now = start;
    while (now < end) {
        const int accepted = ::sendmmsg(socket, batch.data(), kSendBatch, 0);
        if (accepted > 0) sent += accepted;
        now = Clock::now();
    }
    std::printf("{\"sent\": %ld, \"seconds\": %.6f}\n", sent, std::chrono::duration<double>(now - start).count());
    ::close(socket);
    return 0;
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
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode == "send") return send(std::atoi(argv[2]), std::atof(argv[3]));
    if (mode == "receive") return receive(std::atoi(argv[2]), std::atoi(argv[3]));
    std::fprintf(stderr, "usage: %s send PORT SECONDS | receive PORT QUIET_MS\n", argv[0]);
    return 2;
}

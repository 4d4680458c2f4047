// Sends the visualizer a flood of valid commands over loopback, as fast as the socket
// takes them: Goto and fps commands in turn, each the datagram the controller sends.
//
// Usage: robust_udp_flood PORT COUNT
// Writes "sent N in S s" when done.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"

namespace {

// Rows and rates the flood cycles through; every one passes the command's value check.
constexpr int kRowCycle = 1000;
constexpr int kRateCycle = 60;

std::vector<char> encoded(const ofxOscMessage& message) {
    std::vector<char> datagram(kOscSendBufferSize);
    datagram.resize(encodeOscBundle(message, datagram.data(), datagram.size()));
    return datagram;
}

std::vector<char> command(long n) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT COUNT\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const long count = std::atol(argv[2]);
    // Built beforehand, so that the loop does nothing but send.
    std::vector<std::vector<char>> datagrams;
    datagrams.reserve(static_cast<std::size_t>(count));
    for (long n = 0; n < count; ++n) datagrams.push_back(command(n));

    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    long sent = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const std::vector<char>& datagram : datagrams) {
        if (::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) ==
            static_cast<ssize_t>(datagram.size())) {
            ++sent;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    ::close(fd);
    std::printf("sent %ld in %.3f s\n", sent, elapsed.count());
    return sent == count ? 0 : 1;
}

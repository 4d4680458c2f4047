// Plays the controller's part over loopback: sends the file command to the command port
// and waits for the Done reply on the reply port, again and again, with a random pause
// before each request so that requests fall at random points of the visualizer's frame.
// Prints one line a request: the moment it was sent (seconds of CLOCK_MONOTONIC, which
// steady_clock reads here) and its round trip in microseconds, or "lost" when no reply
// came within the timeout.
//
// Usage: bench_command_latency COUNT MAX_PAUSE_MS
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "ofxOscDecoder.h"
#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"
#include "ports.h"

namespace {

// Far beyond any frame; only keeps a lost reply from hanging the run.
constexpr int kReplyTimeoutMs = 5000;
// Fixed, so that two runs pause alike.
constexpr unsigned kPauseSeed = 12345;

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

std::vector<char> fileCommandDatagram() {
    ofxOscMessage command;
    command.setAddress("localhost");
    command.addStringArg("file");
    command.addStringArg("3dpoints.csv");
    command.addFloatArg(30.0f);
    std::vector<char> datagram(kOscSendBufferSize);
    datagram.resize(encodeOscBundle(command, datagram.data(), datagram.size()));
    return datagram;
}

bool isDoneReply(const char* data, std::size_t size) {
    const std::vector<ofxOscMessage> messages = decodeOscDatagram(data, size, "", 0);
    return messages.size() == 1 && messages[0].getNumArgs() == 1 && messages[0].getArgType(0) == OFXOSC_TYPE_STRING &&
           messages[0].getArgAsString(0) == "Done";
}

// Takes replies that came too late for their request, so that each request waits for
// its own.
void discardWaiting(int socket) {
    char buffer[512];
    while (::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) >= 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s COUNT MAX_PAUSE_MS\n", argv[0]);
        return 2;
    }
    const int count = std::atoi(argv[1]);
    const double maxPauseMs = std::atof(argv[2]);

    const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in replyAddress = loopback(kReplyPort);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&replyAddress), sizeof replyAddress) != 0) {
        std::perror("bind reply port");
        return 1;
    }
    const sockaddr_in commandAddress = loopback(kCommandPort);
    const std::vector<char> datagram = fileCommandDatagram();

    std::mt19937 random(kPauseSeed);
    std::uniform_real_distribution<double> pauseMs(0.0, maxPauseMs);
    std::vector<char> reply(4096);
    for (int request = 0; request < count; ++request) {
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pauseMs(random)));
        discardWaiting(socket);
        const auto sent = std::chrono::steady_clock::now();
        ::sendto(socket, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&commandAddress),
                 sizeof commandAddress);
        bool answered = false;
        for (;;) {
            const int remainingMs =
                kReplyTimeoutMs - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       std::chrono::steady_clock::now() - sent)
                                                       .count());
            pollfd waitFor = {socket, POLLIN, 0};
            if (remainingMs <= 0 || ::poll(&waitFor, 1, remainingMs) != 1) break;
            const ssize_t length = ::recv(socket, reply.data(), reply.size(), 0);
            if (length > 0 && isDoneReply(reply.data(), static_cast<std::size_t>(length))) {
                answered = true;
                break;
            }
        }
        const auto received = std::chrono::steady_clock::now();
        const double sentSeconds = std::chrono::duration<double>(sent.time_since_epoch()).count();
        if (answered) {
            std::printf("%.9f %.1f\n", sentSeconds, std::chrono::duration<double, std::micro>(received - sent).count());
        } else {
            std::printf("%.9f lost\n", sentSeconds);
        }
        std::fflush(stdout);
    }
    ::close(socket);
    return 0;
}

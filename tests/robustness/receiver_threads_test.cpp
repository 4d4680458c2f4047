// The receiver's two threads under pressure, meant to run under ThreadSanitizer too:
// the listener queues while the main thread takes, a flood of numbered commands keeps
// its order and loses nothing that reached the socket, and set-up, set-up again and
// destruction hold up while datagrams keep coming.
//
// Runs in a network namespace of its own (tests/support/isolated), so that the kernel's
// UDP counters of that namespace count this test's datagrams alone.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"

namespace {

constexpr int kPort = 12345;
// Commands in the numbered flood, as many as the flood test of the visualizer sends.
constexpr int kFloodCount = 100000;
// Guards against hanging only; nothing here is timed.
constexpr auto kArrivalTimeout = std::chrono::seconds(30);
// How long to wait for an end marker before sending another one.
constexpr auto kMarkerWait = std::chrono::milliseconds(200);

class Sender {
public:
    Sender() : fd(::socket(AF_INET, SOCK_DGRAM, 0)) {}
    ~Sender() { ::close(fd); }
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;

    void send(int port, const std::vector<char>& datagram) const {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(static_cast<uint16_t>(port));
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    }

private:
    int fd;
};

// A command as the controller sends it: one message in a bundle of its own.
std::vector<char> datagram(const std::string& word, int32_t number) {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg(word);
    message.addIntArg(number);
    std::vector<char> bytes(kOscSendBufferSize);
    bytes.resize(encodeOscBundle(message, bytes.data(), bytes.size()));
    return bytes;
}

// Datagrams the kernel dropped at the socket bound to 127.0.0.1:port (its "drops"
// column in /proc/net/udp), because its receive buffer was full.
long socketDrops(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);  // header
    char local[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, field;
        fields >> slot >> address;
        if (address != local) continue;
        while (fields >> field) {
        }
        return std::stol(field);
    }
    return -1;
}

// Datagrams dropped on their way into any socket of the machine, before the socket
// (the second column of every CPU's line in /proc/net/softnet_stat).
long backlogDrops() {
    std::ifstream stats("/proc/net/softnet_stat");
    long total = 0;
    std::string processed, dropped;
    while (stats >> processed >> dropped) {
        total += std::stol(dropped, nullptr, 16);
        std::string rest;
        std::getline(stats, rest);
    }
    return total;
}

// Takes everything queued, as the update hook does in one call.
template <typename OnMessage>
void drain(ofxOscReceiver& receiver, OnMessage&& onMessage) {
    while (receiver.hasWaitingMessages()) {
        ofxOscMessage message;
        if (receiver.getNextMessage(&message)) onMessage(message);
    }
}

TEST(ReceiverThreads, NumberedFloodKeepsItsOrderAndLosesOnlyWhatTheKernelDrops) {
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(kPort));
    const long backlogBefore = backlogDrops();

    std::atomic<bool> floodSent{false};
    std::thread flood([&floodSent] {
        Sender sender;
        for (int n = 1; n <= kFloodCount; ++n) sender.send(kPort, datagram("Goto", n));
        floodSent = true;
    });

    std::vector<int32_t> numbers;
    numbers.reserve(kFloodCount);
    int markersTaken = 0;
    int lastMarkerTaken = 0;
    const auto take = [&](const ofxOscMessage& message) {
        if (message.getArgAsString(0) == "Goto") {
            numbers.push_back(message.getArgAsInt32(1));
        } else {
            ++markersTaken;
            lastMarkerTaken = message.getArgAsInt32(1);
        }
    };
    while (!floodSent) drain(receiver, take);
    flood.join();

    // The socket hands datagrams over in order, so once a marker sent after the flood is
    // taken, every flood datagram has been taken or dropped. A marker may be dropped
    // too: then another goes.
    Sender sender;
    int markersSent = 0;
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    while (lastMarkerTaken != markersSent || markersSent == 0) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no end marker came through";
        sender.send(kPort, datagram("end", ++markersSent));
        const auto markerDeadline = std::chrono::steady_clock::now() + kMarkerWait;
        while (lastMarkerTaken != markersSent && std::chrono::steady_clock::now() < markerDeadline) {
            drain(receiver, take);
            std::this_thread::yield();
        }
    }

    for (std::size_t i = 1; i < numbers.size(); ++i) {
        ASSERT_LT(numbers[i - 1], numbers[i]) << "out of order at " << i;
    }
    const long dropped = socketDrops(kPort);
    ASSERT_GE(dropped, 0) << "the receiver's socket is not in /proc/net/udp";
    const long backlogDropped = backlogDrops() - backlogBefore;
    const long taken = static_cast<long>(numbers.size()) + markersTaken;
    const long sent = kFloodCount + markersSent;
    std::printf(
        "sent %ld, taken %ld, dropped by the socket %ld, by the kernel's backlog (machine-wide) %ld, peak "
        "queue %zu\n",
        sent, taken, dropped, backlogDropped, receiver.peakQueueLength());
    // Every datagram is taken or dropped before reaching the receiver: none is lost in it.
    EXPECT_LE(taken + dropped, sent);
    EXPECT_GE(taken + dropped + backlogDropped, sent);
    EXPECT_GE(receiver.peakQueueLength(), 1u);
}

// Sends numbered datagrams to one port until stopped, whoever listens there.
class Flood {
public:
    Flood()
        : thread([this] {
              Sender sender;
              for (int n = 1; !stopped; ++n) sender.send(kPort, datagram("Goto", n));
          }) {}
    ~Flood() {
        stopped = true;
        thread.join();
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

private:
    std::atomic<bool> stopped{false};
    std::thread thread;
};

bool waitForWaiting(ofxOscReceiver& receiver) {
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    while (!receiver.hasWaitingMessages()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

TEST(ReceiverThreads, SetupAgainAndDestructionHoldUpWhileDatagramsKeepComing) {
    constexpr int kCycles = 200;
    Flood flood;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        auto receiver = std::make_unique<ofxOscReceiver>();
        ASSERT_TRUE(receiver->setup(kPort)) << "cycle " << cycle;
        ASSERT_TRUE(waitForWaiting(*receiver)) << "cycle " << cycle;
        if (cycle % 2 == 1) {
            // A second set-up stops the first listener and binds the port afresh.
            ASSERT_TRUE(receiver->setup(kPort)) << "cycle " << cycle;
            ASSERT_TRUE(waitForWaiting(*receiver)) << "cycle " << cycle;
        }
        // Take a few and leave the rest queued for the destructor to discard.
        for (int taken = 0; taken < 3 && receiver->hasWaitingMessages(); ++taken) {
            ofxOscMessage message;
            ASSERT_TRUE(receiver->getNextMessage(&message));
            ASSERT_EQ(message.getArgAsString(0), "Goto");
        }
        (void)receiver->peakQueueLength();
        receiver.reset();
    }
}

}  // namespace

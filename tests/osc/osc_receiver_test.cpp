// The receiver over real UDP sockets on 127.0.0.1: what arrives is queued in order, what
// is damaged or too long is dropped without stopping the listener thread, and the
// receiver stops at once when destroyed, even while datagrams keep coming. Messages under
// a wide prefix come from any datagram UDP carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ofxOscReceiver.h"
#include "osc_test_bytes.h"
#include "udp_test_peer.h"

namespace {

using namespace osc_test;

// Only bounds a wait for messages that should come, so that a lost one fails the test
// instead of hanging it; nothing here measures speed.
constexpr auto kArrivalTimeout = std::chrono::seconds(20);

// Each test listens on a port of its own, so that nothing left over from one test can
// reach the next.
int freshPort() {
    // Plain counter without a lock: the tests call it from the main thread alone, and the flooding
    // thread gets its port as a value.
    static int next = 9200;
    return next++;
}

// Takes messages as they are queued until count have been taken or the time-out passes.
std::vector<ofxOscMessage> take(ofxOscReceiver& receiver, std::size_t count) {
    // Polls instead of blocking, so that the deadline is looked at on each round. When the
    // time-out passes, the result is shorter than count rather than an error, so callers check its
    // size or compare the whole list before relying on an element.
    std::vector<ofxOscMessage> taken;
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    while (taken.size() < count && std::chrono::steady_clock::now() < deadline) {
        if (!receiver.hasWaitingMessages()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // A new message each round, because getNextMessage appends to the arguments a message
        // already holds; a reused one would pile up those of earlier messages.
        ofxOscMessage message;
        if (receiver.getNextMessage(&message)) taken.push_back(message);
    }
    return taken;
}

// Waits like take, but leaves the message in the queue, for tests that want to make the
// getNextMessage call themselves. Returns false when the time-out passes first.
bool waitForWaiting(ofxOscReceiver& receiver) {
    const auto deadline = std::chrono::steady_clock::now() + kArrivalTimeout;
    while (!receiver.hasWaitingMessages()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Address and first argument of each message, as text.
std::vector<std::string> words(const std::vector<ofxOscMessage>& messages) {
    std::vector<std::string> result;
    for (const ofxOscMessage& m : messages) {
        // Needs at least one argument in each message. Int32 is turned into digits and anything
        // else is read as a string, so number("n", 5) becomes "n:5" and word("a", "kept") becomes
        // "a:kept".
        result.push_back(
            m.getAddress() + ":" +
            (m.getArgType(0) == OFXOSC_TYPE_INT32 ? std::to_string(m.getArgAsInt32(0)) : m.getArgAsString(0)));
    }
    return result;
}

// Sends until stopped; counts what it sent.
class Flood {
public:
    explicit Flood(int port)
        : thread([this, port] {
              UdpTestPeer peer;
              for (int n = 0; !stopped; ++n) {
                  peer.sendTo(port, bundle({number("flood", n)}));
                  ++sent;
              }
          }) {}
    ~Flood() {
        // Has to come before the join: the loop ends only when it sees this flag, so joining first
        // would wait forever.
        stopped = true;
        thread.join();
    }
    // Counts datagrams handed to the socket, not ones that arrived; the kernel may drop some of
    // them when the receiver falls behind.
    void waitUntilSent(int count) const {
        while (sent < count) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

private:
    // Both atomics are declared before the thread because members are initialised in this order
    // and the thread uses them as soon as it starts. They are atomic since the test's thread and
    // the sending thread share them.
    std::atomic<bool> stopped{false};
    std::atomic<int> sent{0};
    std::thread thread;
};

// Everything but the name takes 52 bytes: 16 of bundle header, 4 of element size, 12 of address, 8
// of type tags, 8 for "file" and 4 for the float 30. The name adds its length plus a terminating
// zero, rounded up to four, so 4043 gives 4044 + 52 = 4096 bytes and 4044 gives 4048 + 52 = 4100.
Bytes fileCommand(std::size_t nameLength) {
    return bundle({message("localhost", "ssf",
                           oscString("file") + oscString(std::string(nameLength, 'n')) + bigEndian(0x41f00000))});
}

TEST(OscReceiver, BareMessageAndBundledMessageAreQueuedAlike) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // 28 bytes: 12 of address, 4 of type tags, 8 for "Goto" and 4 for the integer. Sent bare and
    // then as the only element of a bundle, it must come out the same both times.
    const Bytes goto5 = message("localhost", "si", oscString("Goto") + bigEndian(5));
    peer.sendTo(port, goto5);
    peer.sendTo(port, bundle({goto5}));

    const std::vector<ofxOscMessage> taken = take(receiver, 2);
    ASSERT_EQ(taken.size(), 2u);
    for (const ofxOscMessage& m : taken) {
        EXPECT_EQ(m.getAddress(), "localhost");
        ASSERT_EQ(m.getNumArgs(), 2);
        EXPECT_EQ(m.getArgType(0), OFXOSC_TYPE_STRING);
        EXPECT_EQ(m.getArgType(1), OFXOSC_TYPE_INT32);
        EXPECT_EQ(m.getArgAsString(0), "Goto");
        EXPECT_EQ(m.getArgAsInt32(1), 5);
        EXPECT_EQ(m.getRemoteIp(), "127.0.0.1");
        // The system picks the peer's port on its first send, so localPort is asked only after the
        // datagrams have gone out.
        EXPECT_EQ(m.getRemotePort(), peer.localPort());
    }
    EXPECT_FALSE(receiver.hasWaitingMessages());
}

TEST(OscReceiver, NestedBundleIsQueuedInElementOrder) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // The inner bundle has a time tag of its own, 99 inside 7. Neither tag may reorder the
    // messages or hold them back: the inner one follows its elder siblings as listed.
    peer.sendTo(port, bundle({word("a", "first"), word("b", "second"), bundle({word("c", "third")}, 99)}, 7));
    EXPECT_EQ(words(take(receiver, 3)), (std::vector<std::string>{"a:first", "b:second", "c:third"}));
}

TEST(OscReceiver, TakenMessagesKeepTheirTimeTag) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // The upper 32 bits of a time tag count seconds and the lower 32 a fraction of one, here half
    // a second. Both halves are set, so losing or swapping one would show.
    peer.sendTo(port, bundle({word("a", "cued")}, 0xe000000180000000ull));
    // A message outside a bundle carries no time tag and has to read as immediate.
    peer.sendTo(port, word("b", "bare"));
    const std::vector<ofxOscMessage> taken = take(receiver, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].getTimeTag(), 0xe000000180000000ull);
    EXPECT_TRUE(taken[1].isImmediate());
}

TEST(OscReceiver, DamagedDatagramsAreDroppedAndTheListenerGoesOn) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    const Bytes goto5 = message("localhost", "si", oscString("Goto") + bigEndian(5));
    Bytes badElementSize = bundle({goto5});
    // Bytes 16 to 19 hold the first element's size, highest byte first, so this turns 28 into 100,
    // far beyond the end of the 48-byte datagram.
    badElementSize[19] = 100;
    Bytes negativeElementSize = bundle({goto5});
    const Bytes minusFour = bigEndian(0xfffffffcu);
    // A size of -4 is a multiple of four and, compared as a signed number, less than the bytes
    // that remain, so neither of those checks alone would catch it.
    std::copy(minusFour.begin(), minusFour.end(), negativeElementSize.begin() + 16);
    // A well-formed message with a 64-bit integer, a type the receiver does not take. Within a
    // bundle it costs only itself; its neighbours are kept.
    const Bytes int64Message = message("odd", "h", bigEndian(0) + bigEndian(1));

    // An empty datagram is valid UDP and must not be mistaken for the end of input.
    peer.sendTo(port, {});
    // Loses half of the final integer, leaving 26 bytes, which is not a multiple of four either.
    peer.sendTo(port, Bytes(goto5.begin(), goto5.end() - 2));
    peer.sendTo(port, badElementSize);
    peer.sendTo(port, negativeElementSize);
    peer.sendTo(port, bundle({word("a", "kept"), int64Message, word("b", "kept")}));
    // Sent last as a marker: once it has been taken, the damaged datagrams before it have been
    // dealt with, so the check for an empty queue is not made too early.
    peer.sendTo(port, word("after", "damage"));

    EXPECT_EQ(words(take(receiver, 3)), (std::vector<std::string>{"a:kept", "b:kept", "after:damage"}));
    EXPECT_FALSE(receiver.hasWaitingMessages());
}

TEST(OscReceiver, TakeNextOnAnEmptyQueueLeavesTheMessageUntouched) {
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(freshPort()));
    ofxOscMessage message;
    // Address, sender and argument are all filled in beforehand, so that a failed call which
    // clears or overwrites one of them shows. Nothing is sent to this port.
    message.setAddress("mine");
    message.setRemoteEndpoint("10.1.2.3", 77);
    message.addIntArg(1);

    EXPECT_FALSE(receiver.hasWaitingMessages());
    EXPECT_FALSE(receiver.getNextMessage(&message));
    EXPECT_EQ(message.getAddress(), "mine");
    EXPECT_EQ(message.getRemoteIp(), "10.1.2.3");
    EXPECT_EQ(message.getRemotePort(), 77);
    ASSERT_EQ(message.getNumArgs(), 1);
    EXPECT_EQ(message.getArgAsInt32(0), 1);
}

TEST(OscReceiver, TakeNextAppendsTheArgumentsBehindThoseAlreadyHeld) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    peer.sendTo(port, word("localhost", "Start"));
    // With the message known to be queued, a single getNextMessage call must succeed, and a false
    // result cannot be blamed on timing.
    ASSERT_TRUE(waitForWaiting(receiver));

    ofxOscMessage message;
    // The address and the sender are replaced while the arguments are kept: the old 1 stays at
    // index 0 and "Start" lands at index 1.
    message.setAddress("old");
    message.addIntArg(1);
    ASSERT_TRUE(receiver.getNextMessage(&message));
    EXPECT_EQ(message.getAddress(), "localhost");
    EXPECT_EQ(message.getRemotePort(), peer.localPort());
    ASSERT_EQ(message.getNumArgs(), 2);
    EXPECT_EQ(message.getArgAsInt32(0), 1);
    EXPECT_EQ(message.getArgAsString(1), "Start");
}

TEST(OscReceiver, QueueKeepsArrivalOrderWhileTakenConcurrently) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // A socket's receive buffer holds a few hundred small datagrams; sending in rounds of
    // a hundred keeps the kernel from dropping any while the listener catches up.
    constexpr int kMessages = 2000;
    constexpr int kRound = 100;
    std::vector<int32_t> numbers;
    for (int first = 0; first < kMessages; first += kRound) {
        for (int n = first; n < first + kRound; ++n) peer.sendTo(port, bundle({number("n", n)}));
        // Taking the whole round before the next is sent leaves at most 100 datagrams outstanding.
        // A lost one makes take return short, and the comparison with expected then fails.
        for (const ofxOscMessage& m : take(receiver, kRound)) numbers.push_back(m.getArgAsInt32(0));
    }
    std::vector<int32_t> expected(kMessages);
    for (int n = 0; n < kMessages; ++n) expected[static_cast<std::size_t>(n)] = n;
    EXPECT_EQ(numbers, expected);
    // Shows that messages really piled up in the queue during the run, instead of each being taken
    // before the next came.
    EXPECT_GT(receiver.peakQueueLength(), 1u);
}

TEST(OscReceiver, DatagramsLongerThanTheBufferAreDropped) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // A 4044-byte name makes a 4100-byte datagram, a 4043-byte one a 4096-byte datagram.
    ASSERT_EQ(fileCommand(4044).size(), 4100u);
    ASSERT_EQ(fileCommand(4043).size(), 4096u);
    // The two that are too long go first, so the first message taken must be the 4096-byte one,
    // which just fits. Its name of 4043 letters proves that no shortened piece of the others was
    // queued.
    peer.sendTo(port, fileCommand(4044));
    peer.sendTo(port, fileCommand(12000));
    peer.sendTo(port, fileCommand(4043));
    peer.sendTo(port, word("after", "long"));

    const std::vector<ofxOscMessage> taken = take(receiver, 2);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].getArgAsString(1), std::string(4043, 'n'));
    EXPECT_EQ(taken[0].getArgAsFloat(2), 30.0f);
    EXPECT_EQ(taken[1].getAddress(), "after");
    EXPECT_FALSE(receiver.hasWaitingMessages());
}

TEST(OscReceiver, AWidePrefixIsTakenFromDatagramsAsLongAsUdpCarries) {
    const int port = freshPort();
    ofxOscReceiver receiver;
    // Called before setup, so that the prefix is known before the first datagram can arrive.
    receiver.takeWidely("/wide/");
    ASSERT_TRUE(receiver.setup(port));
    UdpTestPeer peer;
    // Over the controller's limit: its message in there is left out, the wide ones come.
    std::vector<Bytes> elements = {number("/wide/first", 0), fileCommand(4043)};
    const Bytes padding = message("/wide/pad", "s", oscString(std::string(60000, 'p')));
    elements.push_back(padding);
    elements.push_back(number("/wide/last", 2));
    // 64188 bytes in all: 16 of header, four sizes of 4 bytes, and elements of 20, 4096, 60020 and
    // 20 bytes. That is close below the 65507 bytes a UDP datagram over IPv4 can carry.
    const Bytes large = bundle(elements);
    ASSERT_GT(large.size(), 64000u);
    peer.sendTo(port, large);
    // The same command that was left out of the large bundle, now in a datagram of 4096 bytes. It
    // makes the fourth message taken; had the first copy been let through, it would stand second.
    peer.sendTo(port, fileCommand(4043));

    const std::vector<ofxOscMessage> taken = take(receiver, 4);
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[0].getAddress(), "/wide/first");
    EXPECT_EQ(taken[1].getArgAsString(0), std::string(60000, 'p'));
    EXPECT_EQ(taken[2].getAddress(), "/wide/last");
    EXPECT_EQ(taken[3].getArgAsString(1), std::string(4043, 'n')) << "the controller's own, within its limit";
    EXPECT_FALSE(receiver.hasWaitingMessages());
}

// These end only if destruction stops the listener thread; a hang is caught by the test
// time-out.
TEST(OscReceiver, DestructionRightAfterSetupReturns) {
    // Many short rounds, because how far the listener thread has come when reset destroys the
    // receiver differs from one to the next.
    for (int round = 0; round < 50; ++round) {
        auto receiver = std::make_unique<ofxOscReceiver>();
        ASSERT_TRUE(receiver->setup(freshPort()));
        receiver.reset();
    }
}

TEST(OscReceiver, DestructionWhileDatagramsPourInReturns) {
    for (int round = 0; round < 10; ++round) {
        const int port = freshPort();
        auto receiver = std::make_unique<ofxOscReceiver>();
        ASSERT_TRUE(receiver->setup(port));
        // Outlives the reset below and stops only at the end of the round, so datagrams keep
        // coming throughout the destruction.
        Flood flood(port);
        flood.waitUntilSent(2000);
        ASSERT_TRUE(waitForWaiting(*receiver));
        receiver.reset();
    }
}

TEST(OscReceiver, SetupOnAPortAlreadyBoundFailsWithOneLineNamingThePort) {
    const int port = freshPort();
    ofxOscReceiver first;
    ASSERT_TRUE(first.setup(port));
    UdpTestPeer plainSocket(freshPort());

    // Once against a port held by another receiver and once against one held by an ordinary
    // socket; both must be refused alike.
    for (int takenPort : {port, plainSocket.localPort()}) {
        ofxOscReceiver second;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(second.setup(takenPort));
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_EQ(written.back(), '\n');
        EXPECT_NE(written.find("port " + std::to_string(takenPort)), std::string::npos) << written;
        EXPECT_FALSE(second.hasWaitingMessages());
    }

    // The first receiver still has its port.
    UdpTestPeer peer;
    peer.sendTo(port, word("still", "here"));
    EXPECT_EQ(words(take(first, 1)), (std::vector<std::string>{"still:here"}));
}

TEST(OscReceiver, SetupAgainMovesToTheNewPort) {
    const int oldPort = freshPort();
    const int newPort = freshPort();
    ofxOscReceiver receiver;
    ASSERT_TRUE(receiver.setup(oldPort));
    // No close in between: setup itself has to give up the old port. If it did not, the peer bound
    // to oldPort below would throw from its constructor and fail the test.
    ASSERT_TRUE(receiver.setup(newPort));
    // The old port is free again.
    UdpTestPeer squatter(oldPort);
    UdpTestPeer peer;
    peer.sendTo(newPort, word("new", "port"));
    EXPECT_EQ(words(take(receiver, 1)), (std::vector<std::string>{"new:port"}));
}

// The local address the kernel lists for a UDP socket bound to port, as /proc/net/udp
// writes it (hex, in memory order), or "" when nothing is bound there.
std::string boundAddressOf(int port) {
    std::ifstream table("/proc/net/udp");
    std::string line;
    // Skips the table's heading line.
    std::getline(table, line);
    char portText[8];
    std::snprintf(portText, sizeof portText, ":%04X", port);
    while (std::getline(table, line)) {
        std::string slot, local;
        std::istringstream(line) >> slot >> local;
        if (local.size() > 5 && local.compare(local.size() - 5, 5, portText) == 0) return local.substr(0, 8);
    }
    return "";
}

TEST(OscReceiver, ListensOnLoopbackUnlessGivenAnAddress) {
    const int loopbackPort = freshPort();
    const int everywherePort = freshPort();
    ofxOscReceiver onLoopback;
    ofxOscReceiver everywhere;
    ASSERT_TRUE(onLoopback.setup(loopbackPort));
    ASSERT_TRUE(everywhere.setup(everywherePort, "0.0.0.0"));
    EXPECT_EQ(boundAddressOf(loopbackPort), "0100007F");
    EXPECT_EQ(boundAddressOf(everywherePort), "00000000");
    UdpTestPeer peer;
    peer.sendTo(everywherePort, word("any", "address"));
    EXPECT_EQ(words(take(everywhere, 1)), (std::vector<std::string>{"any:address"}));

    // Host names are not looked up, so even "localhost" is refused, and so is a number above 255.
    // Each refusal must quote the text it was given.
    for (const char* notAnAddress : {"localhost", "256.0.0.1", ""}) {
        ofxOscReceiver refused;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(refused.setup(freshPort(), notAnAddress));
        const std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_NE(written.find("\"" + std::string(notAnAddress) + "\" is not an IPv4 address"), std::string::npos)
            << written;
    }
}

}  // namespace

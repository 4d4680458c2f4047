// The sender over real UDP sockets: one bundle per message on the wire, and every way a
// send cannot happen reported by one line on standard error without harm.
//
// Runs in a network namespace of its own in which the documentation address 192.0.2.1
// is given to the loopback interface, so that a sender can be aimed at a non-loopback
// address; nothing is ever sent there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ofxOscEncoder.h"
#include "ofxOscSender.h"
#include "udp_test_peer.h"

namespace {

using osc_test::UdpTestPeer;

// Only bounds waits, for datagrams that should come (a failure instead of a hang) or
// should not (how long to listen for a stray one).
constexpr int kArrivalTimeoutMs = 20000;
constexpr int kStrayTimeoutMs = 300;

constexpr int kListenPort = 9300;
constexpr int kOtherListenPort = 9301;

ofxOscMessage start() {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg("Start");
    return message;
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

TEST(OscSender, SendsEachMessageAsOneBundleDatagram) {
    UdpTestPeer listener(kListenPort);
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("localhost", kListenPort));
    testing::internal::CaptureStderr();
    sender.sendMessage(start());
    sender.sendMessage(start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    const std::string worked("#bundle\0\0\0\0\0\0\0\0\1\0\0\0\x18localhost\0\0\0,s\0\0Start\0\0\0", 44);
    for (int i = 0; i < 2; ++i) {
        const auto datagram = listener.receive(kArrivalTimeoutMs);
        ASSERT_TRUE(datagram);
        EXPECT_EQ(std::string(datagram->begin(), datagram->end()), worked);
    }
}

TEST(OscSender, SetupAgainReAimsTheSender) {
    UdpTestPeer first(kListenPort);
    UdpTestPeer second(kOtherListenPort);
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("127.0.0.1", kListenPort));
    ASSERT_TRUE(sender.setup("127.0.0.1", kOtherListenPort));
    sender.sendMessage(start());
    EXPECT_TRUE(second.receive(kArrivalTimeoutMs));
    EXPECT_FALSE(first.receive(kStrayTimeoutMs));
}

TEST(OscSender, UnresolvableHostFailsSetupAndLaterSendsAreSkippedWithALine) {
    ofxOscSender sender;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sender.setup("no-such-host.invalid", kListenPort));
    const std::string setupLines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(setupLines), 1) << setupLines;
    EXPECT_NE(setupLines.find("\"no-such-host.invalid\""), std::string::npos) << setupLines;
    EXPECT_FALSE(sender.targetsLoopback());

    // The line names the command (the message's first argument), not the address
    // pattern every command shares; a slash-led address names its message itself.
    ofxOscMessage slashLed;
    slashLed.setAddress("/pathorb/ping");
    struct Case {
        ofxOscMessage message;
        const char* name;
    };
    for (const Case& c : {Case{start(), "\"Start\" not sent"}, Case{slashLed, "\"/pathorb/ping\" not sent"}}) {
        testing::internal::CaptureStderr();
        sender.sendMessage(c.message);
        const std::string sendLines = testing::internal::GetCapturedStderr();
        EXPECT_EQ(lineCount(sendLines), 1) << sendLines;
        EXPECT_NE(sendLines.find(c.name), std::string::npos) << sendLines;
    }
}

TEST(OscSender, EmptyHostFailsSetupWithALine) {
    ofxOscSender sender;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(sender.setup("", kListenPort));
    EXPECT_EQ(lineCount(testing::internal::GetCapturedStderr()), 1);
}

TEST(OscSender, KnowsWhetherItIsAimedAtTheLoopbackNetwork) {
    struct Target {
        const char* host;
        bool loopback;
    };
    for (const Target& target : {Target{"localhost", true}, Target{"127.0.0.1", true}, Target{"127.3.4.5", true},
                                 Target{"192.0.2.1", false}}) {
        SCOPED_TRACE(target.host);
        ofxOscSender sender;
        ASSERT_TRUE(sender.setup(target.host, kListenPort));
        EXPECT_EQ(sender.targetsLoopback(), target.loopback);
        sender.close();
        EXPECT_FALSE(sender.targetsLoopback());
    }
}

TEST(OscSender, MessageTooLargeForTheSendBufferIsSkippedWithALine) {
    UdpTestPeer listener(kListenPort);
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("localhost", kListenPort));
    ofxOscMessage huge = start();
    huge.addStringArg(std::string(kOscSendBufferSize, 'n'));

    testing::internal::CaptureStderr();
    sender.sendMessage(huge);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(lineCount(lines), 1) << lines;
    EXPECT_NE(lines.find("not sent"), std::string::npos) << lines;

    // The next message is the first thing on the wire.
    sender.sendMessage(start());
    const auto datagram = listener.receive(kArrivalTimeoutMs);
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->size(), 44u);
}

// The refusal of a datagram nobody took comes back on the next send of a connected
// socket; that send must still put its own datagram on the wire.
TEST(OscSender, AMessageAfterARefusedOneStillGoesOut) {
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("localhost", kListenPort));
    sender.sendMessage(start());  // nobody listens yet: refused
    UdpTestPeer listener(kListenPort);
    for (int i = 0; i < 2; ++i) {
        sender.sendMessage(start());
        EXPECT_TRUE(listener.receive(kArrivalTimeoutMs)) << "message " << i << " after the refusal was lost";
    }
}

TEST(OscSender, SendingToAPortNobodyListensOnIsNotAnError) {
    ofxOscSender sender;
    ASSERT_TRUE(sender.setup("localhost", kListenPort));
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) sender.sendMessage(start());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace

// Recognition and effects of the controller's commands on the plain handler, with the
// Done replies caught by a recording sender and the accessors' lines by captured stderr.
#include <errno.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "commandHandling.h"
#include "ofxOscMessage.h"
#include "ports.h"
#include "replySender.h"
#include "state.h"
#include "temp_dir.h"

namespace {

using Arg = std::variant<int32_t, float, std::string>;

ofxOscMessage makeMessage(const std::string& address, const std::vector<Arg>& args) {
    ofxOscMessage message;
    message.setAddress(address);
    for (const Arg& arg : args) {
        if (const auto* i = std::get_if<int32_t>(&arg)) message.addIntArg(*i);
        if (const auto* f = std::get_if<float>(&arg)) message.addFloatArg(*f);
        if (const auto* s = std::get_if<std::string>(&arg)) message.addStringArg(*s);
    }
    return message;
}

// Records what the handler asks of the reply sender and what the state held when it
// re-aimed the sender.
class RecordingReplySender : public ReplySender {
public:
    explicit RecordingReplySender(const VisualizerState& state) : state(state) {}

    bool setup(const std::string& host, int port) override {
        setups.push_back(host + ":" + std::to_string(port));
        fpsAtSetup = state.playbackFps;
        rowsAtSetup = state.pointTable.size();
        return resolves;
    }
    bool targetsLoopback() const override { return loopback; }
    void sendMessage(const ofxOscMessage& message) override { sent.push_back(message); }

    bool resolves = true;
    bool loopback = true;
    std::vector<std::string> setups;
    std::vector<ofxOscMessage> sent;
    double fpsAtSetup = 0;
    std::size_t rowsAtSetup = 0;

private:
    const VisualizerState& state;
};

// The fixture file has these rows.
constexpr const char* kPointFile = "1,2,3\n4,5,6\n";
constexpr std::size_t kPointFileRows = 2;

// Before each command: a rate and a row of an earlier command, nothing loaded.
constexpr double kEarlierFps = 7.0;
constexpr int kEarlierRow = 4;

VisualizerState earlierState() {
    VisualizerState state;
    state.playbackFps = kEarlierFps;
    state.currentRow = kEarlierRow;
    return state;
}

std::string int32ToFloatWarning(int index) {
    return "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument " + std::to_string(index) +
           "\n";
}
std::string floatToInt32Warning(int index) {
    return "ofxOscMessage:getArgAsFloat: warning: converting float to int32 for argument " + std::to_string(index) +
           "\n";
}
std::string int32ToStringWarning(int index) {
    return "ofxOscMessage:getArgAsString: warning: converting int32 to string for argument " + std::to_string(index) +
           "\n";
}
std::string floatToStringWarning(int index) {
    return "ofxOscMessage:getArgAsString: warning: converting float to string for argument " + std::to_string(index) +
           "\n";
}
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

struct CommandCase {
    const char* name;
    std::string address;
    std::vector<Arg> args;
    bool started;
    int currentRow;
    double playbackFps;
    bool loadedAndAnswered;
    std::string stderrText;
};

const CommandCase kCommandCases[] = {
    {"file command as the controller sends it",
     "localhost",
     {"file", "3dpoints.csv", 30.0f},
     false,
     kEarlierRow,
     30.0,
     true,
     ""},
    {"File with any name loads the point file",
     "localhost",
     {"File", "other.csv", 24.0f},
     false,
     kEarlierRow,
     24.0,
     true,
     ""},
    {"FILE is not a command", "localhost", {"FILE", "3dpoints.csv", 30.0f}, false, kEarlierRow, kEarlierFps, false, ""},
    {"file with rate 0", "localhost", {"file", "3dpoints.csv", 0.0f}, false, kEarlierRow, kEarlierFps, false, ""},
    {"file with an empty name", "localhost", {"file", "", 30.0f}, false, kEarlierRow, kEarlierFps, false, ""},
    {"file with an int32 rate takes the checked value",
     "localhost",
     {"file", "3dpoints.csv", int32_t{12}},
     false,
     kEarlierRow,
     12.0,
     true,
     floatToInt32Warning(2)},
    {"file rate is the last float-typed argument",
     "127.0.0.1",
     {"file", 2.5f, int32_t{12}},
     false,
     kEarlierRow,
     2.5,
     true,
     floatToStringWarning(1) + floatToInt32Warning(2)},
    {"file with four arguments",
     "localhost",
     {"file", "3dpoints.csv", 30.0f, "more"},
     false,
     kEarlierRow,
     kEarlierFps,
     false,
     ""},
    {"the Done reply is not a command", "localhost", {"Done"}, false, kEarlierRow, kEarlierFps, false, ""},
    {"no arguments", "localhost", {}, false, kEarlierRow, kEarlierFps, false, ""},
    {"start", "localhost", {"start"}, true, kEarlierRow, kEarlierFps, false, ""},
    {"Start", "localhost", {"Start"}, true, kEarlierRow, kEarlierFps, false, ""},
    {"START", "localhost", {"START"}, true, kEarlierRow, kEarlierFps, false, ""},
    {"StArT is not a command", "localhost", {"StArT"}, false, kEarlierRow, kEarlierFps, false, ""},
    {"Start with two arguments is no command at all",
     "localhost",
     {"Start", "now"},
     false,
     kEarlierRow,
     kEarlierFps,
     false,
     ""},
    {"Goto 0 ignored", "localhost", {"Goto", int32_t{0}}, false, kEarlierRow, kEarlierFps, false, ""},
    {"Goto -3 stored", "localhost", {"Goto", int32_t{-3}}, false, -3, kEarlierFps, false, ""},
    {"goto beyond the table stored", "localhost", {"goto", int32_t{250}}, false, 250, kEarlierFps, false, ""},
    {"GOTO float 2.9 truncates, read twice",
     "localhost",
     {"GOTO", 2.9f},
     false,
     2,
     kEarlierFps,
     false,
     repeated(int32ToFloatWarning(1), 2)},
    {"Goto float 0.5 truncates to 0 and fails",
     "localhost",
     {"Goto", 0.5f},
     false,
     kEarlierRow,
     kEarlierFps,
     false,
     int32ToFloatWarning(1)},
    {"Goto with an empty address pattern", "", {"Goto", int32_t{9}}, false, 9, kEarlierFps, false, ""},
    {"fps 0 ignored", "localhost", {"fps", 0.0f}, false, kEarlierRow, kEarlierFps, false, ""},
    {"fps -5.0 stored", "localhost", {"fps", -5.0f}, false, kEarlierRow, -5.0, false, ""},
    {"Fps int32 12 converted, read twice",
     "localhost",
     {"Fps", int32_t{12}},
     false,
     kEarlierRow,
     12.0,
     false,
     repeated(floatToInt32Warning(1), 2)},
    {"FPS", "localhost", {"FPS", 60.0f}, false, kEarlierRow, 60.0, false, ""},
    {"a first argument that is no string is read afresh for each word",
     "localhost",
     {int32_t{5}, int32_t{6}},
     false,
     kEarlierRow,
     kEarlierFps,
     false,
     repeated(int32ToStringWarning(0), 6)},
};

TEST(HandleCommand, RecognitionAndEffects) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    dir.write("3dpoints.csv", kPointFile);
    const std::string pointFile = dir.file("3dpoints.csv");

    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        VisualizerState state = earlierState();
        RecordingReplySender replies(state);
        const ofxOscMessage message = makeMessage(c.address, c.args);

        testing::internal::CaptureStderr();
        handleCommand(message, state, replies, pointFile.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);

        EXPECT_EQ(state.animationStarted, c.started);
        EXPECT_EQ(state.currentRow, c.currentRow);
        EXPECT_EQ(state.playbackFps, c.playbackFps);
        EXPECT_EQ(state.pointTable.size(), c.loadedAndAnswered ? kPointFileRows : 0u);
        EXPECT_EQ(state.rowCount, c.loadedAndAnswered ? int(kPointFileRows) + 1 : 0);
        if (!c.loadedAndAnswered) {
            EXPECT_TRUE(replies.setups.empty());
            EXPECT_TRUE(replies.sent.empty());
            continue;
        }
        // Rate first, then the load, then the sender is aimed at the address pattern.
        EXPECT_EQ(replies.setups, std::vector<std::string>{c.address + ":" + std::to_string(kReplyPort)});
        EXPECT_EQ(replies.fpsAtSetup, c.playbackFps);
        EXPECT_EQ(replies.rowsAtSetup, kPointFileRows);
        ASSERT_EQ(replies.sent.size(), 1u);
        const ofxOscMessage& done = replies.sent.front();
        EXPECT_EQ(done.getAddress(), c.address);
        ASSERT_EQ(done.getNumArgs(), 1);
        ASSERT_EQ(done.getArgType(0), OFXOSC_TYPE_STRING);
        EXPECT_EQ(done.getArgAsString(0), "Done");
    }
}

TEST(HandleCommand, FileCommandForAMissingFileStillSetsTheRateAndAnswers) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    VisualizerState state = earlierState();
    state.pointTable = {{1, 9, 9, 9}};
    state.rowCount = 2;
    RecordingReplySender replies(state);

    handleCommand(makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}), state, replies,
                  dir.file("3dpoints.csv").c_str());

    EXPECT_EQ(state.playbackFps, 30.0);
    EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 9, 9, 9}}));
    EXPECT_EQ(state.rowCount, 2);
    EXPECT_EQ(replies.sent.size(), 1u);
}

TEST(HandleCommand, ReplyOnlyToLoopback) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    dir.write("3dpoints.csv", kPointFile);
    const std::string pointFile = dir.file("3dpoints.csv");
    const std::string host = "192.0.2.1";

    {
        SCOPED_TRACE("resolves elsewhere: one line, no datagram, rate and load in effect");
        VisualizerState state = earlierState();
        RecordingReplySender replies(state);
        replies.loopback = false;
        testing::internal::CaptureStderr();
        handleCommand(makeMessage(host, {"file", "3dpoints.csv", 30.0f}), state, replies, pointFile.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(program_invocation_short_name) +
                                                              ": Done reply not sent: \"" + host +
                                                              "\" is not an address of this machine's loopback\n");
        EXPECT_TRUE(replies.sent.empty());
        EXPECT_EQ(state.playbackFps, 30.0);
        EXPECT_EQ(state.pointTable.size(), kPointFileRows);
    }
    {
        SCOPED_TRACE("no socket to the host: the sender has said so, nothing more");
        VisualizerState state = earlierState();
        RecordingReplySender replies(state);
        replies.resolves = false;
        replies.loopback = false;
        testing::internal::CaptureStderr();
        handleCommand(makeMessage("no.such.host.invalid", {"file", "3dpoints.csv", 30.0f}), state, replies,
                      pointFile.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(replies.sent.empty());
        EXPECT_EQ(state.playbackFps, 30.0);
        EXPECT_EQ(state.pointTable.size(), kPointFileRows);
    }
}

// A stand-in for the receiver: a queue that can take in a message while being drained.
class ScriptedQueue {
public:
    bool hasWaitingMessages() { return !queue.empty(); }
    bool getNextMessage(ofxOscMessage* message) {
        if (queue.empty()) return false;
        *message = queue.front();
        queue.pop_front();
        if (onTake) std::exchange(onTake, nullptr)();
        return true;
    }

    std::deque<ofxOscMessage> queue;
    std::function<void()> onTake;
};

TEST(HandleWaitingCommands, DrainsTheQueueInArrivalOrderIncludingLateArrivals) {
    VisualizerState state = earlierState();
    RecordingReplySender replies(state);
    ScriptedQueue receiver;
    receiver.queue = {makeMessage("localhost", {"Goto", int32_t{5}}), makeMessage("localhost", {"Start"}),
                      makeMessage("localhost", {"Goto", int32_t{7}})};
    receiver.onTake = [&receiver] { receiver.queue.push_back(makeMessage("localhost", {"fps", 9.0f})); };

    handleWaitingCommands(receiver, state, replies);

    EXPECT_TRUE(receiver.queue.empty());
    EXPECT_TRUE(state.animationStarted);
    EXPECT_EQ(state.currentRow, 7);
    EXPECT_EQ(state.playbackFps, 9.0);
}

}  // namespace

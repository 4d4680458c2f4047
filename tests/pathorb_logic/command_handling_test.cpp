// Recognition and effects of the controller's commands as the program handles them, its
// file command loading through BackgroundLoads: a small file is read in the call that took
// the command, a large one on the worker, put in place by finishLoad as the update hook
// calls it. The Done replies are caught by a recording sender and the accessors' lines by
// captured stderr.
#include <errno.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "commandHandling.h"
#include "core_replies.h"
#include "finished_load.h"
#include "frameMessages.h"
#include "loading/backgroundLoads.h"
#include "ofxOscMessage.h"
#include "ofxOscReceiver.h"
#include "osc_message.h"
#include "oscquery/webSocketClients.h"
#include "player/replies.h"
#include "ports.h"
#include "replySender.h"
#include "session.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// The fixture file has these rows.
constexpr const char* kPointFile = "1,2,3\n4,5,6\n";
// Must match the number of lines in kPointFile, as the checks on the table and rowCount rest on
// it.
constexpr std::size_t kPointFileRows = 2;

// Before each command: a rate and a row of an earlier command, nothing loaded.
constexpr double kEarlierFps = 7.0;
// No command below sets the row to 4 or the rate to 7, so a value left alone cannot be mistaken
// for one that was stored.
constexpr int kEarlierRow = 4;

VisualizerState earlierState() {
    VisualizerState state;
    state.playbackFps = kEarlierFps;
    state.currentRow = kEarlierRow;
    return state;
}

// The wording is the library's and is compared exactly. It appears when a float argument is read
// as an int32, as "Goto" with 0.5f shows, so the helper is named after the text and not after the
// direction of the conversion.
std::string int32ToFloatWarning(int index) {
    return "ofxOscMessage:getArgAsInt32: warning: converting int32 to float for argument " + std::to_string(index) +
           "\n";
}
// Expected when an int32 argument is read as a float, for instance the rate in "fps" with int32
// 12.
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
// A value that is read twice warns twice, so the number of repeats pins down how often the handler
// reads an argument.
std::string repeated(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// The fields after args are the state expected once the command is handled. One flag covers both
// the load and the Done reply, as in these cases neither happens without the other.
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

// Among the less obvious cases: a file command with "2.5f, 12" reads argument 1 as a name and
// argument 2 as a rate, each with a warning, but keeps 2.5, the last argument that is a float by
// type. With "name, 12" there is no such argument, and the converted 12 is used. Goto 2.9 is read
// once for the check and once to store 2; Goto 0.5 becomes 0 at the check and is not read again.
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
    // The handler opens this path whatever name the message carries; that name only has to be
    // non-empty, which is why other.csv loads although no such file is written.
    const std::string pointFile = dir.file("3dpoints.csv");

    for (const CommandCase& c : kCommandCases) {
        SCOPED_TRACE(c.name);
        // State, sender and loads are new for each case, so no effect carries over from the
        // command before.
        VisualizerState state = earlierState();
        RecordingCoreReplies replies(state);
        const ofxOscMessage message = makeMessage(c.address, c.args);

        BackgroundLoads loads;
        // The capture spans the handler call alone and ends when the text is fetched, so that each
        // case is compared with its own lines only. An empty stderrText therefore also demands
        // silence.
        testing::internal::CaptureStderr();
        handleCommand(message, state, replies, pointFile.c_str(), &loads);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_FALSE(loads.busy()) << "a small file is read in the call that took the command";

        EXPECT_EQ(state.animationStarted, c.started);
        EXPECT_EQ(state.currentRow, c.currentRow);
        EXPECT_EQ(state.playbackFps, c.playbackFps);
        EXPECT_EQ(state.pointTable.size(), c.loadedAndAnswered ? kPointFileRows : 0u);
        // rowCount is one more than the rows loaded, here 3 for two rows, and stays 0 when nothing
        // was loaded.
        EXPECT_EQ(state.rowCount, c.loadedAndAnswered ? int(kPointFileRows) + 1 : 0);
        // A command that loads nothing must not even aim the sender, so setups is checked as well
        // as sent.
        if (!c.loadedAndAnswered) {
            EXPECT_TRUE(replies.setups.empty());
            EXPECT_TRUE(replies.sent.empty());
            continue;
        }
        // Rate first, then the load, then the sender is aimed at the address pattern.
        EXPECT_EQ(replies.setups, std::vector<std::string>{c.address + ":" + std::to_string(kReplyPort)});
        // The sender noted the rate and the table size at the moment it was set up. Looking at the
        // state now would show the same values even if the order had been wrong.
        EXPECT_EQ(replies.fpsAtSetup, c.playbackFps);
        EXPECT_EQ(replies.rowsAtSetup, kPointFileRows);
        // Asserted rather than expected, as front() on an empty vector is undefined.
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
    // A table from an earlier load, to show that the failed one leaves both the rows and rowCount
    // alone.
    state.pointTable = {{1, 9, 9, 9}};
    state.rowCount = 2;
    RecordingCoreReplies replies(state);
    BackgroundLoads loads;

    handleCommand(makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}), state, replies,
                  dir.file("3dpoints.csv").c_str(), &loads);
    EXPECT_FALSE(loads.busy()) << "a missing file fails in the call that took the command";

    EXPECT_EQ(state.playbackFps, 30.0);
    EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 9, 9, 9}}));
    EXPECT_EQ(state.rowCount, 2);
    // Done says that the command was dealt with, not that the file was read: it goes out after a
    // failure too.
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
        RecordingCoreReplies replies(state);
        // The host still resolves here; only the check for loopback fails.
        replies.loopback = false;
        BackgroundLoads loads;
        testing::internal::CaptureStderr();
        handleCommand(makeMessage(host, {"file", "3dpoints.csv", 30.0f}), state, replies, pointFile.c_str(), &loads);
        // The whole of stderr must be this one line. It begins with the name the program was
        // started under, which glibc supplies, so the test does not depend on what its binary is
        // called.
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
        RecordingCoreReplies replies(state);
        replies.resolves = false;
        // With both flags false no loopback line is expected: a host that does not resolve ends
        // the reply before that message.
        replies.loopback = false;
        BackgroundLoads loads;
        testing::internal::CaptureStderr();
        handleCommand(makeMessage("no.such.host.invalid", {"file", "3dpoints.csv", 30.0f}), state, replies,
                      pointFile.c_str(), &loads);
        // The real sender reports the failed setup itself. The recording one prints nothing, so
        // any text here would come from the handler repeating the report.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(replies.sent.empty());
        EXPECT_EQ(state.playbackFps, 30.0);
        EXPECT_EQ(state.pointTable.size(), kPointFileRows);
    }
}

// A large point file: lines of kLineBytes bytes, "000001,2.5,-1.0" and so on, each
// giving the row [n, n, 2.5, -1].
constexpr std::size_t kLineBytes = 16;
// Were this not so, no whole number of lines would give a file of exactly the threshold's size,
// and the two size cases would miss the boundary.
static_assert(kReadAtOnceBytes % kLineBytes == 0, "the threshold falls on a line end");
constexpr std::size_t kThresholdLines = kReadAtOnceBytes / kLineBytes;

// With the final line feed the content is exactly lines * kLineBytes bytes, without it one byte
// less. At least one line is needed when the feed is dropped, since pop_back on an empty string is
// undefined.
std::string numberedLines(std::size_t lines, bool finalLineFeed) {
    std::string content;
    content.reserve(lines * kLineBytes);
    // One byte more than the line, for the terminating zero that snprintf writes and append leaves
    // out.
    char line[kLineBytes + 1];
    for (std::size_t n = 1; n <= lines; ++n) {
        std::snprintf(line, sizeof line, "%06zu,2.5,-1.0\n", n);
        content.append(line, kLineBytes);
    }
    if (!finalLineFeed) content.pop_back();
    return content;
}

// Comparing the whole list of setups also rules out a second reply. A failed ASSERT leaves only
// this helper, and the calling test goes on.
void expectDoneTo(const RecordingCoreReplies& replies, const std::string& host) {
    EXPECT_EQ(replies.setups, std::vector<std::string>{host + ":" + std::to_string(kReplyPort)});
    ASSERT_EQ(replies.sent.size(), 1u);
    EXPECT_EQ(replies.sent.front().getAddress(), host);
    EXPECT_EQ(replies.sent.front().getArgAsString(0), "Done");
}

TEST(HandleCommand, FileCommandReadsAtOnceBelowTheThresholdAndOnTheWorkerFromIt) {
    struct SizeCase {
        const char* name;
        bool finalLineFeed;
        bool onTheWorker;
    };
    // Without its last line feed the file is one byte short of the threshold.
    for (const SizeCase& c : {SizeCase{"one byte below", false, false}, SizeCase{"at the threshold", true, true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ASSERT_TRUE(dir.valid());
        dir.write("3dpoints.csv", numberedLines(kThresholdLines, c.finalLineFeed));
        VisualizerState state = earlierState();
        // An earlier table, so that the worker case can tell a table kept in place from one that
        // was cleared when the load began.
        state.pointTable = {{1, 9, 9, 9}};
        state.rowCount = 2;
        RecordingCoreReplies replies(state);
        BackgroundLoads loads;

        EXPECT_EQ(handleCommand(makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}), state, replies,
                                dir.file("3dpoints.csv").c_str(), &loads),
                  CoreCommand::file);
        EXPECT_EQ(state.playbackFps, 30.0) << "the rate is set when the command is taken";
        // Equality with the threshold already goes to the worker: only a file smaller than it is
        // read in the call. The check cannot race with the worker, since busy lasts until
        // finishLoad has run.
        EXPECT_EQ(loads.busy(), c.onTheWorker);
        if (c.onTheWorker) {
            // The frames go on with the table in place; no answer before the load is.
            EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 9, 9, 9}}));
            EXPECT_EQ(state.rowCount, 2);
            EXPECT_TRUE(replies.setups.empty());
            EXPECT_TRUE(replies.sent.empty());
            // Only the worker case needs this; for the smaller file the table and the reply are
            // already there, and the checks below serve both.
            finishWhenDone(loads, state, replies);
        }

        // The final line feed ends the last line and adds no row.
        const std::size_t rows = kThresholdLines;
        // PointRow holds doubles, so the row number is converted once for the comparisons below.
        const double last = static_cast<double>(rows);
        expectDoneTo(replies, "localhost");
        EXPECT_EQ(replies.rowsAtSetup, rows) << "the Done reply follows the load";
        EXPECT_EQ(replies.fpsAtSetup, 30.0);
        ASSERT_EQ(state.pointTable.size(), rows);
        EXPECT_EQ(state.rowCount, static_cast<int>(rows) + 1);
        EXPECT_EQ(state.pointTable.front(), (PointRow{1, 1, 2.5, -1}));
        EXPECT_EQ(state.pointTable.back(), (PointRow{last, last, 2.5, -1}));
        EXPECT_EQ(state.maxX, last);
        EXPECT_EQ(state.maxY, 2.5);
        // The largest z is below zero, so the maximum has to come from the rows alone: one that
        // started from 0 would stay at 0.
        EXPECT_EQ(state.maxZ, -1.0);
        EXPECT_EQ(state.currentRow, kEarlierRow) << "a load leaves the row as it was";
    }
}

TEST(HandleCommand, EachFileCommandReadsThePointFileAsItIsThen) {
    TempDir dir;
    ASSERT_TRUE(dir.valid());
    const std::string pointFile = dir.file("3dpoints.csv");
    // One state and one BackgroundLoads serve all four commands, so anything left over from an
    // earlier load would show in a later one. The sender is new each time, which lets expectDoneTo
    // count the replies of a single command.
    VisualizerState state = earlierState();
    BackgroundLoads loads;
    const auto command = [&](const std::string& host) {
        RecordingCoreReplies replies(state);
        handleCommand(makeMessage(host, {"file", "3dpoints.csv", 30.0f}), state, replies, pointFile.c_str(), &loads);
        // Returns at once when the file was small or missing, as the load is then already over; it
        // waits only for the large one.
        finishWhenDone(loads, state, replies);
        expectDoneTo(replies, host);
        EXPECT_EQ(replies.rowsAtSetup, state.pointTable.size()) << "the Done reply follows the load";
    };

    // The last line has no line feed and still counts as a row.
    dir.write("3dpoints.csv", "1,2,3\n4,5,6");
    command("localhost");
    EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 1, 2, 3}, {2, 4, 5, 6}}));

    {
        SCOPED_TRACE("rewritten larger: read on the worker, replacing the table");
        // One line more than the threshold holds, less the final line feed, makes the file 15
        // bytes larger than the threshold.
        dir.write("3dpoints.csv", numberedLines(kThresholdLines + 1, false));
        command("127.0.0.1");
        // Stops the test if the size is wrong, before back() is called on a table that might be
        // empty.
        ASSERT_EQ(state.pointTable.size(), kThresholdLines + 1);
        EXPECT_EQ(state.pointTable.back(), (PointRow{kThresholdLines + 1.0, kThresholdLines + 1.0, 2.5, -1}));
        EXPECT_EQ(state.rowCount, static_cast<int>(kThresholdLines) + 2);
    }
    {
        SCOPED_TRACE("gone: answered all the same, the table kept");
        dir.remove("3dpoints.csv");
        command("localhost");
        EXPECT_EQ(state.pointTable.size(), kThresholdLines + 1);
        EXPECT_EQ(state.rowCount, static_cast<int>(kThresholdLines) + 2);
        // The maxima are kept along with the rows, so the state still describes one and the same
        // table.
        EXPECT_EQ(state.maxX, kThresholdLines + 1.0);
    }
    {
        SCOPED_TRACE("back, small: the rows of this file alone");
        dir.write("3dpoints.csv", "7,8,9\n");
        command("localhost");
        EXPECT_EQ(state.pointTable, (std::vector<PointRow>{{1, 7, 8, 9}}));
        EXPECT_EQ(state.rowCount, 2);
        // The leading 0 only fills the row number's place, so that the three maxima are compared
        // in one go. They drop from the large file's values to 7, with y and z rising to 8 and 9,
        // so each load works them out afresh.
        EXPECT_EQ((PointRow{0, state.maxX, state.maxY, state.maxZ}), (PointRow{0, 7, 8, 9}));
    }
}

// The player's replies, each of which can bring a message in: what arrives while the
// update hook hands messages on.
class ArrivalOnReply : public PlayerReplies {
public:
    void send(const ReplyTarget&, const ofxOscMessage&) override {
        // The exchange empties onReply before the function runs, so it is called for the first
        // reply only, even if running it led to another. The function taken out lives until the
        // call returns.
        if (onReply) std::exchange(onReply, nullptr)();
    }
    std::function<void()> onReply;
};

TEST(UpdateHook, HandsOnEveryWaitingMessageInArrivalOrderIncludingLateArrivals) {
    VisualizerState state = earlierState();
    ArrivalOnReply playerReplies;
    Session session(state, playerReplies);
    RecordingCoreReplies coreReplies(state);
    // Nothing arrives on the command port; the WebSocket clients' messages take the same
    // path through the hook.
    ofxOscReceiver unbound;
    // A reference to the session's own inbox: what is added through it is what the hook reads.
    WebSocketInbox& inbox = session.oscQuery.inbox;
    // The ping stands third so that its reply comes while a Goto is still waiting. The two Goto
    // commands carry different rows, which makes the order visible: handled in turn they leave 7,
    // reversed they would leave 5.
    inbox.add({makeMessage("localhost", {"Goto", int32_t{5}}), makeMessage("localhost", {"Start"}),
               makeMessage("/pathorb/ping", {}), makeMessage("localhost", {"Goto", int32_t{7}})});
    // Adds a message from inside the hook, while it is working through the inbox, and so after the
    // four above.
    playerReplies.onReply = [&inbox] { inbox.add({makeMessage("localhost", {"fps", 9.0f})}); };

    // Called once only, so the late message has to be handled in this same call and not in the
    // next frame.
    handleFrameMessages(session, unbound, coreReplies);

    EXPECT_FALSE(inbox.hasWaitingMessages());
    EXPECT_TRUE(state.animationStarted);
    EXPECT_EQ(state.currentRow, 7);
    // Had the late fps command been left waiting, the rate would still be the earlier 7.
    EXPECT_EQ(state.playbackFps, 9.0);
}

}  // namespace

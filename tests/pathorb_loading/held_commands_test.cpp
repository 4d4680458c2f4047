// Commands that arrive during a load and depend on the table wait for it and are then
// applied in their order: the file command's Done follows its load, a Start sent after it
// starts on the new table, a second file command loads after the first. Player commands
// that declare they need not wait are answered during the load.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>

#include "commandHandling.h"
#include "core_replies.h"
#include "finished_load.h"
#include "loading/backgroundLoads.h"
#include "loading/heldCommands.h"
#include "ofxOscMessage.h"
#include "osc_message.h"
#include "player/commandTable.h"
#include "temp_dir.h"

namespace {

// A stand-in for the receiver: messages queued by the test.
class QueuedMessages {
public:
    bool hasWaitingMessages() { return !queue.empty(); }
    bool getNextMessage(ofxOscMessage* message) {
        if (queue.empty()) return false;
        *message = queue.front();
        queue.pop_front();
        return true;
    }
    std::deque<ofxOscMessage> queue;
};

// One update hook of the program: a finished load put in place, then the commands. Loads
// go to the worker whatever their size unless readAtOnce.
struct Program {
    explicit Program(const std::string& pointFile, std::uint64_t readAtOnce = 0)
        : pointFile(pointFile), replies(state) {
        loads.setReadAtOnceBytes(readAtOnce);
        for (const auto& [address, duringLoads] :
             {std::pair{"/pathorb/ping", DuringLoads::answerAtOnce}, std::pair{"/pathorb/seek", DuringLoads::wait}}) {
            commands.add({address, "", "", nullptr, duringLoads});
        }
    }

    void update() {
        loads.finishLoad(state, replies);
        const auto waits = [](const RoutedMessage& message) { return message.routing.waitsForLoads; };
        handleCommandsAroundLoads(receiver, held, loads, commands, waits, [this](const RoutedMessage& message) {
            if (message.getAddress().rfind("/pathorb/", 0) == 0) {
                playerHandled.emplace_back(message.getAddress(), state.pointTable.size());
                return;
            }
            handleCommand(message, state, replies, pointFile.c_str(), &loads);
        });
    }
    // Update hooks until the load in progress is in place and the held commands ran.
    void updateUntilLoaded() {
        finishWhenDone(loads, state, replies);
        update();
    }

    std::string pointFile;
    VisualizerState state;
    RecordingCoreReplies replies;
    QueuedMessages receiver;
    HeldCommands held;
    BackgroundLoads loads;
    CommandTable commands;
    // Player commands in the order handled, with the rows in place then.
    std::vector<std::pair<std::string, std::size_t>> playerHandled;
};

TEST(HeldCommands, CommandsDuringALoadApplyAfterItInOrder) {
    TempDir dir;
    dir.write("3dpoints.csv", "1,2,3\n4,5,6\n7,8,9");
    Program program(dir.file("3dpoints.csv"));
    program.receiver.queue = {makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}),
                              makeMessage("localhost", {"Start"}), makeMessage("localhost", {"Goto", int32_t{2}})};
    program.update();

    // The load runs: nothing after the file command has been applied, no reply yet.
    EXPECT_EQ(program.state.playbackFps, 30.0) << "the rate is set when the file command is taken";
    EXPECT_FALSE(program.state.animationStarted);
    EXPECT_EQ(program.state.currentRow, 0);
    EXPECT_TRUE(program.replies.sent.empty());
    EXPECT_EQ(program.held.size(), 2u);
    // Messages arriving in later frames queue behind those held.
    program.receiver.queue.push_back(makeMessage("localhost", {"fps", 12.0f}));
    program.receiver.queue.push_back(makeMessage("localhost", {"Goto", int32_t{1}}));

    program.updateUntilLoaded();
    ASSERT_EQ(program.replies.sent.size(), 1u);
    EXPECT_EQ(program.replies.sent[0].getArgAsString(0), "Done");
    EXPECT_EQ(program.replies.rowsWhenSent[0], 3u) << "the Done reply follows the load";
    EXPECT_TRUE(program.state.animationStarted);
    EXPECT_EQ(program.state.currentRow, 1) << "Gotos applied in their order";
    EXPECT_EQ(program.state.playbackFps, 12.0);
    EXPECT_EQ(program.held.size(), 0u);
}

TEST(HeldCommands, CommandsThatNeedNoTableAreAnsweredDuringALoad) {
    TempDir dir;
    dir.write("3dpoints.csv", "1,2,3\n4,5,6\n");
    Program program(dir.file("3dpoints.csv"));
    program.receiver.queue = {makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}),
                              makeMessage("/pathorb/seek", {int32_t{1}}), makeMessage("/pathorb/ping", {}),
                              makeMessage("localhost", {"Goto", int32_t{1}}), makeMessage("/pathorb/unknown", {})};
    program.update();
    using Handled = std::vector<std::pair<std::string, std::size_t>>;
    EXPECT_EQ(program.playerHandled, (Handled{{"/pathorb/ping", 0}, {"/pathorb/unknown", 0}}))
        << "ping and an unknown address are answered while the load runs";
    EXPECT_EQ(program.held.size(), 2u) << "the seek and the core's Goto wait";
    program.receiver.queue.push_back(makeMessage("/pathorb/ping", {}));
    program.update();
    EXPECT_EQ(program.playerHandled.size(), 3u) << "a later hook answers at once too";

    program.updateUntilLoaded();
    EXPECT_EQ(program.playerHandled.back(), (std::pair<std::string, std::size_t>{"/pathorb/seek", 2}));
    EXPECT_EQ(program.state.currentRow, 1) << "the Goto after the seek";
    ASSERT_EQ(program.replies.sent.size(), 1u);
    EXPECT_EQ(program.replies.rowsWhenSent[0], 2u);
}

TEST(HeldCommands, SecondFileCommandLoadsAfterTheFirst) {
    TempDir dir;
    dir.write("3dpoints.csv", "1,2,3\n");
    Program program(dir.file("3dpoints.csv"));
    program.receiver.queue = {makeMessage("first", {"file", "a", 10.0f}), makeMessage("second", {"file", "b", 20.0f}),
                              makeMessage("localhost", {"Start"})};
    program.update();
    EXPECT_EQ(program.state.playbackFps, 10.0);
    program.updateUntilLoaded();
    // The first Done is out; the second file command has started its own load.
    ASSERT_EQ(program.replies.sent.size(), 1u);
    EXPECT_EQ(program.replies.sent[0].getAddress(), "first");
    EXPECT_EQ(program.state.playbackFps, 20.0);
    EXPECT_FALSE(program.state.animationStarted);
    EXPECT_TRUE(program.loads.busy());
    program.updateUntilLoaded();
    ASSERT_EQ(program.replies.sent.size(), 2u);
    EXPECT_EQ(program.replies.sent[1].getAddress(), "second");
    EXPECT_TRUE(program.state.animationStarted);
}

TEST(HeldCommands, WithoutALoadEveryMessageIsHandledInTheHookItArrivedIn) {
    TempDir dir;
    Program program(dir.file("3dpoints.csv"));
    program.receiver.queue = {makeMessage("localhost", {"Goto", int32_t{5}}), makeMessage("localhost", {"Start"}),
                              makeMessage("localhost", {"fps", 3.0f})};
    program.update();
    EXPECT_EQ(program.state.currentRow, 5);
    EXPECT_TRUE(program.state.animationStarted);
    EXPECT_EQ(program.state.playbackFps, 3.0);
    EXPECT_EQ(program.held.size(), 0u);
}

// A small file is read in the hook that took the file command, which answers Done there
// and applies what follows on the new table; a file at the limit goes to the worker.
TEST(HeldCommands, SmallFileIsReadInTheHookThatAskedForIt) {
    TempDir dir;
    dir.write("3dpoints.csv", "1,2,3\n4,5,6\n7,8,9");
    const std::uint64_t size = 17;
    for (const auto& [limit, atOnce] : {std::pair{size + 1, true}, std::pair{size, false}}) {
        SCOPED_TRACE(limit);
        Program program(dir.file("3dpoints.csv"), limit);
        program.receiver.queue = {makeMessage("localhost", {"file", "3dpoints.csv", 30.0f}),
                                  makeMessage("localhost", {"Start"}), makeMessage("localhost", {"Goto", int32_t{2}})};
        program.update();
        EXPECT_EQ(program.loads.busy(), !atOnce);
        EXPECT_EQ(program.replies.sent.size(), atOnce ? 1u : 0u);
        EXPECT_EQ(program.state.animationStarted, atOnce);
        program.updateUntilLoaded();
        ASSERT_EQ(program.replies.sent.size(), 1u);
        EXPECT_EQ(program.replies.rowsWhenSent[0], 3u) << "Done follows the table";
        EXPECT_EQ(program.state.currentRow, 2);
    }
}

TEST(HeldCommands, FileCommandForAMissingFileStillRepliesAndKeepsTheTable) {
    TempDir dir;
    Program program(dir.file("3dpoints.csv"));
    program.state.pointTable = {{1, 4, 4, 4}};
    program.state.rowCount = 2;
    program.receiver.queue = {makeMessage("localhost", {"file", "x", 30.0f}), makeMessage("localhost", {"Start"})};
    program.update();
    program.updateUntilLoaded();
    ASSERT_EQ(program.replies.sent.size(), 1u);
    EXPECT_EQ(program.state.pointTable, (std::vector<PointRow>{{1, 4, 4, 4}}));
    EXPECT_EQ(program.state.rowCount, 2);
    EXPECT_TRUE(program.state.animationStarted);
}

}  // namespace

// The transport's one clock as commands and frames move it, without a window: the row a
// command names is the row the next frame draws, whatever the clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commandHandling.h"
#include "osc_message.h"
#include "paths/pathCommands.h"
#include "player/dispatch.h"
#include "player/transport.h"
#include "recording_replies.h"
#include "replySender.h"
#include "session.h"

namespace {

// The core's Done goes nowhere: these tests look at rows, not replies.
class NoCoreReplies : public ReplySender {
public:
    // The overrides do nothing but answer true, so handleCommand can be given a sender without a
    // socket being opened.
    bool setup(const std::string&, int) override { return true; }
    bool targetsLoopback() const override { return true; }
    void sendMessage(const ofxOscMessage&) override {}
};

ofxOscMessage playerMessage(const std::string& address, float number) {
    ofxOscMessage message;
    message.setAddress(address);
    message.addFloatArg(number);
    return message;
}

// The core's form of a command: the word Goto is the first argument, not part of the address, and
// the row follows as an int.
ofxOscMessage gotoMessage(int row) {
    ofxOscMessage message;
    message.setAddress("localhost");
    message.addStringArg("Goto");
    message.addIntArg(row);
    return message;
}

TEST(TrackClock, TheRowACommandNamesIsTheRowTheNextFrameDraws) {
    struct Case {
        const char* command;
        ClockMode clock;
    };
    // Both ways of naming a row run under both clocks, since a command that moved the row but left
    // the clock behind would show up one frame later.
    const Case cases[] = {{"seek", ClockMode::frames},
                          {"seek", ClockMode::exact},
                          {"Goto", ClockMode::frames},
                          {"Goto", ClockMode::exact}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + clockModeName(c.clock));
        VisualizerState visualizer;
        RecordingReplies replies;
        NoCoreReplies coreReplies;
        Session session{visualizer, replies};
        for (int row = 0; row < 50; ++row) visualizer.pointTable.push_back({row + 1.0, row * 1.0, 0, 0});
        // rowCount is one more than the rows in the table: 50 rows give 51.
        visualizer.rowCount = 51;
        visualizer.playbackFps = 10;
        visualizer.animationStarted = true;
        session.player.clock = c.clock;
        int64_t micros = 1000000;
        // Playing for a while: the interval long past when the command comes.
        for (int frame = 0; frame < 5; ++frame) playerPlaybackStep(visualizer, session.player, 1000, micros += 500000);
        // The context carries the time of the last step, so the command arrives at the moment of
        // that frame.
        PlayerContext context = session.context(micros);
        const std::string command = c.command;
        if (command == "Goto") {
            // The core moves the row by itself; followCoreCommand then gets its result, so that
            // the player's clock can be brought to the same row.
            followCoreCommand(handleCommand(gotoMessage(20), visualizer, coreReplies, "3dpoints.csv", nullptr, 0),
                              context);
            // Play has to be running for the steps below to be able to move the row at all.
            session.player.paused = false;
        } else {
            dispatchPlayerMessage(playerMessage("/pathorb/seek", 20), context);
        }
        const int named = visualizer.currentRow;
        // An assertion that stops the test, because the checks below count from this row.
        ASSERT_EQ(named, 20);
        // Half a second is five rows at 10 a second, so a clock still counting from before the
        // command would overshoot row 20 here.
        micros += 500000;
        EXPECT_TRUE(playerPlaybackStep(visualizer, session.player, 1000, micros)) << "the interval starts afresh";
        EXPECT_EQ(visualizer.currentRow, named) << "the next frame draws the row named";
        // 100000 microseconds at 10 rows a second is exactly one row, so 20 becomes 21.
        micros += 100000;
        playerPlaybackStep(visualizer, session.player, 100, micros);
        EXPECT_EQ(visualizer.currentRow, named + 1) << "and play goes on from it";
    }
}

// Named paths alone: the "time" clock plays them at their own times and speed; under
// "once" the transport ends when every one has, and play starts the clock over.
class NamedPathsAlone : public ::testing::Test {
protected:
    // The log is cleared first, so what comes back belongs to this message. If several replies
    // were sent the last one counts, and with none the result is empty.
    std::vector<ReplyValue> send(const ofxOscMessage& message) {
        replies.log.clear();
        PlayerContext context = session.context(micros);
        dispatchPlayerMessage(message, context);
        return replies.log.empty() ? std::vector<ReplyValue>{} : replies.log.back().values;
    }
    std::vector<ReplyValue> send(const std::string& address, const std::vector<std::string>& words,
                                 const std::vector<float>& numbers = {}) {
        return send(wordsThenNumbers(address, words, numbers));
    }
    // A frame of the draw hook: the step, then the paths placed on the clock.
    void frame(int64_t micros) {
        // The time is kept for later calls of send, which then act at the moment of the latest
        // frame. The parameter hides the member, hence the this.
        this->micros = micros;
        PlayerContext before = session.context(micros);
        followMainRow(session.paths, before);
        playerPlaybackStep(visualizer, session.player, 1000, micros);
        // A second context after the step, so that the paths are placed with the clock as the step
        // left it.
        PlayerContext after = session.context(micros);
        advancePaths(session.paths, after);
    }
    // The result of find is used unchecked: the id must have been installed before.
    std::size_t rowOf(const std::string& id) { return session.paths.find(id)->place.row; }
    // Builds one row for each time, with x equal to the row's index. The rows are made before the
    // times are moved into the table, as their count comes from times.
    NamedPath& timed(const std::string& id, std::vector<double> times) {
        PathTable table;
        for (std::size_t row = 0; row < times.size(); ++row) table.rows.push_back({row + 1.0, row * 1.0, 0, 0});
        table.times = std::move(times);
        return session.paths.install(id, std::move(table));
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    // Declared after the two objects it is built from, since members are initialised in the order
    // of their declaration.
    Session session{visualizer, replies};
    int64_t micros = 1000000;
};

TEST_F(NamedPathsAlone, TheTimeClockPlaysThemAtTheirTimesAndSpeed) {
    timed("a", {0, 1, 2, 3});
    timed("b", {0, 0.5, 1, 1.5});
    visualizer.playbackFps = 30;  // rows at the rate would be far faster than the times
    EXPECT_EQ(send("/pathorb/clock", {"time"}).back(), ReplyValue(std::string("time")));
    EXPECT_EQ(send("/pathorb/speed", {}, {2}).back(), ReplyValue(2.0f));
    send("/pathorb/play", {});
    frame(1000000);
    frame(1600000);  // 0.6 s at twice the speed: 1.2 s of the paths' times
    // At 1.2 s path a is past its time 1 but not 2, so row 1; path b is past 1 but not 1.5, so row
    // 2.
    EXPECT_EQ(rowOf("a"), 1u);
    EXPECT_EQ(rowOf("b"), 2u);
    frame(1700000);
    EXPECT_EQ(session.player.clock, ClockMode::time) << "the clock stays without a main path";
}

TEST_F(NamedPathsAlone, UnderOnceTheTransportEndsWithTheLastPathAndPlayStartsOver) {
    visualizer.playbackFps = 2;
    for (const char* id : {"short", "long"}) {
        PathTable table;
        // Three or five equal rows without times, so the rate of 2 rows a second alone decides how
        // long a path lasts.
        table.rows.assign(std::string(id) == "short" ? 3 : 5, PointRow{1, 0, 0, 0});
        session.paths.install(id, std::move(table)).timing.loop = LoopMode::once;
    }
    session.player.clock = ClockMode::exact;
    send("/pathorb/play", {});
    // Quarter-second frames up to 2 s on the clock, which is four rows: beyond the three of short,
    // while long stands on its last row.
    for (int64_t at = 1000000; at <= 3000000; at += 250000) frame(at);
    EXPECT_EQ(std::string(playbackStateName(visualizer, session.player)), "playing") << "long has a row to go";
    // By 3 s the clock has counted six rows, more than the five of long, so no path is left to
    // play.
    for (int64_t at = 3250000; at <= 4000000; at += 250000) frame(at);
    EXPECT_EQ(std::string(playbackStateName(visualizer, session.player)), "ended");
    const double endedAt = session.player.playClock.seconds(2);
    // Two seconds after the last frame: a clock still running would show it.
    frame(6000000);
    EXPECT_EQ(session.player.playClock.seconds(2), endedAt) << "the clock holds once every path has ended";
    send("/pathorb/play", {});
    // Checked before another frame runs, so it is the play command itself that sets the clock
    // back.
    EXPECT_EQ(session.player.playClock.seconds(2), 0.0);
    // A tenth of a second is 0.2 of a row, so long is playing again but still on its first row.
    frame(6100000);
    EXPECT_EQ(session.paths.find("long")->place.phase, PathPhase::playing);
    EXPECT_EQ(rowOf("long"), 0u);
}

TEST_F(NamedPathsAlone, OffsetsInRowsAndEverySettingReadBack) {
    visualizer.playbackFps = 4;
    timed("p", {0, 1, 2, 3, 4, 5});
    // Without a unit word the offset is taken as seconds, and the reply names the unit.
    EXPECT_EQ(send("/pathorb/path/offset", {"p"}, {2}),
              (std::vector<ReplyValue>{std::string("path/offset"), std::string("p"), 2.0f, std::string("seconds")}));
    // Built by hand because the unit comes after the number, while wordsThenNumbers puts words
    // first.
    ofxOscMessage inRows;
    inRows.setAddress("/pathorb/path/offset");
    inRows.addStringArg("p");
    inRows.addFloatArg(3);
    inRows.addStringArg("rows");
    EXPECT_EQ(send(inRows).back(), ReplyValue(std::string("rows")));
    session.player.playClock.setRows(5);
    EXPECT_EQ(send("/pathorb/path/status", {"p"})[2], ReplyValue(int32_t{2})) << "5 rows of the clock, 3 late";
    // Ten times the rate would change what an offset in seconds is worth in rows; one given in
    // rows stays 3.
    visualizer.playbackFps = 40;
    EXPECT_EQ(send("/pathorb/path/status", {"p"})[2], ReplyValue(int32_t{2})) << "whatever the rate";
    send("/pathorb/path/speed", {"p"}, {1.5f});
    send("/pathorb/path/loop", {"p", "pingpong"});
    send("/pathorb/path/visible", {"p"}, {0});
    send("/pathorb/path/colour", {"p"}, {0.25f, 0.5f, 1});
    send("/pathorb/path/trail", {"p"}, {-1});
    // The offset of 3 rows has replaced the 2 seconds set first. Visibility and trail were sent as
    // floats and read back as ints.
    EXPECT_EQ(send("/pathorb/path/settings", {"p"}),
              (std::vector<ReplyValue>{std::string("path/settings"), std::string("p"), 3.0f, std::string("rows"), 1.5f,
                                       std::string("pingpong"), int32_t{0}, 0.25f, 0.5f, 1.0f, int32_t{-1}}));
}

// A list of more ids than one reply holds comes whole: the ids in messages of their own,
// then the done with their count.
TEST_F(NamedPathsAlone, AListLongerThanAReplyComesWhole) {
    std::vector<std::string> ids;
    for (int path = 0; path < 1200; ++path) {
        // Ids of 64 characters, 76800 in all. Their numbers run from 1000 to 2199, four digits
        // throughout, so order of installation and alphabetical order are the same.
        ids.push_back(std::string(60, 'p') + std::to_string(1000 + path));
        timed(ids.back(), {0, 1});
    }
    send("/pathorb/path/list", {});
    std::vector<std::string> listed;
    for (const RecordingReplies::Sent& sent : replies.log) {
        if (sent.address != "/pathorb/path/ids") continue;
        for (const ReplyValue& id : sent.values) listed.push_back(std::get<std::string>(id));
    }
    // Equality of the joined lists shows that no id is lost, repeated or out of order where one
    // message ends and the next begins.
    EXPECT_EQ(listed, ids);
    ASSERT_FALSE(replies.log.empty());
    EXPECT_EQ(replies.log.back().address, "/pathorb/done");
    EXPECT_EQ(replies.log.back().values, (std::vector<ReplyValue>{std::string("path/list"), int32_t{1200}}));
    // More than two replies means at least two messages of ids before the done.
    EXPECT_GT(replies.log.size(), 2u) << "in several messages";
}

}  // namespace

// The A-B range: play in each loop mode and clock keeps to its rows, the command's
// refusals leave everything as it was, a shorter table drops it, and the keys set it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <variant>
#include <vector>

#include "loading/loadingCommands.h"
#include "osc_message.h"
#include "player/dispatch.h"
#include "player/transport.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "session.h"
#include "state.h"
#include "temp_dir.h"

namespace {

// Drives the A-B range of rows through the playback step, the transport calls, dispatched messages
// and the key table, all acting on one table and one player. The fixture advances a made-up clock,
// so no test waits for real time. Messages and keys go through a context built from the session,
// and their effect is read from the recorded reply, the player or the current row. Tests that need
// another table assign over the same visualizer object, which the session keeps working on.
constexpr int kRows = 10;
constexpr int kFrameMillis = 40;
constexpr int64_t kMicrosPerMilli = 1000;
const ReplyTarget kSender{"127.0.0.1", 40000};

// At 1000 rows a second a row lasts 1 ms, well under the 40 ms frame, so the frames clock is never
// held back by the rate.
VisualizerState tableOf(int rows) {
    VisualizerState state = tableOfRows(rows);
    state.playbackFps = 1000.0;  // a row every frame under the frames clock
    state.animationStarted = true;
    return state;
}

// A new fixture is built for each test, so a range, loop mode or clock set in one test does not
// reach the next.
class Range : public ::testing::Test {
protected:
    // Frames 40 ms apart; the row after each.
    std::vector<int> frames(int count) {
        std::vector<int> rows;
        for (int frame = 0; frame < count; ++frame) {
            elapsed += kFrameMillis;
            // The step gets both times: elapsed in milliseconds and now in microseconds, so 40 ms
            // adds 40 to one and 40000 to the other.
            now += kFrameMillis * kMicrosPerMilli;
            // Elapsed restarts only when the step returns true; otherwise it adds up over the
            // following frames.
            if (playerPlaybackStep(visualizer, player, elapsed, now)) elapsed = 0;
            rows.push_back(visualizer.currentRow);
        }
        return rows;
    }

    // Dispatches one message as if from kSender and returns its reply. The log is cleared first,
    // so exactly one entry must come from this message. With none, the expectation fails and an
    // empty reply is returned rather than reading past the log.
    RecordingReplies::Sent send(const std::string& address, const std::vector<float>& args = {}) {
        replies.log.clear();
        PlayerContext context = session.context(now);
        dispatchPlayerMessage(makeMessage(address, std::vector<Arg>(args.begin(), args.end()), kSender), context);
        EXPECT_EQ(replies.log.size(), 1u) << address;
        return replies.log.empty() ? RecordingReplies::Sent{} : replies.log.back();
    }

    // Looks a key up in a fresh status reply, whose values alternate between key and value.
    // Because it sends a message itself, it replaces whatever the log held.
    int32_t statusValue(const std::string& key) {
        const auto status = send("/pathorb/status");
        for (std::size_t index = 0; index + 1 < status.values.size(); index += 2) {
            if (status.values[index] == ReplyValue(key)) return std::get<int32_t>(status.values[index + 1]);
        }
        // Zero is also a valid row number, so a missing key has to be reported as a failure and
        // not only through the return value.
        ADD_FAILURE() << "no " << key << " in status";
        return 0;
    }

    VisualizerState visualizer = tableOf(kRows);
    RecordingReplies replies;
    // Built from the two members above, which must therefore stay declared before it; player below
    // is a reference into it.
    Session session{visualizer, replies};
    PlayerState& player = session.player;
    int elapsed = 0;
    int64_t now = 1000000;
};

TEST_F(Range, PlayKeepsToTheRangeInEachLoopModeAndClock) {
    struct Case {
        const char* name;
        LoopMode loop;
        ClockMode clock;
        Direction direction;
        int from;
        std::vector<int> rows;  // after each frame
        bool ended;
    };
    // Rows 3 to 6. The exact clock at 50 rows a second moves two rows a 40 ms frame.
    const std::vector<Case> cases = {
        {"loop", LoopMode::loop, ClockMode::frames, Direction::forward, 3, {4, 5, 6, 3, 4, 5, 6, 3}, false},
        {"loop backward", LoopMode::loop, ClockMode::frames, Direction::backward, 4, {3, 6, 5, 4, 3, 6}, false},
        {"once", LoopMode::once, ClockMode::frames, Direction::forward, 4, {5, 6, 6, 6}, true},
        {"once backward", LoopMode::once, ClockMode::frames, Direction::backward, 5, {4, 3, 3}, true},
        {"pingpong", LoopMode::pingpong, ClockMode::frames, Direction::forward, 4, {5, 6, 5, 4, 3, 4, 5, 6, 5}, false},
        {"from outside: in at the start", LoopMode::loop, ClockMode::frames, Direction::forward, 8, {3, 4, 5}, false},
        {"from outside backward: in at the end",
         LoopMode::loop,
         ClockMode::frames,
         Direction::backward,
         1,
         {6, 5},
         false},
        {"exact, two rows a frame", LoopMode::loop, ClockMode::exact, Direction::forward, 3, {3, 5, 3, 5, 3}, false},
        {"exact pingpong", LoopMode::pingpong, ClockMode::exact, Direction::forward, 3, {3, 5, 5, 3, 5}, false},
    };
    // In the exact cases the first frame shows the starting row and each later one lies two rows
    // further on. Looping from 3 gives 3, 5, then 7, which wraps over four rows to 3. Pingpong
    // turns at 6 instead, so 7 folds back to 5, and the next two rows lead to 3.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        visualizer = tableOf(kRows);
        if (c.clock == ClockMode::exact) visualizer.playbackFps = 50.0;
        // The player outlives each case, and the once cases leave ended set, so everything a case
        // depends on is set again here.
        player.paused = false;
        player.ended = false;
        player.loop = c.loop;
        player.clock = c.clock;
        player.direction = c.direction;
        // The clock runs on from case to case, so an anchor kept from an earlier one would place
        // the first row wrongly.
        player.exactAnchor = {};
        player.range = RowRange{3, 6};
        visualizer.currentRow = c.from;
        elapsed = 0;
        EXPECT_EQ(frames(static_cast<int>(c.rows.size())), c.rows);
        EXPECT_EQ(player.ended, c.ended);
    }
}

// From outside, the size and sign of the step do not matter: row 900 stepped by -1 lands on 300,
// not 899. Inside, loop wraps over the 101 rows: 250 + 60 is 310, which is 110 past the start, and
// 110 modulo 101 leaves 9, so row 209. Once and pingpong stop at the end they reach.
TEST_F(Range, AStepFromOutsideGoesToTheNearerEndInEveryModeAndLoopsWithin) {
    struct Case {
        LoopMode loop;
        int from;
        int64_t by;
        int row;
    };
    // Rows 200 to 300 of 1000.
    const std::vector<Case> cases = {
        {LoopMode::loop, 900, 1, 300},       {LoopMode::loop, 900, -1, 300},   {LoopMode::loop, 50, 1, 200},
        {LoopMode::loop, 50, -1, 200},       {LoopMode::once, 900, 1, 300},    {LoopMode::once, 50, -1, 200},
        {LoopMode::pingpong, 900, -1, 300},  {LoopMode::pingpong, 50, 1, 200}, {LoopMode::loop, 300, 1, 200},
        {LoopMode::loop, 200, -1, 300},      {LoopMode::loop, 250, 60, 209},   {LoopMode::once, 250, 60, 300},
        {LoopMode::pingpong, 250, -60, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(loopModeName(c.loop)) + " from " + std::to_string(c.from) + " by " +
                     std::to_string(c.by));
        visualizer = tableOf(1000);
        player.range = RowRange{200, 300};
        player.loop = c.loop;
        visualizer.currentRow = c.from;
        step(visualizer, player, c.by);
        EXPECT_EQ(visualizer.currentRow, c.row);
    }
}

TEST_F(Range, CommandSetsAndClearsItAndRefusesWithNothingChanged) {
    visualizer.currentRow = 8;
    EXPECT_EQ(send("/pathorb/range", {2, 5}).values, (std::vector<ReplyValue>{std::string("range"), 2, 5}));
    EXPECT_EQ(visualizer.currentRow, 2) << "a row outside the range goes to its first";
    EXPECT_EQ(statusValue("range-first"), 2);
    EXPECT_EQ(statusValue("range-last"), 5);
    EXPECT_FALSE(player.behavesAsCore());

    struct Refusal {
        std::vector<float> args;
        const char* reason;
    };
    // Reversed ends, a row before the first, a row after the last of ten, and a single argument.
    // Each is tried while 2 to 5 is set, so a refusal that cleared or half changed the range would
    // show.
    const std::vector<Refusal> refusals = {
        {{5, 2}, "the range's start must not lie after its end"},
        {{-1, 4}, "the range must lie within rows 0 to 9"},
        {{3, 10}, "the range must lie within rows 0 to 9"},
        {{3}, "expects a first and a last row, or nothing to clear the range"},
    };
    for (const Refusal& refusal : refusals) {
        const auto sent = send("/pathorb/range", refusal.args);
        EXPECT_EQ(sent.address, "/pathorb/fail");
        EXPECT_EQ(sent.values, (std::vector<ReplyValue>{std::string("range"), std::string(refusal.reason)}));
        EXPECT_EQ(player.range, (RowRange{2, 5}));
    }

    // No arguments clears the range; the reply then carries only the command's name, and status
    // gives -1 for the missing end.
    EXPECT_EQ(send("/pathorb/range").values, (std::vector<ReplyValue>{std::string("range")}));
    EXPECT_FALSE(player.range);
    EXPECT_EQ(statusValue("range-first"), -1);

    visualizer = VisualizerState{};
    EXPECT_EQ(send("/pathorb/range", {0, 0}).values,
              (std::vector<ReplyValue>{std::string("range"), std::string("no rows loaded")}));
}

TEST_F(Range, StopAndPlayAfterTheEndStartAtTheRangeAndAShorterTableDropsIt) {
    player.loop = LoopMode::once;
    player.range = RowRange{4, 7};
    visualizer.currentRow = 6;
    // From row 6 the first frame reaches 7, the range's end, and the remaining frames leave
    // playback ended there, which the play below needs.
    frames(3);
    ASSERT_TRUE(player.ended);
    play(visualizer, player);
    EXPECT_EQ(visualizer.currentRow, 4);
    stop(visualizer, player);
    EXPECT_EQ(visualizer.currentRow, 4);
    EXPECT_EQ(frames(1), (std::vector<int>{4})) << "the frame after a stop draws the row it named";

    // A table of 6 rows cannot hold rows 4 to 7: play goes over every row again.
    visualizer = tableOf(6);
    EXPECT_EQ(statusValue("range-last"), -1);
    play(visualizer, player);
    seek(visualizer, player, 4);
    // Once would end at row 5; loop makes play go on, and landing on 0 instead of 4 shows that the
    // old start no longer counts.
    player.loop = LoopMode::loop;
    // The row sought draws first; then past the last row, the first, not the range's.
    EXPECT_EQ(frames(3), (std::vector<int>{4, 5, 0}));
    EXPECT_FALSE(player.range);
}

TEST_F(Range, KeysSetEitherEndAtTheRowDrawnAndClearIt) {
    // Returns nothing because ASSERT_TRUE can only be used in a void function. The assertion also
    // checks that the key is bound at all.
    const auto press = [&](int key) {
        PlayerContext context = session.context(now);
        ASSERT_TRUE(session.registry.keys.handle(key, false, context));
    };
    visualizer.currentRow = 3;
    press('a');
    // With no range yet, setting the start takes the table's last row as the end.
    EXPECT_EQ(player.range, (RowRange{3, kRows - 1}));
    visualizer.currentRow = 7;
    press('b');
    EXPECT_EQ(player.range, (RowRange{3, 7}));
    // B before the start: the start goes back to the first row.
    visualizer.currentRow = 1;
    press('B');
    EXPECT_EQ(player.range, (RowRange{0, 1}));
    press('x');
    EXPECT_FALSE(player.range);
}

TEST_F(Range, UnderTheTimeClockTheRangeIsInSecondsAndPlayKeepsToIt) {
    TempDir dir;
    // Rows at 0, 1, ..., 9 seconds.
    std::string text;
    for (int row = 0; row < kRows; ++row) text += std::to_string(row) + ",0,0," + std::to_string(row) + "\n";
    dir.write("timed.csv", text);
    ASSERT_TRUE(loadLaunchFile(session.loading, dir.file("timed.csv"), visualizer, player));
    visualizer.animationStarted = true;
    player.clock = ClockMode::time;
    // The bounds are seconds here but the reply names rows: the first at or after 2.5 s is row 3,
    // and 5.0 s includes row 5.
    EXPECT_EQ(send("/pathorb/range", {2.5f, 5.0f}).values, (std::vector<ReplyValue>{std::string("range"), 3, 5}));
    EXPECT_EQ(send("/pathorb/range", {9.5f, 12.0f}).values,
              (std::vector<ReplyValue>{std::string("range"), std::string("no row's time lies within the range")}));
    // Half a second a frame: rows 3, 4, 5 each show for two frames, then 3 again.
    std::vector<int> rows;
    // Nine frames cover 4.5 seconds, more than the three seconds that rows 3 to 5 last, so play
    // has to wrap at least once.
    for (int frame = 0; frame < 9; ++frame) {
        now += 500000;
        playerPlaybackStep(visualizer, player, 0, now);
        rows.push_back(visualizer.currentRow);
    }
    for (int row : rows) {
        EXPECT_GE(row, 3);
        EXPECT_LE(row, 5);
    }
    // The search for row 3 begins at the first 5, so the 3s shown before it cannot pass for a
    // wrap.
    const auto firstFive = std::find(rows.begin(), rows.end(), 5);
    ASSERT_NE(firstFive, rows.end());
    EXPECT_NE(std::find(firstFive, rows.end(), 3), rows.end()) << "wrapped back to the range's start";
}

}  // namespace

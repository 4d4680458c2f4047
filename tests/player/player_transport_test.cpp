// The playback step with player state: the defaults are the core's step, frame for
// frame; the other modes move as their rules say. Pushes to subscribers, driven by the
// same state, with time given by the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "commandHandling.h"
#include "core_replies.h"
#include "osc_message.h"
#include "playback.h"
#include "player/dispatch.h"
#include "player/launchSettings.h"
#include "player/playerState.h"
#include "player/registry.h"
#include "player/statusReport.h"
#include "player/subscriptions.h"
#include "player/transport.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "replySender.h"
#include "session.h"
#include "state.h"

namespace {

// As a 64-bit constant it makes products with an int frame time 64-bit too, so microsecond times
// cannot overflow int.
constexpr int64_t kMicrosPerMilli = 1000;

// The animation counts as started, so the player is playing unless a test pauses it or clears the
// flag.
VisualizerState stateWithRows(int rows, double fps) {
    VisualizerState state = tableOfRows(rows);
    state.playbackFps = fps;
    state.animationStarted = true;
    return state;
}

// Runs frames at the given spacing through the player's step, restarting the elapsed
// clock when asked as the draw hook does; gives the row after each frame.
std::vector<int> rowsOverFrames(VisualizerState& state, PlayerState& player, int frames, int frameMillis,
                                int64_t startMicros = 0) {
    std::vector<int> rows;
    int elapsed = 0;
    // The elapsed count begins at zero on each call but the absolute time begins at startMicros,
    // so a second run that should continue the first must pass the time at which the first
    // stopped.
    int64_t now = startMicros;
    for (int frame = 0; frame < frames; ++frame) {
        elapsed += frameMillis;
        now += frameMillis * kMicrosPerMilli;
        // Resetting to zero, and not subtracting one interval, drops whatever overshot the row's
        // due time. The exact clock makes up for this from the absolute time.
        if (playerPlaybackStep(state, player, elapsed, now)) elapsed = 0;
        rows.push_back(state.currentRow);
    }
    return rows;
}

TEST(PlayerPlaybackStep, DefaultStateIsTheCoreStepFrameForFrame) {
    // A fixed seed gives the same frame spacings on every run, so a failing frame number can be
    // reproduced.
    std::mt19937 random(12);
    // Besides ordinary rates, these cover a row interval shorter than one millisecond (1500), no
    // rate, a negative rate and a row lasting two seconds.
    for (const double fps : {30.0, 7.0, 1500.0, 0.0, -5.0, 0.5}) {
        SCOPED_TRACE(fps);
        VisualizerState core = stateWithRows(17, fps);
        core.currentRow = 250;  // a Goto beyond the table
        // The copy is taken after the row is set, so both sides start from the same out-of-range
        // row: 250 in a table of 17.
        VisualizerState withPlayer = core;
        PlayerState player;
        int coreElapsed = 0;
        int playerElapsed = 0;
        int64_t now = 0;
        for (int frame = 0; frame < 500; ++frame) {
            // Spacings run from 0 to 39 ms, so some frames come with no time passed and others
            // span more than a row.
            const int spacing = static_cast<int>(random() % 40);
            coreElapsed += spacing;
            playerElapsed += spacing;
            now += spacing * kMicrosPerMilli;
            const bool coreRestart = playbackStep(core, coreElapsed);
            const bool playerRestart = playerPlaybackStep(withPlayer, player, playerElapsed, now);
            ASSERT_EQ(coreRestart, playerRestart) << "frame " << frame;
            ASSERT_EQ(core.currentRow, withPlayer.currentRow) << "frame " << frame;
            // The assertion above has shown that both steps asked for the same thing, so one flag
            // can restart both clocks and keep them equal.
            if (coreRestart) coreElapsed = playerElapsed = 0;
        }
        // Five hundred steps must not have moved the player's own state off its defaults.
        EXPECT_TRUE(player.behavesAsCore());
    }
}

TEST(PlayerPlaybackStep, LoopModesAndDirections) {
    struct Case {
        const char* name;
        LoopMode loop;
        Direction direction;
        int startRow;
        std::vector<int> rows;  // after each frame, one row due per frame
        // Also the expected value of endedToAnnounce, which the step sets with ended and which
        // stays set here because nothing is published.
        bool ended;
        Direction finalDirection;
    };
    // The end row is shown once when pingpong turns: 4, 3, 2 and not 4, 4, 3. In the last case 12
    // folds to 12 % 5 = 2, then plays 3 and 4. That case has just two frames, so ended must be set
    // in the very frame that reaches the last row, not in the next one.
    const Case cases[] = {
        {"loop forward wraps", LoopMode::loop, Direction::forward, 3, {4, 0, 1}, false, Direction::forward},
        {"loop backward wraps", LoopMode::loop, Direction::backward, 1, {0, 4, 3}, false, Direction::backward},
        {"once holds at the last row", LoopMode::once, Direction::forward, 2, {3, 4, 4, 4}, true, Direction::forward},
        {"once backward holds at the first", LoopMode::once, Direction::backward, 1, {0, 0}, true, Direction::backward},
        {"pingpong turns at the last",
         LoopMode::pingpong,
         Direction::forward,
         3,
         {4, 3, 2},
         false,
         Direction::backward},
        {"pingpong turns at the first",
         LoopMode::pingpong,
         Direction::backward,
         1,
         {0, 1, 2},
         false,
         Direction::forward},
        {"a Goto beyond the table is folded first",
         LoopMode::once,
         Direction::forward,
         12,
         {3, 4},
         true,
         Direction::forward},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With 10 ms frames below, exactly one row falls due in each frame, so the expected rows
        // list also gives the number of frames to run.
        VisualizerState state = stateWithRows(5, 100.0);  // 10 ms a row
        state.currentRow = c.startRow;
        PlayerState player;
        player.loop = c.loop;
        player.direction = c.direction;
        EXPECT_EQ(rowsOverFrames(state, player, static_cast<int>(c.rows.size()), 10), c.rows);
        EXPECT_EQ(player.ended, c.ended);
        EXPECT_EQ(player.endedToAnnounce, c.ended);
        EXPECT_EQ(player.direction, c.finalDirection);
    }
}

TEST(PlayerPlaybackStep, PausedAndEndedHoldTheRow) {
    // At 1000 rows a second a 50 ms frame always has a row due, so only the pause or the end can
    // be holding the row.
    VisualizerState state = stateWithRows(5, 1000.0);
    state.currentRow = 2;
    PlayerState player;
    player.paused = true;
    EXPECT_EQ(rowsOverFrames(state, player, 3, 50), (std::vector<int>{2, 2, 2}));
    player.paused = false;
    // Set by hand while the loop mode is still the default: the step must obey the flag itself,
    // whatever the mode.
    player.ended = true;
    EXPECT_EQ(rowsOverFrames(state, player, 3, 50), (std::vector<int>{2, 2, 2}));
    // Play after "once" ended starts over from the other end.
    player.loop = LoopMode::once;
    play(state, player);
    EXPECT_EQ(state.currentRow, 0);
    player.direction = Direction::backward;
    // Raised again so that the second play also starts from an ended player. Going backward, the
    // other end is the last row, 4.
    player.ended = true;
    play(state, player);
    EXPECT_EQ(state.currentRow, 4);
}

TEST(PlayerPlaybackStep, FramesClockDropsOvershootExactClockKeepsIt) {
    // 30 rows a second with a frame every 25 ms: the frames clock advances on every
    // second frame (50 ms, overshoot dropped), 20 rows in a second. The exact clock,
    // anchored at the first frame, has made the 29 rows due 975 ms later.
    for (const ClockMode clock : {ClockMode::frames, ClockMode::exact}) {
        // A thousand rows keep the pingpong turn far out of reach, so the row number is simply the
        // count of rows advanced.
        VisualizerState state = stateWithRows(1000, 30.0);
        PlayerState player;
        player.clock = clock;
        player.direction = Direction::forward;
        player.loop = LoopMode::pingpong;       // anything but the core's defaults
        rowsOverFrames(state, player, 40, 25);  // one second
        EXPECT_EQ(state.currentRow, clock == ClockMode::frames ? 20 : 29) << clockModeName(clock);
    }
}

TEST(PlayerPlaybackStep, ExactClockMovesSeveralRowsAFrameWithoutDrift) {
    // The table is longer than the roughly 10,200 rows played, so no wrap disturbs the arithmetic.
    VisualizerState state = stateWithRows(100000, 1000.0);
    PlayerState player;
    player.clock = ClockMode::exact;
    // The first frame anchors the clock; from then on, elapsed x rate rows exactly.
    const std::vector<int> rows = rowsOverFrames(state, player, 601, 17);
    EXPECT_EQ(rows[0], 0);
    EXPECT_EQ(rows[1], 17);
    EXPECT_EQ(rows[600], 600 * 17) << "ten seconds at 1000 rows a second, frames of 17 ms";
    // A change of rate starts counting afresh from the frame it is seen in.
    state.playbackFps = 10.0;
    const int before = state.currentRow;
    // Time goes on from where the first run stopped, 601 frames of 17 ms. The first of these 11
    // frames sees the new rate and anchors again; the other ten span one second, which is 10 rows
    // at the new rate.
    rowsOverFrames(state, player, 11, 100, 601 * 17 * kMicrosPerMilli);
    EXPECT_EQ(state.currentRow, before + 10);
}

TEST(PlayerPlaybackStep, AchievedRateCountsTheLastSecond) {
    VisualizerState state = stateWithRows(100000, 500.0);
    PlayerState player;
    player.clock = ClockMode::exact;
    rowsOverFrames(state, player, 200, 10);  // two seconds
    // Each 10 ms frame moves 5 rows, so the tolerance allows for one frame falling on either side
    // of the window's edge.
    EXPECT_NEAR(player.achieved.rowsPerSecond(200 * 10 * kMicrosPerMilli), 500.0, 5.0);
    // One microsecond more than a second after the last frame, every counted row has left the
    // window.
    EXPECT_EQ(player.achieved.rowsPerSecond(200 * 10 * kMicrosPerMilli + 1000001), 0.0);
}

TEST(PlayerPlaybackStep, ARateWhoseIntervalDoesNotFitHoldsTheRow) {
    // 1e-7 rows a second is a row every 116 days: no 32-bit millisecond count reaches it.
    for (const double fps : {1e-7, 4.6e-7, 1e-300}) {
        SCOPED_TRACE(fps);
        VisualizerState core = stateWithRows(5, fps);
        EXPECT_FALSE(playbackStep(core, std::numeric_limits<int32_t>::max()));
        EXPECT_EQ(core.currentRow, 0);
        // One mode that wraps and one that can end: a row that never falls due must neither
        // advance nor end playback.
        for (const LoopMode loop : {LoopMode::loop, LoopMode::once}) {
            VisualizerState state = stateWithRows(5, fps);
            PlayerState player;
            player.loop = loop;
            EXPECT_EQ(rowsOverFrames(state, player, 4, 40), (std::vector<int>{0, 0, 0, 0})) << loopModeName(loop);
        }
    }
    // The longest interval that fits still comes round.
    VisualizerState slow = stateWithRows(5, 4.7e-7);
    // 1000 / 4.7e-7 is about 2,127,659,574.47 ms, and the fraction is dropped: one millisecond
    // less is too early, and 2,127,659,574 is due.
    EXPECT_FALSE(playbackStep(slow, 2127659573));
    EXPECT_TRUE(playbackStep(slow, 2127659574));
    EXPECT_EQ(slow.currentRow, 1);
}

// After "once" has ended: a move to a row, or a mode that no longer ends, leaves the
// player paused there; play then plays from that row.
struct EndedPlayer {
    // At 1000 rows a second each 40 ms frame moves one row under the default clock, so row 9 is
    // reached after nine frames and the other eleven hold it. Publishing once and then clearing
    // the log leaves only what the test itself causes.
    EndedPlayer() {
        player.loop = LoopMode::once;
        rowsOverFrames(visualizer, player, 20, 40);
        EXPECT_STREQ(playbackStateName(visualizer, player), "ended");
        EXPECT_EQ(visualizer.currentRow, 9);
        publishAt(0);
        replies.log.clear();
    }
    // Built afresh for each call because the time is part of it; the rest refers to this object's
    // own state.
    PlayerContext context(int64_t micros) {
        return PlayerContext{visualizer, player, replies, session.registry, settings, micros};
    }
    void publishAt(int64_t micros) {
        PlayerContext now = context(micros);
        publishPlayerChanges(now);
    }
    // A command with no argument, a number or a word.
    void send(const std::string& address, std::variant<std::monostate, float, std::string> argument = {}) {
        std::vector<Arg> args;
        if (const float* number = std::get_if<float>(&argument)) args.emplace_back(*number);
        if (const std::string* word = std::get_if<std::string>(&argument)) args.emplace_back(*word);
        PlayerContext now = context(0);
        dispatchPlayerMessage(makeMessage(address, args, ReplyTarget{"127.0.0.1", 40000}), now);
    }
    // Takes the core's route and not the player's dispatch. handleCommand is given the visualizer
    // but not the player, so its result must go to followCoreCommand for the player state to
    // follow the move.
    void sendGoto(int row) {
        RecordingCoreReplies core(visualizer);
        PlayerContext now = context(0);
        followCoreCommand(handleCommand(makeMessage("localhost", {"Goto", int32_t{row}}), visualizer, core), now);
    }
    std::string statusState() {
        for (const auto& [key, value] : gatherStatus(session.registry.status, context(0))) {
            if (key == "state") return std::get<std::string>(value);
        }
        // Without a "state" key the empty string makes the caller's comparison fail.
        return "";
    }
    // Collects pushes to every target in order, so with two subscribers each state would appear
    // twice.
    std::vector<std::string> pushedStates() const {
        std::vector<std::string> states;
        for (const auto& sent : replies.log) {
            if (sent.address == "/pathorb/state") states.push_back(std::get<std::string>(sent.values[0]));
        }
        return states;
    }

    // Order matters here: session is built from the two members above it, and player and settings
    // are references into session. Pass this object by reference, since a copy's references would
    // still point into the first object's session.
    VisualizerState visualizer = stateWithRows(10, 1000.0);
    RecordingReplies replies;
    Session session{visualizer, replies};
    PlayerState& player = session.player;
    LaunchSettings& settings = session.launch;
};

TEST(AfterTheEnd, AMoveOrAModeThatDoesNotEndLeavesThePlayerPausedThere) {
    struct Case {
        const char* name;
        std::function<void(EndedPlayer&)> act;
        int row;
        LoopMode loop;
        // Shows where play resumed: after a seek to 3 it is 4, while from row 9 loop wraps to 0
        // and pingpong turns back to 8.
        int rowAfterPlay;  // one row due
    };
    const Case cases[] = {
        {"seek", [](EndedPlayer& t) { t.send("/pathorb/seek", 3.0f); }, 3, LoopMode::once, 4},
        {"seek/fraction", [](EndedPlayer& t) { t.send("/pathorb/seek/fraction", 0.5f); }, 5, LoopMode::once, 6},
        {"Goto", [](EndedPlayer& t) { t.sendGoto(2); }, 2, LoopMode::once, 3},
        {"loop loop", [](EndedPlayer& t) { t.send("/pathorb/loop", std::string("loop")); }, 9, LoopMode::loop, 0},
        {"loop pingpong", [](EndedPlayer& t) { t.send("/pathorb/loop", std::string("pingpong")); }, 9,
         LoopMode::pingpong, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EndedPlayer t;
        // Subscribed only after the constructor has played to the end, so this subscriber hears of
        // nothing before the case's own action.
        t.player.subscribers.add({"127.0.0.1", 9001});
        c.act(t);
        EXPECT_EQ(t.player.loop, c.loop);
        EXPECT_STREQ(playbackStateName(t.visualizer, t.player), "paused");
        EXPECT_EQ(t.statusState(), "paused");
        // Three frames with a row due in each prove that the player is really held, not just
        // reported as paused.
        EXPECT_EQ(rowsOverFrames(t.visualizer, t.player, 3, 40), (std::vector<int>(3, c.row)));
        t.publishAt(1000000);
        // Exactly one state is expected: neither a repeat of "ended" nor a passing "playing".
        EXPECT_EQ(t.pushedStates(), std::vector<std::string>{"paused"});
        // Play goes on from the row left there, not from the start.
        t.send("/pathorb/play");
        rowsOverFrames(t.visualizer, t.player, 1, 40);
        EXPECT_EQ(t.visualizer.currentRow, c.rowAfterPlay);
    }
}

TEST(AfterTheEnd, LoopOnceKeepsTheEnd) {
    EndedPlayer t;
    // Choosing the mode already in force is no way out of the end, unlike the two modes in the
    // test above.
    t.send("/pathorb/loop", std::string("once"));
    EXPECT_STREQ(playbackStateName(t.visualizer, t.player), "ended");
    EXPECT_EQ(t.visualizer.currentRow, 9);
}

TEST(Transport, StepWrapsInLoopAndStopsAtTheEndsOtherwise) {
    struct Case {
        LoopMode loop;
        int from;
        int64_t by;
        int to;
    };
    // Loop wraps both ways: 2 + 13 = 15 gives 15 % 5 = 0, and 0 - 1 gives 4, which a plain C++
    // remainder would leave at -1. The other modes clamp, and pingpong does not bounce: 3 + 10
    // stops at 4.
    const Case cases[] = {
        {LoopMode::loop, 4, 1, 0},       {LoopMode::loop, 0, -1, 4},  {LoopMode::loop, 2, 13, 0},
        {LoopMode::once, 4, 1, 4},       {LoopMode::once, 1, -10, 0}, {LoopMode::pingpong, 3, 10, 4},
        {LoopMode::pingpong, 3, -10, 0},
    };
    for (const Case& c : cases) {
        VisualizerState state = stateWithRows(5, 30.0);
        PlayerState player;
        player.loop = c.loop;
        state.currentRow = c.from;
        step(state, player, c.by);
        EXPECT_EQ(state.currentRow, c.to) << loopModeName(c.loop) << " " << c.from << " by " << c.by;
        // The player was not paused beforehand, so the step itself must pause it, even where the
        // row could not move.
        EXPECT_TRUE(player.paused);
    }
}

class Pushes : public ::testing::Test {
protected:
    // The log is never cleared here, so a test sees every push since its start.
    void publishAt(int64_t micros) {
        PlayerContext context{visualizer, player, replies, session.registry, settings, micros};
        publishPlayerChanges(context);
    }
    std::vector<std::string> addresses() const {
        std::vector<std::string> list;
        for (const auto& sent : replies.log) list.push_back(sent.address);
        return list;
    }

    VisualizerState visualizer = stateWithRows(100, 30.0);
    RecordingReplies replies;
    Session session{visualizer, replies};
    PlayerState& player = session.player;
    LaunchSettings& settings = session.launch;
};

TEST_F(Pushes, RowsAtMostThirtyASecondTheLatestWinning) {
    const ReplyTarget first{"127.0.0.1", 9001};
    const ReplyTarget second{"127.0.0.1", 9002};
    player.subscribers.add(first);
    player.subscribers.add(second);
    // The first publish only records what later ones are compared with.
    publishAt(0);
    EXPECT_TRUE(replies.log.empty()) << "nothing has changed yet";
    // The row changes every millisecond for a second.
    for (int64_t millis = 1; millis <= 1000; ++millis) {
        // Successive values always differ, even at the wrap from 99 to 0, so each publish has a
        // new row to offer.
        visualizer.currentRow = static_cast<int>(millis % 100);
        publishAt(millis * kMicrosPerMilli);
    }
    std::vector<int> pushedToFirst;
    for (const auto& sent : replies.log) {
        ASSERT_EQ(sent.address, "/pathorb/row");
        // One subscriber's pushes are enough to measure the rate; the size check below covers the
        // other.
        if (sent.target == first) pushedToFirst.push_back(std::get<int32_t>(sent.values[0]));
    }
    EXPECT_EQ(replies.log.size(), 2 * pushedToFirst.size()) << "each push goes to both";
    EXPECT_LE(pushedToFirst.size(), 31u) << "the first, then 30 a second";
    EXPECT_GE(pushedToFirst.size(), 30u);
    // The first change goes at once; each later push is the row of its moment, not a
    // queued older one.
    EXPECT_EQ(pushedToFirst[0], 1);
    // The next push is allowed at about 34.3 ms, and the first publish after that comes at 35 ms,
    // when the row is 35.
    EXPECT_EQ(pushedToFirst[1], 35) << "1 ms + 1/30 s";
}

TEST_F(Pushes, StateChangesAndTheEndOfOnce) {
    player.subscribers.add({"127.0.0.1", 9001});
    // Makes the first published state something other than playing, so that play below is a change
    // worth pushing.
    visualizer.animationStarted = false;
    publishAt(0);
    play(visualizer, player);
    publishAt(1000);
    player.loop = LoopMode::once;
    // Row 97 is never published, as the first frame moves on to 98 before the next publish.
    visualizer.currentRow = 97;
    int elapsed = 0;
    for (int frame = 1; frame <= 3; ++frame) {
        elapsed += 40;
        // At 30 rows a second a row is due after about 33 ms, so each 40 ms frame moves one: 98,
        // then 99 with the end, then a held frame that pushes nothing. Publishes a second apart
        // keep the row rate limit out of the way.
        if (playerPlaybackStep(visualizer, player, elapsed, 1000000 * frame)) elapsed = 0;
        publishAt(1000000 * frame);
    }
    // Within the publish that reports the end, the last row goes first, then the state, then the
    // ended message.
    EXPECT_EQ(addresses(), (std::vector<std::string>{"/pathorb/state", "/pathorb/row", "/pathorb/row", "/pathorb/state",
                                                     "/pathorb/ended"}));
    EXPECT_EQ(replies.log[0].values[0], ReplyValue(std::string("playing")));
    EXPECT_EQ(replies.log[2].values[0], ReplyValue(int32_t{99}));
    EXPECT_EQ(replies.log[3].values[0], ReplyValue(std::string("ended")));
    // The step raises this flag and publishing lowers it, which is why the third publish does not
    // announce the end again.
    EXPECT_FALSE(player.endedToAnnounce);
}

}  // namespace

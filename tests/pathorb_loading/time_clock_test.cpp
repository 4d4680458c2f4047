// The main path played at its rows' times by the transport's clock: positions at scripted
// frames, the speed, wrapping, holding and turning, and the test that refuses times that
// cannot be played.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "paths/pathCommands.h"
#include "player/transport.h"
#include "point_tables.h"
#include "recording_replies.h"
#include "session.h"
#include "timeColumn.h"

namespace {

const std::vector<double> kTimes = {10.0, 10.5, 11.0, 12.0, 14.0};

// The main path under the "time" clock, frame by frame at scripted times, as the draw
// hook moves it: the transport's clock, the one position rule.
class MainPathAtItsTimes {
public:
    explicit MainPathAtItsTimes(const std::vector<double>& times, LoopMode loop = LoopMode::loop) {
        visualizer = tableOfRows(static_cast<int>(times.size()));
        visualizer.playbackFps = 1;
        visualizer.animationStarted = true;
        session.loading.loads.appendTimes(times);
        session.player.loop = loop;
        session.player.clock = ClockMode::time;
    }
    // A frame at seconds (of the machine's clock); the row it draws.
    int frameAt(double seconds) {
        const auto micros = static_cast<int64_t>(std::llround(seconds * 1e6));
        PlayerContext before = session.context(micros);
        followMainRow(session.paths, before);
        playerPlaybackStep(visualizer, session.player, 0, micros);
        PlayerContext after = session.context(micros);
        advancePaths(session.paths, after);
        return visualizer.currentRow;
    }
    void seekTo(int row) {
        seek(visualizer, session.player, row);
        frameAt(lastSeconds);  // the frame that shows it; play counts from there
    }
    std::vector<int> rowsAtFrames(double frameSeconds, int frames) {
        std::vector<int> rows;
        const double start = lastSeconds;
        for (int frame = 1; frame <= frames; ++frame)
            rows.push_back(frameAt(lastSeconds = start + frame * frameSeconds));
        return rows;
    }

    VisualizerState visualizer;
    RecordingReplies replies;
    Session session{visualizer, replies};
    double lastSeconds = 100.0;
};

TEST(MainPathTimeClock, RowsAtScriptedReadings) {
    struct Reading {
        double seconds;
        double speed;  // since the reading before
        Direction direction;
        int row;
    };
    // Readings and speeds whose sums are exact in binary, so that a row's own time
    // is reached exactly.
    const Reading script[] = {
        {100.25, 1, Direction::forward, 0},   // before the second row's time
        {100.5, 1, Direction::forward, 1},    // exactly at it
        {101.75, 1, Direction::forward, 2},   //
        {102.0, 2, Direction::forward, 3},    // twice as fast since the reading before: 2.25 s
        {102.875, 2, Direction::forward, 4},  // the last row, exactly at its time
        {103.0, 2, Direction::forward, 4},    // the last row stays for the mean row spacing, 1 s
        {103.5, 2, Direction::forward, 0},    // past it: from the first row again
        {104.5, 1, Direction::backward, 4},   // backwards past the start: round to the end
    };
    MainPathAtItsTimes main(kTimes);
    main.frameAt(100.0);  // the first frame notes the time
    for (const Reading& reading : script) {
        SCOPED_TRACE(reading.seconds);
        main.session.player.timeSpeed = reading.speed;
        setDirection(main.session.player, reading.direction);
        EXPECT_EQ(main.frameAt(reading.seconds), reading.row);
    }
}

TEST(MainPathTimeClock, ASeekPutsTheClockAtTheRowsTime) {
    MainPathAtItsTimes main(kTimes);
    main.frameAt(main.lastSeconds);
    main.seekTo(3);
    EXPECT_EQ(main.rowsAtFrames(1.0, 2), (std::vector<int>{3, 4}));  // row 3 from 2 s, row 4 from 4 s
}

TEST(MainPathTimeClock, HoldsOrTurnsAtTheEndWhenAsked) {
    MainPathAtItsTimes once(kTimes, LoopMode::once);
    once.frameAt(once.lastSeconds);
    once.seekTo(3);
    EXPECT_EQ(once.rowsAtFrames(2.5, 1), (std::vector<int>{4}));
    EXPECT_TRUE(once.session.player.ended);

    MainPathAtItsTimes pingpong(kTimes, LoopMode::pingpong);
    pingpong.frameAt(pingpong.lastSeconds);
    pingpong.seekTo(3);
    // 0.5 s past the end: on the way back, the last row until the time of the row before it.
    EXPECT_EQ(pingpong.rowsAtFrames(2.5, 1), (std::vector<int>{4}));
    EXPECT_EQ(pingpong.session.player.direction, Direction::backward);
    EXPECT_EQ(pingpong.rowsAtFrames(1.75, 1), (std::vector<int>{3}));
}

TEST(MainPathTimeClock, EqualTimesShowTheLastOfThem) {
    MainPathAtItsTimes main({0.0, 1.0, 1.0, 1.0, 2.0});
    main.frameAt(main.lastSeconds);
    EXPECT_EQ(main.rowsAtFrames(1.0, 1), (std::vector<int>{3}));
    MainPathAtItsTimes allEqual({5.0, 5.0});
    allEqual.frameAt(allEqual.lastSeconds);
    EXPECT_EQ(allEqual.rowsAtFrames(9.0, 2), (std::vector<int>{1, 1}));
}

TEST(MainPathTimeClock, LoopShowsEveryRowTheLastIncludedThenWraps) {
    // The last row stays for the table's mean spacing, as the others stay for theirs.
    const auto rowsOf = [](const std::vector<double>& times, double frameSeconds, int frames,
                           Direction direction = Direction::forward) {
        MainPathAtItsTimes main(times);
        setDirection(main.session.player, direction);
        main.frameAt(main.lastSeconds);
        return main.rowsAtFrames(frameSeconds, frames);
    };
    EXPECT_EQ(rowsOf({0.0, 1.0, 2.0}, 0.5, 12), (std::vector<int>{0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0}));
    EXPECT_EQ(rowsOf({4.0, 5.0}, 1.0, 4), (std::vector<int>{1, 0, 1, 0}));
    // A tail of equal times: the last of them still shows before the wrap.
    EXPECT_EQ(rowsOf({0.0, 1.0, 1.0}, 0.25, 8), (std::vector<int>{0, 0, 0, 2, 2, 0, 0, 0}));
    // Backwards the last row comes straight after the first.
    EXPECT_EQ(rowsOf({0.0, 1.0, 2.0}, 0.5, 6, Direction::backward), (std::vector<int>{2, 2, 1, 1, 0, 0}));
}

TEST(MainPathTimeClock, CountsTheRowsMovedAWrapAsTheRowsItPasses) {
    struct Case {
        const char* name;
        double speed;
        Direction direction;
        LoopMode loop;
        int moved;  // over 60 frames of 1/60 s
    };
    // 300 rows, one every 1/300 s: a second of real time passes each row once.
    std::vector<double> times;
    for (int row = 0; row < 300; ++row) times.push_back(row / 300.0);
    const Case cases[] = {
        {"forward, wrapping", 1, Direction::forward, LoopMode::loop, 300},
        {"backward, wrapping", 1, Direction::backward, LoopMode::loop, 300},
        {"three times as fast", 3, Direction::forward, LoopMode::loop, 900},
        {"held at the end", 3, Direction::forward, LoopMode::once, 299},
        {"turned at the end", 1.5, Direction::forward, LoopMode::pingpong, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainPathAtItsTimes main(times, c.loop);
        main.session.player.timeSpeed = c.speed;
        setDirection(main.session.player, c.direction);
        main.frameAt(main.lastSeconds);
        main.rowsAtFrames(1.0 / 60, 60);
        const auto now = static_cast<int64_t>(std::llround(main.lastSeconds * 1e6));
        EXPECT_NEAR(main.session.player.achieved.rowsPerSecond(now), c.moved, 2);
    }
}

TEST(TimeFault, NamesTheFirstLineThatCannotBePlayed) {
    struct Case {
        std::vector<double> times;
        std::size_t line;  // 0: playable
        const char* reason;
    };
    const Case cases[] = {
        {{0, 0.5, 0.5, 2}, 0, ""},
        {{0, 1, 0.5, 0.2}, 3, "time 0.5 goes back from 1"},
        {{0, NAN, 1}, 2, "time nan is not a number of seconds"},
        {{0, INFINITY}, 2, "time inf is not a number of seconds"},
        {{}, 1, "the table has no time column"},
    };
    for (const Case& c : cases) {
        const std::optional<TimeFault> fault = findTimeFault(c.times);
        if (c.line == 0) {
            EXPECT_FALSE(fault);
            continue;
        }
        ASSERT_TRUE(fault);
        EXPECT_EQ(fault->line, c.line);
        EXPECT_EQ(fault->reason, c.reason);
    }
}

}  // namespace

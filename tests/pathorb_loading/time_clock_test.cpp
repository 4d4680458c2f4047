// Rows played at their times: positions at scripted clock readings, the speed, wrapping,
// and the test that refuses times that cannot be played.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "loading/timeClock.h"
#include "timeColumn.h"

namespace {

const std::vector<double> kTimes = {10.0, 10.5, 11.0, 12.0, 14.0};

struct Reading {
    double clockSeconds;
    double speed;
    int row;
    double playhead;
};

TEST(TimeClock, RowsAtScriptedReadings) {
    // Readings and speeds whose sums are exact in binary, so that a row's own time
    // is reached exactly.
    const Reading script[] = {
        {100.0, 1, 0, 0.0},    // the first reading only notes the time
        {100.25, 1, 0, 0.25},  // before the second row's time
        {100.5, 1, 1, 0.5},    // exactly at it
        {101.75, 1, 2, 1.75},  //
        {102.0, 2, 3, 2.25},   // twice as fast from here
        {102.875, 2, 4, 4.0},  // the last row, exactly at its time
        {103.0, 2, 4, 4.25},   // the last row stays for the mean row spacing, 1 s
        {103.5, 2, 0, 0.25},   // past it: from the first row again
        {104.0, 0, 0, 0.25},   // speed 0 holds the playhead
        {104.5, -1, 4, 4.75},  // backwards past the start
    };
    TimeClock clock;
    clock.seek(kTimes, 0);
    for (const Reading& reading : script) {
        SCOPED_TRACE(reading.clockSeconds);
        EXPECT_EQ(clock.advance(kTimes, reading.clockSeconds, reading.speed).row, reading.row);
        EXPECT_EQ(clock.playheadSeconds(), reading.playhead);
    }
}

TEST(TimeClock, SeekPutsThePlayheadAtTheRowsTime) {
    TimeClock clock;
    clock.seek(kTimes, 3);
    EXPECT_EQ(clock.advance(kTimes, 50.0, 1).row, 3);
    EXPECT_EQ(clock.advance(kTimes, 51.75, 1).row, 3);
    EXPECT_EQ(clock.advance(kTimes, 52.0, 1).row, 4);
    // Rows beyond the table fold into it, negative ones count back from its end.
    clock.seek(kTimes, 7);
    EXPECT_EQ(clock.advance(kTimes, 60.0, 1).row, 2);
    clock.seek(kTimes, -1);
    EXPECT_EQ(clock.advance(kTimes, 61.0, 1).row, 4);
}

TEST(TimeClock, HoldsOrTurnsAtTheEndWhenAsked) {
    TimeClock clock;
    clock.seek(kTimes, 3);
    clock.advance(kTimes, 0.0, 1, TimeEnd::hold);
    TimeStep step = clock.advance(kTimes, 2.5, 1, TimeEnd::hold);
    EXPECT_EQ(step.row, 4);
    EXPECT_TRUE(step.ended);
    EXPECT_EQ(clock.playheadSeconds(), 4.0);

    clock.seek(kTimes, 3);
    clock.advance(kTimes, 0.0, 1, TimeEnd::turn);
    step = clock.advance(kTimes, 2.5, 1, TimeEnd::turn);  // 0.5 s past the end: back to 3.5
    EXPECT_EQ(step.row, 3);
    EXPECT_TRUE(step.turned);
    EXPECT_EQ(clock.playheadSeconds(), 3.5);
}

TEST(TimeClock, EqualTimesShowTheLastOfThem) {
    const std::vector<double> times = {0.0, 1.0, 1.0, 1.0, 2.0};
    TimeClock clock;
    clock.seek(times, 0);
    clock.advance(times, 0.0, 1);
    EXPECT_EQ(clock.advance(times, 1.0, 1).row, 3);
    const std::vector<double> allEqual = {5.0, 5.0};
    clock.seek(allEqual, 0);
    EXPECT_EQ(clock.advance(allEqual, 0.0, 1).row, 1);
    EXPECT_EQ(clock.advance(allEqual, 9.0, 1).row, 1);
}

// Readings at fixed frame spacing from playhead 0; gives the row after each one.
std::vector<int> rowsAtFrames(TimeClock& clock, const std::vector<double>& times, double frameSeconds, int frames,
                              double speed = 1) {
    std::vector<int> rows;
    clock.seek(times, 0);
    clock.advance(times, 0.0, speed);
    for (int frame = 1; frame <= frames; ++frame) rows.push_back(clock.advance(times, frame * frameSeconds, speed).row);
    return rows;
}

TEST(TimeClock, LoopShowsEveryRowTheLastIncludedThenWraps) {
    // The last row stays for the table's mean spacing, as the others stay for theirs.
    TimeClock clock;
    const std::vector<double> three = {0.0, 1.0, 2.0};
    EXPECT_EQ(rowsAtFrames(clock, three, 0.5, 12), (std::vector<int>{0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0}));
    const std::vector<double> two = {4.0, 5.0};
    EXPECT_EQ(rowsAtFrames(clock, two, 1.0, 4), (std::vector<int>{1, 0, 1, 0}));
    // A tail of equal times: the last of them still shows before the wrap.
    const std::vector<double> equalTail = {0.0, 1.0, 1.0};
    EXPECT_EQ(rowsAtFrames(clock, equalTail, 0.25, 8), (std::vector<int>{0, 0, 0, 2, 2, 0, 0, 0}));
    // Backwards the last row comes straight after the first.
    EXPECT_EQ(rowsAtFrames(clock, three, 0.5, 6, -1), (std::vector<int>{2, 2, 1, 1, 0, 0}));
}

TEST(TimeClock, CountsTheRowsMovedAWrapAsTheRowsItPasses) {
    struct Case {
        const char* name;
        double speed;
        TimeEnd end;
        int moved;  // over 60 frames of 1/60 s
    };
    // 300 rows, one every 1/300 s: a second of real time passes each row once.
    std::vector<double> times;
    for (int row = 0; row < 300; ++row) times.push_back(row / 300.0);
    const Case cases[] = {
        {"forward, wrapping", 1, TimeEnd::wrap, 300},   {"backward, wrapping", -1, TimeEnd::wrap, 300},
        {"three times as fast", 3, TimeEnd::wrap, 900}, {"held at the end", 3, TimeEnd::hold, 299},
        {"turned at the end", 1.5, TimeEnd::turn, 450},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeClock clock;
        clock.seek(times, 0);
        clock.advance(times, 0.0, c.speed, c.end);
        int moved = 0;
        double speed = c.speed;
        for (int frame = 1; frame <= 60; ++frame) {
            const TimeStep step = clock.advance(times, frame / 60.0, speed, c.end);
            moved += static_cast<int>(step.moved);
            if (step.turned) speed = -speed;  // as the player turns its direction
        }
        EXPECT_NEAR(moved, c.moved, 1);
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

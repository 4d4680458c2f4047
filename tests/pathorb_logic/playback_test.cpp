// The playback step against a simulated clock, and the cycle colour against the
// single-precision recipe worked out here on its own.
#include "playback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "state.h"

namespace {

constexpr int kRowsOfTable = 100;
constexpr int kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int kInt32Max = std::numeric_limits<int32_t>::max();

VisualizerState playing(double fps, int rows = kRowsOfTable) {
    VisualizerState state;
    state.playbackFps = fps;
    state.rowCount = rows + 1;
    state.animationStarted = true;
    return state;
}

// Draws frames every framePeriod ms for frames frames, restarting the clock when the step
// asks to, as the draw hook does; gives the frames (from 1) on which the row advanced.
std::vector<int> advancingFrames(VisualizerState& state, int framePeriod, int frames) {
    std::vector<int> advanced;
    int clockStart = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        const int now = frame * framePeriod;
        const int rowBefore = state.currentRow;
        const bool advancedNow = playbackStep(state, now - clockStart);
        if (advancedNow) {
            clockStart = now;
            advanced.push_back(frame);
        }
        EXPECT_EQ(state.currentRow, (rowBefore + (advancedNow ? 1 : 0)) % kRowsOfTable) << "frame " << frame;
    }
    return advanced;
}

TEST(PlaybackStep, AdvancesAtMostOneRowPerFrameDroppingTheOvershoot) {
    struct Case {
        double fps;
        std::vector<int> frames;
    };
    const Case cases[] = {
        {30.0, {4, 8, 12, 16, 20}},  // 33 ms: the first 10 ms frame at or past it is the 4th
        {24.0, {5, 10, 15, 20}},     // 41 ms
        {1500.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},  // 0 ms
        {0.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},     // no interval
        {-5.0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},    // negative interval
        {5.0, {20}},                                                                        // 200 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        VisualizerState state = playing(c.fps);
        EXPECT_EQ(advancingFrames(state, 10, 20), c.frames);
    }
}

// The interval is 1.0 / fps * 1000 truncated toward zero, compared as signed "at least";
// one without a 32-bit value is the most negative one.
TEST(PlaybackStep, RowIntervalThreshold) {
    struct Case {
        double fps;
        int interval;
    };
    const Case cases[] = {
        {30, 33},           {24, 41},          {7, 142},
        {0.5, 2000},        {1000, 1},         {1500, 0},
        {-5, -200},         {-3, -333},  // toward zero, not down
        {0, kInt32Min},     {-0.0, kInt32Min}, {std::nan(""), kInt32Min},
        {-1e-7, kInt32Min},  // -1e10 ms does not fit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        VisualizerState state = playing(c.fps);
        if (c.interval != kInt32Min) {
            EXPECT_FALSE(playbackStep(state, c.interval - 1));
            EXPECT_EQ(state.currentRow, 0);
        }
        EXPECT_TRUE(playbackStep(state, c.interval));
        EXPECT_EQ(state.currentRow, 1);
    }
}

// A positive rate so slow that its interval has no 32-bit value is never due: the
// elapsed-time clock cannot count that far.
TEST(PlaybackStep, AnIntervalBeyond32BitsHoldsTheRow) {
    for (const double fps : {1e-7, 4.6e-7, 1e-300, 4.9e-324}) {
        SCOPED_TRACE(fps);
        VisualizerState state = playing(fps);
        for (const int elapsed : {kInt32Min, 0, 1000, kInt32Max}) {
            EXPECT_FALSE(playbackStep(state, elapsed));
            EXPECT_FALSE(rowIsDue(fps, elapsed));
        }
        EXPECT_EQ(state.currentRow, 0);
    }
}

TEST(PlaybackStep, FoldsTheRowIntoTheSpanOfTheLastLoad) {
    struct Case {
        const char* name;
        int rows;
        int currentRow;
        bool intervalElapsed;
        int expectedRow;
    };
    const Case cases[] = {
        {"within the span", 100, 41, false, 41},
        {"last row wraps to 0 in the same frame", 100, 99, true, 0},
        {"Goto 250", 100, 250, false, 50},
        {"Goto 250 and the interval elapsed", 100, 250, true, 51},
        {"row 100 itself", 100, 100, false, 0},
        {"Goto -3 counts from the end", 100, -3, false, 97},
        {"-1 advancing reaches row 0", 100, -1, true, 0},
        {"-101", 100, -101, false, 99},
        {"most negative row", 100, kInt32Min, false, 52},
        {"largest row advancing", 100, kInt32Max, true, 48},
        {"one row", 1, 5, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualizerState state = playing(30.0, c.rows);
        state.currentRow = c.currentRow;
        EXPECT_EQ(playbackStep(state, c.intervalElapsed ? 1000 : 0), c.intervalElapsed);
        EXPECT_EQ(state.currentRow, c.expectedRow);
    }
}

TEST(PlaybackStep, WithoutRowsTheRowHoldsForTheFirstTableLoaded) {
    struct Case {
        const char* name;
        int rows;
        int currentRow;
    };
    const Case cases[] = {
        {"nothing loaded", -1, 0},   {"nothing loaded, a Goto's row", -1, 5},
        {"a load of no rows", 0, 5}, {"the largest row", 0, kInt32Max},
        {"a negative Goto", -1, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualizerState state = playing(0.0, c.rows);
        state.currentRow = c.currentRow;
        for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(playbackStep(state, 1000));
        EXPECT_EQ(state.currentRow, c.currentRow);
    }
    // Started before any load: the first table plays from its first row.
    VisualizerState state = playing(0.0, -1);
    for (int frame = 0; frame < 7; ++frame) playbackStep(state, 1000);
    state.rowCount = 3;
    state.playbackFps = 0.001;
    EXPECT_FALSE(playbackStep(state, 0));
    EXPECT_EQ(state.currentRow, 0);
}

// The recipe, step by step. Each single-precision rounding goes through a volatile float
// so that no optimisation can skip it.
float expectedChannel(int frame, int row, float perTime, float perRow) {
    volatile float t = float(double(frame) * 1.0 / 60.0);
    volatile float argument = float(double(t) * double(perTime) + double(row) * double(perRow));
    volatile float sine = float(std::sin(double(argument)));
    volatile float channel = float(0.5 * double(sine) + 0.5);
    return channel;
}

TEST(CycleColour, FrameZeroRowZeroIsMidGrey) {
    const CycleColour colour = cycleColour(0, 0);
    EXPECT_EQ(colour.red, 0.5f);
    EXPECT_EQ(colour.green, 0.5f);
    EXPECT_EQ(colour.blue, 0.5f);
}

TEST(CycleColour, FollowsTheSinglePrecisionRecipe) {
    struct Pair {
        int frame;
        int row;
    };
    const Pair pairs[] = {{1, 0}, {59, 3}, {60, 0}, {471, 17}, {1000, 250}, {123457, 99}, {7, -3}, {2000000000, 1}};
    for (const Pair& p : pairs) {
        SCOPED_TRACE(testing::Message() << "frame " << p.frame << ", row " << p.row);
        const CycleColour colour = cycleColour(p.frame, p.row);
        EXPECT_EQ(colour.red, expectedChannel(p.frame, p.row, 0.8f, 0.0011f));
        EXPECT_EQ(colour.green, expectedChannel(p.frame, p.row, 0.7f, 0.0013f));
        EXPECT_EQ(colour.blue, expectedChannel(p.frame, p.row, 0.3f, 0.0017f));
    }
    // It drifts with the frame at a fixed row, and a jump of the row shifts it at once.
    EXPECT_NE(cycleColour(1, 0).red, cycleColour(2, 0).red);
    EXPECT_NE(cycleColour(5, 0).blue, cycleColour(5, 250).blue);
}

}  // namespace

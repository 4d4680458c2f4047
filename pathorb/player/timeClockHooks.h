#pragma once

#include <cstdint>
#include <functional>
#include <optional>

// The "time" clock plays rows at their times, which the table's loader keeps; the
// transport moves the clock and asks where the playhead is due on it each frame, and
// moves the playhead there itself. Until the program hands the hook in, it does nothing.

struct VisualizerState;
struct PlayerState;

// Where the time clock puts the playhead this frame.
struct TimedMove {
    int row = 0;
    int64_t rowsPassed = 0;  // for the achieved rate
    bool ended = false;      // held at an end ("once")
    bool turned = false;     // turned round at an end ("pingpong"): play on the other way
};

struct TimeClockHooks {
    // Nothing when the table has no times to play. May bring the clock round (a loop
    // played backward past its start).
    std::function<std::optional<TimedMove>(const VisualizerState&, PlayerState&)> due;
};

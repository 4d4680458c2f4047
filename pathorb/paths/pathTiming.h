#pragma once

// Where a named path is on the session's clock. Every path plays on one clock (seconds
// of play, pathSet.h); each has an offset (its first row shows that many seconds into
// the clock), a speed factor (2: twice as fast) and a loop mode of its own. Its own time
// is (clock - offset) x speed; with times (under the "time" clock) the row shown is the
// last whose time from the first row's has been reached, else time x rate rows. Before
// its time begins a path holds at its first row ("waiting"); past its end "once" holds
// at the last row ("ended"), "loop" starts over, "pingpong" turns round.

#include <cstddef>
#include <optional>
#include <vector>

#include "player/playerState.h"

struct PathTiming {
    double offsetSeconds = 0.0;
    double speed = 1.0;
    LoopMode loop = LoopMode::loop;
};

enum class PathPhase { waiting, playing, ended };

struct PathPlace {
    std::size_t row = 0;
    PathPhase phase = PathPhase::waiting;
};

// rows > 0. times: one a row, not going back, or empty (rows at the rate).
PathPlace placeOnClock(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                       const std::vector<double>& times);

// The clock time at which the path's last row first shows (as placeOnClock has it), or
// nothing when it never moves from its first (one row, or rows without times and no rate).
std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times);

const char* pathPhaseName(PathPhase phase);

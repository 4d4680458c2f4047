#pragma once

// Where a track is on the one clock (player/playClock.h). Each has an offset (its first
// row shows that many seconds into the clock), a speed factor (2: twice as fast) and a
// loop mode of its own. Its own time is (clock - offset) x speed; with times (under the
// "time" clock) the row shown is the last whose time from the first row's has been
// reached, else time x rate rows (in rows of the clock, so that a track of the main
// path's rows shows its row exactly). Before its time begins a track holds at its first
// row ("waiting"). At its end the rule is the main path's: "loop" starts over once the
// last row has stayed for the rows' spacing (the mean spacing of its times); "once"
// holds at the last row, "ended" once past it; "pingpong" turns round at the last row,
// the first and the last row each shown for one spacing a round trip, the others twice.

#include <cstddef>
#include <optional>
#include <vector>

#include "player/playClock.h"
#include "player/playerState.h"

struct PathTiming {
    double offsetSeconds = 0.0;  // in rows of the clock when offsetInRows
    double speed = 1.0;
    LoopMode loop = LoopMode::loop;
    bool offsetInRows = false;
    // The offset in seconds and in rows of the clock, at rate.
    double offsetAsSeconds(double rate) const {
        if (!offsetInRows) return offsetSeconds;
        return rate > 0 ? offsetSeconds / rate : 0.0;
    }
    double offsetAsRows(double rate) const { return offsetInRows ? offsetSeconds : offsetSeconds * rate; }
};

enum class PathPhase { waiting, playing, ended };

struct PathPlace {
    std::size_t row = 0;
    PathPhase phase = PathPhase::waiting;
};

// times: one a row, not going back, or empty (rows at the rate).
PathPlace placeOnClock(const PathTiming& timing, const PlayClock& clock, std::size_t rows, double rate,
                       const std::vector<double>& times);
// The same on a clock that reads clockSeconds.
PathPlace placeAtSeconds(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                         const std::vector<double>& times);

// The clock time at which the path's last row first shows (as placeOnClock has it), or
// nothing when it never moves from its first (one row, or rows without times and no rate).
std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times);

const char* pathPhaseName(PathPhase phase);

#pragma once

// The one position rule: where a track (the main path under the "time" clock, every
// named path under every clock) is on the one clock (playClock.h). A pure function of
// the clock, the track's timing and its table.
//
// Each track has an offset (its first row shows that many seconds, or rows of the clock,
// into the clock), a speed factor (2: twice as fast) and a loop mode. Its own time is
// (clock - offset) x speed; with times (under the "time" clock) the first row shows after
// the lead-in, and then the row shown is the last whose time from the first row's has
// been reached (of equal times, the last), else own
// time x rate rows (counted in rows of the clock, so that a track of the main path's rows
// shows its row exactly). Before its time begins a track holds at its first row
// ("waiting"). Play keeps to a span of rows (the main path's A-B range; every row
// otherwise), and at the span's end the rule is the same for every track:
//   - "loop" starts over once the last row has stayed for the rows' spacing (the mean
//     spacing of the span's times, one row at the rate), as every row stays until the
//     next one's time;
//   - "once" holds at the last row, "ended" once past it;
//   - "pingpong" turns round at the last row and again at the first, each of the two
//     shown for one spacing a round trip, every row between them twice.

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
    // With times: the seconds of own time before the first row shows, its table's
    // (PathTable::startSeconds), so that the tracks of one file play on its times.
    double leadInSeconds = 0.0;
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
    // On the way back of a "pingpong".
    bool returning = false;
    // Rows passed from the span's start to here, laps and round trips unfolded: what a
    // move between two places passes is the difference.
    double stepsAlong = 0.0;
};

// times: one a row, not going back, or empty (rows at the rate). span: rows within the
// table, first <= last; none: every row.
PathPlace placeOnClock(const PathTiming& timing, const PlayClock& clock, std::size_t rows, double rate,
                       const std::vector<double>& times, std::optional<RowRange> span = std::nullopt);
// The same on a clock that reads clockSeconds.
PathPlace placeAtSeconds(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                         const std::vector<double>& times);

// The seconds of own time a "loop" takes to come round to its span's start (the span's
// times and the last row's stay), or nothing when it never moves (one row, no rate).
std::optional<double> loopSeconds(std::size_t rows, double rate, const std::vector<double>& times,
                                  std::optional<RowRange> span = std::nullopt);

// The clock time at which the path's last row first shows (as placeOnClock has it), or
// nothing when it never moves from its first (one row, or rows without times and no rate).
std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times);

const char* pathPhaseName(PathPhase phase);

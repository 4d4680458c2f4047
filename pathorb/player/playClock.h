#pragma once

// The one clock every track plays on: the main path and each named path find their row
// on it (player/pathTiming.h), so two tracks of the same rows show the same row in every
// frame. The transport moves it as it moves the main path's row; a seek, a step or a
// Goto of the main path sets it to that row's time.
//
// Under the "frames" and "exact" clocks it counts rows at the rate, as the main path's
// playback step moves them (at most one a frame under "frames"): a track of the main
// path's file then shows the main row exactly, whatever the rate, and a change of rate
// moves no track. Under the "time" clock it counts seconds of the tracks' own times.
// Seconds and rows convert at the rate; without a rate (0, negative, not finite) the
// clock reads 0 seconds.

#include <cmath>

class PlayClock {
public:
    double seconds(double rate) const {
        if (!inRows) return position;
        return hasRate(rate) ? position / rate : 0.0;
    }
    double rows(double rate) const {
        if (inRows) return position;
        return hasRate(rate) ? position * rate : 0.0;
    }
    bool countsRows() const { return inRows; }

    void setRows(double rows) {
        inRows = true;
        position = rows;
    }
    void setSeconds(double seconds, double rate) {
        if (inRows) {
            position = hasRate(rate) ? seconds * rate : 0.0;
        } else {
            position = seconds;
        }
    }
    // The clock's unit follows the clock mode, its reading kept.
    void countInRows(bool rowsWanted, double rate) {
        if (rowsWanted == inRows) return;
        const double now = rowsWanted ? rows(rate) : seconds(rate);
        inRows = rowsWanted;
        position = now;
    }
    // Moves on by rows (counting rows) or seconds (counting seconds); negative: back.
    void advance(double by) { position += by; }

private:
    static bool hasRate(double rate) { return rate > 0 && std::isfinite(rate); }

    bool inRows = true;
    double position = 0.0;
};

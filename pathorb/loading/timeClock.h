#pragma once

// Plays a table's rows at their times. A playhead, in seconds after the first row's
// time, moves on each frame by the clock seconds since the frame before times the speed
// (1 real time, 2 twice as fast, negative backwards); the row shown is the last one whose
// time the playhead has reached. Every row shows from its time on; the last row, which
// has no row after it, shows for the table's mean row spacing ((last time - first time)
// / (rows - 1)), and then the playhead starts over at the first row (backwards: the
// other way round), as rows wrap at the end of the table. Or, as asked, it holds at the
// end reached, or turns round there.
//
// Each step also says how many rows the playhead passed: a wrap counts as the rows
// between the two rows across it, so a table played once a second counts its rows a
// second.
//
// The clock is read by the caller and handed in, never read here, so that tests script
// the time. Times must have passed findTimeFault (timeColumn.h).

#include <cstdint>
#include <optional>
#include <vector>

enum class TimeEnd { wrap, hold, turn };

struct TimeStep {
    int row = 0;
    bool ended = false;   // held at an end (TimeEnd::hold)
    bool turned = false;  // turned round at an end (TimeEnd::turn): play on the other way
    int64_t moved = 0;    // rows passed to get from the row before to row
};

class TimeClock {
public:
    // Puts the playhead at row's time (row folded into the table); counting resumes from
    // the next reading.
    void seek(const std::vector<double>& times, int row);
    // Moves the playhead by (nowSeconds - the reading before) * speed and gives the row
    // to show. The first reading after a seek only notes the time.
    TimeStep advance(const std::vector<double>& times, double nowSeconds, double speed, TimeEnd end = TimeEnd::wrap);
    double playheadSeconds() const { return playhead; }

private:
    double playhead = 0.0;
    std::optional<double> lastReading;
};

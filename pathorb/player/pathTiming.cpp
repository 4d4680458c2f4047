/*
 * Computes which row of a track shows at a clock reading, and how long a loop or the way to the
 * last row takes. placeOnClock settles the span, turns the clock into the track's own time and
 * passes it to placeTimed when there is one time per row, or to placeAtRate otherwise. No state is
 * kept between calls, so a seek and steady play that reach the same reading give the same place.
 * lastRowSeconds runs the same conversion backwards, so a change to offset, speed or lead-in in
 * one must be made in the other.
 */
#include "player/pathTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads of a clock in rows that a double's rounding left just below a whole row (a
// clock in seconds times the rate) are taken as that row.
constexpr double kRowRounding = 1e-9;

// A list of times whose size differs from the row count is ignored as a whole, and the track then
// moves at the rate.
bool hasTimes(std::size_t rows, const std::vector<double>& times) { return times.size() == rows && rows > 1; }

bool hasRate(double rate) { return rate > 0 && std::isfinite(rate); }

// A span that is negative, reversed or past the table is replaced by the whole table, not clamped.
// rows must not be 0, or the last row would come out as -1; callers return before that.
RowRange spanOf(std::optional<RowRange> span, std::size_t rows) {
    if (span && span->first >= 0 && span->last >= span->first && static_cast<std::size_t>(span->last) < rows) {
        return *span;
    }
    return {0, static_cast<int64_t>(rows) - 1};
}

// fmod keeps the sign of value: -1 with a period of 4 gives -1, which becomes 3, so times before
// the span's start wrap to its end.
double positiveRemainder(double value, double period) {
    const double within = std::fmod(value, period);
    return within < 0 ? within + period : within;
}

// A span of rows by their times: positions in seconds from the table's first time.
struct TimedSpan {
    const std::vector<double>& times;
    RowRange span;
    // Measured from the table's first time, not the span's, so a span starting later has a start()
    // above 0.
    double at(int64_t row) const { return times[static_cast<std::size_t>(row)] - times.front(); }
    double start() const { return at(span.first); }
    double length() const { return at(span.last) - start(); }
    int64_t rows() const { return span.last - span.first + 1; }
    double stay() const { return rows() > 1 ? length() / static_cast<double>(rows() - 1) : 0.0; }
    // Going forward: the last row whose time has come.
    int64_t reached(double position) const {
        // upper_bound finds the first time later than position, and the row before it is the last
        // of any equal times. A position before the span would give the row ahead of it, hence the
        // max.
        const auto begin = times.begin() + span.first;
        const auto end = times.begin() + span.last + 1;
        const auto after = std::upper_bound(begin, end, times.front() + position);
        return std::max<int64_t>(after - times.begin() - 1, span.first);
    }
    // Going back: the first row whose time is not yet behind.
    int64_t reachedBack(double position) const {
        // With times 0, 1, 4 and position 3, reached gives row 1 but this gives row 2: going back,
        // row 2 stays until the position has fallen to 1.
        const auto begin = times.begin() + span.first;
        const auto end = times.begin() + span.last + 1;
        const auto at = std::lower_bound(begin, end, times.front() + position);
        return std::min<int64_t>(at - times.begin(), span.last);
    }
};

PathPlace placed(int64_t row, double steps, bool returning = false, PathPhase phase = PathPhase::playing) {
    return {static_cast<std::size_t>(row), phase, returning, steps};
}

PathPlace placeTimed(const PathTiming& timing, double own, const TimedSpan& span) {
    const double length = span.length();
    const int64_t first = span.span.first;
    const double fromStart = own - span.start();
    // All times in the span are equal, so nothing moves and the periods below would be zero; the
    // last of the equal rows shows.
    if (!(length > 0)) return placed(span.reached(span.start()), 0.0);
    switch (timing.loop) {
        case LoopMode::loop: {
            // Times 0, 1, 4 have a length of 4 and a stay of 2, so the period is 6. At 7 seconds
            // that is one lap and 1 second: row 1, with 1 x 3 + 1 = 4 steps along.
            const double period = length + span.stay();
            const double laps = std::floor(fromStart / period);
            const int64_t row = span.reached(span.start() + positiveRemainder(fromStart, period));
            return placed(row, laps * static_cast<double>(span.rows()) + static_cast<double>(row - first));
        }
        case LoopMode::once: {
            // Exactly at the last row's time the track still counts as playing.
            const PathPhase phase = fromStart > length ? PathPhase::ended : PathPhase::playing;
            const int64_t row = span.reached(span.start() + std::clamp(fromStart, 0.0, length));
            return placed(row, static_cast<double>(row - first), false, phase);
        }
        case LoopMode::pingpong: {
            // Out along the times, then back: a cycle of twice the span.
            const double trips = std::floor(fromStart / (2 * length));
            const double within = positiveRemainder(fromStart, 2 * length);
            const bool returning = within >= length;
            const int64_t row =
                returning ? span.reachedBack(span.start() + 2 * length - within) : span.reached(span.start() + within);
            // Times 0, 1, 4 make a cycle of 8 seconds and 4 row steps. At 5 seconds the way back
            // is at position 3, which shows row 2, and along is 4 - 2 = 2; it keeps growing on the
            // way back, so differences between places stay correct.
            const double cycleRows = 2.0 * static_cast<double>(span.rows() - 1);
            const double along =
                returning ? cycleRows - static_cast<double>(row - first) : static_cast<double>(row - first);
            return placed(row, trips * cycleRows + along, returning);
        }
    }
    return placed(first, 0.0);
}

// Rows at the rate: own is in rows from the table's first row.
PathPlace placeAtRate(const PathTiming& timing, double own, RowRange span) {
    const int64_t first = span.first;
    const double rows = static_cast<double>(span.last - span.first + 1);
    const double last = rows - 1;
    // Negative while own time is before the span's first row. For a span of rows 2 to 4 and own 0,
    // step is -2, which a loop wraps to row 3.
    const double step = std::floor(own + kRowRounding) - static_cast<double>(first);
    switch (timing.loop) {
        case LoopMode::loop:
            return placed(first + static_cast<int64_t>(positiveRemainder(step, rows)), step);
        case LoopMode::once: {
            // Judged on the unfloored position: with three rows, 2.0 still plays and 2.5 has
            // ended, both showing the last row.
            const PathPhase phase = own - static_cast<double>(first) > last ? PathPhase::ended : PathPhase::playing;
            const double along = std::clamp(step, 0.0, last);
            return placed(first + static_cast<int64_t>(along), along, false, phase);
        }
        case LoopMode::pingpong: {
            if (last == 0) return placed(first, 0.0);
            // Four rows give a cycle of six steps, 0 1 2 3 2 1, so the end rows show once and the
            // others twice. Step 4 gives row 6 - 4 = 2.
            const double within = positiveRemainder(step, 2 * last);
            const bool returning = within > last;
            return placed(first + static_cast<int64_t>(within <= last ? within : 2 * last - within), step, returning);
        }
    }
    return placed(first, 0.0);
}

}  // namespace

PathPlace placeOnClock(const PathTiming& timing, const PlayClock& clock, std::size_t rows, double rate,
                       const std::vector<double>& times, std::optional<RowRange> span) {
    if (rows == 0) return {};
    const RowRange within = spanOf(span, rows);
    if (hasTimes(rows, times)) {
        // The offset is in clock time and comes off before the speed; the lead-in is in own time
        // and comes off after. Clock 10, offset 2, speed 2 and lead-in 1 give 15.
        const double own = (clock.seconds(rate) - timing.offsetAsSeconds(rate)) * timing.speed - timing.leadInSeconds;
        if (!(own >= 0)) return {};  // not begun (or no clock at all)
        return placeTimed(timing, own, TimedSpan{times, within});
    }
    // Without a rate own time is 0, so the track plays at its first row instead of waiting.
    const double own = hasRate(rate) ? (clock.rows(rate) - timing.offsetAsRows(rate)) * timing.speed : 0.0;
    if (!(own >= 0)) return {};
    if (within.first == within.last || !hasRate(rate)) {
        // One row (or no rate to move by) shows its first row while it plays; "once" has ended.
        PathPlace place = placed(within.first, 0.0);
        // Only a table of one row ends; a one-row span of a longer table goes on playing.
        if (timing.loop == LoopMode::once && own > 0 && rows == 1) place.phase = PathPhase::ended;
        return place;
    }
    return placeAtRate(timing, own, within);
}

PathPlace placeAtSeconds(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                         const std::vector<double>& times) {
    PlayClock clock;
    // A new clock counts in rows, where setSeconds would store 0 without a rate, so the unit has
    // to be switched first.
    clock.countInRows(false, rate);
    clock.setSeconds(clockSeconds, rate);
    return placeOnClock(timing, clock, rows, rate, times);
}

std::optional<double> loopSeconds(std::size_t rows, double rate, const std::vector<double>& times,
                                  std::optional<RowRange> span) {
    if (rows == 0) return std::nullopt;
    const RowRange within = spanOf(span, rows);
    if (hasTimes(rows, times)) {
        const TimedSpan timed{times, within};
        if (!(timed.length() > 0)) return std::nullopt;
        return timed.length() + timed.stay();
    }
    if (!hasRate(rate) || within.first == within.last) return std::nullopt;
    // The last row's stay is included: 10 rows at 25 a second take 0.4 seconds. The track's speed
    // is left to the caller.
    return static_cast<double>(within.last - within.first + 1) / rate;
}

std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times) {
    if (rows < 2) return std::nullopt;
    double own = 0.0;
    if (hasTimes(rows, times) && times.back() > times.front()) {
        own = timing.leadInSeconds + times.back() - times.front();
    } else if (rate > 0) {
        // The first row shows at 0, so 101 rows at 25 a second reach the last after 100 steps, 4
        // seconds. Speed 2 and an offset of 1 second then give 3.
        own = static_cast<double>(rows - 1) / rate;
    } else {
        return std::nullopt;
    }
    const double seconds = timing.offsetAsSeconds(rate) + own / timing.speed;
    // A speed of 0 divides to infinity: the last row is never reached.
    if (!std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

const char* pathPhaseName(PathPhase phase) {
    switch (phase) {
        case PathPhase::waiting:
            return "waiting";
        case PathPhase::ended:
            return "ended";
        case PathPhase::playing:
        default:
            return "playing";
    }
}

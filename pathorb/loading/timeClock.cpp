/*
 * Turns clock readings into the row to show by moving a playhead over a list of ascending times.
 * seek places the playhead and forgets the last reading; advance adds the scaled time since that
 * reading, brings the playhead back into the table by the end rule, then looks up the row and
 * counts the rows passed. The times are handed in on each call; only the playhead and the last
 * reading are kept.
 */
#include "loading/timeClock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int rowAt(const std::vector<double>& times, double playhead) {
    // upper_bound finds the first later time, so the row before it is the last one reached: with
    // times 0, 1, 1, 2 and playhead 1 that is row 2, the later of the equal pair.
    const auto reached = std::upper_bound(times.begin(), times.end(), times.front() + playhead);
    return static_cast<int>(std::max<std::ptrdiff_t>(reached - times.begin() - 1, 0));
}

int64_t distance(int from, int to) { return from > to ? int64_t{from} - to : int64_t{to} - from; }

// Seconds from the first row's time to the wrap: the span of the times and the time the
// last row stays, the mean spacing of the rows.
double loopPeriod(const std::vector<double>& times) {
    const double span = times.back() - times.front();
    if (times.size() < 2) return span;
    return span + span / static_cast<double>(times.size() - 1);
}

// Whole laps the unfolded playhead made, within what the row count can carry.
int64_t lapsOf(double unfolded, double period) {
    constexpr double kMostLaps = static_cast<double>(std::numeric_limits<int32_t>::max());
    // Clamped before the cast, since converting a double beyond int64_t's range is undefined.
    // floor counts backwards laps from -1: -0.5 in a period of 4 is lap -1.
    return static_cast<int64_t>(std::clamp(std::floor(unfolded / period), -kMostLaps, kMostLaps));
}

}  // namespace

void TimeClock::seek(const std::vector<double>& times, int row) {
    // Without this the next advance would add the time that passed before the seek.
    lastReading.reset();
    if (times.empty()) {
        playhead = 0.0;
        return;
    }
    const auto rows = static_cast<long long>(times.size());
    long long folded = row % rows;
    if (folded < 0) folded += rows;
    playhead = times[static_cast<std::size_t>(folded)] - times.front();
}

TimeStep TimeClock::advance(const std::vector<double>& times, double nowSeconds, double speed, TimeEnd end) {
    TimeStep step;
    if (times.empty()) return step;
    const int before = rowAt(times, playhead);
    if (lastReading) playhead += (nowSeconds - *lastReading) * speed;
    lastReading = nowSeconds;
    const double span = times.back() - times.front();
    const double period = loopPeriod(times);
    int64_t laps = 0;
    int turnRow = before;
    // Equal times give a period of 0, which must not reach the division and fmod below.
    if (!(span > 0.0) || !std::isfinite(playhead)) {
        playhead = 0.0;
    } else if (end == TimeEnd::wrap && (playhead >= period || playhead < 0.0)) {
        laps = lapsOf(playhead, period);
        playhead = std::fmod(playhead, period);
        // fmod keeps the sign, so -0.5 in a period of 4 becomes 3.5.
        if (playhead < 0.0) playhead += period;
    } else if (end != TimeEnd::wrap && (playhead > span || playhead < 0.0)) {
        const double reached = playhead > span ? span : 0.0;
        turnRow = rowAt(times, reached);
        if (end == TimeEnd::hold) {
            playhead = reached;
            step.ended = true;
        } else {
            // Mirrors the overshoot: with span 3, 3.5 becomes 2.5. One longer than the whole span
            // is clamped to the far end.
            playhead = playhead > span ? 2 * span - playhead : -playhead;
            playhead = std::clamp(playhead, 0.0, span);
            step.turned = true;
        }
    }
    step.row = rowAt(times, playhead);
    const int64_t rows = static_cast<int64_t>(times.size());
    if (laps != 0) {
        // With 4 rows, going from row 3 over the wrap to row 0 is 1 * 4 + 0 - 3 = 1 row; backwards
        // from 0 to 3 is -4 + 3 - 0 = -1, counted as 1.
        const int64_t unfolded = laps * rows + step.row - before;
        step.moved = unfolded < 0 ? -unfolded : unfolded;
    } else if (step.turned) {
        step.moved = distance(before, turnRow) + distance(turnRow, step.row);
    } else {
        step.moved = distance(before, step.row);
    }
    return step;
}

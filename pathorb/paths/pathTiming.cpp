#include "paths/pathTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// Reads of a clock in rows that a double's rounding left just below a whole row (a
// clock in seconds times the rate) are taken as that row.
constexpr double kRowRounding = 1e-9;

bool timedRows(std::size_t rows, const std::vector<double>& times) {
    return times.size() == rows && rows > 1 && times.back() > times.front();
}

// Rows by their times: own is seconds from the first row's time.
struct TimedRows {
    const std::vector<double>& times;
    double span() const { return times.back() - times.front(); }
    // The last row stays for the mean spacing before a loop starts over, as the rows
    // before it stay until the next row's time.
    double stay() const { return span() / static_cast<double>(times.size() - 1); }
    // Going forward: the last row whose time has come.
    std::size_t reached(double own) const {
        const auto after = std::upper_bound(times.begin(), times.end(), times.front() + own);
        return static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - times.begin() - 1, 0));
    }
    // Going back: the first row whose time is not yet behind.
    std::size_t reachedBack(double own) const {
        const auto at = std::lower_bound(times.begin(), times.end(), times.front() + own);
        return std::min(static_cast<std::size_t>(at - times.begin()), times.size() - 1);
    }
};

PathPlace placeTimed(const PathTiming& timing, double own, const TimedRows& rows) {
    PathPlace place{0, PathPhase::playing};
    const double span = rows.span();
    switch (timing.loop) {
        case LoopMode::loop:
            place.row = rows.reached(std::fmod(own, span + rows.stay()));
            break;
        case LoopMode::once:
            if (own > span) place.phase = PathPhase::ended;
            place.row = rows.reached(std::min(own, span));
            break;
        case LoopMode::pingpong: {
            // Out along the times, then back: a cycle of twice the span, the last row and
            // the first each shown once a cycle, as the rows at the rate are.
            const double within = std::fmod(own, 2 * span);
            place.row = within < span ? rows.reached(within) : rows.reachedBack(2 * span - within);
            break;
        }
    }
    return place;
}

// Rows at the rate: own is in rows; row n shows from n on.
PathPlace placeAtRate(const PathTiming& timing, double own, std::size_t rows) {
    PathPlace place{0, PathPhase::playing};
    const double last = static_cast<double>(rows - 1);
    const double step = std::floor(own + kRowRounding);
    switch (timing.loop) {
        case LoopMode::loop:
            place.row = static_cast<std::size_t>(std::fmod(step, static_cast<double>(rows)));
            break;
        case LoopMode::once:
            if (own > last) place.phase = PathPhase::ended;
            place.row = static_cast<std::size_t>(std::min(step, last));
            break;
        case LoopMode::pingpong: {
            const double within = std::fmod(step, 2 * last);
            place.row = static_cast<std::size_t>(within <= last ? within : 2 * last - within);
            break;
        }
    }
    return place;
}

}  // namespace

PathPlace placeOnClock(const PathTiming& timing, const PlayClock& clock, std::size_t rows, double rate,
                       const std::vector<double>& times) {
    if (rows == 0) return {};
    if (timedRows(rows, times)) {
        const double own = (clock.seconds(rate) - timing.offsetAsSeconds(rate)) * timing.speed;
        if (!(own >= 0)) return {};  // not begun (or no clock at all)
        return placeTimed(timing, own, TimedRows{times});
    }
    const bool hasRate = rate > 0 && std::isfinite(rate);
    const double own = hasRate ? (clock.rows(rate) - timing.offsetAsRows(rate)) * timing.speed : 0.0;
    if (!(own >= 0)) return {};
    if (rows == 1 || !hasRate) {
        // One row (or no rate to move by) shows its first row while it plays; "once" has ended.
        PathPlace place{0, PathPhase::playing};
        if (timing.loop == LoopMode::once && own > 0 && rows == 1) place.phase = PathPhase::ended;
        return place;
    }
    return placeAtRate(timing, own, rows);
}

PathPlace placeAtSeconds(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                         const std::vector<double>& times) {
    PlayClock clock;
    clock.countInRows(false, rate);
    clock.setSeconds(clockSeconds, rate);
    return placeOnClock(timing, clock, rows, rate, times);
}

std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times) {
    if (rows < 2) return std::nullopt;
    double own = 0.0;
    if (timedRows(rows, times)) {
        own = times.back() - times.front();
    } else if (rate > 0) {
        own = static_cast<double>(rows - 1) / rate;
    } else {
        return std::nullopt;
    }
    const double seconds = timing.offsetAsSeconds(rate) + own / timing.speed;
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

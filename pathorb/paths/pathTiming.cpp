#include "paths/pathTiming.h"

#include <algorithm>
#include <cmath>

namespace {

// A position along a span of `length` (> 0) as the loop mode folds it; nothing past the
// end under "once".
double folded(double position, double length, LoopMode loop, PathPhase& phase) {
    if (position < length || (position == length && loop != LoopMode::loop)) return position;
    switch (loop) {
        case LoopMode::once:
            phase = PathPhase::ended;
            return length;
        case LoopMode::pingpong: {
            const double within = std::fmod(position, 2 * length);
            return within <= length ? within : 2 * length - within;
        }
        case LoopMode::loop:
        default:
            return std::fmod(position, length);
    }
}

}  // namespace

PathPlace placeOnClock(const PathTiming& timing, double clockSeconds, std::size_t rows, double rate,
                       const std::vector<double>& times) {
    PathPlace place;
    const double own = (clockSeconds - timing.offsetSeconds) * timing.speed;
    if (!(own >= 0) || rows == 0) return place;  // not begun (or no clock at all)
    place.phase = PathPhase::playing;
    const bool timed = times.size() == rows && rows > 1 && times.back() > times.front();
    if (timed) {
        const double at = times.front() + folded(own, times.back() - times.front(), timing.loop, place.phase);
        const auto after = std::upper_bound(times.begin(), times.end(), at);
        place.row = static_cast<std::size_t>(std::max<std::ptrdiff_t>(after - times.begin() - 1, 0));
        return place;
    }
    if (rows == 1 || !(rate > 0)) {
        // One row (or no rate to move by) shows its first row while it plays; "once" has ended.
        if (timing.loop == LoopMode::once && own > 0 && rows == 1) place.phase = PathPhase::ended;
        return place;
    }
    // Rows at the rate: row n shows from n / rate seconds on; the last row is a length of
    // rows - 1 intervals, and a loop comes back to row 0 one interval after it.
    const double length = timing.loop == LoopMode::loop ? static_cast<double>(rows) : static_cast<double>(rows - 1);
    const double position = folded(own * rate, length, timing.loop, place.phase);
    place.row = std::min(static_cast<std::size_t>(std::floor(position + 1e-9)), rows - 1);
    return place;
}

std::optional<double> lastRowSeconds(const PathTiming& timing, std::size_t rows, double rate,
                                     const std::vector<double>& times) {
    if (rows < 2) return std::nullopt;
    const bool timed = times.size() == rows && times.back() > times.front();
    double own = 0.0;
    if (timed) {
        own = times.back() - times.front();
    } else if (rate > 0) {
        own = static_cast<double>(rows - 1) / rate;
    } else {
        return std::nullopt;
    }
    const double seconds = timing.offsetSeconds + own / timing.speed;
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

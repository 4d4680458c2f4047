#include "loading/timeClock.h"

#include <algorithm>
#include <cmath>

namespace {

int rowAt(const std::vector<double>& times, double playhead) {
    const auto reached = std::upper_bound(times.begin(), times.end(), times.front() + playhead);
    return static_cast<int>(std::max<std::ptrdiff_t>(reached - times.begin() - 1, 0));
}

}  // namespace

void TimeClock::seek(const std::vector<double>& times, int row) {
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
    if (lastReading) playhead += (nowSeconds - *lastReading) * speed;
    lastReading = nowSeconds;
    const double span = times.back() - times.front();
    if (!(span > 0.0) || !std::isfinite(playhead)) {
        playhead = 0.0;
    } else if (playhead > span || playhead < 0.0) {
        switch (end) {
            case TimeEnd::wrap:
                playhead = std::fmod(playhead, span);
                if (playhead < 0.0) playhead += span;
                break;
            case TimeEnd::hold:
                playhead = std::clamp(playhead, 0.0, span);
                step.ended = true;
                break;
            case TimeEnd::turn:
                playhead = playhead > span ? 2 * span - playhead : -playhead;
                playhead = std::clamp(playhead, 0.0, span);
                step.turned = true;
                break;
        }
    }
    step.row = rowAt(times, playhead);
    return step;
}

#include "loading/appendLive.h"

#include <algorithm>
#include <cmath>

std::optional<int64_t> liveRow(const VisualizerState& state, const std::vector<double>& times, LatencyUnit unit,
                               double latency) {
    return liveRow(state.pointTable.size(), times, unit, latency);
}

std::optional<int64_t> liveRow(std::size_t tableRows, const std::vector<double>& times, LatencyUnit unit,
                               double latency) {
    const auto rows = static_cast<int64_t>(tableRows);
    if (rows == 0) return std::nullopt;
    if (unit == LatencyUnit::rows) return std::max<int64_t>(rows - 1 - std::llround(latency), 0);
    if (times.size() != tableRows) return rows - 1;
    // Times never go back in a table that takes appended times: the last row not after
    // the time wanted.
    const auto after = std::upper_bound(times.begin(), times.end(), times.back() - latency);
    return std::max<int64_t>(after - times.begin() - 1, 0);
}

const char* latencyUnitName(LatencyUnit unit) { return unit == LatencyUnit::rows ? "rows" : "seconds"; }

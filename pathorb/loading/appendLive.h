#pragma once

// Live follow: the playhead held a fixed latency behind the newest row while rows are
// appended, in rows (that many rows before the newest) or in seconds (the last row whose
// time is at least that long before the newest row's time; the newest row while the
// table has no times). Live follow holds the transport paused, so that only the stream
// moves the playhead; any other move of it (play, a seek, a step, a Goto, a load) ends
// live follow, as a player leaves "live" when its user takes the playhead.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state.h"

enum class LatencyUnit { rows, seconds };

struct LiveFollow {
    bool on = false;
    LatencyUnit unit = LatencyUnit::rows;
    double latency = 0.0;
    // The row live follow put the playhead at last, to see whether anything else moved it.
    std::optional<int> rowShown;
    std::uint64_t rowsNamedThen = 0;  // the player's rowsNamed once it had
};

// The row to show for a latency; nothing for an empty table.
std::optional<int64_t> liveRow(const VisualizerState& state, const std::vector<double>& times, LatencyUnit unit,
                               double latency);
// The same for any track's table of tableRows rows.
std::optional<int64_t> liveRow(std::size_t tableRows, const std::vector<double>& times, LatencyUnit unit,
                               double latency);

const char* latencyUnitName(LatencyUnit unit);

/*
 * Trims the front of the point table to the row cap and moves what refers to rows by number along
 * with it. takeRowCap stores a checked cap, and holdRowCapBefore applies it ahead of messages
 * other than appends. dropRowsBeyondCap changes the table, its times, the row count, the maxima,
 * the player's state and the remembered rows in one call, so that they agree again when it
 * returns.
 */
#include "loading/rowCap.h"

#include <climits>
#include <cmath>

#include "player/namespaceWords.h"
#include "player/transport.h"

namespace {

// Whether any of the first `count` rows holds an axis's maximum: only then can the
// maxima of the rows kept be lower.
bool holdsAMaximum(const VisualizerState& visualizer, std::size_t count) {
    for (std::size_t row = 0; row < count; ++row) {
        const PointRow& point = visualizer.pointTable[row];
        if (point[1] >= visualizer.maxX || point[2] >= visualizer.maxY || point[3] >= visualizer.maxZ) return true;
    }
    return false;
}

// The loader's rule: the first row's value, then every strictly larger one.
void takeMaximaOfRows(VisualizerState& visualizer) {
    // front() needs a row, and one is left because a cap of 0 returns before this. Starting from
    // its values rather than from 0 keeps an axis with only negative values right.
    const PointRow& first = visualizer.pointTable.front();
    visualizer.maxX = first[1];
    visualizer.maxY = first[2];
    visualizer.maxZ = first[3];
    for (const PointRow& point : visualizer.pointTable) {
        if (point[1] > visualizer.maxX) visualizer.maxX = point[1];
        if (point[2] > visualizer.maxY) visualizer.maxY = point[2];
        if (point[3] > visualizer.maxZ) visualizer.maxZ = point[3];
    }
}

// With 3 rows dropped, row 5 becomes 2, and row 1, itself dropped, becomes 0; a negative row
// passes unchanged.
int shiftedRow(int row, std::size_t dropped) { return row < 0 ? row : std::max(row - static_cast<int>(dropped), 0); }

}  // namespace

std::size_t dropRowsBeyondCap(LoadingState& loading, PlayerContext& context, std::size_t maxRows) {
    VisualizerState& visualizer = context.visualizer;
    std::vector<PointRow>& table = visualizer.pointTable;
    if (maxRows == 0 || table.size() <= maxRows) return 0;
    const std::size_t dropped = table.size() - maxRows;
    // Asked before the erase, while the rows to drop can still be compared; the full pass over the
    // kept rows is then made only when a maximum may have gone.
    const bool maximaDropped = holdsAMaximum(visualizer, dropped);
    table.erase(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(dropped));
    loading.loads.dropFirstTimes(dropped);
    visualizer.rowCount = static_cast<int>(table.size()) + 1;
    if (maximaDropped) takeMaximaOfRows(visualizer);
    visualizer.rowsDropped += dropped;
    dropFirstRows(visualizer, context.player, static_cast<int>(dropped));
    // What remembers a row remembers the same row.
    if (loading.live.rowShown) loading.live.rowShown = shiftedRow(*loading.live.rowShown, dropped);
    loading.timeClockRow = shiftedRow(loading.timeClockRow, dropped);
    return dropped;
}

std::string takeRowCap(LoadingState& loading, double value) {
    // Written as !(value >= 0) so that NaN is refused too; infinity fails the INT_MAX test.
    if (!(value >= 0) || value != std::trunc(value) || value > INT_MAX) {
        return "the row cap must be a whole number, 0 (no cap) or more";
    }
    loading.maxRows = static_cast<std::size_t>(value);
    return {};
}

void holdRowCapBefore(const std::string& address, LoadingState& loading, PlayerContext& context) {
    static const std::string appends = std::string(kPlayerPrefix) + "append/";
    if (address.compare(0, appends.size(), appends) == 0) return;
    dropRowsBeyondCap(loading, context, loading.maxRows);
}

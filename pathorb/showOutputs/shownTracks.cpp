/*
 * Gathers what the outputs send in a frame: the point each visible track shows, and the box around
 * the visible tracks' rows. Both treat the main path first, then the named paths, and pass over
 * hidden or empty ones.
 */
#include "showOutputs/shownTracks.h"

#include <algorithm>

#include "player/namespaceWords.h"
#include "player/statusReport.h"
#include "player/transport.h"

namespace {

std::size_t mainRows(const VisualizerState& main) {
    // The smaller of the two counts, so that a row below it is a valid index into pointTable.
    return std::min(static_cast<std::size_t>(tableRows(main)), main.pointTable.size());
}

}  // namespace

std::vector<ShownTrack> shownTracks(const VisualizerState& main, const PathSet& paths) {
    std::vector<ShownTrack> tracks;
    tracks.reserve(paths.paths.size() + 1);
    const std::size_t rows = mainRows(main);
    const int row = rowAsDrawn(main);
    // A track at a gap has no position to send.
    if (row >= 0 && static_cast<std::size_t>(row) < rows && !isGapRow(main.pointTable[static_cast<std::size_t>(row)])) {
        const PointRow& point = main.pointTable[static_cast<std::size_t>(row)];
        tracks.push_back({0, kMainPathId, {point[1], point[2], point[3]}});
    }
    int order = 0;
    for (const NamedPath& path : paths.paths) {
        // Counted before the skip: with the second of three paths hidden, the others keep orders 1
        // and 3.
        ++order;
        if (!path.visible || path.place.row >= path.table.rows.size() || isGapRow(path.table.rows[path.place.row])) {
            continue;
        }
        const PointRow& point = path.table.rows[path.place.row];
        tracks.push_back({order, path.id, {point[1], point[2], point[3]}});
    }
    return tracks;
}

std::optional<DataBox> TracksBox::of(const VisualizerState& main, const PathSet& paths) {
    DataBox box = mainBox.of(main);
    for (const NamedPath& path : paths.paths) {
        if (path.visible && !path.table.rows.empty()) box.grow(path.extent);
    }
    if (box.empty == std::array<bool, 3>{true, true, true}) return std::nullopt;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // An axis without a finite value becomes flat at 0, so callers get usable numbers on all
        // three.
        if (box.empty[axis]) box.lowest[axis] = box.highest[axis] = 0.0;
        box.empty[axis] = false;
    }
    return box;
}

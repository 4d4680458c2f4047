#include "showOutputs/shownTracks.h"

#include <algorithm>

#include "player/namespaceWords.h"
#include "player/statusReport.h"
#include "player/transport.h"

namespace {

void grow(std::optional<DataBox>& box, const std::array<double, 3>& low, const std::array<double, 3>& high) {
    if (!box) {
        box = DataBox{low, high};
        return;
    }
    for (int axis = 0; axis < 3; ++axis) {
        box->lowest[axis] = std::min(box->lowest[axis], low[axis]);
        box->highest[axis] = std::max(box->highest[axis], high[axis]);
    }
}

std::size_t mainRows(const VisualizerState& main) {
    return std::min(static_cast<std::size_t>(tableRows(main)), main.pointTable.size());
}

}  // namespace

std::vector<ShownTrack> shownTracks(const VisualizerState& main, const PathSet& paths) {
    std::vector<ShownTrack> tracks;
    tracks.reserve(paths.paths.size() + 1);
    const std::size_t rows = mainRows(main);
    const int row = rowAsDrawn(main);
    if (row >= 0 && static_cast<std::size_t>(row) < rows) {
        const PointRow& point = main.pointTable[static_cast<std::size_t>(row)];
        tracks.push_back({0, kMainPathId, {point[1], point[2], point[3]}});
    }
    int order = 0;
    for (const NamedPath& path : paths.paths) {
        ++order;
        if (!path.visible || path.place.row >= path.table.rows.size()) continue;
        const PointRow& point = path.table.rows[path.place.row];
        tracks.push_back({order, path.id, {point[1], point[2], point[3]}});
    }
    return tracks;
}

std::optional<DataBox> TracksBox::of(const VisualizerState& main, const PathSet& paths) {
    const std::size_t rows = mainRows(main);
    if (main.tableLoads != tableLoads || main.rowsDropped != rowsDropped || rows < rowsTaken) {
        tableLoads = main.tableLoads;
        rowsDropped = main.rowsDropped;
        rowsTaken = 0;
        mainBox.reset();
    }
    for (; rowsTaken < rows; ++rowsTaken) {
        const PointRow& point = main.pointTable[rowsTaken];
        const std::array<double, 3> at{point[1], point[2], point[3]};
        grow(mainBox, at, at);
    }
    std::optional<DataBox> box = mainBox;
    for (const NamedPath& path : paths.paths) {
        if (path.visible && !path.table.rows.empty()) grow(box, path.lowest, path.highest);
    }
    return box;
}

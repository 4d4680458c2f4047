/*
 * Changes the tables of named paths and works out what the scene needs from them: axis maxima,
 * boxes, one path's sphere and the clock's setting. Each change of rows ends by clearing the trail
 * and colour caches and taking the extent again, since the boxes are made from that stored extent
 * and not from the rows. The placing functions only read the set, and count hidden or empty paths
 * as their use requires.
 */
#include "paths/pathSet.h"

#include <algorithm>

namespace {

// Paths take these in turn: distinct from one another, from the trail's orange and from
// the floor's black and white (Tableau's ten, orange left out).
constexpr std::array<std::array<float, 3>, 9> kPathColours = {{
    {0.122f, 0.467f, 0.706f},
    {0.173f, 0.627f, 0.173f},
    {0.839f, 0.153f, 0.157f},
    {0.580f, 0.404f, 0.741f},
    {0.549f, 0.337f, 0.294f},
    {0.890f, 0.467f, 0.761f},
    {0.498f, 0.498f, 0.498f},
    {0.737f, 0.741f, 0.133f},
    {0.090f, 0.745f, 0.812f},
}};

void noteExtent(NamedPath& path) { path.extent = boxOfRows(path.table.rows); }

// What is drawn from the table (its trail, its colours) is built again from the rows.
void forgetWhatWasBuilt(NamedPath& path) {
    path.trail = PathTrailCache{};
    path.colouring.cache = PathColourValues{};
    noteExtent(path);
}

// The pointer leads into the vector of paths, so it holds only until a path is added or removed;
// an unknown id gives null.
const NamedPath* findPath(const PathSet& set, const std::string& id) {
    const auto found =
        std::find_if(set.paths.begin(), set.paths.end(), [&](const NamedPath& path) { return path.id == id; });
    return found == set.paths.end() ? nullptr : &*found;
}

}  // namespace

// Casting const away is sound because this method is not const, so the set it searches may be
// changed.
NamedPath* PathSet::find(const std::string& id) { return const_cast<NamedPath*>(findPath(*this, id)); }

NamedPath& PathSet::install(const std::string& id, PathTable table) {
    NamedPath* path = find(id);
    if (!path) {
        // Growing the vector can move every path, so references taken from an earlier install may
        // not outlive this one.
        paths.emplace_back();
        path = &paths.back();
        path->id = id;
        // The counter runs on and wraps by the remainder: the tenth new path takes the first
        // colour again. Replacing a table uses up no colour.
        path->colour = kPathColours[coloursGiven++ % kPathColours.size()];
    }
    // The lead-in belongs to the file, so it is replaced with the table, while the rest of the
    // timing stays.
    path->timing.leadInSeconds = table.startSeconds;
    path->table = std::move(table);
    // Back to row 0: the row shown before may lie beyond the end of a shorter new table.
    path->place = PathPlace{};
    forgetWhatWasBuilt(*path);
    return *path;
}

void appendToPath(NamedPath& path, const AppendBatch& batch) {
    PathTable& table = path.table;
    appendPoints(table.rows, {&table.maxima[0], &table.maxima[1], &table.maxima[2]}, batch);
    table.times.insert(table.times.end(), batch.times.begin(), batch.times.end());
    for (PathTable::ValueColumn& column : table.columns) {
        const float carried = column.values.empty() ? 0.0f : column.values.back();
        // The rows have already grown here, so their count is the length to reach. A column of 5,
        // 7 with two rows appended becomes 5, 7, 7, 7; an empty column is filled with 0.
        column.values.resize(table.rows.size(), carried);
    }
    forgetWhatWasBuilt(path);
}

std::size_t dropRowsBeyondPathCap(NamedPath& path) {
    PathTable& table = path.table;
    if (path.maxRows == 0 || table.rows.size() <= path.maxRows) return 0;
    // With 1200 rows and a cap of 1000, the 200 oldest go.
    const std::size_t dropped = table.rows.size() - path.maxRows;
    const auto front = [dropped](auto& values) {
        // Times may be empty while rows are not; the smaller of the two counts keeps the erase
        // within the vector.
        values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(std::min(dropped, values.size())));
    };
    front(table.rows);
    front(table.times);
    for (PathTable::ValueColumn& column : table.columns) front(column.values);
    // Maxima can fall once the row that held them is gone, so they are taken again from the rows
    // left. If those are all gaps, the old maxima stay.
    takeMaximaOfRows(table);
    forgetWhatWasBuilt(path);
    return dropped;
}

std::array<double, 3> sceneMaxima(const PathSet& set, const VisualizerState& main) {
    if (!main.pointTable.empty()) return {main.maxX, main.maxY, main.maxZ};
    std::array<double, 3> maxima{};
    bool first = true;
    for (const NamedPath& path : set.paths) {
        if (path.table.rows.empty()) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // The first path with rows sets the maxima whatever their sign: paths reaching -5 and
            // -2 on an axis give -2, not the 0 the array starts with.
            if (first || path.table.maxima[axis] > maxima[axis]) maxima[axis] = path.table.maxima[axis];
        }
        first = false;
    }
    return maxima;
}

DataBox boxOfPaths(const PathSet& set) {
    DataBox box;
    for (const NamedPath& path : set.paths) box.grow(path.extent);
    return box;
}

// The placement is monotonic on each axis, so the placed corners of the rows' extent
// bound every placed row (an axis of no finite value places every row at its offset, as
// the corner's 0 does).
std::optional<PlacedBox> visiblePathsBox(const PathSet& set, const Placement& placement) {
    std::optional<PlacedBox> box;
    for (const NamedPath& path : set.paths) {
        if (!path.visible || path.table.rows.empty()) continue;
        const DataBox& extent = path.extent;
        const SpherePosition a = place({0.0, extent.lowest[0], extent.lowest[1], extent.lowest[2]}, placement);
        const SpherePosition b = place({0.0, extent.highest[0], extent.highest[1], extent.highest[2]}, placement);
        // A placement that falls along an axis swaps the two corners there, so the lower and
        // higher are picked axis by axis.
        const SpherePosition low{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
        const SpherePosition high{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        if (!box) {
            // The first path shown starts the box, so the origin is not taken in unless rows reach
            // it.
            box = PlacedBox{low, high};
            continue;
        }
        box->lowest = {std::min(box->lowest.x, low.x), std::min(box->lowest.y, low.y), std::min(box->lowest.z, low.z)};
        box->highest = {std::max(box->highest.x, high.x), std::max(box->highest.y, high.y),
                        std::max(box->highest.z, high.z)};
    }
    return box;
}

std::optional<SpherePosition> visiblePathSphere(const PathSet& set, const std::string& id, const Placement& placement) {
    const NamedPath* path = findPath(set, id);
    // The order of these tests matters: the row is read only once the path is known to have rows,
    // and its place must lie within them. A gap row has no position to show.
    if (!path || !path->visible || path->table.rows.empty() || isGapRow(path->table.rows[path->place.row])) {
        return std::nullopt;
    }
    return place(path->table.rows[path->place.row], placement);
}

void setClockToMainRow(PlayClock& clock, const VisualizerState& main, bool timeClock,
                       const std::vector<double>& mainTimes) {
    if (main.pointTable.empty() || main.currentRow < 0) return;
    const auto row = static_cast<std::size_t>(main.currentRow);
    // Times are used only when there is one for each row. With times 10, 10.5 and 12, row 2 sets
    // the clock to 2 seconds.
    if (timeClock && mainTimes.size() == main.pointTable.size() && row < mainTimes.size()) {
        clock.countInRows(false, main.playbackFps);
        clock.setSeconds(mainTimes[row] - mainTimes.front(), main.playbackFps);
        return;
    }
    if (timeClock) {
        clock.countInRows(false, main.playbackFps);
        // Without such times the row is turned into seconds by the rate: row 50 at 25 rows a
        // second gives 2. A rate of 0 gives 0 rather than a division by it.
        clock.setSeconds(main.playbackFps > 0 ? static_cast<double>(row) / main.playbackFps : 0.0, main.playbackFps);
        return;
    }
    clock.setRows(static_cast<double>(row));
}

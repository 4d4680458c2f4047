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

}  // namespace

NamedPath* PathSet::find(const std::string& id) {
    const auto found = std::find_if(paths.begin(), paths.end(), [&](const NamedPath& p) { return p.id == id; });
    return found == paths.end() ? nullptr : &*found;
}

NamedPath& PathSet::install(const std::string& id, PathTable table) {
    NamedPath* path = find(id);
    if (!path) {
        paths.emplace_back();
        path = &paths.back();
        path->id = id;
        path->colour = kPathColours[coloursGiven++ % kPathColours.size()];
    }
    path->table = std::move(table);
    path->trail = PathTrailCache{};
    path->place = PathPlace{};
    return *path;
}

std::array<double, 3> sceneMaxima(const PathSet& set, const VisualizerState& main) {
    if (!main.pointTable.empty()) return {main.maxX, main.maxY, main.maxZ};
    std::array<double, 3> maxima{};
    bool first = true;
    for (const NamedPath& path : set.paths) {
        if (path.table.rows.empty()) continue;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            if (first || path.table.maxima[axis] > maxima[axis]) maxima[axis] = path.table.maxima[axis];
        }
        first = false;
    }
    return maxima;
}

std::optional<double> mainRowSeconds(const VisualizerState& main, bool timeClock,
                                     const std::vector<double>& mainTimes) {
    if (main.pointTable.empty() || main.currentRow < 0) return std::nullopt;
    const auto row = static_cast<std::size_t>(main.currentRow);
    if (timeClock && mainTimes.size() == main.pointTable.size() && row < mainTimes.size()) {
        return mainTimes[row] - mainTimes.front();
    }
    if (!(main.playbackFps > 0)) return std::nullopt;
    return static_cast<double>(row) / main.playbackFps;
}

#include "paths/pathDrawing.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "geometry.h"
#include "paths/sphereBatch.h"
#include "playback.h"
#include "scene.h"
#include "spherePlacement.h"
#include "view/overlayDrawing.h"
#include "view/pathGeometry.h"
#include "view/trailLines.h"

namespace {

constexpr GLfloat kPathTrailWidth = 2.0f;
// The diagonal of the box the scene places a path's rows in: a named path's trail is
// thinned to the pixels of that box seen across the window, however small the path's
// own part of it.
const double kSceneBoxDiagonal = std::hypot(kPathXSpan, kPathYSpan, kPathZSpan);

std::uint64_t trailsBuilt = 0;
// Lives for the whole run, so that drawing the spheres does not allocate.
SphereBatch namedSpheres;

// The trail's vertices, built once for the scale and window they are for, thinned as the
// main path's are (pathGeometry.h): a long path costs a frame what its shape on screen
// does, not its rows.
void buildTrail(NamedPath& path, const Placement& placement, double pixelsAcross) {
    PathTrailCache& trail = path.trail;
    if (trail.built && trail.placement == placement && trail.pixelsAcross == pixelsAcross) return;
    PathGeometry geometry = buildTableGeometry(path.table.rows, placement, pixelsAcross, kSceneBoxDiagonal);
    trail.vertices = std::move(geometry.vertices);
    trail.rows = std::move(geometry.rows);
    trail.placement = placement;
    trail.pixelsAcross = pixelsAcross;
    trail.built = true;
    trail.build = ++trailsBuilt;
}

bool drawsTrail(const NamedPath& path) { return path.visible && path.trailRows != 0 && !path.table.rows.empty(); }
bool drawsWholeTrail(const NamedPath& path) { return drawsTrail(path) && path.trailRows < 0; }

double pixelsAcross(int width, int height) { return std::hypot(width, height); }

// range: the path's colours by value, or nothing for its one colour.
void drawTrail(const TrailLines& lines, NamedPath& path, const Placement& placement, int width, int height,
               std::optional<std::pair<double, double>> range) {
    buildTrail(path, placement, pixelsAcross(width, height));
    const PathTrailCache& trail = path.trail;
    const int row = static_cast<int>(path.place.row);
    const int lowRow = path.trailRows < 0 ? 0 : std::max(row - path.trailRows, 0);
    const int highRow = path.trailRows < 0 ? static_cast<int>(path.table.rows.size()) - 1 : row;
    const auto first = std::lower_bound(trail.rows.begin(), trail.rows.end(), lowRow) - trail.rows.begin();
    const auto last = std::upper_bound(trail.rows.begin(), trail.rows.end(), highRow) - trail.rows.begin();
    // The vertices kept, drawn where the cache holds them; a trail of the last rows runs on
    // up to the sphere itself, however far the last vertex kept lies behind it.
    std::vector<float> strip;
    const float* vertices = trail.vertices.data() + 3 * first;
    auto count = static_cast<int>(last - first);
    const bool toSphere = path.trailRows > 0 && !isGapRow(path.table.rows[path.place.row]);
    if (toSphere) {
        const SpherePosition at = place(path.table.rows[path.place.row], placement);
        strip.assign(trail.vertices.begin() + 3 * first, trail.vertices.begin() + 3 * last);
        strip.insert(strip.end(), {at.x, at.y, at.z});
        vertices = strip.data();
        ++count;
    }
    if (count < 2) return;
    std::vector<float> coordinates;
    if (range) {
        coordinates.reserve(static_cast<std::size_t>(count));
        for (auto vertex = first; vertex < last; ++vertex) {
            coordinates.push_back(
                pathRowMapCoordinate(path.colouring, static_cast<std::size_t>(trail.rows[vertex]), *range));
        }
        if (toSphere) coordinates.push_back(pathRowMapCoordinate(path.colouring, path.place.row, *range));
    } else {
        lines.colour({path.colour[0], path.colour[1], path.colour[2], 1.0f});
    }
    // A strip for each run of vertices between gaps (a gap's vertex is NaN).
    for (int from = 0; from < count;) {
        int to = from;
        while (to < count && !std::isnan(vertices[3 * to])) ++to;
        if (to - from >= 2)
            lines.draw(GL_LINE_STRIP, {0, vertices}, from, to - from, range ? coordinates.data() : nullptr);
        from = to + 1;
    }
}

// The trails that whole (or not) asks for, in one pass of lines.
void drawTrails(PathSet& set, const VisualizerState& main, const Placement& placement, int width, int height,
                bool whole) {
    std::optional<TrailLines> lines;
    for (NamedPath& path : set.paths) {
        if (!drawsTrail(path) || (path.trailRows < 0) != whole) continue;
        if (!lines) lines.emplace(kPathTrailWidth);
        drawTrail(*lines, path, placement, width, height,
                  pathColourRange(path.colouring, path.table, main.playbackFps));
    }
}

}  // namespace

bool hasNamedWholeTrails(const PathSet& set) {
    return std::any_of(set.paths.begin(), set.paths.end(), drawsWholeTrail);
}

void noteNamedWholeTrails(PathSet& set, const VisualizerState& main, const Placement& placement, int width, int height,
                          std::vector<double>& drawnFrom) {
    for (NamedPath& path : set.paths) {
        if (!drawsWholeTrail(path)) continue;
        buildTrail(path, placement, pixelsAcross(width, height));
        drawnFrom.push_back(static_cast<double>(path.trail.build));
        if (const auto range = pathColourRange(path.colouring, path.table, main.playbackFps)) {
            drawnFrom.insert(drawnFrom.end(),
                             {static_cast<double>(path.colouring.cache.build), range->first, range->second});
        } else {
            drawnFrom.insert(drawnFrom.end(), path.colour.begin(), path.colour.end());
        }
    }
}

void drawNamedWholeTrails(PathSet& set, const VisualizerState& main, const Placement& placement, int width,
                          int height) {
    drawTrails(set, main, placement, width, height, true);
}

void drawNamedPaths(PathSet& set, const VisualizerState& main, const Placement& placement, float shadowY, int width,
                    int height) {
    if (set.paths.empty()) return;
    namedSpheres.clear();
    for (NamedPath& path : set.paths) {
        // A path hidden at its row (a gap) shows no sphere there.
        if (!path.visible || path.table.rows.empty() || isGapRow(path.table.rows[path.place.row])) continue;
        const SpherePosition at = place(path.table.rows[path.place.row], placement);
        std::array<float, 3> colour = path.colour;
        if (const auto range = pathColourRange(path.colouring, path.table, main.playbackFps)) {
            colour = pathRowColour(path.colouring, path.place.row, *range);
        }
        namedSpheres.add(at, colour);
    }
    namedSpheres.draw(shadowY);
    drawTrails(set, main, placement, width, height, false);
}

void drawNamedPathLegends(PathSet& set, const VisualizerState& main, float top, int width, int height) {
    for (NamedPath& path : set.paths) {
        if (!path.visible || top >= static_cast<float>(height)) continue;
        const auto range = pathColourRange(path.colouring, path.table, main.playbackFps);
        if (!range) continue;
        const PathColouring& colouring = path.colouring;
        const std::string what =
            colouring.column.empty() ? std::string(colourSourceName(colouring.setting.source)) : colouring.column;
        top = drawColourScale(path.id + ": " + what, *range, width, height, top);
    }
}

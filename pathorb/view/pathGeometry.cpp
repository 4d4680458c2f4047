/*
 * Thins a table's rows to the vertices a trail needs, dropping points that lie close to the chord
 * between kept ones, and works out the path's box. buildTableGeometry does a whole table in one
 * pass; extendPathGeometry carries on from there for appended rows, holding its unfinished chord
 * in pending between calls. dropFirstRows renumbers what is held once rows leave the front. Row
 * numbers and gap indices must stay ascending, as the binary searches rely on it.
 */
#include "view/pathGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "spherePlacement.h"

namespace {

std::array<float, 3> asArray(const SpherePosition& position) { return {position.x, position.y, position.z}; }

double squaredDistance(const std::array<float, 3>& a, const std::array<float, 3>& b) {
    double sum = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double difference = static_cast<double>(a[axis]) - static_cast<double>(b[axis]);
        sum += difference * difference;
    }
    return sum;
}

// From point to the nearest point of the segment from a to b.
double squaredDistanceToSegment(const std::array<float, 3>& point, const std::array<float, 3>& a,
                                const std::array<float, 3>& b) {
    double along = 0.0;
    double length = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double direction = static_cast<double>(b[axis]) - a[axis];
        along += (static_cast<double>(point[axis]) - a[axis]) * direction;
        length += direction * direction;
    }
    // Clamping keeps the nearest point on the segment, and a segment of no length counts as its
    // start. From 0 to 10 with the point at 12, the share 1.2 becomes 1 and the squared distance
    // is 4.
    const double share = length > 0.0 ? std::clamp(along / length, 0.0, 1.0) : 0.0;
    double sum = 0.0;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double nearest = a[axis] + share * (static_cast<double>(b[axis]) - a[axis]);
        const double difference = static_cast<double>(point[axis]) - nearest;
        sum += difference * difference;
    }
    return sum;
}

void keep(PathGeometry& geometry, const std::array<float, 3>& point, std::size_t row) {
    geometry.vertices.insert(geometry.vertices.end(), point.begin(), point.end());
    geometry.rows.push_back(static_cast<int>(row));
}

// Each gap row keeps one vertex of NaNs, which unbrokenRuns leaves out of the runs it gives.
constexpr float kGapVertex = std::numeric_limits<float>::quiet_NaN();
const std::array<float, 3> kGapPoint{kGapVertex, kGapVertex, kGapVertex};

// A gap's vertex, which the next row's trail does not start from.
void noteGap(PathGeometry& geometry) { geometry.gapVertices.push_back(geometry.vertexCount() - 1); }

}  // namespace

std::array<float, 3> PathBounds::centre() const {
    return {(lowest[0] + highest[0]) / 2, (lowest[1] + highest[1]) / 2, (lowest[2] + highest[2]) / 2};
}

float PathBounds::diagonal() const { return static_cast<float>(std::sqrt(squaredDistance(lowest, highest))); }

// Both rows are included. With vertices at rows 0, 4, 9 and 15, rows 3 to 9 give first 1, count 2.
PathGeometry::Span PathGeometry::verticesOfRows(int lowRow, int highRow) const {
    const auto first = std::lower_bound(rows.begin(), rows.end(), lowRow);
    const auto end = std::upper_bound(first, rows.end(), highRow);
    return {static_cast<int>(first - rows.begin()), static_cast<int>(end - first)};
}

// Returns how many vertices went, not rows: with vertices at rows 0, 4 and 9, dropping 5 rows
// removes 2 and renumbers 9 to 4. The bounds are not shrunk.
int PathGeometry::dropFirstRows(int dropped) {
    const auto firstKept = std::lower_bound(rows.begin(), rows.end(), dropped);
    const auto gone = static_cast<int>(firstKept - rows.begin());
    rows.erase(rows.begin(), firstKept);
    for (int& row : rows) row -= dropped;
    // Rows still pending count from the new first row too; with no vertex left to lead to
    // them they start afresh.
    if (rows.empty()) pending.clear();
    pending.erase(
        std::remove_if(pending.begin(), pending.end(), [&](const PendingRow& row) { return row.row < dropped; }),
        pending.end());
    for (PendingRow& row : pending) row.row -= dropped;
    // Coordinates may be absent while rows are held, because extendPathGeometry returns its new
    // ones instead of storing them here.
    if (!vertices.empty()) vertices.erase(vertices.begin(), vertices.begin() + 3 * gone);
    // These are vertex indices, so they are compared with and shifted by gone, not dropped.
    gapVertices.erase(gapVertices.begin(), std::lower_bound(gapVertices.begin(), gapVertices.end(), gone));
    for (int& vertex : gapVertices) vertex -= gone;
    return gone;
}

std::vector<PathGeometry::Span> PathGeometry::unbrokenRuns(Span span) const {
    std::vector<Span> runs;
    int from = span.first;
    const int end = span.first + span.count;
    for (auto gap = std::lower_bound(gapVertices.begin(), gapVertices.end(), from);
         gap != gapVertices.end() && *gap < end; ++gap) {
        // Neighbouring gaps leave no empty run: vertices 0 to 6 with gaps at 2 and 3 give {0, 2}
        // and {4, 3}.
        if (*gap > from) runs.push_back({from, *gap - from});
        from = *gap + 1;
    }
    if (end > from) runs.push_back({from, end - from});
    return runs;
}

void PathBounds::grow(const std::array<float, 3>& point) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        // The first point sets both corners, so their starting values never enter the box.
        lowest[axis] = empty ? point[axis] : std::min(lowest[axis], point[axis]);
        highest[axis] = empty ? point[axis] : std::max(highest[axis], point[axis]);
    }
    empty = false;
}

PathBounds pathBounds(const VisualizerState& state) { return pathBounds(state, corePlacement(state)); }

PathBounds pathBounds(const VisualizerState& state, const Placement& placement) {
    return tableBounds(state.pointTable, placement);
}

// Gap rows are passed over, so a table of nothing but gaps leaves the bounds empty.
PathBounds tableBounds(const std::vector<PointRow>& table, const Placement& placement) {
    PathBounds bounds;
    for (const PointRow& row : table) {
        if (!isGapRow(row)) bounds.grow(asArray(place(row, placement)));
    }
    return bounds;
}

// The new vertices' coordinates are only returned; the geometry itself takes their row numbers,
// gaps, bounds and pending rows.
std::vector<float> extendPathGeometry(PathGeometry& geometry, const VisualizerState& state, std::size_t fromRow,
                                      const Placement& placement, double pixelsAcross) {
    const auto position = [&](std::size_t row) { return asArray(place(state.pointTable[row], placement)); };
    std::vector<float> added;
    const auto keepVertex = [&](const std::array<float, 3>& point, int row) {
        added.insert(added.end(), point.begin(), point.end());
        geometry.rows.push_back(row);
    };
    const auto isGap = [&](std::size_t row) { return isGapRow(state.pointTable[row]); };
    std::vector<PathGeometry::PendingRow>& since = geometry.pending;
    // After a gap (or with no vertex yet) the next point starts the trail afresh.
    bool afresh = geometry.rows.empty() || isGap(static_cast<std::size_t>(geometry.rows.back()));
    std::array<float, 3> kept{};
    // The chord's start is placed again from the table, so kept row numbers must match it: after
    // rows leave the front, dropFirstRows has to come first.
    if (!afresh) kept = position(static_cast<std::size_t>(geometry.rows.back()));
    for (std::size_t row = fromRow; row < state.pointTable.size(); ++row) {
        if (isGap(row)) {
            // The last pending point ends the stretch before the gap; without it the trail would
            // stop short at the previous kept vertex.
            if (!since.empty()) keepVertex(since.back().point, since.back().row);
            since.clear();
            keepVertex(kGapPoint, static_cast<int>(row));
            noteGap(geometry);
            afresh = true;
            continue;
        }
        const std::array<float, 3> point = position(row);
        geometry.bounds.grow(point);
        if (afresh) {
            kept = point;
            keepVertex(point, static_cast<int>(row));
            afresh = false;
            continue;
        }
        // The tolerance grows with the box, but vertices already kept stay. A diagonal of 10 over
        // a product of 2000 gives 0.005.
        const double tolerance = geometry.bounds.diagonal() / (pixelsAcross * kTrailVerticesPerPixel);
        const double squaredTolerance = tolerance * tolerance;
        if (squaredDistance(point, since.empty() ? kept : since.back().point) < squaredTolerance) continue;
        // Every pending row must lie near the chord from kept to the new point. The cap on pending
        // rows bounds this check's cost for each row. With none pending the chord counts as
        // straight, so back() below has a row to read.
        const bool straight = static_cast<int>(since.size()) < kLongestChordRows &&
                              std::all_of(since.begin(), since.end(), [&](const PathGeometry::PendingRow& between) {
                                  return squaredDistanceToSegment(between.point, kept, point) <= squaredTolerance;
                              });
        if (!straight) {
            // The last pending point becomes a vertex and starts the next chord. From (0,0) with
            // (1,0) and (2,0) pending, a new point (2,1) leaves (1,0) about 0.45 off the chord, so
            // at tolerance 0.1 the corner (2,0) is kept.
            kept = since.back().point;
            keepVertex(kept, since.back().row);
            since.clear();
        }
        // The newest point stays pending and is not among the vertices returned until a bend, the
        // cap or a gap settles it.
        since.push_back({point, static_cast<int>(row)});
    }
    return added;
}

PathGeometry buildPathGeometry(const VisualizerState& state, double pixelsAcross) {
    return buildPathGeometry(state, corePlacement(state), pixelsAcross);
}

PathGeometry buildPathGeometry(const VisualizerState& state, const Placement& placement, double pixelsAcross) {
    return buildTableGeometry(state.pointTable, placement, pixelsAcross);
}

PathGeometry buildTableGeometry(const std::vector<PointRow>& table, const Placement& placement, double pixelsAcross,
                                std::optional<double> seenAcross) {
    PathGeometry geometry;
    geometry.bounds = tableBounds(table, placement);
    const std::size_t rowCount = table.size();
    if (rowCount == 0) return geometry;

    // The box is complete before thinning starts, so one tolerance serves every row, unlike in
    // extendPathGeometry. A given seenAcross replaces the diagonal.
    const double tolerance = seenAcross.value_or(geometry.bounds.diagonal()) / (pixelsAcross * kTrailVerticesPerPixel);
    const double squaredTolerance = tolerance * tolerance;
    const auto position = [&](std::size_t row) { return asArray(place(table[row], placement)); };

    std::array<float, 3> kept{};
    // The rows taken since the last one kept, which the next chord must pass near.
    std::vector<std::pair<std::array<float, 3>, std::size_t>> since;
    // At the first row and after a gap the next point starts the trail afresh.
    bool afresh = true;
    for (std::size_t row = 0; row < rowCount; ++row) {
        if (isGapRow(table[row])) {
            if (!since.empty()) keep(geometry, since.back().first, since.back().second);
            since.clear();
            keep(geometry, kGapPoint, row);
            noteGap(geometry);
            afresh = true;
            continue;
        }
        const std::array<float, 3> point = position(row);
        if (afresh) {
            kept = point;
            keep(geometry, kept, row);
            afresh = false;
            continue;
        }
        const bool last = row + 1 == rowCount;
        // The last row skips the closeness test, so that the trail ends exactly on it.
        if (!last && squaredDistance(point, since.empty() ? kept : since.back().first) < squaredTolerance) continue;
        const bool straight = static_cast<int>(since.size()) < kLongestChordRows &&
                              std::all_of(since.begin(), since.end(), [&](const auto& between) {
                                  return squaredDistanceToSegment(between.first, kept, point) <= squaredTolerance;
                              });
        if (!straight) {
            kept = since.back().first;
            keep(geometry, kept, since.back().second);
            since.clear();
        }
        // If the chord held, the rows still pending are dropped and the trail runs straight from
        // kept to the last point.
        if (last) {
            keep(geometry, point, row);
        } else {
            since.emplace_back(point, row);
        }
    }
    geometry.vertices.shrink_to_fit();
    geometry.rows.shrink_to_fit();
    geometry.gapVertices.shrink_to_fit();
    return geometry;
}

#include "view/pathGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

void keep(PathGeometry& geometry, const std::array<float, 3>& point, std::size_t row) {
    geometry.vertices.insert(geometry.vertices.end(), point.begin(), point.end());
    geometry.rows.push_back(static_cast<int>(row));
}

}  // namespace

std::array<float, 3> PathBounds::centre() const {
    return {(lowest[0] + highest[0]) / 2, (lowest[1] + highest[1]) / 2, (lowest[2] + highest[2]) / 2};
}

float PathBounds::diagonal() const { return static_cast<float>(std::sqrt(squaredDistance(lowest, highest))); }

PathGeometry::Span PathGeometry::verticesOfRows(int lowRow, int highRow) const {
    const auto first = std::lower_bound(rows.begin(), rows.end(), lowRow);
    const auto end = std::upper_bound(first, rows.end(), highRow);
    return {static_cast<int>(first - rows.begin()), static_cast<int>(end - first)};
}

PathBounds pathBounds(const VisualizerState& state) {
    PathBounds bounds;
    for (const PointRow& row : state.pointTable) {
        const std::array<float, 3> point = asArray(placePoint(row, state));
        for (std::size_t axis = 0; axis < 3; ++axis) {
            bounds.lowest[axis] = bounds.empty ? point[axis] : std::min(bounds.lowest[axis], point[axis]);
            bounds.highest[axis] = bounds.empty ? point[axis] : std::max(bounds.highest[axis], point[axis]);
        }
        bounds.empty = false;
    }
    return bounds;
}

PathGeometry buildPathGeometry(const VisualizerState& state, double pixelsAcross) {
    PathGeometry geometry;
    geometry.bounds = pathBounds(state);
    const std::size_t rowCount = state.pointTable.size();
    if (rowCount == 0) return geometry;

    const double tolerance = geometry.bounds.diagonal() / (pixelsAcross * kTrailVerticesPerPixel);
    const double squaredTolerance = tolerance * tolerance;
    std::array<float, 3> lastKept = asArray(placePoint(state.pointTable[0], state));
    keep(geometry, lastKept, 0);
    for (std::size_t row = 1; row < rowCount; ++row) {
        const std::array<float, 3> point = asArray(placePoint(state.pointTable[row], state));
        if (row + 1 < rowCount && squaredDistance(point, lastKept) < squaredTolerance) continue;
        keep(geometry, point, row);
        lastKept = point;
    }
    geometry.vertices.shrink_to_fit();
    geometry.rows.shrink_to_fit();
    return geometry;
}

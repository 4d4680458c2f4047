/*
 * Scales a table row into world coordinates: each axis goes through axisRatio, then
 * worldCoordinate, and the other entry points end in the placePoint that takes explicit maxima.
 */
#include "spherePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry.h"

namespace {

double axisRatio(double value, double axisMaximum) {
    if (axisMaximum == 0.0) return 0.0;
    const double ratio = value / axisMaximum;
    // Finite inputs can overflow too: 1e300 / 1e-300 is infinite and gives 0.
    return std::isfinite(ratio) ? ratio : 0.0;
}

float worldCoordinate(double ratio, double span, double offset) {
    // Clamped while still a double, before narrowing to float.
    return static_cast<float>(std::clamp(ratio * span + offset, -kFarWorldCoordinate, kFarWorldCoordinate));
}

}  // namespace

std::optional<SpherePosition> spherePosition(const VisualizerState& state) {
    const int row = state.currentRow;
    if (row < 0 || static_cast<std::size_t>(row) >= state.pointTable.size()) return std::nullopt;
    return placePoint(state.pointTable[static_cast<std::size_t>(row)], state);
}

SpherePosition placePoint(const PointRow& point, const VisualizerState& state) {
    return placePoint(point, state.maxX, state.maxY, state.maxZ);
}

SpherePosition placePoint(const PointRow& point, double maxX, double maxY, double maxZ) {
    // Element 0 is the row number. A value of 5 with maxX 10 gives 0.5 * 4 - 2 = 0.
    return SpherePosition{worldCoordinate(axisRatio(point[1], maxX), kPathXSpan, kPathXOffset),
                          worldCoordinate(axisRatio(point[2], maxY), kPathYSpan, 0.0),
                          worldCoordinate(axisRatio(point[3], maxZ), kPathZSpan, 0.0)};
}

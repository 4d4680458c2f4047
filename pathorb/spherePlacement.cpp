/*
 * Turns a table row into the sphere's world position. The overloads all end in place, which works
 * out each axis separately through axisRatio and worldCoordinate, so a point lands on the same
 * spot whichever way the maxima were supplied.
 */
#include "spherePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "geometry.h"

namespace {

double axisRatio(double value, double divisor) {
    if (divisor == 0.0) return 0.0;
    const double ratio = value / divisor;
    // A NaN or an overflowing quotient becomes 0 here, so the clamp that follows is not handed a
    // NaN ratio.
    return std::isfinite(ratio) ? ratio : 0.0;
}

float worldCoordinate(double ratio, double span, double offset) {
    // Clamped while still a double, before narrowing to float.
    return static_cast<float>(std::clamp(ratio * span + offset, -kFarWorldCoordinate, kFarWorldCoordinate));
}

// The core's centre is 0, and value - 0 is value for every double: its ratio is the
// core's value / maximum, bit for bit.
float placeOnAxis(const PointRow& point, const AxisPlacement& axis) {
    // Coordinates start at index 1 of the row, so coordinate 0 (x) reads point[1].
    const double value = point[static_cast<std::size_t>(axis.coordinate) + 1];
    return worldCoordinate(axisRatio(value - axis.centre, axis.divisor), axis.span, axis.offset);
}

}  // namespace

Placement corePlacement(double maxX, double maxY, double maxZ) {
    // With maxX 10, an x of 5 has ratio 0.5 and lands at 4 x 0.5 - 2 = 0.
    return Placement{{AxisPlacement{0, 0.0, maxX, kPathXSpan, kPathXOffset},
                      AxisPlacement{1, 0.0, maxY, kPathYSpan, 0.0}, AxisPlacement{2, 0.0, maxZ, kPathZSpan, 0.0}}};
}

Placement corePlacement(const VisualizerState& state) { return corePlacement(state.maxX, state.maxY, state.maxZ); }

SpherePosition place(const PointRow& point, const Placement& placement) {
    return SpherePosition{placeOnAxis(point, placement.axes[0]), placeOnAxis(point, placement.axes[1]),
                          placeOnAxis(point, placement.axes[2])};
}

std::optional<SpherePosition> spherePosition(const VisualizerState& state) {
    return spherePosition(state, corePlacement(state));
}

std::optional<SpherePosition> spherePosition(const VisualizerState& state, const Placement& placement) {
    const int row = state.currentRow;
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= state.pointTable.size()) return std::nullopt;
    return place(state.pointTable[static_cast<std::size_t>(row)], placement);
}

SpherePosition placePoint(const PointRow& point, const VisualizerState& state) {
    return place(point, corePlacement(state));
}

SpherePosition placePoint(const PointRow& point, double maxX, double maxY, double maxZ) {
    return place(point, corePlacement(maxX, maxY, maxZ));
}

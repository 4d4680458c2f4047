#include "spherePlacement.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// World extent of the path: x spans 4 units centred on 0, y 2 units and z 6 units up
// from 0.
constexpr double kXSpan = 4.0;
constexpr double kXOffset = -2.0;
constexpr double kYSpan = 2.0;
constexpr double kZSpan = 6.0;

double axisRatio(double value, double axisMaximum) {
    if (axisMaximum == 0.0) return 0.0;
    const double ratio = value / axisMaximum;
    return std::isfinite(ratio) ? ratio : 0.0;
}

float worldCoordinate(double ratio, double span, double offset) {
    return static_cast<float>(std::clamp(ratio * span + offset, -kFarWorldCoordinate, kFarWorldCoordinate));
}

}  // namespace

std::optional<SpherePosition> spherePosition(const VisualizerState& state) {
    const int row = state.currentRow;
    if (row < 0 || static_cast<std::size_t>(row) >= state.pointTable.size()) return std::nullopt;
    const PointRow& point = state.pointTable[static_cast<std::size_t>(row)];
    return SpherePosition{worldCoordinate(axisRatio(point[1], state.maxX), kXSpan, kXOffset),
                          worldCoordinate(axisRatio(point[2], state.maxY), kYSpan, 0.0),
                          worldCoordinate(axisRatio(point[3], state.maxZ), kZSpan, 0.0)};
}

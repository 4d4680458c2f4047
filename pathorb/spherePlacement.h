#pragma once

#include <optional>

#include "state.h"

// Where the scene puts the sphere, in world units of the scene's camera.
struct SpherePosition {
    float x;
    float y;
    float z;
};

// The position of the point row at currentRow, each coordinate scaled by its axis
// maximum: x = 4 * ratio - 2, y = 2 * ratio, z = 6 * ratio, so the load's largest point
// sits at (2, 2, 6). Nothing when pointTable has no row at currentRow (nothing loaded,
// an empty load, a negative row).
//
// Hostile tables cannot push garbage into the drawing: a ratio without a finite value
// (an axis maximum of 0, infinite or NaN coordinates or maxima) counts as 0, and a
// coordinate beyond kFarWorldCoordinate is held there.
std::optional<SpherePosition> spherePosition(const VisualizerState& state);

// Where the scene puts any point row of state's table, by the same rule.
SpherePosition placePoint(const PointRow& point, const VisualizerState& state);
// The same with other axis maxima than the table's (what was built for maxima since
// grown, as rows appended raise them).
SpherePosition placePoint(const PointRow& point, double maxX, double maxY, double maxZ);

// Far outside the view volume in every direction (the camera sees at most 10000 units
// deep), so holding a coordinate here changes nothing on screen while keeping it a
// float that OpenGL's matrices can take.
constexpr double kFarWorldCoordinate = 1.0e6;

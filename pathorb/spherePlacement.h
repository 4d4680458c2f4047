#pragma once

#include <array>
#include <optional>

#include "state.h"

// Where the scene puts the sphere, in world units of the scene's camera.
struct SpherePosition {
    float x;
    float y;
    float z;
};

// How the scene turns a point row into world coordinates, one world axis at a time from
// one coordinate of the row: world = (value - centre) / divisor x span + offset. The
// core's placement divides each coordinate by its axis maximum, centre 0: x = 4 x ratio
// - 2, y = 2 x ratio, z = 6 x ratio, so the load's largest point sits at (2, 2, 6). Other
// placements (view/scenePlacement.h) choose the coordinate, centre, divisor, span and
// offset of each axis, and the arithmetic stays this one.
//
// Hostile tables cannot push garbage into the drawing: a ratio without a finite value
// (a divisor of 0, infinite or NaN coordinates or divisors) counts as 0, and a
// coordinate beyond kFarWorldCoordinate is held there.
struct AxisPlacement {
    int coordinate = 0;  // 0 x, 1 y, 2 z of the row
    double centre = 0.0;
    double divisor = 0.0;
    double span = 0.0;
    double offset = 0.0;
    bool operator==(const AxisPlacement& other) const {
        return coordinate == other.coordinate && centre == other.centre && divisor == other.divisor &&
               span == other.span && offset == other.offset;
    }
    bool operator!=(const AxisPlacement& other) const { return !(*this == other); }
};

struct Placement {
    std::array<AxisPlacement, 3> axes;  // world x, y (up), z (towards the fixed eye)
    bool operator==(const Placement& other) const { return axes == other.axes; }
    bool operator!=(const Placement& other) const { return !(*this == other); }
};

// The core's placement for these axis maxima.
Placement corePlacement(double maxX, double maxY, double maxZ);
Placement corePlacement(const VisualizerState& state);

SpherePosition place(const PointRow& point, const Placement& placement);

// The position of the point row at currentRow, by the core's placement or the one given.
// Nothing when pointTable has no row at currentRow (nothing loaded, an empty load, a
// negative row).
std::optional<SpherePosition> spherePosition(const VisualizerState& state);
std::optional<SpherePosition> spherePosition(const VisualizerState& state, const Placement& placement);

// Where the core's placement puts any point row of state's table.
SpherePosition placePoint(const PointRow& point, const VisualizerState& state);
// The same with other axis maxima than the table's (what was built for maxima since
// grown, as rows appended raise them).
SpherePosition placePoint(const PointRow& point, double maxX, double maxY, double maxZ);

// Far outside the view volume in every direction (the camera sees at most 10000 units
// deep), so holding a coordinate here changes nothing on screen while keeping it a
// float that OpenGL's matrices can take.
constexpr double kFarWorldCoordinate = 1.0e6;

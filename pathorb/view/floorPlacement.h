#pragma once

#include "view/pathGeometry.h"

// Where the floor and the shadow sphere go for the cameras other than "fixed" (the fixed
// camera keeps the core's floor and shadow sphere where they are).
//
// The floor is the core's checkerboard moved and stretched to lie under the whole path:
// centred under the path's box, reaching past it on every side (and at least as far as
// the core's floor), and just low enough that the shadow sphere, resting on it, passes
// under the sphere at the path's lowest row with kShadowClearance to spare. The shadow
// sphere then tracks the sphere on the floor: always under it, never above it.
constexpr float kShadowClearance = 0.2f;
// The floor reaches this many times the path's half width past its centre.
constexpr float kFloorReach = 1.5f;

struct FloorPlacement {
    float y;
    float centreX;
    float centreZ;
    // Half the side of the square, as the core's kFloorHalfSize.
    float halfSize;
};

// For an empty path, the core's floor.
FloorPlacement floorUnderPath(const PathBounds& bounds);

// The shadow sphere's centre height, resting on floor.
float shadowSphereY(const FloorPlacement& floor);

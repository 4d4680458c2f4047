/*
 * Derives the floor's place and size from the path's bounds alone, then the shadow sphere's height
 * from that floor.
 */
#include "view/floorPlacement.h"

#include <algorithm>

#include "geometry.h"

FloorPlacement floorUnderPath(const PathBounds& bounds) {
    if (bounds.empty) return {kFloorY, 0.0f, 0.0f, kFloorHalfSize};
    const auto radius = static_cast<float>(kSphereRadius);
    const auto centre = bounds.centre();
    // The wider of x and z sizes the square: spans 10 and 4 give 5, hence 7.5 plus the radius.
    const float halfWidest = std::max(bounds.highest[0] - bounds.lowest[0], bounds.highest[2] - bounds.lowest[2]) / 2;
    // Under the lowest sphere's bottom: the clearance, then the shadow sphere's diameter.
    const float y = bounds.lowest[1] - radius - kShadowClearance - 2 * radius;
    return {y, centre[0], centre[2], std::max(kFloorHalfSize, kFloorReach * halfWidest + radius)};
}

float shadowSphereY(const FloorPlacement& floor) { return floor.y + static_cast<float>(kSphereRadius); }

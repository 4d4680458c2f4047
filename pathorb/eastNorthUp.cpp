/*
 * Converts positions through a GeographicLib plane whose origin is fixed at construction.
 */
#include "eastNorthUp.h"

#include <GeographicLib/LocalCartesian.hpp>

EastNorthUp::EastNorthUp(double latitude, double longitude, double height)
    : plane(std::make_unique<GeographicLib::LocalCartesian>(latitude, longitude, height)) {}

// Defined here because unique_ptr can delete the plane only where LocalCartesian is a complete
// type.
EastNorthUp::~EastNorthUp() = default;

std::array<double, 3> EastNorthUp::of(double latitude, double longitude, double height) const {
    std::array<double, 3> metres{};
    plane->Forward(latitude, longitude, height, metres[0], metres[1], metres[2]);
    return metres;
}

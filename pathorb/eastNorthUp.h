#pragma once

// Geographic positions (latitude and longitude in degrees on the WGS84 ellipsoid, height in
// metres above it) as local east, north and up metres around an origin: the tangent plane
// at the origin, by GeographicLib's LocalCartesian (exact, not a flat-earth estimate), so
// a track keeps its true shape and distances however far it goes.

#include <array>
#include <memory>

namespace GeographicLib {
class LocalCartesian;
}

class EastNorthUp {
public:
    EastNorthUp(double latitude, double longitude, double height);
    ~EastNorthUp();
    EastNorthUp(const EastNorthUp&) = delete;
    EastNorthUp& operator=(const EastNorthUp&) = delete;

    // {east, north, up} in metres from the origin.
    std::array<double, 3> of(double latitude, double longitude, double height) const;

private:
    std::unique_ptr<GeographicLib::LocalCartesian> plane;
};

// Whether latitude and longitude are degrees a position can have.
inline bool isGeographic(double latitude, double longitude) {
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 360;
}

#include "view/cameraRig.h"

#include <algorithm>
#include <cmath>

#include "geometry.h"

namespace {

constexpr double kDegreesToRadians = M_PI / 180.0;
// Fit looks down on the path from this far above the fixed camera's line of sight.
constexpr double kFitPitchDegrees = 20.0;
// Room round the box, as a share of its radius, and never less than a sphere.
constexpr double kFitMargin = 1.1;
// A path of one point (or none) is framed as a box this big.
constexpr double kSmallestFramedRadius = 1.0;
constexpr double kOrbitDegreesPerPixel = 0.4;
constexpr double kOrbitPitchLimit = 85.0;
constexpr double kOrbitZoomStep = 0.9;
constexpr double kOrbitZoomLeast = 0.05;
constexpr double kOrbitZoomMost = 20.0;
// Follow: behind the sphere (towards the fixed eye) and above it.
constexpr Vector3 kFollowOffset = {0.0, 1.2, 3.0};
// Depth range round what is framed: near at this share of the distance in front of it,
// far this many times beyond it.
constexpr double kNearShare = 0.05;
constexpr double kFarFactor = 50.0;
constexpr double kFarLeast = 100.0;

double framedRadius(const PathBounds& bounds) {
    return std::max(kSmallestFramedRadius, kFitMargin * (bounds.diagonal() / 2.0 + kSphereRadius));
}

// How far back a sphere of radius r fits inside the narrower of the two fields of view.
double fittingDistance(double radius, double aspect) {
    const double halfVertical = kFieldOfViewDegrees / 2.0 * kDegreesToRadians;
    const double halfHorizontal = std::atan(std::tan(halfVertical) * aspect);
    return radius / std::sin(std::min(halfVertical, halfHorizontal));
}

Vector3 centreOf(const PathBounds& bounds) {
    const auto centre = bounds.empty ? std::array<float, 3>{} : bounds.centre();
    return {centre[0], centre[1], centre[2]};
}

CameraPose poseAround(const Vector3& target, double distance, double yawDegrees, double pitchDegrees, double radius) {
    const double yaw = yawDegrees * kDegreesToRadians;
    const double pitch = pitchDegrees * kDegreesToRadians;
    const Vector3 eye = {target[0] + distance * std::cos(pitch) * std::sin(yaw), target[1] + distance * std::sin(pitch),
                         target[2] + distance * std::cos(pitch) * std::cos(yaw)};
    const double nearPlane = std::max(1e-3, (distance - radius) * kNearShare);
    return {eye, target, nearPlane, std::max(kFarLeast, (distance + radius) * kFarFactor)};
}

}  // namespace

void OrbitControl::drag(int dxPixels, int dyPixels) {
    angles.yawDegrees = std::fmod(angles.yawDegrees - dxPixels * kOrbitDegreesPerPixel, 360.0);
    angles.pitchDegrees = std::clamp(angles.pitchDegrees + dyPixels * kOrbitDegreesPerPixel,
                                     -kOrbitPitchLimit - kFitPitchDegrees, kOrbitPitchLimit - kFitPitchDegrees);
}

void OrbitControl::wheel(int steps) {
    angles.zoom = std::clamp(angles.zoom * std::pow(kOrbitZoomStep, steps), kOrbitZoomLeast, kOrbitZoomMost);
}

CameraPose fitPose(const PathBounds& bounds, double aspect) { return orbitPose(bounds, aspect, OrbitAngles{}); }

CameraPose orbitPose(const PathBounds& bounds, double aspect, const OrbitAngles& angles) {
    const double radius = framedRadius(bounds);
    return poseAround(centreOf(bounds), fittingDistance(radius, aspect) * angles.zoom, angles.yawDegrees,
                      kFitPitchDegrees + angles.pitchDegrees, radius);
}

CameraPose followPose(const SpherePosition& sphere) {
    const Vector3 target = {sphere.x, sphere.y, sphere.z};
    const Vector3 eye = {target[0] + kFollowOffset[0], target[1] + kFollowOffset[1], target[2] + kFollowOffset[2]};
    return {eye, target, kNearPlane / 10.0, kFarPlane};
}

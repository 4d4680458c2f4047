#include "view/cameraRig.h"

#include <algorithm>
#include <cmath>

#include "geometry.h"
#include "view/floorPlacement.h"

namespace {

constexpr double kDegreesToRadians = M_PI / 180.0;
constexpr double kOrbitDegreesPerPixel = 0.4;
constexpr double kOrbitPitchLimit = 85.0;
// From about a twentieth of the fitting distance to about twenty times it.
constexpr int kOrbitZoomStepsMost = 28;
// Follow: behind the sphere (towards the fixed eye) and above it.
constexpr Vector3 kFollowOffset = {0.0, 1.2, 3.0};
// Depth range round the framed box: near at this share of the depth of its nearest
// corner (and never nearer than a thousandth of the distance to the target), far this
// many times beyond it.
constexpr double kNearShare = 0.5;
constexpr double kNearLeastShare = 1e-3;
constexpr double kFarFactor = 50.0;
constexpr double kFarLeast = 100.0;

Vector3 plus(const Vector3& a, const Vector3& b, double times = 1.0) {
    return {a[0] + times * b[0], a[1] + times * b[1], a[2] + times * b[2]};
}

double dot(const Vector3& a, const Vector3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// From the target towards the eye, unit length.
Vector3 towardsEye(double yawDegrees, double pitchDegrees) {
    const double yaw = yawDegrees * kDegreesToRadians;
    const double pitch = pitchDegrees * kDegreesToRadians;
    return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

// The camera's axes looking along -towardsEye with the world's y up (as gluLookAt).
struct Axes {
    Vector3 right;
    Vector3 up;
    Vector3 forward;
};

Axes axesOf(double yawDegrees, double pitchDegrees) {
    const double yaw = yawDegrees * kDegreesToRadians;
    const Vector3 back = towardsEye(yawDegrees, pitchDegrees);
    const Vector3 forward = {-back[0], -back[1], -back[2]};
    const Vector3 right = {std::cos(yaw), 0.0, -std::sin(yaw)};
    const Vector3 up = {right[1] * forward[2] - right[2] * forward[1], right[2] * forward[0] - right[0] * forward[2],
                        right[0] * forward[1] - right[1] * forward[0]};
    return {right, up, forward};
}

template <typename Visit>
void forEachCorner(const FramedBox& box, Visit visit) {
    for (int corner = 0; corner < 8; ++corner) {
        visit(Vector3{(corner & 1) ? box.highest[0] : box.lowest[0], (corner & 2) ? box.highest[1] : box.lowest[1],
                      (corner & 4) ? box.highest[2] : box.lowest[2]});
    }
}

// The sphere at every row and the shadow sphere under it (for no rows, a sphere at the
// origin).
template <typename Visit>
void forEachSphere(const VisualizerState& state, const Placement& placement, const PathBounds& bounds, Visit visit) {
    if (state.pointTable.empty()) {
        visit(Vector3{});
        return;
    }
    const double shadowY = shadowSphereY(floorUnderPath(bounds));
    for (const PointRow& row : state.pointTable) {
        if (isGapRow(row)) continue;
        const SpherePosition sphere = place(row, placement);
        visit(Vector3{sphere.x, sphere.y, sphere.z});
        visit(Vector3{sphere.x, shadowY, sphere.z});
    }
}

// The eye nearest the spheres, looking along axes, that sees each of them whole inside
// kFitFill of the window, their picture centred. Along each of the window's directions a
// sphere at p (in the camera's axes: across x, up y, along z) lies inside the view from
// an eye at (a, b, -c) when |x - a| + r sqrt(1 + t^2) <= t (z + c), t the tangent of that
// direction's half-angle: the least c over a is the mean of max((x + s)/t - z) and
// max((s - x)/t - z), s = r sqrt(1 + t^2), at a halfway between; the limiting direction
// is the one needing the larger c.
struct Reach {
    double tangent;
    double sphereShift;
    double plus = -HUGE_VAL;
    double minus = -HUGE_VAL;

    explicit Reach(double tan) : tangent(tan), sphereShift(kSphereRadius * std::sqrt(1 + tan * tan)) {}
    void add(double across, double depth) {
        plus = std::max(plus, (across + sphereShift) / tangent - depth);
        minus = std::max(minus, (sphereShift - across) / tangent - depth);
    }
    double back() const { return (plus + minus) / 2.0; }
    double offset() const { return tangent * (plus - minus) / 2.0; }
};

CameraPose poseAt(const FramedBox& box, const Vector3& target, const Vector3& eye) {
    const Vector3 forward = plus(target, eye, -1.0);
    const double distance = std::sqrt(dot(forward, forward));
    double nearest = HUGE_VAL;
    forEachCorner(box, [&](const Vector3& corner) {
        nearest = std::min(nearest, dot(plus(corner, eye, -1.0), forward) / distance);
    });
    const Vector3 diagonal = plus(box.highest, box.lowest, -1.0);
    const double reach = distance + std::sqrt(dot(diagonal, diagonal));
    return {eye, target, std::max(distance * kNearLeastShare, kNearShare * nearest),
            std::max(kFarLeast, kFarFactor * reach)};
}

double orbitDistance(const Framing& framing, int zoomSteps) {
    return framing.distance * std::pow(kOrbitZoomStep, zoomSteps);
}

}  // namespace

void OrbitControl::drag(int dxPixels, int dyPixels) {
    angles.yawDegrees = std::fmod(angles.yawDegrees - dxPixels * kOrbitDegreesPerPixel, 360.0);
    angles.pitchDegrees = std::clamp(angles.pitchDegrees + dyPixels * kOrbitDegreesPerPixel,
                                     -kOrbitPitchLimit - kFitPitchDegrees, kOrbitPitchLimit - kFitPitchDegrees);
}

void OrbitControl::wheel(int steps) {
    angles.zoomSteps = std::clamp(angles.zoomSteps + steps, -kOrbitZoomStepsMost, kOrbitZoomStepsMost);
}

void OrbitControl::holdPitchAtLeast(double lowestDegrees) {
    angles.pitchDegrees = std::max(angles.pitchDegrees, lowestDegrees);
}

FramedBox framedBox(const PathBounds& bounds) {
    const double radius = kSphereRadius;
    const auto lowest = bounds.empty ? std::array<float, 3>{} : bounds.lowest;
    const auto highest = bounds.empty ? std::array<float, 3>{} : bounds.highest;
    return {{lowest[0] - radius, std::min<double>(lowest[1] - radius, floorUnderPath(bounds).y), lowest[2] - radius},
            {highest[0] + radius, highest[1] + radius, highest[2] + radius}};
}

namespace {

// The fit framing of the spheres forEach visits.
template <typename ForEachSphere>
Framing framingOfSpheres(const PathBounds& bounds, double aspect, ForEachSphere forEach) {
    const Axes axes = axesOf(0.0, kFitPitchDegrees);
    const double tanVertical = std::tan(kFieldOfViewDegrees / 2.0 * kDegreesToRadians) * kFitFill;
    Reach across(tanVertical * aspect);
    Reach upwards(tanVertical);
    forEach([&](const Vector3& sphere) {
        const double depth = dot(sphere, axes.forward);
        across.add(dot(sphere, axes.right), depth);
        upwards.add(dot(sphere, axes.up), depth);
    });
    const double back = std::max(across.back(), upwards.back());
    const Vector3 eye =
        plus(plus(plus(Vector3{}, axes.right, across.offset()), axes.up, upwards.offset()), axes.forward, -back);
    // The target: where the line of sight comes down to the framed box's middle height,
    // half of it above the floor, so that the orbit camera, turning round the target,
    // can keep above the floor however near it comes.
    const FramedBox box = framedBox(bounds);
    const double middle = (box.lowest[1] + box.highest[1]) / 2;
    const double distance = std::max((middle - eye[1]) / axes.forward[1], kNearLeastShare * back);
    return {plus(eye, axes.forward, distance), distance, box, floorUnderPath(bounds).y};
}

}  // namespace

Framing fitFraming(const VisualizerState& state, const PathBounds& bounds, double aspect) {
    return fitFraming(state, corePlacement(state), bounds, aspect);
}

Framing fitFraming(const VisualizerState& state, const Placement& placement, const PathBounds& bounds, double aspect) {
    return framingOfSpheres(bounds, aspect, [&](auto visit) { forEachSphere(state, placement, bounds, visit); });
}

// Each sphere's reach is linear in its centre, so the box's corners reach furthest.
Framing fitFramingOfBox(const PathBounds& bounds, double aspect) {
    return framingOfSpheres(bounds, aspect, [&](auto visit) {
        if (bounds.empty) {
            visit(Vector3{});
            return;
        }
        const double shadowY = shadowSphereY(floorUnderPath(bounds));
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3 centre = {(corner & 1) ? bounds.highest[0] : bounds.lowest[0],
                                    (corner & 2) ? bounds.highest[1] : bounds.lowest[1],
                                    (corner & 4) ? bounds.highest[2] : bounds.lowest[2]};
            visit(centre);
            visit(Vector3{centre[0], shadowY, centre[2]});
        }
    });
}

CameraPose fitPose(const Framing& framing) { return orbitPose(framing, OrbitAngles{}); }

double orbitLowestPitch(const Framing& framing, int zoomSteps) {
    const double drop = framing.floorY + kEyeAboveFloor - framing.target[1];
    const double sine = std::clamp(drop / orbitDistance(framing, zoomSteps), -1.0, 1.0);
    return std::asin(sine) / kDegreesToRadians - kFitPitchDegrees;
}

CameraPose orbitPose(const Framing& framing, const OrbitAngles& angles) {
    const double pitch = std::max(angles.pitchDegrees, orbitLowestPitch(framing, angles.zoomSteps));
    const Vector3 eye = plus(framing.target, towardsEye(angles.yawDegrees, kFitPitchDegrees + pitch),
                             orbitDistance(framing, angles.zoomSteps));
    return poseAt(framing.box, framing.target, eye);
}

CameraPose followPose(const SpherePosition& sphere) {
    const Vector3 target = {sphere.x, sphere.y, sphere.z};
    return {plus(target, kFollowOffset), target, kNearPlane / 10.0, kFarPlane};
}

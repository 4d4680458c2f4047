#pragma once

#include <array>

#include "spherePlacement.h"
#include "state.h"
#include "view/pathGeometry.h"

// Where the cameras other than "fixed" stand and look, worked out without GL so that it
// can be checked on its own; cameraCall.cpp hands a pose to GL.
//
// "fit" looks down on the path from kFitPitchDegrees above the fixed camera's direction
// and frames what is drawn as tightly as the window allows: the sphere at every row and
// the shadow sphere under it on the floor (floorPlacement.h) lie inside the view, their
// picture centred and filling kFitFill of the window in its limiting direction (so the
// path's own box, which holds every row, fills at least that much). Its framing visits
// every row, once a load and window aspect. "orbit" starts there and turns round the
// same target: a drag turns it (yaw about the vertical, pitch held short of straight up or
// down, and never so low that the eye goes under the floor), the wheel moves it nearer
// or farther. "follow" stays a fixed offset behind and above the sphere, looking at it.

using Vector3 = std::array<double, 3>;

constexpr double kFitPitchDegrees = 35.0;
constexpr double kFitFill = 0.96;
// The orbit camera's eye stays at least this high above the floor.
constexpr double kEyeAboveFloor = 0.2;

struct CameraPose {
    Vector3 eye;
    Vector3 target;
    // The near and far planes, set from the distance to what the camera frames.
    double nearPlane;
    double farPlane;
};

struct OrbitAngles {
    double yawDegrees = 0.0;
    // Above the fit's pitch.
    double pitchDegrees = 0.0;
    // Wheel steps nearer (negative: farther); each takes the distance to kOrbitZoomStep
    // of itself. Counted, so that steps in and as many out return to the same view.
    int zoomSteps = 0;
};

constexpr double kOrbitZoomStep = 0.9;

// Turns and zooms by pointer movements and wheel steps; resets to the fitting view.
class OrbitControl {
public:
    void drag(int dxPixels, int dyPixels);
    void wheel(int steps);  // positive steps come nearer
    // Raises the pitch to lowest if it is below (orbitLowestPitch, once a frame), so that
    // a drag back up turns the camera at once.
    void holdPitchAtLeast(double lowestDegrees);
    void reset() { angles = OrbitAngles{}; }
    const OrbitAngles& current() const { return angles; }

private:
    OrbitAngles angles;
};

// The box of what the framing cameras keep in view: the path's box grown by a sphere's
// radius, reaching down to the floor.
struct FramedBox {
    Vector3 lowest;
    Vector3 highest;
};

FramedBox framedBox(const PathBounds& bounds);

// The fit camera's view of a path (bounds are its rows' box): the target it looks at and
// its distance, and what the orbit camera turning round the target needs.
struct Framing {
    Vector3 target;
    double distance;
    FramedBox box;
    double floorY;
};

// The rows placed by the core's placement, or by the one given (the one bounds are of).
Framing fitFraming(const VisualizerState& state, const PathBounds& bounds, double aspect);
Framing fitFraming(const VisualizerState& state, const Placement& placement, const PathBounds& bounds, double aspect);
// The same for every sphere the box could hold (its corners and the shadow spheres under
// them): in time independent of the rows, for a path that grows, and never tighter than
// fitFraming of the rows in the box.
Framing fitFramingOfBox(const PathBounds& bounds, double aspect);
CameraPose fitPose(const Framing& framing);
CameraPose orbitPose(const Framing& framing, const OrbitAngles& angles);
// The lowest pitch (OrbitAngles::pitchDegrees) that keeps the orbit's eye kEyeAboveFloor
// above the floor at this zoom.
double orbitLowestPitch(const Framing& framing, int zoomSteps);
CameraPose followPose(const SpherePosition& sphere);

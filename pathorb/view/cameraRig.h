#pragma once

#include <array>

#include "spherePlacement.h"
#include "view/pathGeometry.h"

// Where the cameras other than "fixed" stand and look, worked out without GL so that it
// can be checked on its own; cameraCall.cpp hands a pose to GL.
//
// "fit" looks at the centre of the path's bounding box from a little above the fixed
// camera's direction, far enough back that the whole box (and a sphere at any corner of
// it) lies inside the view at this aspect. "orbit" starts there and turns round the same
// centre: a drag turns it (yaw about the vertical, pitch held short of straight up or
// down), the wheel moves it nearer or farther. "follow" stays a fixed offset behind and
// above the sphere, looking at it.

using Vector3 = std::array<double, 3>;

struct CameraPose {
    Vector3 eye;
    Vector3 target;
    // The near and far planes, set from the distance to what the camera frames.
    double nearPlane;
    double farPlane;
};

struct OrbitAngles {
    double yawDegrees = 0.0;
    double pitchDegrees = 0.0;
    double zoom = 1.0;  // distance as a multiple of the fitting distance
};

// Turns and zooms by pointer movements and wheel steps; resets to the fitting view.
class OrbitControl {
public:
    void drag(int dxPixels, int dyPixels);
    void wheel(int steps);  // positive steps come nearer
    void reset() { angles = OrbitAngles{}; }
    const OrbitAngles& current() const { return angles; }

private:
    OrbitAngles angles;
};

CameraPose fitPose(const PathBounds& bounds, double aspect);
CameraPose orbitPose(const PathBounds& bounds, double aspect, const OrbitAngles& angles);
CameraPose followPose(const SpherePosition& sphere);

#pragma once

#include <optional>
#include <string>

#include "view/colourBy.h"
#include "view/scenePlacement.h"

// What the user has asked of the view. The default value is the core's picture: no
// trail, no overlay, the fixed camera, the core's placement with y up, and not one GL
// call of a frame differs from it.

// Trail length in rows: kTrailOff, kTrailWhole, or a count of the last rows played.
constexpr int kTrailOff = 0;
constexpr int kTrailWhole = -1;
// The middle step of the trail key's cycle (off, the last kTrailKeyRows rows, whole).
constexpr int kTrailKeyRows = 200;

enum class CameraMode { fixed, orbit, follow, fit };

struct ViewSettings {
    int trailRows = kTrailOff;
    bool overlay = false;
    CameraMode camera = CameraMode::fixed;
    ColourBy colourBy;
    PlacementRule placement = PlacementRule::core;
    UpAxis up = UpAxis::y;
};

// A trail length a command may ask for: off, whole, or a positive count of rows.
bool isTrailLength(int rows);

// The trail key's next step: off, then the last 200 rows, then the whole path, then off;
// any other length goes to off.
int nextTrailLength(int rows);

// The camera key's next step: fixed, orbit, follow, fit, then fixed again.
CameraMode nextCameraMode(CameraMode mode);

// The camera's name in commands and status ("fixed", "orbit", "follow", "fit").
const char* cameraModeName(CameraMode mode);
std::optional<CameraMode> cameraModeNamed(const std::string& name);

#pragma once

#include "view/cameraRig.h"
#include "view/floorPlacement.h"

// Hands a camera pose to GL in place of the scene's fixed camera: the scene's field of
// view at the window's aspect, the pose's depth range, and a fresh depth buffer (the
// background leaves the depth of the framework's screen plane, which only the fixed
// camera's scene is laid out against).
void setUpPoseCamera(const CameraPose& pose, int width, int height);

// The core's floor, moved and stretched to floor (its normal stays straight up).
void drawFloorPlaced(const FloorPlacement& floor);

#pragma once

#include "playback.h"
#include "spherePlacement.h"

// The steps the draw hook paints a frame with, in the order it calls them. The GL state
// that one frame leaves behind is part of the next frame's picture (lighting stays on
// once switched on, so the background rectangle is opaque white on the first animated
// frame and faint grey afterwards; its depth hides everything beyond the screen plane),
// so the steps keep their order and none of them restores what it changes.

// Clears colour and depth, then covers the window in the screen plane, colour and depth.
void drawBackground(int width, int height);
// The GL state drawBackground leaves, without drawing: for a frame whose background is
// put back as a picture (view/stillLayer.h).
void leaveBackgroundState();

// The white window with its black bar and the waiting line.
void drawWaitingScreen(int width);

// Viewport and light 0. Called while the framework's screen transform is still loaded:
// that is the space the light's position is given in.
void setUpSceneLight(int width, int height);

// The scene's projection and its fixed camera on the z axis.
void setUpSceneCamera(int width, int height);

// The checkerboard floor; the checkerboard must be in the default texture.
void drawFloor();
// The GL state drawFloor leaves (its last normal and texture coordinate), without drawing.
void leaveFloorState();

// The sphere at position and its shadow sphere under it at height shadowY (the core's
// kShadowSphereY, just above its floor), both with the cycle colour as ambient material.
void drawSpheres(const SpherePosition& position, float shadowY, const CycleColour& colour);

#pragma once

#include <GL/gl.h>

// The visualizer's window and scene, in one place: the entry point, the draw hook and
// the tests that check the picture all read their numbers here.

// The window: 1000 x 960 pixels with its top-left corner at screen pixel (400, 50).
constexpr int kWindowWidth = 1000;
constexpr int kWindowHeight = 960;
constexpr int kWindowX = 400;
constexpr int kWindowY = 50;

// Background rectangle: lit, it shows only its ambient term at 0.05 alpha, which
// leaves a faint grey over the cleared black.
constexpr GLfloat kBackgroundSpecular[] = {0.0f, 0.0f, 0.0f, 0.05f};
constexpr GLfloat kBackgroundDiffuse[] = {0.0f, 0.0f, 0.0f, 0.05f};
constexpr GLfloat kBackgroundAmbient[] = {1.0f, 1.0f, 1.0f, 0.05f};
// Material of the floor and of anything else drawn without its own.
constexpr GLfloat kWhiteMaterial[] = {1.0f, 1.0f, 1.0f, 1.0f};

// Light 0. Its position is given under the screen transform, so it ends up far above,
// left of and beyond the scene.
constexpr GLfloat kLightAmbient[] = {0.45f, 0.45f, 0.45f, 1.0f};
constexpr GLfloat kLightDiffuse[] = {0.75f, 0.75f, 0.75f, 1.0f};
constexpr GLfloat kLightSpecular[] = {0.35f, 0.35f, 0.35f, 1.0f};
constexpr GLfloat kLightPosition[] = {0.5f, 0.5f, 0.5f, 1.0f};

// Scene camera: on the z axis, looking at the origin.
constexpr double kFieldOfViewDegrees = 70.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 10000.0;
constexpr double kEyeZ = 10.0;

// Floor: a square at y = -2 reaching 10 units from the origin in x and z.
constexpr GLfloat kFloorY = -2.0f;
constexpr GLfloat kFloorHalfSize = 10.0f;

// Where the path goes in world units: x spans 4 units centred on 0, y 2 units and z 6
// units up from 0, each axis scaled by its largest value.
constexpr double kPathXSpan = 4.0;
constexpr double kPathXOffset = -2.0;
constexpr double kPathYSpan = 2.0;
constexpr double kPathZSpan = 6.0;

// Spheres: both the same size; the shadow sphere floats just above the floor.
constexpr GLdouble kSphereRadius = 0.2;
constexpr GLint kSphereSlices = 500;
constexpr GLint kSphereStacks = 100;
constexpr GLfloat kShadowSphereY = -1.5f;
constexpr GLfloat kSphereSpecular[] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLfloat kSphereDiffuse[] = {0.45f, 0.45f, 0.45f, 1.0f};
constexpr GLfloat kSphereShininess = 50.0f;
constexpr GLfloat kShadowSphereDiffuse[] = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr GLfloat kShadowSphereShininess = 100.0f;

// Waiting screen, in window pixels.
constexpr float kWaitingBarHeight = 20.0f;
constexpr float kWaitingTextX = 10.0f;
constexpr float kWaitingTextY = 10.0f;
constexpr const char* kWaitingText = "Waiting for the OSC to send START command...";

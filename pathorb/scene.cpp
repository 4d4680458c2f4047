// The draw hook: the waiting screen until the Start command, then the scene. The GL
// state that one frame leaves behind is part of the next frame's picture (lighting stays
// on once switched on, so the background rectangle is opaque white on the first
// animated frame and faint grey afterwards; its depth hides everything beyond the
// screen plane), so the calls below keep their order.
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include "VertexBatch.h"
#include "checker.h"
#include "ofAppRunner.h"
#include "ofClock.h"
#include "ofGraphics.h"
#include "playback.h"
#include "spherePlacement.h"
#include "state.h"
#include "testApp.h"
#include "viewAspect.h"

namespace {

// Draws the rectangle that covers the window at the start of every frame; it lives for
// the whole run, so drawing never allocates.
VertexBatch vertexBatch;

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

// Scene camera.
constexpr double kFieldOfViewDegrees = 70.0;
constexpr double kNearPlane = 1.0;
constexpr double kFarPlane = 10000.0;
constexpr double kEyeZ = 10.0;

// Floor: a square at y = -2 reaching 10 units from the origin in x and z.
constexpr GLfloat kFloorY = -2.0f;
constexpr GLfloat kFloorHalfSize = 10.0f;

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

void setFrontMaterials(const GLfloat* specular, const GLfloat* diffuse, const GLfloat* ambient) {
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

// Covers the window in the screen plane, colour and depth, before either face is drawn.
void drawBackground(float width, float height) {
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    setFrontMaterials(kBackgroundSpecular, kBackgroundDiffuse, kBackgroundAmbient);
    vertexBatch.drawQuad(0.0f, 0.0f, width, height);
    setFrontMaterials(kWhiteMaterial, kWhiteMaterial, kWhiteMaterial);
    glDisable(GL_BLEND);
}

void drawWaitingScreen(float width) {
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    ofRect(0.0f, 0.0f, width, kWaitingBarHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ofDrawBitmapString(kWaitingText, kWaitingTextX, kWaitingTextY);
    glPopMatrix();
}

// Called while the screen transform is still loaded: that is the space the light's
// position is given in.
void setUpLight() {
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void setUpCamera(double aspect) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, aspect, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, kEyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// Textured with the checkerboard, whose GL_BLEND environment turns white texels black
// and lets black texels show the lit floor.
void drawFloor() {
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    glNormal3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(kFloorHalfSize, kFloorY, kFloorHalfSize);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(kFloorHalfSize, kFloorY, -kFloorHalfSize);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(-kFloorHalfSize, kFloorY, -kFloorHalfSize);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(-kFloorHalfSize, kFloorY, kFloorHalfSize);
    glEnd();
    glDisable(GL_TEXTURE_2D);
}

void drawSphereAt(float x, float y, float z) {
    glPushMatrix();
    glTranslatef(x, y, z);
    glutSolidSphere(kSphereRadius, kSphereSlices, kSphereStacks);
    glPopMatrix();
}

void drawSpheres(const SpherePosition& position, const CycleColour& colour) {
    const GLfloat ambient[] = {colour.red, colour.green, colour.blue, 1.0f};

    setFrontMaterials(kSphereSpecular, kSphereDiffuse, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, kSphereShininess);
    drawSphereAt(position.x, position.y, position.z);

    setFrontMaterials(kSphereSpecular, kShadowSphereDiffuse, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, kShadowSphereShininess);
    drawSphereAt(position.x, kShadowSphereY, position.z);
}

}  // namespace

void testApp::draw() {
    const int width = ofGetWidth();
    const int height = ofGetHeight();

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackground(static_cast<float>(width), static_cast<float>(height));

    if (!visualizer.animationStarted) {
        drawWaitingScreen(static_cast<float>(width));
        return;
    }

    glViewport(0, 0, width, height);
    setUpLight();
    setUpCamera(viewAspect(width, height));

    fillCheckerImage();
    uploadCheckerTexture();
    drawFloor();

    if (playbackStep(visualizer, ofGetElapsedTimeMillis())) ofResetElapsedTimeCounter();
    const CycleColour colour = cycleColour(ofGetFrameNum(), visualizer.currentRow);
    // With no row at currentRow (nothing loaded, an empty load) only the floor shows.
    if (const auto position = spherePosition(visualizer)) drawSpheres(*position, colour);
}

void testApp::fillCheckerImage() { fillCheckerboard(checkerImage); }

// Into the default texture: the visualizer binds no texture object of its own.
void testApp::uploadCheckerTexture() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, kCheckerChannels, kCheckerSize, kCheckerSize, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 checkerImage);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND);
}

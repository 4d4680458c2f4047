/*
 * Draws the parts of a picture with fixed-function OpenGL: background, waiting bar, lit floor and
 * a pair of spheres. Apart from the vertex batch, the functions share only GL's own state, so the
 * caller's order matters: floor and spheres use the light, matrices and bound texture set before
 * them. The two leave functions draw nothing and set state that their drawing counterparts end
 * with.
 */
#include "scene.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "VertexBatch.h"
#include "geometry.h"
#include "ofGraphics.h"
#include "ofSphere.h"
#include "viewAspect.h"

namespace {

// Draws the rectangle that covers the window at the start of every frame; it lives for
// the whole run, so drawing never allocates.
VertexBatch vertexBatch;

void setFrontMaterials(const GLfloat* specular, const GLfloat* diffuse, const GLfloat* ambient) {
    // Each array must hold four floats; back faces keep their own material.
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
}

void drawSphereAt(float x, float y, float z, int slices, int stacks) {
    // Without the push and pop, the second sphere would be placed relative to the first.
    glPushMatrix();
    glTranslatef(x, y, z);
    ofSolidSphere(kSphereRadius, slices, stacks);
    glPopMatrix();
}

}  // namespace

void drawBackground(int width, int height) {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    setFrontMaterials(kBackgroundSpecular, kBackgroundDiffuse, kBackgroundAmbient);
    vertexBatch.drawQuad(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    setFrontMaterials(kWhiteMaterial, kWhiteMaterial, kWhiteMaterial);
    glDisable(GL_BLEND);
}

void leaveBackgroundState() {
    glEnable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    setFrontMaterials(kWhiteMaterial, kWhiteMaterial, kWhiteMaterial);
    glDisable(GL_BLEND);
}

void drawWaitingScreen(int width) {
    // Depth is ignored so that the bar covers whatever is already drawn; the test is still off on
    // return.
    glDisable(GL_DEPTH_TEST);
    glPushMatrix();
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    ofRect(0.0f, 0.0f, static_cast<float>(width), kWaitingBarHeight);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ofDrawBitmapString(kWaitingText, kWaitingTextX, kWaitingTextY);
    glPopMatrix();
}

void setUpSceneLight(int width, int height) {
    glViewport(0, 0, width, height);
    glLightfv(GL_LIGHT0, GL_AMBIENT, kLightAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, kLightSpecular);
    // GL transforms the position by the modelview matrix current at this call, so the order of
    // light and camera setup decides where the light stands.
    glLightfv(GL_LIGHT0, GL_POSITION, kLightPosition);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
}

void setUpSceneCamera(int width, int height) {
    glMatrixMode(GL_PROJECTION);
    // gluPerspective and gluLookAt multiply the current matrix, so without the resets repeated
    // calls would add up.
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, viewAspect(width, height), kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(0.0, 0.0, kEyeZ, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

// Textured with the checkerboard, whose GL_BLEND environment turns white texels black
// and lets black texels show the lit floor.
void drawFloor() {
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    // The corners run counter-clockwise seen from above, so by GL's default the upper side is the
    // front, the one setFrontMaterials() affects.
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

void leaveFloorState() {
    glNormal3f(0.0f, 1.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
}

void drawSpheres(const SpherePosition& position, float shadowY, const CycleColour& colour) {
    const GLfloat ambient[] = {colour.red, colour.green, colour.blue, 1.0f};

    setFrontMaterials(kSphereSpecular, kSphereDiffuse, ambient);
    // setFrontMaterials() leaves shininess alone, so it is set separately for each sphere.
    glMaterialf(GL_FRONT, GL_SHININESS, kSphereShininess);
    drawSphereAt(position.x, position.y, position.z, kSphereSlices, kSphereStacks);

    setFrontMaterials(kSphereSpecular, kShadowSphereDiffuse, ambient);
    glMaterialf(GL_FRONT, GL_SHININESS, kShadowSphereShininess);
    drawSphereAt(position.x, shadowY, position.z, kSphereSlices, kSphereStacks);
}

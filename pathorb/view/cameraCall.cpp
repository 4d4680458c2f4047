/*
 * Turns a camera pose or floor placement into OpenGL matrix calls; set the pose first, since the
 * floor's transform is multiplied onto the modelview matrix it leaves.
 */
#include "view/cameraCall.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "geometry.h"
#include "scene.h"
#include "viewAspect.h"

void setUpPoseCamera(const CameraPose& pose, int width, int height) {
    glClear(GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, viewAspect(width, height), pose.nearPlane, pose.farPlane);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(pose.eye[0], pose.eye[1], pose.eye[2], pose.target[0], pose.target[1], pose.target[2], 0.0, 1.0, 0.0);
}

void drawFloorPlaced(const FloorPlacement& floor) {
    const float stretch = floor.halfSize / kFloorHalfSize;
    glPushMatrix();
    // The y scale of 1 keeps kFloorY unstretched, so this shift lands exactly on floor.y.
    glTranslatef(floor.centreX, floor.y - kFloorY, floor.centreZ);
    glScalef(stretch, 1.0f, stretch);
    drawFloor();
    glPopMatrix();
}

#pragma once

#include "ofBaseApp.h"

// One top-level GLUT window and the frame loop that drives an application in it.
//
// Frame cycle, all on the main thread:
//   start:   mouse (0, 0), exit callback registered, GLUT callbacks installed,
//            elapsed-time clock reset, setup(), update(), then glutMainLoop();
//   idle:    when paced (ofSetFramePacing), a wait until the next frame is due; then
//            update() and a redisplay request (unpaced: no limit, no sleeping);
//   display: viewport, clearing (see below), the default screen set-up, draw(),
//            buffer swap, frame number + 1.
// With automatic background clearing on, every frame is cleared to the background
// colour before draw(). With it off, only the first three frames (since start or since
// the last resize) are cleared, before and again after draw(), so the first picture
// shown is that of the fourth frame; later frames keep whatever draw() leaves.
//
// Escape or closing the window ends the process with status 0; on the way out the
// exit hook runs and the application object is deleted.
class ofAppGlutWindow {
public:
    // Creates the window: double-buffered RGBA with alpha and depth, empty title.
    void setupOpenGL(int width, int height, int windowMode);
    // Moves the window at once; its top-left corner goes to screen pixel (x, y).
    void setWindowPosition(int x, int y);
    // Takes ownership of app and runs the frame loop; does not return.
    [[noreturn]] void runAppViaInfiniteLoop(ofBaseApp* app);
};

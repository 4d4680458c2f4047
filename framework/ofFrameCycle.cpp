/*
 * Clears, draws and reports one frame, steered by two counters that the runner keeps.
 */
#include "ofFrameCycle.h"

#include <GL/gl.h>

#include "ofFrameCapture.h"
#include "ofGraphics.h"

void ofDrawFrame(ofBaseApp& app, int width, int height, int frameNum, int framesSinceResize) {
    glViewport(0, 0, width, height > 0 ? height : 1);

    // With automatic clearing off, a resize just before frame 100 gets frames 100 to 102 erased
    // after draw(), not before.
    const bool clearsStartFrames = !ofGetBackgroundAuto() && framesSinceResize < kClearedStartFrames;
    if (ofGetBackgroundAuto() || frameNum < kClearedStartFrames) ofClearToBackground();

    ofSetupScreen();
    app.draw();

    if (clearsStartFrames) ofClearToBackground();
    ofNotifyFrameFinished(frameNum, width, height, !clearsStartFrames);
}

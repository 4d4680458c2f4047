#pragma once

#include "ofBaseApp.h"

// One frame as every runner draws it, so that a window and an off-screen frame of the
// same size and number are drawn alike: the viewport over the whole frame; with
// automatic background clearing on, a clear to the background colour; with it off, that
// clear only for the first kClearedStartFrames frames since the start, and again after
// draw() while fewer than kClearedStartFrames frames have passed since the start or the
// last resize, so that the first picture shown is that of the fourth frame; between the
// two, the default screen set-up and draw(); last, the frame listener
// (ofFrameCapture.h). The runner shows the frame and counts it afterwards.
constexpr int kClearedStartFrames = 3;

void ofDrawFrame(ofBaseApp& app, int width, int height, int frameNum, int framesSinceResize);

#pragma once

#include <functional>
#include <vector>

// Finished frames as pictures. Whichever runner runs the application calls the one
// listener set here once per frame, on the main thread, after draw() and the runner's
// own clearing of the first frames, before the frame is shown: the picture it can read
// then is exactly what the frame shows. Without a listener nothing is read.

// An RGB picture, 3 bytes a pixel, rows from the top down with no gap between them.
struct ofPixels {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
};

// frameNum is the frame number the frame was drawn with (ofGetFrameNum() during draw()).
using ofFrameListener = std::function<void(int frameNum)>;

// Replaces the listener; an empty function removes it.
void ofSetFrameListener(ofFrameListener listener);

// Reads the frame being finished into pixels (resized to the frame). Only valid inside
// the listener.
void ofReadFramePixels(ofPixels& pixels);

// Whether the frame being finished shows what draw() drew: false for the frames the
// runner erases (ofFrameCycle.h). Only valid inside the listener.
bool ofFrameShown();

// For the runners: hands the finished frame to the listener, if there is one.
void ofNotifyFrameFinished(int frameNum, int width, int height, bool shown);

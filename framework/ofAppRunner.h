#pragma once

#include "ofAppGlutWindow.h"
#include "ofBaseApp.h"

// Entry-point helpers, in the order a main() calls them.
void ofSetupOpenGL(ofAppGlutWindow* window, int width, int height, int windowMode);
void ofSetWindowPosition(int x, int y);
// Takes ownership of app; does not return.
[[noreturn]] void ofRunApp(ofBaseApp* app);

// The most frames a second the window draws (0, the default: as many as it can). The
// runner waits before a frame that would come sooner; the off-screen runner, whose clock
// is simulated, is never paced.
void ofSetFramePacing(double framesPerSecond);

// Frame state, valid once the window exists.
int ofGetFrameNum();  // frames displayed before the current one
int ofGetWidth();
int ofGetHeight();

// Whether Shift was held when the key now being handled went down. Meaningful inside the
// key-press and key-release hooks; false elsewhere.
bool ofGetKeyPressedShift();

#pragma once

#include "ofBaseApp.h"

// Runs an application without a display: an OpenGL context of Mesa's through EGL on no
// surface at all (no X server, no DISPLAY), drawing into a pbuffer of a fixed size. The
// application is the one a window would run and cannot tell the difference: the hooks
// come in the window's order (setup(), update(), then per frame the frame of
// ofFrameCycle.h followed by update()), ofGetWidth()/ofGetHeight() answer the pbuffer's
// size, ofGetFrameNum() counts frames as the window does, and the drawing defaults are
// the window's. The elapsed-time clock runs on simulated time (ofClock.h) that advances
// exactly one frame period after each frame, so two runs draw the same pictures
// whatever the machine's speed. Read the frames through the frame listener
// (ofFrameCapture.h). Keys, mouse and resizes never happen.

// Creates the context and makes it current; false, after a line on standard error,
// when there is none to be had.
bool ofSetupOffscreen(int width, int height);

// Takes ownership of app, runs it for frameCount frames at framesPerSecond of simulated
// time, then calls its exit hook, deletes it and returns.
void ofRunAppOffscreen(ofBaseApp* app, int frameCount, double framesPerSecond);

// Asks the run to end after the frame being drawn (its exit hook runs as usual), as when
// what the frames are for has failed. Safe to call from a signal handler.
void ofEndOffscreenRun();

// Whether the off-screen runner runs the application, and what it answers then.
bool ofOffscreenRunning();
int ofOffscreenFrameNum();
int ofOffscreenWidth();
int ofOffscreenHeight();

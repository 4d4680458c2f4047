#pragma once

#include <cstdint>
#include <string>

#include "ofxOscMessage.h"

// The four commands the controller sends to the visualizer. Each carries the target host
// as its address pattern, so the visualizer knows where to answer.

// Tells the visualizer to load its point table and play it at rate rows per second.
ofxOscMessage fileCommand(const std::string& fileName, float rate);
// Starts the animation once the table is loaded.
ofxOscMessage startCommand();
// Jumps the animation to row.
ofxOscMessage gotoCommand(int32_t row);
// Changes the playback rate; the console only ever gives a whole number here.
ofxOscMessage fpsCommand(int32_t rate);

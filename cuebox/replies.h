#pragma once

#include "commandSink.h"
#include "console.h"
#include "ofxOscMessage.h"

// The visualizer's replies and the S prompt that follows them.

// Looks at one received message. A message with exactly one argument reading "done",
// "Done" or "DONE" sets fileLoaded; nothing ever clears it. Returns true for every
// one-argument message, recognised or not: each of those runs the start prompt.
bool takeReply(const ofxOscMessage& message, bool& fileLoaded);

// Once the file is loaded, asks for S and sends the Start command to sink. When the
// input has ended it says so and sends nothing.
void runStartPrompt(bool fileLoaded, Console& console, CommandSink& sink);

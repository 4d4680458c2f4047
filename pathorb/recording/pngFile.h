#pragma once

#include <string>

#include "ofFrameCapture.h"

// Writes picture to path as an 8-bit RGB PNG with nothing in it that depends on the time
// or the machine, so the same picture always gives the same bytes. False, with error
// set, when the file cannot be written.
bool writePngFile(const std::string& path, const ofPixels& picture, std::string& error);

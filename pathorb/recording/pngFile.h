#pragma once

#include <string>

#include "ofFrameCapture.h"

// The program's PNG files: 8-bit RGB with nothing in them that depends on the time or
// the machine, so the same picture always gives the same bytes, and marked as the
// program's own by one text chunk (Software: pathorb) that tells them from files it must
// never replace.

// Writes picture to path; false, with error set, when the file cannot be written.
bool writePngFile(const std::string& path, const ofPixels& picture, std::string& error);

// Whether path is a PNG file carrying the program's mark (false for anything else: a
// missing file, a folder, another program's PNG, any other file).
bool isProgramPng(const std::string& path);

#pragma once

#include <string>

// Drawing state and 2D drawing in window pixels (origin top-left, y downwards under
// the default screen set-up).

// Background colour on the 0-255 scale; stored, used by the runner's clearing.
void ofBackground(int r, int g, int b);
void ofSetBackgroundAuto(bool automatic);
bool ofGetBackgroundAuto();
void ofClearToBackground();  // colour and depth, with the background colour

void ofSetVerticalSync(bool enabled);
void ofSetColor(int r, int g, int b, int a = 255);

// Filled axis-aligned rectangle in the current colour, top-left corner at (x, y).
void ofRect(float x, float y, float w, float h);

// Bitmap text in the current colour. (x, y) is the left end of the baseline; each
// character is an 8 x 14 glyph reaching 11 pixels above the baseline and 2 below
// (its lowest row lies 3 pixels below the raster position in GL's upward count),
// advancing 8 pixels. Codes below 32 and above 127 are skipped; a line break returns to
// x and moves down by the whole part of 13.6 pixels per line break so far.
void ofDrawBitmapString(const std::string& text, float x, float y);

// The framework's screen transform: 60-degree perspective whose plane z = 0 maps one
// unit to one pixel, origin at the top-left corner, y growing downwards.
void ofSetupScreen();

// Drawing defaults applied once when the window is created.
void ofSetupGraphicDefaults();

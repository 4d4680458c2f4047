#pragma once

// One character of the framework's bitmap font at the current raster position, advancing
// it by 8 pixels: GLUT's 8 x 13 face wherever GLUT can draw, and the same glyphs from
// the framework's own copy where it cannot (before glutInit, which a context without a
// display never gets), drawn through the same glBitmap call with the same pixel-store
// state, so the pixels are the same. Codes outside 32 to 127 draw nothing.
void ofDrawBitmapCharacter(unsigned char c);

// The framework's own copy, whether or not GLUT could draw (tests compare the two).
void ofDrawBitmapCharacterWithoutGlut(unsigned char c);

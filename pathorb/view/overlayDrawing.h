#pragma once

#include <string>
#include <vector>

// Draws lines of bitmap text, white on a black box, in the window's top-left corner,
// over whatever the scene drew there. Leaves GL as the scene had it (lighting and depth
// test on, colour white); the framework sets every matrix afresh next frame.
void drawOverlayLines(const std::vector<std::string>& lines, int width, int height);

// Where the box goes, in window pixels (its lines are this far apart and this far in).
constexpr float kOverlayLineHeight = 14.0f;
constexpr float kOverlayMargin = 6.0f;
constexpr float kOverlayGlyphWidth = 8.0f;

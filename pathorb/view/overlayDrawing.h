#pragma once

#include <string>
#include <utility>
#include <vector>

// Draws lines of bitmap text, white on a black box, in the window's top-left corner,
// over whatever the scene drew there. Leaves GL as the scene had it (lighting and depth
// test on, colour white); the framework sets every matrix afresh next frame.
void drawOverlayLines(const std::vector<std::string>& lines, int width, int height);

// The legend of colour by value, in the window's top-right corner on a black box: the
// value's name, the high end, the colour map as a bar from high (top) to low, the low end.
// Leaves GL as drawOverlayLines does.
// top: where the legend's box begins, down from the window's top edge, so that several
// stack; gives where it ends.
float drawColourScale(const std::string& name, std::pair<double, double> range, int width, int height,
                      float top = 0.0f);
constexpr float kScaleBarWidth = 16.0f;
constexpr float kScaleBarHeight = 128.0f;

// Where the box goes, in window pixels (its lines are this far apart and this far in).
constexpr float kOverlayLineHeight = 14.0f;
constexpr float kOverlayMargin = 6.0f;
constexpr float kOverlayGlyphWidth = 8.0f;

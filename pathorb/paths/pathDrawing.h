#pragma once

// Draws the named paths after the main path's spheres: each visible path's sphere and
// shadow sphere at its row (lit, in its colour) and its trail (unlit, in its colour, two
// pixels wide), placed at the scene's scale for named paths (pathSet.h). Leaves GL as
// the scene had it; draws nothing without named paths.

#include "paths/pathSet.h"
#include "state.h"

void drawNamedPaths(PathSet& set, const VisualizerState& main, float shadowY, int width, int height);

// The legend of each visible path coloured by value ("id: what"), stacked down the
// window's right edge from top, as far as the window reaches.
void drawNamedPathLegends(PathSet& set, const VisualizerState& main, float top, int width, int height);

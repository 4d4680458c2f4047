#pragma once

// Draws the named paths: each visible path's sphere and shadow sphere at its row (lit, in
// its colour) and its trail (unlit, in its colour, two pixels wide, drawn as every
// track's trail is: view/trailLines.h), placed with the scene's placement (pathSet.h).
// A whole trail is the same from frame to frame while the path, its look and the
// placement stay: those are drawn before any sphere, with the floor, as the part
// of the frame that a still layer can keep (view/stillLayer.h); the spheres and the
// trails of a path's last rows after the main path's spheres. Each leaves GL as the scene
// had it; nothing is drawn without named paths.

#include <vector>

#include "paths/pathSet.h"
#include "state.h"

// Whether any visible path draws its whole trail.
bool hasNamedWholeTrails(const PathSet& set);
// What the whole trails' picture is drawn from, added to drawnFrom: numbers that differ
// whenever the picture does (a trail built anew, a colour, a range of colour by value).
// Builds the trails that the window's size or the placement asks to build anew.
void noteNamedWholeTrails(PathSet& set, const VisualizerState& main, const Placement& placement, int width, int height,
                          std::vector<double>& drawnFrom);
void drawNamedWholeTrails(PathSet& set, const VisualizerState& main, const Placement& placement, int width, int height);

void drawNamedPaths(PathSet& set, const VisualizerState& main, const Placement& placement, float shadowY, int width,
                    int height);

// The legend of each visible path coloured by value ("id: what"), stacked down the
// window's right edge from top, as far as the window reaches.
void drawNamedPathLegends(PathSet& set, const VisualizerState& main, float top, int width, int height);

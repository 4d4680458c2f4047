#pragma once

// What the show outputs read of the tracks in a frame: every visible track with rows,
// at the row it shows (the main path's row as drawn, each named path's place on the one
// clock), in the tracks' order. A track's order is its place among all tracks (the main
// path 0, the named paths 1, 2, ... in the order they were loaded), so that hiding one
// renumbers no other. Nothing is kept of the tables: the outputs read them again each
// frame.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "paths/pathSet.h"
#include "view/scenePlacement.h"
#include "state.h"

struct ShownTrack {
    int order = 0;
    std::string name;  // the main path's per-path id, or the named path's id
    std::array<double, 3> point{};
};

std::vector<ShownTrack> shownTracks(const VisualizerState& main, const PathSet& paths);

// The box of every visible track's rows, in the data's coordinates (gaps and coordinates
// that are not finite passed by), an axis of none flat at 0; nothing without rows. The
// main path's part is kept as its table changes (view/scenePlacement.h: TableBox): the
// named paths keep theirs.
class TracksBox {
public:
    std::optional<DataBox> of(const VisualizerState& main, const PathSet& paths);

private:
    TableBox mainBox;
};
